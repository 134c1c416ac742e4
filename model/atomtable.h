// The model as numbers: the table of the shown atoms that the browser
// lists (its atom view), and the bar chart of the atoms' peak heights.
#pragma once

#include <string>
#include <vector>

namespace zix::model {

// The lines of the atom table for the browser's atom view: a heading, a
// blank line and one line per shown atom of the unexpanded model. Always
// true (the browser's source of the atom view).
bool attable(std::vector<std::string>& lines);

// Draws the bar chart of the peak heights and waits for a control or
// Ctrl-L; event out: the code that ended the wait (0 without a window).
void barchrt(int& event);

// The bar chart laid out in window pixels (y downwards).
struct BarChart {
    struct Bar {
        int x1 = 0, x2 = 0;   // left and right edge
        int top = 0;          // upper edge
        int base = 0;         // the row's base line
        int colour = 0;
    };
    struct Rule {
        int x1 = 0, x2 = 0, y = 0;
    };
    std::vector<Bar> bars;           // one per atom, in the atoms' order
    std::vector<Rule> baseLines;     // one per row, solid
    std::vector<Rule> dottedLines;   // three per row: dashes of 3 pixels every 5
    int rows = 1;
};
// One atom of the chart (deleted atoms are left out by the caller).
struct BarAtom {
    double height = 0.0;
    int colour = 0;
};
// The chart of the atoms over the inner rectangle (x1, y1, x2, y2) of the
// window, with the plot origin x `origin` and the window width `width`.
BarChart barChartLayout(const std::vector<BarAtom>& atoms, int x1, int y1, int x2, int y2, double origin,
                        int width);

}  // namespace zix::model
