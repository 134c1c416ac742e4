/*
 * Turns the fragment link tables into a bond list and draws peaks and bonds as line-printer plots.
 * bndpts has to run first, once the link tables are filled: it copies the peaks into the plot
 * source and, when there are few enough peaks, appends points along the kept bonds. frgplt then
 * selects the whole structure or one fragment, centres it with plnmom and takes projection axes
 * from eigpln. prjplt projects the entries and gathers them into lines, which pltlin lays out and
 * prints. The plot switch goes by reference, so an overall plot drawn first can turn off the
 * partial ones.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "control/numeric.h"
#include "phasing/interp_report.h"

using zix::control::shsort;
using zix::platform::FVal;
using zix::platform::Word;

namespace zix::phasing {

namespace {

// Stored in the b field of a bond point; the plotting code here tells bond points by their
// position, not by this value.
constexpr double kBondPointMark = -9999.0;

// One entry of the plot list: its number (peak, or position in the source
// table for a bond point) and its coordinates, later its projection.
struct PlotEntry {
    // The number alone separates peaks from bond points, so it must remain the position in the
    // plot source counted from 1.
    int number = 0;
    Vec3 x{};
};

// Peaks fill positions 1 to n of the plot source and bond points follow, so with n = 40 entry 41
// is the first bond point.
bool isBondPoint(const InterpWork& w, int number) { return number > w.n; }

// Sorts the values descending and gives the order of their indices (the
// record sort of the work store, with its handling of equal keys).
std::vector<int> descendingOrder(const std::vector<double>& key) {
    // Each record is two words, key and original index, so the index travels with its key. Keys
    // are narrowed to single precision, and values that differ only beyond it count as equal.
    std::vector<Word> rec(key.size() * 2);
    for (size_t i = 0; i < key.size(); ++i) {
        rec[2 * i] = Word::ofReal(static_cast<float>(key[i]));
        rec[2 * i + 1] = Word::ofInt(static_cast<int>(i));
    }
    if (key.size() > 1) shsort(rec.data(), static_cast<int>(key.size()), 2, -1);
    std::vector<int> order(key.size());
    for (size_t i = 0; i < key.size(); ++i) order[i] = rec[2 * i + 1].i();
    return order;
}

// One printed line of labels: pending (column, entry number) pairs.
void pltlin(InterpWork& w, std::vector<std::array<int, 2>>& pending, double scale) {
    // At a scale of 1 or less bond points print as blanks, yet they still occupy a column in the
    // layout below.
    const char bondChar = scale > 1.0 ? '*' : ' ';
    std::vector<double> cols;
    for (const auto& p : pending) cols.push_back(p[0]);
    const std::vector<int> order = descendingOrder(cols);
    struct Placed {
        int start = 0, end = 0;  // columns, 1-based
        int number = 0;
    };
    std::vector<Placed> placed;
    // Labels are laid from right to left, and freeEnd is the last column still free to the left of
    // those already placed.
    int freeEnd = 78;
    for (int idx : order) {
        int col = pending[static_cast<size_t>(idx)][0];
        const int number = pending[static_cast<size_t>(idx)][1];
        const int width = isBondPoint(w, number) ? 1 : (number < 10 ? 1 : number < 100 ? 2 : 3);
        const int before = freeEnd;
        if (col > freeEnd) col = freeEnd;
        // The first choice is to end the label at its own column, or at the last free one if that
        // is taken. Number 12 wanted at column 40 with freeEnd 38 gets columns 37 and 38, and
        // freeEnd becomes 36.
        if (col - width >= 0) {
            placed.push_back({col - width + 1, col, number});
            freeEnd = col - width;
        } else if (before >= col + width - 1) {
            // Too near the left edge to end at col, the label starts there and runs right: number
            // 12 at column 1 with free space takes columns 1 and 2.
            placed.push_back({col, col + width - 1, number});
            freeEnd = col - 1;
        } else if (!placed.empty()) {
            // No room is left at the edge, so labels already placed must move right by this many
            // columns. With 45 in columns 1 and 2, freeEnd is 0; number 12 then has col 0 and over
            // 2, 45 moves to columns 3 and 4, and 12 takes 1 and 2.
            const int over = width - col;
            // The nearest label on the right with room enough on its right.
            int found = -1;
            for (int q = static_cast<int>(placed.size()) - 1; q >= 0 && found < 0; --q) {
                // Column 79 stands for the edge just behind the last printed column. The strict
                // comparison leaves at least one blank after the shift.
                const int rightLimit = q == 0 ? 79 : placed[static_cast<size_t>(q) - 1].start;
                if (rightLimit - placed[static_cast<size_t>(q)].end - 1 > over) found = q;
            }
            // With no gap wide enough the label is left out of the line.
            if (found < 0) continue;
            // The found label and those placed after it, which lie to its left, move together;
            // this keeps their order and clears columns 1 to width.
            for (size_t q = static_cast<size_t>(found); q < placed.size(); ++q) {
                placed[q].start += over;
                placed[q].end += over;
            }
            placed.push_back({1, width, number});
            freeEnd = 0;
        }
    }
    std::string line(78, ' ');
    for (const Placed& p : placed) {
        if (isBondPoint(w, p.number)) {
            if (p.end >= 1 && p.end <= 78) line[static_cast<size_t>(p.end) - 1] = bondChar;
        } else {
            pltnum(p.end, p.number, line);
        }
    }
    std::vector<std::string> chars;
    for (char c : line) chars.emplace_back(1, c);
    w.put("(1X,79A1)", {FVal::texts(chars)});
}

// Prints the projection of the entries on the axes.
void prjplt(InterpWork& w, int& plotSwitch, std::vector<PlotEntry>& entries, const std::array<Vec3, 3>& axes) {
    std::array<double, 3> hi{-100000, -100000, -100000}, lo{100000, 100000, 100000};
    for (PlotEntry& e : entries) {
        const Vec3 c = e.x;
        for (size_t a = 0; a < 3; ++a) {
            e.x[a] = crystal::vdot(axes[a], c);
            hi[a] = std::max(hi[a], e.x[a]);
            lo[a] = std::min(lo[a], e.x[a]);
        }
    }
    const double ext0 = hi[0] - lo[0];
    // The longest direction normally runs across the paper. If fitting it into 78 columns would
    // push the scale below 2 (an extent above about 9.9), it runs down the paper instead and the
    // second axis runs across.
    const bool across = ext0 > 0.0 && 78.0 / ext0 < 7.8740153;
    const size_t f = across ? 1 : 0, rowAxis = across ? 0 : 1;
    const double extent = std::max(hi[f] - lo[f], hi[f + 1] - lo[f + 1]);
    // v is columns per unit of length, capped so that small structures are not blown up: an extent
    // of 13 gives v = 6 and scale 1.524, while an extent of 5 hits the cap and gives scale 2.5. A
    // zero extent, as with a single entry, also takes the cap.
    const double v = extent > 0.0 ? std::min(78.0 / extent, 9.842520) : 9.842520;
    const double scale = 0.254 * v;
    const bool overall = plotSwitch == 0;
    // The overall plot is already large enough here; -1 makes later frgplt calls with this switch
    // return at once.
    if (overall && scale > 2.0) plotSwitch = -1;
    std::vector<double> rows;
    for (const PlotEntry& e : entries) rows.push_back(e.x[rowAxis]);
    const std::vector<int> order = descendingOrder(rows);
    if (overall)
        w.put("(/,/,' ',21('-'),' overall plot of the structure  ',25('-'))");
    else
        w.put("(/,/,' ',21('-'),'  partial plot for fragment ',I3,1X,25('-'))", {plotSwitch});
    w.put("(' ',12('-'),' projection on l.s.q. plane ---- scale :',F6.2,' cms/a  ',12('-'))", {scale});
    for (int k = 0; k < 3; ++k) w.put("('  ')");
    // Centres the drawing across the 78 columns. The added 1.5 is 1 for columns counted from 1 and
    // 0.5 for rounding, since the cast below truncates.
    const double margin = (78.0 - v * (hi[f] - lo[f])) / 2.0 + 1.5;
    std::vector<std::array<int, 2>> pending;
    int lines = 0;
    for (int idx : order) {
        const PlotEntry& e = entries[static_cast<size_t>(idx)];
        if (e.number < 1) continue;
        // Entries come top first. The factor 0.6 converts columns to lines, and jump is the
        // rounded distance from the current line: an entry 1.0 below the top at v = 9.84 gives 5.9
        // + 0.5, so 6. Zero keeps it on the pending line.
        const int jump = static_cast<int>((hi[rowAxis] - e.x[rowAxis]) * v * 6.0 * 0.1 - lines + 0.5);
        if (jump >= 1 && !pending.empty()) {
            pltlin(w, pending, scale);
            pending.clear();
        }
        const int col = std::clamp(static_cast<int>((e.x[f] - lo[f]) * v + margin), 1, 78);
        pending.push_back({col, e.number});
        lines += jump;
    }
    if (!pending.empty()) pltlin(w, pending, scale);
    w.put("('  ')");
    w.put("('  ')");
}

}  // namespace

void pltnum(int col, int number, std::string& line) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d", number);
    const int len = static_cast<int>(std::char_traits<char>::length(buf));
    for (int k = 0; k < len; ++k) {
        // The last digit falls on col, and digits outside the buffer are dropped: 123 at column 2
        // leaves 23 in columns 1 and 2.
        const int c = col - len + 1 + k;
        if (c >= 1 && c <= static_cast<int>(line.size())) line[static_cast<size_t>(c) - 1] = buf[k];
    }
}

// Needs one weight per point. The sums are not divided by the total weight, so the matrix grows
// with the number of points; if the weights sum to zero, the centroid division is skipped.
std::array<double, 9> plnmom(std::vector<Vec3>& points, const std::vector<double>& weights) {
    Vec3 c{};
    double wsum = 0.0;
    for (size_t i = 0; i < points.size(); ++i) {
        for (size_t a = 0; a < 3; ++a) c[a] += weights[i] * points[i][a];
        wsum += weights[i];
    }
    if (wsum > 0.0)
        for (double& x : c) x /= wsum;
    std::array<double, 9> m{};
    for (size_t i = 0; i < points.size(); ++i) {
        for (size_t a = 0; a < 3; ++a) points[i][a] -= c[a];
        for (size_t a = 0; a < 3; ++a)
            for (size_t b = 0; b < 3; ++b) m[3 * a + b] += weights[i] * points[i][a] * points[i][b];
    }
    return m;
}

Eigen3 eigpln(const std::array<double, 9>& a, const std::array<double, 9>& g) {
    Eigen3 out;
    // Characteristic cubic x^3 + c2 x^2 + c1 x + c0.
    const double c2 = -(a[0] + a[4] + a[8]);
    const double c1 = a[0] * a[4] + a[0] * a[8] + a[4] * a[8] - a[1] * a[3] - a[2] * a[6] - a[5] * a[7];
    const double c0 = -crystal::det3(a);
    // Substituting x = y - c2/3 removes the square term and leaves y^3 + p y + q = 0. A symmetric
    // matrix has three real roots, so p is zero or negative apart from rounding.
    const double p = c1 - c2 * c2 / 3.0;
    const double q = 2.0 * c2 * c2 * c2 / 27.0 - c2 * c1 / 3.0 + c0;
    if (p < -1e-300) {
        // Trigonometric solution of the reduced cubic. For the diagonal matrix 1, 2, 3: p = -1, q
        // = 0, phi = pi/2, and the roots are 3, 1 and 2 before sorting. The clamp keeps rounding
        // from pushing acos out of its range.
        double arg = 1.5 * q / p * std::sqrt(-3.0 / p);
        arg = std::clamp(arg, -1.0, 1.0);
        const double phi = std::acos(arg);
        for (int k = 0; k < 3; ++k)
            out.value[static_cast<size_t>(k)] =
                2.0 * std::sqrt(-p / 3.0) * std::cos(phi / 3.0 + 2.0 * std::numbers::pi * k / 3.0) - c2 / 3.0;
    } else {
        // All three roots coincide, each a third of the trace.
        out.value.fill(-c2 / 3.0);
    }
    std::sort(out.value.begin(), out.value.end());
    for (size_t k = 0; k < 3; ++k) {
        const double l = out.value[k];
        const Vec3 r1{a[0] - l, a[1], a[2]}, r2{a[3], a[4] - l, a[5]}, r3{a[6], a[7], a[8] - l};
        // An eigenvector is perpendicular to every row of a - l I, so the cross product of two
        // independent rows gives it. The longest of the three products is kept because nearly
        // parallel rows give a poorly determined one.
        const Vec3 cands[3] = {crystal::vcross({1, 0, 0, 0, 1, 0, 0, 0, 1}, r1, r2),
                               crystal::vcross({1, 0, 0, 0, 1, 0, 0, 0, 1}, r2, r3),
                               crystal::vcross({1, 0, 0, 0, 1, 0, 0, 0, 1}, r3, r1)};
        double best = 0.0;
        for (const Vec3& c : cands) {
            const double n2 = crystal::vdot(c, c);
            if (n2 > best) {
                best = n2;
                out.vector[k] = c;
            }
        }
    }
    // A repeated eigenvalue leaves its vector open: any vector across the others.
    const Vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (size_t k = 0; k < 3; ++k) {
        // For a repeated eigenvalue the rows are parallel, their products vanish and the vector is
        // still about zero.
        if (crystal::vdot(out.vector[k], out.vector[k]) > 1e-24) continue;
        const Vec3& u = out.vector[(k + 1) % 3];
        const Vec3& v = out.vector[(k + 2) % 3];
        Vec3 c = crystal::vcross({1, 0, 0, 0, 1, 0, 0, 0, 1}, u, v);
        for (size_t t = 0; t < 3 && !(crystal::vdot(c, c) > 1e-24); ++t) {
            // If only one other vector is known, it is crossed with the coordinate axes until a
            // product is nonzero; if none is, axis k is taken. Three equal eigenvalues thus give
            // x, then z, then -y, each step using the vectors set before it.
            const Vec3& other = crystal::vdot(u, u) > 1e-24 ? u : v;
            c = crystal::vdot(other, other) > 1e-24 ? crystal::vcross({1, 0, 0, 0, 1, 0, 0, 0, 1}, other, axes[t]) : axes[k];
        }
        out.vector[k] = c;
    }
    for (Vec3& v : out.vector) {
        // The metric enters only here, to set the length; the eigenvalues and directions come from
        // a alone.
        const double n2 = crystal::qform(g, v, v);
        if (n2 > 0.0)
            for (double& x : v) x /= std::sqrt(n2);
    }
    return out;
}

void bndpts(InterpWork& w) {
    // Parts into which each bond is cut, giving o - 1 points per bond: two up to 200 peaks, one up
    // to 300, none above.
    const int o = w.n > 300 ? 1 : (w.n > 200 ? 2 : 3);
    w.plotSource.assign(w.peaks.begin() + 1, w.peaks.begin() + 1 + w.n);
    w.plotFragment.assign(static_cast<size_t>(w.n), 0);
    w.bonds.clear();
    for (int k = 1; k <= w.nf; ++k)
        for (const InterpWork::Member& m : w.linkTables[static_cast<size_t>(k)]) {
            const int l = m.peak;
            for (int link : m.links) {
                // The last digit counts earlier links to the same peak, so 120 is the first link
                // to peak 12 and 121 a repeat that would list the bond twice.
                if (link % 10 != 0) continue;
                const int q = link / 10;
                // A bond is taken only from its lower-numbered peak, so the pair is not entered
                // again from the other end.
                if (q <= l || q > w.n) continue;
                const Vec3& xl = w.peaks[static_cast<size_t>(l)].x;
                const Vec3& xq = w.peaks[static_cast<size_t>(q)].x;
                const Vec3 d = crystal::vsub(xl, xq);
                const double dist = std::sqrt(std::max(0.0, crystal::gdot(w.frame.g, d, d)));
                const int gl = w.peakGroup[static_cast<size_t>(l)], gq = w.peakGroup[static_cast<size_t>(q)];
                const int listed = w.nfixed > 0 ? conpair(w.conn, l, q) : 0;
                // The distance is measured between the present positions, not to a symmetry image.
                // A pair beyond its group limit is kept only if the given connectivity names it,
                // in either order.
                const bool bond = dist <= w.pairMax[static_cast<size_t>(gl)][static_cast<size_t>(gq)] ||
                                  (w.nfixed > 0 && std::any_of(w.conn.begin(), w.conn.end(), [&](const crystal::BondTriple& b) {
                                       return std::min(b.first, b.second) == std::min(l, q) &&
                                              std::max(b.first, b.second) == std::max(l, q);
                                   }));
                if (!bond) continue;
                if (static_cast<int>(w.bonds.size()) >= InterpWork::kMaxBonds)
                    InterpWork::fail("peak interpretation: more than 9800 bonds");
                w.bonds.push_back({l, q, listed});
                for (int s = 1; s < o; ++s) {
                    WorkPeak pt;
                    pt.sym = w.peaks[static_cast<size_t>(l)].sym;
                    pt.serial = static_cast<int>(w.plotSource.size()) + 1;
                    // d points from q to l, so subtracting s/o of it steps from l towards q: with
                    // o = 3 the points lie at one and two thirds of the bond.
                    for (size_t a = 0; a < 3; ++a) pt.x[a] = xl[a] - s * d[a] / o;
                    pt.b = kBondPointMark;
                    w.plotSource.push_back(pt);
                    w.plotFragment.push_back(k);
                }
            }
        }
}

void frgplt(InterpWork& w, int& plotSwitch) {
    if (plotSwitch == -1 || w.plotSource.size() <= 3) return;
    std::vector<PlotEntry> entries;
    for (size_t r = 0; r < w.plotSource.size(); ++r) {
        const int number = static_cast<int>(r) + 1;
        if (number <= w.n) {
            // Peaks with an empty neighbour block are left out of every plot.
            if (w.block(number).empty()) continue;
            // The last two digits of a result code, its sign ignored, give the fragment number.
            if (plotSwitch > 0 && std::abs(w.codes[static_cast<size_t>(number)]) % 100 != plotSwitch) continue;
        } else if (plotSwitch != 0 && w.plotFragment[r] != plotSwitch) {
            continue;
        }
        entries.push_back({number, w.plotSource[r].x});
    }
    if (entries.empty()) return;
    // Least-squares plane of the entries and the projection axes.
    std::vector<Vec3> pts;
    for (const PlotEntry& e : entries) pts.push_back(e.x);
    const std::array<double, 9> mom = plnmom(pts, std::vector<double>(pts.size(), 1.0));
    // plnmom has shifted the points to their centroid, and the entries take over these centred
    // coordinates.
    for (size_t i = 0; i < entries.size(); ++i) entries[i].x = pts[i];
    if (w.print >= 5) w.put("(15X,'normal equat. matrix          ',/,3(10X,3F10.5,/))", {FVal::doubles(mom)});
    const Eigen3 e = eigpln(mom, w.frame.g);
    std::array<Vec3, 3> dual{};
    // Multiplying by the metric lets a plain dot product with fractional coordinates give the
    // projected length along the axis.
    for (size_t k = 0; k < 3; ++k) dual[k] = crystal::rowmv3(w.frame.g, e.vector[k]);
    if (w.print >= 5) {
        std::vector<FVal> items;
        for (size_t k = 0; k < 3; ++k) {
            items.emplace_back(static_cast<int>(k) + 1);
            items.emplace_back(e.value[k]);
            for (double x : e.vector[k]) items.emplace_back(x);
            for (double x : dual[k]) items.emplace_back(x);
        }
        w.put("(/,'eigenvalue',5X,'real eigenvectors',5X,'dual eigenvectors',/,5X,I5,2X,7F9.4)", std::span<const FVal>(items));
        auto ratio = [](double a, double b) { return b != 0.0 ? a / b : 0.0; };
        w.put("(/,5X,'indici di confidenza ',/,5X,3(F8.2,2X),/)",
              {ratio(e.value[2], e.value[1]), ratio(e.value[2], e.value[0]), ratio(e.value[1], e.value[0])});
    }
    // Largest, middle and smallest eigenvalue: columns, rows and depth.
    const std::array<Vec3, 3> axes{dual[2], dual[1], dual[0]};
    prjplt(w, plotSwitch, entries, axes);
}

}  // namespace zix::phasing
