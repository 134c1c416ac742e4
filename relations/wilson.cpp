// Least-squares Wilson plot: overall scale and B, the printed tables and the
// character plot of the listing.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "control/runctl.h"
#include "control/section.h"
#include "platform/format.h"
#include "relations/normal.h"
#include "control/plat.h"
#include "screen/panels.h"
#include "screen/screen.h"
#include "screen/window.h"

using zix::control::grcmd;
using zix::control::listing;
using zix::control::padded;
using zix::control::reportError;
using zix::control::runctl;
using zix::platform::formatText;
using zix::platform::FVal;
using zix::platform::writeFormatted;
using zix::platform::writeLine;
using zix::screen::gflush;
using zix::screen::grfgeom;
using zix::screen::windowOpen;

namespace zix::relations {

namespace {

using Shells = std::array<double, kMaxShells + 2>;

void wilsonError(int& status) { reportError("Wilson-plot procedure in error. Check reflections", status); }

}  // namespace

// Works in two passes. The work records are first summed into shells of s**2, each weighted by
// multiplicity. With fit set, the shells are then pooled in neighbouring pairs and a weighted line
// is put through the logarithms. On an error wilsonError is called and the function returns at
// once, with slope, intercept, bover and scale not yet touched.
void wilsonShellSums(double c, bool fit, int& status) {
    NrmCom& nc = nrmcom;
    status = 0;
    // Shell numbers run from 1 to n, and the arrays have kMaxShells + 2 slots, so index n + 1
    // still lies inside them when the pooling below reads one shell ahead.
    const int n = std::clamp(nc.nshell, 1, kMaxShells);
    const bool partial = nc.partfl == 1;
    // The scale applies to F**2, so F itself takes its square root. It comes from an earlier fit
    // and is needed only when a partial structure is subtracted, because both terms must then be
    // on the absolute scale.
    const double sqk = partial ? std::sqrt(std::max(nc.scale, 0.0)) : 1.0;
    const double d = nc.s2max / n;
    Shells no{}, nu{}, w{}, y{}, x{}, xu{}, in{};
    for (int k = 1; k <= n; ++k) {
        // Start value for the running minimum; a shell without an observed reflection keeps it.
        nc.zmin[static_cast<size_t>(k)] = 99.9;
        nc.zmed[static_cast<size_t>(k)] = 0.0;
        nc.sigk[static_cast<size_t>(k)] = 0.0;
    }
    bool unobs = false;
    forEachWorkRecord(true, [&](WorkRec& rec, int e) {
        const double s2 = workWord(rec, e, 5).r();
        const int m = workMultiplicity(rec, e);
        const int eps = workEpsilon(rec, e);
        // With n = 10 and s2max = 0.5, s2 = 0.12 gives 3.4 and so shell 3. At s2 = s2max the
        // formula gives 11, which the clamp brings back to 10.
        int k = nc.s2max > 0.0 ? static_cast<int>(s2 * n / nc.s2max + 1.0) : 1;
        k = std::clamp(k, 1, n);
        const size_t ks = static_cast<size_t>(k);
        // A negative word 13 marks an unobserved reflection. It enters only the separate counts nu
        // and xu, and its shell number is left in word 8 of the record.
        if (workWord(rec, e, 13).r() < 0.0f) {
            nu[ks] += m;
            xu[ks] += m * s2;
            workWord(rec, e, 8).setr(k);
            unobs = true;
        } else {
            const double f = sqk * workWord(rec, e, 4).r();
            const double w10 = workWord(rec, e, 10).r();
            no[ks] += m;
            w[ks] += m * w10;
            nc.zmin[ks] = std::min(nc.zmin[ks], w10);
            const double fp = workWord(rec, e, 12).r();
            double yy = partial ? (f * f - fp * fp) / (c * workWord(rec, e, 11).r()) : workWord(rec, e, 9).r();
            // Subtracting the partial structure can leave a negative value. Written this way
            // round, the test also turns a NaN into 0, which would otherwise spoil the whole shell
            // sum.
            if (!(yy > 0.0)) yy = 0.0;
            y[ks] += m * yy;
            x[ks] += m * s2;
            const double z = std::max(partial ? f * f - fp * fp : f * f, 0.0);
            in[ks] += m * z / (c * std::max(eps, 1));
        }
    });
    if (unobs) {
        // A shell whose reflections are all unobserved has no intensity to
        // scale: that is the Wilson-plot error, caught before any ratio to
        // its observed count is formed.
        for (int k = 1; k <= n; ++k)
            if (no[static_cast<size_t>(k)] <= 0.0) {
                wilsonError(status);
                return;
            }
        // From here the shells count observed and unobserved reflections together: the count comes
        // from nt, and x gains the unobserved s**2 so that its mean is over the same total. As y
        // is replaced by w, the debye and wilson logarithms are equal in this case.
        Shells nt{};
        unobsh(no, nu, w, nt);
        for (int k = 1; k <= n; ++k) {
            const size_t ks = static_cast<size_t>(k);
            no[ks] = nt[ks];
            y[ks] = w[ks];
            x[ks] += xu[ks];
        }
    }
    // Without the fit only the shell statistics and the shell numbers in the records are wanted;
    // the points and the line of an earlier fit stay as they are.
    if (!fit) return;

    nc.wx.clear();
    nc.wdebye.clear();
    nc.wwilson.clear();
    double sxx = 0.0, sx = 0.0, sxy = 0.0, sy = 0.0, sw = 0.0;
    bool header = false;
    for (int k = 1; k <= n; ++k) {
        const size_t ks = static_cast<size_t>(k);
        // Both sums go into a logarithm below, so an empty or nearly zero shell ends the fit. The
        // test must come before the pooling, since a full neighbour would hide an empty shell.
        if (no[ks] == 0.0 || w[ks] < 1.0e-6 || y[ks] < 1.0e-6) {
            wilsonError(status);
            return;
        }
        // Each point pools shell k with shell k + 1. Going upwards matters, because shell k + 1
        // must still hold its own sum when it is added: counts 10, 20, 30 become 30, 50, 30. The
        // last shell has no neighbour and stands alone.
        no[ks] += no[ks + 1];
        w[ks] += w[ks + 1];
        y[ks] += y[ks + 1];
        x[ks] += x[ks + 1];
        in[ks] += in[ks + 1];
        // The printed range covers both pooled shells, so successive ranges overlap: with d =
        // 0.05, k = 2 runs from 0.05 to 0.15. For the last shell the upper end is held at s2max.
        const double lo = (k - 1) * d, hi = std::min((k + 1) * d, nc.s2max);
        const double nw = no[ks];
        const double wt = 1.0 / std::max(nw, 1.0);
        const double xm = x[ks] * wt;
        const double meani = in[ks] * wt;
        const double meany = y[ks] * wt;
        const double debye = std::log(y[ks] * wt);
        const double wilson = std::log(w[ks] * wt);
        nc.wx.push_back(xm);
        nc.wdebye.push_back(debye);
        nc.wwilson.push_back(wilson);
        if (nc.prin > 0) {
            if (!header)
                listing("(/,/,/,20X,'least squares plot',/,/,' range',6X,'rho=(sinth/lam)**2',6X,'number',6X,'mean rho',7X,'mean i',7X,'mean exp(-2*b*rho)*E**2',3X,'debye',7X,'wilson')",
                    {});
            header = true;
            listing("(' ',I3,F15.4,'  -',F8.4,I11,F14.4,F14.1,F23.4,F15.4,F13.4)",
                {k, lo, hi, static_cast<int>(std::lround(nw)), xm, meani, meany, debye, wilson});
        }
        // Normal equations of debye against the mean s**2, each point weighted by its pooled
        // count. Because of the pooling, each shell except the first contributes to two points.
        sxx += nw * xm * xm;
        sx += nw * xm;
        sxy += nw * xm * debye;
        sy += nw * debye;
        sw += nw;
    }
    if (nc.prin > 0)
        listing("('0normal equations',/,(' ',E11.3,' * slope +',E11.3,' * intercept =',E11.3))",
            {sxx, sx, sxy, sx, sw, sy});
    const double det = sw * sxx - sx * sx;
    // The determinant vanishes when the points share one abscissa, as with a single shell, and no
    // line is then defined. The negated comparison also catches a NaN.
    if (!(std::fabs(det) > 0.0)) {
        wilsonError(status);
        return;
    }
    // Two points of weight 1 at (0, 1) and (1, 0) give sw = 2, sx = sxx = sy = 1 and sxy = 0. Then
    // det = 1, slope = -1, intercept = 1, B = 0.5 and scale = exp(-1) = 0.368.
    nc.slope = (sw * sxy - sy * sx) / det;
    nc.intercept = (sy * sxx - sxy * sx) / det;
    nc.scale = std::exp(-nc.intercept);
    nc.bover = -0.5 * nc.slope;
    if (nc.prin > 0)
        listing("(/,'slope =',F8.4,4X,'intercept =',F8.4,4X,'temperature factor (b) =',F8.4,4X,'scale =',F8.4,/,51X,'f(absolute)**2 = scale*f(observed)**2')",
            {nc.slope, nc.intercept, nc.bover, nc.scale});
    // Done after the table is printed, so that the listing still shows both logarithms while wplot
    // draws the values the line was fitted to.
    if (nc.partfl > 0) nc.wwilson = nc.wdebye;
}

void wilfit(double c, int& status) { wilsonShellSums(c, true, status); }

// Coefficients come out with the highest power first, ready for Horner's rule. The four x must
// differ from each other, as their differences are divisors. For x = 0, 1, 2, 3 and y = 0, 1, 8,
// 27 the differences are d01 = 1, d012 = 3 and d0123 = 1, giving the coefficients 1, 0, 0, 0.
void cubic4(const double x[4], const double y[4], double coef[4]) {
    // Newton's divided differences, then expanded to ((a x + b) x + c) x + d.
    const double d01 = (y[1] - y[0]) / (x[1] - x[0]);
    const double d12 = (y[2] - y[1]) / (x[2] - x[1]);
    const double d23 = (y[3] - y[2]) / (x[3] - x[2]);
    const double d012 = (d12 - d01) / (x[2] - x[0]);
    const double d123 = (d23 - d12) / (x[3] - x[1]);
    const double d0123 = (d123 - d012) / (x[3] - x[0]);
    // p(x) = y0 + d01 (x - x0) + d012 (x - x0)(x - x1) + d0123 (x - x0)(x - x1)(x - x2)
    const double a = d0123;
    const double b = d012 - d0123 * (x[0] + x[1] + x[2]);
    const double cc = d01 - d012 * (x[0] + x[1]) + d0123 * (x[0] * x[1] + x[0] * x[2] + x[1] * x[2]);
    const double dd = y[0] - d01 * x[0] + d012 * x[0] * x[1] - d0123 * x[0] * x[1] * x[2];
    coef[0] = a;
    coef[1] = b;
    coef[2] = cc;
    coef[3] = dd;
}

// Each series needs as many ys as xs and one character in symbols. Later series overwrite earlier
// ones where they share a cell. Nothing is written when there are no points.
void chplot(const std::vector<std::vector<double>>& xs, const std::vector<std::vector<double>>& ys,
            const std::string& symbols, const std::vector<std::string>& legend, int unit) {
    constexpr int kRows = 25, kCols = 50;
    double xlo = 1e300, xhi = -1e300, ylo = 1e300, yhi = -1e300;
    for (size_t s = 0; s < xs.size(); ++s)
        for (size_t i = 0; i < xs[s].size(); ++i) {
            xlo = std::min(xlo, xs[s][i]);
            xhi = std::max(xhi, xs[s][i]);
            ylo = std::min(ylo, ys[s][i]);
            yhi = std::max(yhi, ys[s][i]);
        }
    if (xlo > xhi) return;
    // A range of zero width is widened to 1, since both ranges are divisors when points are turned
    // into cells.
    if (xhi - xlo <= 0.0) xhi = xlo + 1.0;
    if (yhi - ylo <= 0.0) yhi = ylo + 1.0;
    // Cell (row, column): rows 0..24 down the first coordinate, columns
    // 0..50 across the second; column j is character j + 1 of the row.
    std::vector<std::string> cells(kRows, std::string(56, ' '));
    // Right edge of the frame: nine characters precede the cells on a printed row, so cell 53
    // falls under the last of the 57 stars of the border.
    for (auto& r : cells) r[53] = '*';
    for (size_t s = 0; s < xs.size(); ++s)
        for (size_t i = 0; i < xs[s].size(); ++i) {
            // A point halfway along both ranges lands in row 12 and column 25, that is in
            // character 26 of the row.
            const int row = std::clamp(static_cast<int>(std::lround((xs[s][i] - xlo) / (xhi - xlo) * (kRows - 1))), 0, kRows - 1);
            const int col = std::clamp(static_cast<int>(std::lround((ys[s][i] - ylo) / (yhi - ylo) * kCols)), 0, kCols);
            cells[static_cast<size_t>(row)][static_cast<size_t>(col + 1)] = symbols[s];
        }
    std::vector<double> scale;
    // Six labels for 50 plot columns, one every ten columns, which matches the field width of 10
    // in the format.
    for (int j = 0; j <= 5; ++j) scale.push_back(ylo + j * (yhi - ylo) / 5.0);
    writeFormatted(unit, "(/,' ',11F10.3)", {FVal::doubles(scale)});
    writeFormatted(unit, "(6(9X,'*'))", {});
    writeFormatted(unit, "(6X,57('*'))", {});
    writeFormatted(unit, "(6X,'*',55X,'*')", {});
    for (int r = 0; r < kRows; ++r) {
        std::vector<std::string> one(56);
        for (size_t j = 0; j < 56; ++j) one[j] = std::string(1, cells[static_cast<size_t>(r)][j]);
        const std::string leg = static_cast<size_t>(r) < legend.size() ? legend[static_cast<size_t>(r)] : std::string();
        // The A14 field takes the first 14 characters of the legend and the tail is appended to
        // the finished line, so a longer legend is not cut. Legend entries beyond the 25 rows are
        // not printed.
        const std::string head = leg.substr(0, std::min<size_t>(leg.size(), 14));
        const std::string tail = leg.size() > 14 ? leg.substr(14) : std::string();
        std::string line;
        // Rows 5, 10, 15, 20 and 25 carry their value at the left. F6.3 takes the same six places
        // as the 6X of the other rows, which keeps the frame straight.
        if ((r + 1) % 5 == 0)
            line = formatText("(F6.3,'*',2X,56A1,A14)", {xlo + r * (xhi - xlo) / (kRows - 1), FVal::texts(one), padded(head, 14)});
        else
            line = formatText("(6X,'*',2X,56A1,A14)", {FVal::texts(one), padded(head, 14)});
        writeLine(unit, line + tail);
    }
    writeFormatted(unit, "(6X,'*',55X,'*')", {});
    writeFormatted(unit, "(6X,57('*'))", {});
}

// Needs the points and the line left by a completed fit, and does nothing when there are no
// points. The listing gets the character plot in either case, the window panel only when a window
// is open.
void wplot() {
    NrmCom& nc = nrmcom;
    const int n = static_cast<int>(nc.wx.size());
    if (n < 1) return;
    const double u = nc.bover / (8.0 * M_PI * M_PI);
    const std::string stars = "********************";
    std::vector<std::string> legend = {
        stars + "**************",
        "*      y   = s**2   " + std::string("             *"),
        "*      x   = ln <i> " + std::string("/ sigfsq     *"),
        "*    ( w ) = wilson " + std::string("             *"),
        "*    ( * ) = calc   " + std::string("             *"),
        stars + "**************",
    };
    const char* names[5] = {"*        intercept =", "*            slope =", "*           b(iso) =",
                            "*           u(iso) =", "*            scale ="};
    const double vals[5] = {nc.intercept, nc.slope, nc.bover, u, nc.scale};
    for (int i = 0; i < 5; ++i) legend.push_back(std::string(names[i]) + formatText("(F12.5,' *')", {vals[i]}));
    legend.push_back("* scale*f(obs.)**2 =" + std::string("  f(abs.)**2 *"));
    legend.push_back(stars + "**************");

    // Smooth curve through the wilson values for the window panel.
    std::vector<double> cx, cy;
    const double x1 = nc.wx.front(), xn = nc.wx.back();
    if (n >= 4) {
        int j = 0;
        for (int i = 0; i <= 25; ++i) {
            const double xv = x1 + i * 0.04 * (xn - x1);
            // The cubic covers points j to j + 3 and moves on by one when xv passes the second of
            // them. The limit keeps the last index inside the data: for n = 10, j stops at 6.
            if (i > 0 && xv >= nc.wx[static_cast<size_t>(j + 1)] && j + 4 <= n - 1) ++j;
            double coef[4];
            cubic4(&nc.wx[static_cast<size_t>(j)], &nc.wwilson[static_cast<size_t>(j)], coef);
            cx.push_back(xv);
            cy.push_back(((coef[0] * xv + coef[1]) * xv + coef[2]) * xv + coef[3]);
        }
    } else {
        cx = nc.wx;
        cy = nc.wwilson;
    }
    // The two ends of the fitted line go last; wgraph relies on this to tell them from the curve.
    cx.push_back(x1);
    cy.push_back(nc.slope * x1 + nc.intercept);
    cx.push_back(xn);
    cy.push_back(nc.slope * xn + nc.intercept);
    if (windowOpen()) wgraph(cx, cy, static_cast<int>(cx.size()));

    std::vector<double> calc;
    for (double xv : nc.wx) calc.push_back(nc.slope * xv + nc.intercept);
    // The fitted values are the second series, so a star replaces the w where both fall into one
    // cell.
    chplot({nc.wx, nc.wx}, {nc.wwilson, calc}, "w*", legend, runctl.lstunit);
}

void wgraph(const std::vector<double>& x, const std::vector<double>& y, int n) {
    if (!windowOpen() || n < 2 || static_cast<int>(x.size()) < n || static_cast<int>(y.size()) < n) return;
    // The logarithmic values run across the panel; s**2, scaled to the same
    // range and reversed, runs down it from 0 at the top.
    const double lo = *std::min_element(y.begin(), y.begin() + n);
    const double hi = *std::max_element(y.begin(), y.begin() + n);
    const double xmax = *std::max_element(x.begin(), x.begin() + n);
    const double range = hi > lo ? hi - lo : 1.0;
    // Stretches s**2 to the span of the logarithms. For logarithms from -2 to 1 and xmax = 0.5 the
    // factor is 6, so s**2 = 0.5 maps to 0 and s**2 = 0 maps to 3.
    const double factor = xmax > 0.0 ? range / xmax : 1.0;
    std::vector<double> down(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) down[static_cast<size_t>(i)] = (xmax - x[static_cast<size_t>(i)]) * factor;
    const double top = xmax > 0.0 ? xmax * factor : range;

    const int halfw = std::min(200, grfgeom.width / 2 - 10), halfh = std::min(160, grfgeom.height / 2 - 10);
    int x1 = grfgeom.width / 2 - halfw, y1 = grfgeom.height / 2 - halfh;
    int x2 = grfgeom.width / 2 + halfw, y2 = grfgeom.height / 2 + halfh;
    if (!screen::panopen(x1, y1, x2, y2, padded(" Wilson Plot ", 80), 80, 1)) return;
    const double width = x2 - x1, height = y2 - y1;
    screen::panscal(lo - 0.1 * range, hi + 0.1 * range, -0.1 * top, 1.1 * top, width, height);
    const int curve = n - 2;  // the last two points are the fitted line
    for (int i = 0; i + 1 < curve; ++i)
        screen::wline(y[static_cast<size_t>(i)], down[static_cast<size_t>(i)], y[static_cast<size_t>(i + 1)],
                      down[static_cast<size_t>(i + 1)], 12);
    screen::wline(y[static_cast<size_t>(curve)], down[static_cast<size_t>(curve)], y[static_cast<size_t>(curve + 1)],
                  down[static_cast<size_t>(curve + 1)], 14);
    const std::string caption = nrmcom.bover > 0.0
                                    ? formatText("('Thermal factor (B) =',F8.3)", {nrmcom.bover})
                                    : formatText("('Thermal factor (B) =',F8.3,'.  Set to 0.001')", {nrmcom.bover});
    const int len = static_cast<int>(caption.size());
    int xs[1] = {0}, ys[1] = {0};
    // This first call is made for the caption's width, read back from xs[0]; the second draws it.
    // In a panel 400 wide a caption of 180 starts 110 from the left edge.
    int op = 30;
    grcmd(xs, ys, len, op, caption, len, 0, 0);
    xs[0] = x1 + std::max(0, (x2 - x1 - xs[0]) / 2);
    ys[0] = y1 + 5;
    op = 90;
    grcmd(xs, ys, len, op, caption, len, 15, 0);
    screen::wline(lo, 0.0, hi, 0.0, 15);
    screen::wline(hi, 0.0, hi, top, 15);
    screen::wline(hi, top, lo, top, 15);
    screen::wline(lo, top, lo, 0.0, 15);
    gflush();
    screen::panpop();
}

}  // namespace zix::relations
