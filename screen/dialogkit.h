// The pieces of every dialog that register controls: arrow buttons, scroll
// bars, spin boxes, option buttons and groups, check boxes. Each draws with
// the role colours of the current window kind and registers through the
// checked control table (a number beyond it fails the screen).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zix::screen {

// A control number beyond the control table fails the screen (ScreenFailure).
void checkControlNumber(int n);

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

// What a scroll bar whose first control is n + 1 does when relative part
// `part` (1..5) is hit: mode 1 draws the thumb at its registered place;
// mode 2 moves the value by a step (arrows) or a page (page areas), clamped
// to min..max, or on a fresh press of the thumb lets the thumb follow the
// pointer from x0 until the button is released (snapped to the step);
// mode 3 releases the bar. A moved value redraws the track and the thumb,
// moves the thumb's and page areas' registered places and, when field > 0,
// writes the value into control `field` with the format.
void hscract(int mode, double min, double max, double& value, int part, int n, int size, double step, double page,
             int x0, std::string_view format, int formatlen, int field);
// The vertical twin of hscract (the pointer's way measured from y0), without a number field.
void vscract(int mode, double min, double max, double& value, int part, int n, int size, double step, double page,
             int y0);
// The value written with the format into control n's box (the real when
// kind is 1, else the integer), its first count of 10 characters shown.
void numfield(int n, std::string_view format, int formatlen, int count, double real, int integer, int kind);
// text(1:count) in the colour at x pixels right of the plot origin (plus 2), at y.
void plottext(std::string_view text, int textlen, int count, int x, int y, int colour);
// Points 1..count of the shared point buffer as a closed polygon in the
// colour: its outline when filled is 0, else filled.
void polygon(int count, int colour, int filled);

}  // namespace zix::screen
