// The pieces of every dialog that register controls: arrow buttons, scroll
// bars, spin boxes, option buttons and groups, check boxes. Each draws with
// the role colours of the current window kind and registers through the
// checked control table (a number beyond it fails the screen).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zix::screen {

// A line in a colour (xwin op 2).
void drline(int x1, int y1, int x2, int y2, int colour);
// Arrow button on control n (not advanced): left 1, right 2, up 3, down 4.
void arrowbtn(int x1, int y1, int x2, int y2, int direction, int n);
// Horizontal scroll bar at (x, y) of the current level: controls n+1..n+5
// (left arrow, page left, thumb, page right, right arrow); n := n + 5.
void hscroll(int x, int y, int length, int size, int& n, double fraction);
// Vertical scroll bar: the same with the up and down arrows.
void vscroll(int x, int y, int length, int size, int& n, double fraction);
// Spin box at (x, y): n+1 up arrow, n+2 down arrow, n+3 the value box.
void spinbox(int x, int y, int& n);
// Option button with its caption text(1:count) at gap pixels right.
void optbtn(int x, int y, std::string_view text, int textlen, int count, int gap, int selected, int colourFlag,
            int& n);
// Option group in a sunken box: one option button per caption, in one or
// two columns; `selected` is the number of the chosen caption (1-based).
void radgrp(int gap, int x1, int y1, int x2, int y2, int selected, const std::vector<std::string>& captions,
            int caplen, int& n, int colourFlag, int columns);
// Check box at (x, y) with its caption on the left; n+1 covers both.
void chkbox(int x, int y, std::string_view text, int textlen, int count, int state, int& n);
// The cross of a check box (state not 0) or its erasure (state 0).
void chkmark(int x, int y, int size, int state);

}  // namespace zix::screen
