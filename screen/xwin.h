// The one drawing routine of the program and its shared cells.
//
// xwin(x, y, count, op, text, textlen, colour1, colour2): x and y are the
// caller's point arrays, x[0] holding x(1); op selects the operation (the
// operation table is in xwin.cpp). Results come back in x[] and y[] or in
// the shared cells below. Op 31 rewrites the caller's op to 15.
#pragma once

#include <string>
#include <string_view>

namespace zix::screen {

constexpr int kMaxPoints = 100;

// Shared point buffers handed to xwin (device pixels, at most 100 points).
struct XwPts {
    int x[kMaxPoints] = {};
    int y[kMaxPoints] = {};
};
extern XwPts xwpts;

// Set by ops 2, 10 and 11 when a figure reaches the plot origin or beyond it
// toward the left or top edge; cleared only by its users.
struct Spill {
    int flag = 0;
};
extern Spill spill;

// Two-character items stored by op 16.
struct Chr2Tab {
    int count = 0;
    std::string item[8];
};
extern Chr2Tab chr2tab;

// The drawing routine: carries out operation op on the window.
void xwin(int* x, int* y, int count, int& op, std::string_view text, int textlen, int colour1,
          int colour2);

// Two-coloured bond segments: start to middle in c1[i], middle to end in c2[i].
void xwbond(const int* xs, const int* ys, const int* xm, const int* ym, const int* xe,
            const int* ye, const int* c1, const int* c2, int n);

}  // namespace zix::screen
