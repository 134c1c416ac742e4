/*
 * Turns one map section into lines of constant value. contourGrid lays the section out for one
 * sign, contourLevels sets the heights, and traceContours runs a fresh Tracer over the grid for
 * each level it keeps. The Tracer first notes which edges of every cell the level cuts, then walks
 * from cell to cell and erases each pair of edges it uses, so no stretch is drawn twice. Lines
 * from the borders go first, since a walk begun in their middle would follow them one way only.
 */
#include "model/contour_trace.h"

#include <utility>

namespace zix::model {

ContourGrid contourGrid(const MapSection& section, bool negative) {
    ContourGrid grid;
    // Z sections keep rows along b and columns along a, so i (along a) is
    // the column; X and Y sections keep i (along b or c) as the row.
    const bool iIsColumn = section.axis == 3;
    grid.nx = iIsColumn ? section.cols : section.rows;
    grid.ny = iIsColumn ? section.rows : section.cols;
    grid.g.resize(static_cast<size_t>(grid.nx) * grid.ny);
    for (int j = 1; j <= grid.ny; ++j)
        for (int i = 1; i <= grid.nx; ++i) {
            const double v = iIsColumn ? section.at(j, i) : section.at(i, j);
            const double w = negative ? -v : v;
            // Values of the other sign become zero, so both passes trace positive heights with the
            // same code.
            grid.at(i, j) = w > 0.0 ? w : 0.0;
        }
    return grid;
}

ContourLevels contourLevels(double extremum, double mean, double rms, bool electron, bool negative) {
    ContourLevels t;
    t.ceiling = 1.1 * extremum;
    t.floor = 0.0;
    if (electron && !negative) {
        const int L = 10;
        for (int k = 1; k <= L; ++k) {
            // An extremum of 90 gives a ceiling of 99 and steps of 11, from 0 for k = 1 to 99 for
            // k = 10.
            t.value.push_back((k - 1) * t.ceiling / 9.0);
            // Integer division puts the changes after k = 3 and k = 6.
            t.colour.push_back(k <= L / 3 ? 11 : k <= 2 * L / 3 ? 5 : 15);
        }
    } else if (!negative) {
        const int colours[5] = {11, 11, 5, 5, 15};
        for (int k = 1; k <= 5; ++k) {
            t.value.push_back(mean + k * rms);
            t.colour.push_back(colours[k - 1]);
        }
    } else {
        for (int k = 1; k <= 5; ++k) {
            t.value.push_back((k - 1) * t.ceiling / 4.0);
            t.colour.push_back(6);
        }
    }
    return t;
}

namespace {

using Code = std::array<char, 4>;
constexpr Code kBlank{' ', ' ', ' ', ' '};

// The tracing of one level over the grid: the crossing codes of the cells
// and the walk from cell to cell.
class Tracer {
public:
    // Needs at least two grid points each way, or the cell widths divide by zero; traceContours
    // checks this.
    Tracer(const ContourGrid& g, double level) : g_(g), level_(level) {
        du_ = 1.0 / (g.nx - 1);
        dv_ = 1.0 / (g.ny - 1);
        codes_.assign(static_cast<size_t>(g.nx - 1) * (g.ny - 1), kBlank);
        for (int j = 1; j < g.ny; ++j)
            for (int i = 1; i < g.nx; ++i) {
                const double a = g.at(i, j), b = g.at(i, j + 1), c = g.at(i + 1, j + 1), d = g.at(i + 1, j);
                const bool cut[4] = {crossed(a, b), crossed(b, c), crossed(d, c), crossed(a, d)};
                Code& k = code(i, j);
                int n = 0;
                for (int e = 0; e < 4; ++e)
                    if (cut[e]) k[static_cast<size_t>(n++)] = static_cast<char>('1' + e);
                // With no corner exactly at the level, 0, 2 or 4 edges are cut, so three imply the
                // fourth. Slots 0 and 1 form one line piece, slots 2 and 3 the other: here edges
                // 1-2 and 3-4 join.
                if (cut[0] && cut[1] && cut[2]) k = {'1', '2', '3', '4'};
            }
    }

    void run(int levelIndex, int colour, std::vector<ContourLine>& out) {
        levelIndex_ = levelIndex;
        colour_ = colour;
        const int NX = g_.nx, NY = g_.ny;
        for (int j = 1; j < NY; ++j)
            if (code(1, j)[0] == '1') openLine(1, j, 0, out);
        for (int i = 1; i < NX; ++i) {
            const Code& k = code(i, NY - 1);
            for (int p = 0; p < 3; ++p)
                if (k[static_cast<size_t>(p)] == '2') {
                    openLine(i, NY - 1, p, out);
                    break;
                }
        }
        for (int j = 1; j < NY; ++j) {
            const Code& k = code(NX - 1, j);
            for (int p = 0; p < 2; ++p)
                if (k[static_cast<size_t>(p)] == '3') {
                    openLine(NX - 1, j, p, out);
                    break;
                }
        }
        for (int i = 1; i < NX; ++i) {
            const Code& k = code(i, 1);
            // 4 is the highest edge number, so it stands second in its pair, in slot 1 or 3.
            for (int p : {1, 3})
                if (k[static_cast<size_t>(p)] == '4') {
                    openLine(i, 1, p, out);
                    break;
                }
        }
        // A cell can hold two pairs, hence the repeat; each closedLine call clears one, so the
        // loop ends.
        for (int i = 1; i < NX; ++i)
            for (int j = 1; j < NY; ++j)
                while (code(i, j) != kBlank) closedLine(i, j, out);
    }

private:
    bool crossed(double a, double b) const { return (a < level_ && level_ < b) || (b < level_ && level_ < a); }
    Code& code(int i, int j) { return codes_[static_cast<size_t>(j - 1) * (g_.nx - 1) + (i - 1)]; }
    bool inside() const { return i_ > 0 && i_ < g_.nx && j_ > 0 && j_ < g_.ny; }

    // The crossing of the level on edge e ('1'..'4') of the current cell.
    std::array<double, 2> cut(char e) const {
        // Linear interpolation: a = 2, b = 6 and level 3 give a point a quarter of the way along
        // edge 1. The divisor is not zero on an edge that the level cuts.
        const double u0 = (i_ - 1) * du_, v0 = (j_ - 1) * dv_;
        const double a = g_.at(i_, j_), b = g_.at(i_, j_ + 1), c = g_.at(i_ + 1, j_ + 1), d = g_.at(i_ + 1, j_);
        switch (e) {
            case '1': return {u0, v0 + dv_ * (level_ - a) / (b - a)};
            case '2': return {u0 + du_ * (level_ - b) / (c - b), v0 + dv_};
            case '3': return {u0 + du_, v0 + dv_ * (level_ - d) / (c - d)};
            default: return {u0 + du_ * (level_ - a) / (d - a), v0};
        }
    }
    // Moves across edge e of the current cell; the entry edge of the new
    // cell is the opposite one.
    void cross(char e) {
        switch (e) {
            case '1': --i_, entry_ = '3'; break;
            case '2': ++j_, entry_ = '4'; break;
            case '3': ++i_, entry_ = '1'; break;
            default: --j_, entry_ = '2'; break;
        }
    }
    static int partner(int p) { return p == 0 || p == 2 ? p + 1 : p - 1; }
    // One step of the walk: out of the current cell by the partner of the
    // entry edge. false when the cell does not hold the entry edge.
    bool step(std::vector<std::array<double, 2>>& pts) {
        Code& k = code(i_, j_);
        int p = 0;
        while (p < 4 && k[static_cast<size_t>(p)] != entry_) ++p;
        if (p == 4) return false;
        const int q = partner(p);
        const char exit = k[static_cast<size_t>(q)];
        // Clearing both slots uses up this piece; a closed walk stops when it comes back to its
        // start cell and finds the entry edge gone.
        k[static_cast<size_t>(p)] = k[static_cast<size_t>(q)] = ' ';
        // The point is taken before cross moves on, as cut works on the current cell.
        pts.push_back(cut(exit));
        cross(exit);
        return true;
    }
    void openLine(int i, int j, int p, std::vector<ContourLine>& out) {
        i_ = i, j_ = j;
        Code& k = code(i, j);
        const int q = partner(p);
        const char first = k[static_cast<size_t>(p)], second = k[static_cast<size_t>(q)];
        ContourLine line{levelIndex_, colour_, false, {cut(first), cut(second)}};
        k[static_cast<size_t>(p)] = k[static_cast<size_t>(q)] = ' ';
        cross(second);
        while (inside() && step(line.points)) {
        }
        out.push_back(std::move(line));
    }
    void closedLine(int i, int j, std::vector<ContourLine>& out) {
        i_ = i, j_ = j;
        Code& k = code(i, j);
        const int p = k[2] != ' ' ? 2 : 0;
        const char first = k[static_cast<size_t>(p)], second = k[static_cast<size_t>(p + 1)];
        ContourLine line{levelIndex_, colour_, true, {cut(first), cut(second)}};
        // The last step of a full round adds the first crossing again, so appending the second
        // makes the list end with its first two points.
        const std::array<double, 2> remembered = line.points[1];
        k[static_cast<size_t>(p)] = k[static_cast<size_t>(p + 1)] = ' ';
        cross(second);
        while (inside() && step(line.points)) {
        }
        line.points.push_back(remembered);
        out.push_back(std::move(line));
    }

    // Held by reference, so the grid must outlive the tracer.
    const ContourGrid& g_;
    double level_;
    double du_ = 0.0, dv_ = 0.0;
    std::vector<Code> codes_;
    int i_ = 0, j_ = 0;
    char entry_ = ' ';
    int levelIndex_ = 0, colour_ = 0;
};

}  // namespace

// The grid is a copy, so the nudging below does not reach the caller's values.
std::vector<ContourLine> traceContours(ContourGrid grid, const ContourLevels& levels) {
    std::vector<ContourLine> lines;
    if (grid.nx < 2 || grid.ny < 2) return lines;
    const int L = static_cast<int>(levels.value.size());
    for (int k = 2; k <= L - 1; ++k) {
        const double level = levels.value[static_cast<size_t>(k - 1)];
        if (level > levels.ceiling || level < levels.floor) continue;
        for (double& v : grid.g)
            if (v == level) {
                // crossed compares strictly, so a corner equal to the level would leave an odd or
                // missing cut and break the walk. A zero survives the product and needs a value of
                // its own.
                v *= 1.001;
                if (v == level) v = 1.0e-4;
            }
        Tracer(grid, level).run(k, levels.colour[static_cast<size_t>(k - 1)], lines);
    }
    return lines;
}

}  // namespace zix::model
