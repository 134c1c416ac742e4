/*
 * Presents the atoms of the unexpanded model as text lines and as a bar chart of peak heights.
 * Both walk the model arrays and the peak table with one common index from 1, so atom i must be
 * row i of the table, and both stop at the table's size. The text leaves out atoms that are not
 * shown, the chart only deleted ones. The chart is first laid out as plain coordinates by
 * barChartLayout, which touches no screen state; barchrt then draws the result and waits for an
 * event.
 */
#include "model/atomtable.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "control/msgout.h"
#include "control/plat.h"
#include "lists/peak_list.h"
#include "model/store.h"
#include "platform/format.h"
#include "screen/dialogkit.h"
#include "screen/screen.h"
#include "screen/window.h"

namespace zix::model {

namespace {

constexpr double kPi = 3.14159265358979323846;

int nint(double v) { return static_cast<int>(std::lround(v)); }

// The atoms of the unexpanded model that have a row in the peak table; a
// model beyond the table is cut with a message.
int tableAtoms() {
    const int n = std::max(molsym.natoms0, 0);
    if (n <= lists::kMaxPeaks) return n;
    const std::string text = platform::formatText("(' Only the first',I4,' atoms of the model are in the table.')",
                                                  {lists::kMaxPeaks});
    control::msgout(0, text, static_cast<int>(text.size()), 2);
    return lists::kMaxPeaks;
}

// The label as the table shows it: without its parentheses.
std::string tableLabel(int i) {
    // Null characters in the label array are dropped along with the parentheses, and the result is
    // brought to the eight columns of the A8 field: "C(12)" becomes "C12" and five blanks.
    std::string out;
    for (char c : molat.label[static_cast<size_t>(i)])
        if (c != '(' && c != ')' && c != '\0') out += c;
    out.resize(8, ' ');
    return out;
}

// One rule of dashes, 3 pixels long every 5 pixels from x1 on.
void dashes(int x1, int x2, int y, int colour) {
    // For x1 = 0 and x2 = 20 this gives 5 dashes, starting at 0, 5, 10, 15 and 20. Both ends of a
    // dash are drawn, hence + 2 for 3 pixels.
    const int n = (x2 - x1 + 5) / 5;
    for (int k = 0; k < n; ++k) screen::drline(x1 + 5 * k, y, x1 + 5 * k + 2, y, colour);
}

}  // namespace

bool attable(std::vector<std::string>& lines) {
    lines.clear();
    lines.emplace_back("Atom   Height    X      Y      Z     Occ     B[iso]  U[Iso]");
    lines.emplace_back("");
    const int n = tableAtoms();
    for (int i = 1; i <= n; ++i) {
        const size_t k = static_cast<size_t>(i);
        if (!isShown(molat.disprad[k])) continue;
        const double b = molther.bval[k];
        // The last column is U = B / (8 pi^2): a B of 4.0 shows as 0.0507.
        lines.push_back(platform::formatText(
            "(A8,I5,3F7.3,2F8.3,F8.4)",
            {tableLabel(i), nint(lists::pktab.height[k]), static_cast<double>(lists::pktab.x[k]),
             static_cast<double>(lists::pktab.y[k]), static_cast<double>(lists::pktab.z[k]),
             static_cast<double>(lists::pktab.occ[k]), b, b / (8.0 * kPi * kPi)}));
    }
    return true;
}

BarChart barChartLayout(const std::vector<BarAtom>& atoms, int x1, int y1, int x2, int y2, double origin,
                        int width) {
    BarChart c;
    const int m = static_cast<int>(atoms.size());
    double hmax = -999.0;
    for (const BarAtom& a : atoms) hmax = std::max(hmax, a.height);
    // Heights are divided by the largest one, so a maximum close to zero is replaced by 1.
    if (std::fabs(hmax) <= 1e-4) hmax = 1.0;
    const int p = nint(origin);
    const int first = nint(origin + 1.0);
    int base = y2 - 5;
    int top = 10;
    int w = m > 0 ? (x2 - x1) / m : x2 - x1;
    int perRow = m;
    // Bars less than 10 pixels apart are split over two rows. Fifty atoms on 400 pixels would get
    // 8 each; as two rows of 25 they get 16.
    if (m >= 2 && w < 10) {
        perRow = m / 2;
        w = (x2 - x1) / perRow;
        base = (y2 - y1 - 60) / 2;
        c.rows = 2;
    }
    // A quarter of each step is left as a gap. Rounding can use it up, as for a step of 2 where
    // 1.5 becomes 2, so one pixel is then taken off.
    int barw = nint(0.75 * w);
    if (barw == w) --barw;
    // base and top are captured by value and stay those of the first row. The second row therefore
    // computes its own dotted lines in the loop below.
    auto rules = [&c, base, top](int from, int to) {
        for (int q = 1; q <= 3; ++q) c.dottedLines.push_back({from, to, base + nint(q * (top - base) / 4.0)});
    };
    c.baseLines.push_back({p, x2, base});
    rules(p, x2);
    const int firstBase = base;
    int x = first;
    for (int j = 0; j < m; ++j) {
        if (c.rows == 2 && j == perRow) {
            x = first;
            // The second row has the same height as the first: with firstBase 200 the rows run
            // from 10 to 200 and from 210 to 400, so bars in both can be compared.
            top = 10 + firstBase;
            base = 2 * firstBase;
            c.baseLines.push_back({p, width, base});
            for (int q = 1; q <= 3; ++q) c.dottedLines.push_back({x1, x2, base + nint(q * (top - base) / 4.0)});
        }
        const int span = base - top;
        int h = nint(std::fabs(atoms[static_cast<size_t>(j)].height / hmax) * span);
        // A bar that would be under one pixel is drawn at 3 percent of the row height, 6 pixels
        // for a row of 190, so that every atom remains visible.
        if (h < 1) h = nint(0.03 * span);
        c.bars.push_back({x, x + barw, base - h, base, atoms[static_cast<size_t>(j)].colour});
        x += w;
    }
    return c;
}

void barchrt(int& event) {
    event = 0;
    if (!screen::windowOpen()) return;
    std::string status = screen::stattext.text;
    // The first five characters of the status text are blanked and the rest kept. A shorter text
    // is lengthened first so that the replacement stays within it.
    status.resize(std::max<size_t>(status.size(), 5), ' ');
    status.replace(0, 5, 5, ' ');
    screen::setStatusText(status, screen::stattext.len);
    const int L = std::clamp(screen::dlglev.level, 1, screen::kMaxLevels);
    const int x1 = screen::dlglev.ix1[L], y1 = screen::dlglev.iy1[L];
    const int x2 = screen::dlglev.ix2[L], y2 = screen::dlglev.iy2[L];
    screen::setclip(x1, y1, x2, y2);
    screen::clrwin();

    std::vector<BarAtom> atoms;
    const int n = std::min(std::max(molsym.natoms0, 0), lists::kMaxPeaks);
    for (int i = 1; i <= n; ++i) {
        const size_t k = static_cast<size_t>(i);
        if (isDeleted(molat.disprad[k])) continue;
        atoms.push_back({lists::pktab.height[k], molat.colour[k]});
    }
    const BarChart chart = barChartLayout(atoms, x1, y1, x2, y2, screen::grfgeom.porgx, screen::grfgeom.width);
    const int normal = screen::colrole.c[std::clamp(screen::dlglev.curkind, 1, 4)][screen::kNormal];
    for (const BarChart::Rule& r : chart.baseLines) screen::drline(r.x1, r.y, r.x2, r.y, normal);
    for (const BarChart::Rule& r : chart.dottedLines) dashes(r.x1, r.x2, r.y, normal);
    for (const BarChart::Bar& b : chart.bars) {
        // Five points close the outline by repeating the first corner.
        int xs[5] = {b.x1, b.x2, b.x2, b.x1, b.x1};
        int ys[5] = {b.base, b.base, b.top, b.top, b.base};
        int op = 14;
        control::grcmd(xs, ys, 5, op, "", 0, b.colour, b.colour);
    }
    // The clip was narrowed to the dialog's inner rectangle; it is opened to the whole window
    // again before waiting.
    screen::setclip(0, 0, screen::grfgeom.width, screen::grfgeom.height);
    screen::gflush();
    for (;;) {
        int ex = 0, ey = 0, k = 0;
        screen::evwait(ex, ey, k);
        // Other events only sound a beep and the wait goes on.
        if (k > 0 || k == -12) {
            event = k;
            return;
        }
        screen::beep(100, 100);
    }
}

}  // namespace zix::model
