// The plot type and options dialog "Choose plot type and options...": the
// drawing style of the model, labels, monochrome drawing, what the ball
// radius follows and the probability level of the thermal ellipsoids.
#pragma once

namespace zix::screen {

// Range and steps of the probability scroll bar: coarse steps up to 0.98,
// fine steps above it; every value lies on the 0.001 grid.
inline constexpr double kProbabilityMin = 0.1;
inline constexpr double kProbabilityMax = 1.0;

// The model-window words that the dialog edits, in and out.
struct PlotStyleWords {
    int style = 1;             // drawing style 1..count
    int radius = 1;            // ball size: 1 covalent radius, 2 peak height, 3 thermal factor
    int labels = 1;            // 1: labels drawn
    int mono = 0;              // 1: monochrome drawing
    double probability = 0.5;  // ellipsoid probability, changed at once as the bar moves
};

// Runs the dialog over (x1, y1)-(x2, y2) with the captions of the current
// menu (its first `count` items the styles, then "Labels", "Monochromathic",
// the three radius choices and the buttons). result: the number of the
// ending button within the level minus 1 (count + 11 OK, count + 12 Cancel
// with the two buttons of the shipped menu 4), or -12 after the redraw key.
// Cancel puts back all five words as they came; OK takes the labels and
// monochrome flags from the check marks; -12 keeps what was changed so far.
// Without a window, or when the dialog cannot be shown, nothing changes and
// the result stays as it was.
void styledlg(int x1, int y1, int x2, int y2, int count, PlotStyleWords& words, int& result);

}  // namespace zix::screen
