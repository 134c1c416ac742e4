// Private to phasing/
// Fragments of an interpretation: link tables, rings, the expansion into
// whole molecules, the bond list, the printer plots and the report.
#pragma once

#include <array>
#include <vector>

#include "phasing/interp_work.h"

namespace zix::phasing {

// Ring data of one fragment.
struct RingData {
    std::vector<int> ring;    // ring members in peak order
    std::vector<int> branch;  // ring members with more than two links
    std::vector<int> counts;  // working link counts per peak (1..n)
};

// Link tables of the fragments, then the expansion.
void frgtab(InterpWork& w);
// Ring members of fragment k by stripping chain ends; prints the fused-ring
// line unless quiet.
RingData ringfd(InterpWork& w, int k, bool quiet);
// Fragment report: tables of members and links, small fragments, isolated peaks.
void frgrep(InterpWork& w, int plotSwitch);

// Expansion of the fragments into connected molecules.
void frgexp(InterpWork& w);

// The nearest image of peak j to peak i.
struct NearImage {
    int moved = 0;          // 1 when the image differs from j's position by more than 0.001
    bool found = false;
    Vec3 position{};
    double distance = 0.0;
    int code = 0;
};
// The image of peak j nearest to peak i, with its distance and code.
NearImage nearim(InterpWork& w, int i, int j);
// Moves peak j to a position reached by operator op (sign s for an inverse image).
void movpk(InterpWork& w, int j, const Vec3& position, int op, int sign);
// Transforms j's displacement parameters and their e.s.d.s by operator op.
void movani(InterpWork& w, int j, int op);

// Bond list and bond points of the plots from the link tables.
void bndpts(InterpWork& w);
// One printer plot: 0 the whole structure, k > 0 fragment k; the switch
// becomes -1 when the overall plot's scale leaves no room for partial plots.
void frgplt(InterpWork& w, int& plotSwitch);

// Weighted centroid of the points (subtracted in place) and their second-moment matrix.
std::array<double, 9> plnmom(std::vector<Vec3>& points, const std::vector<double>& weights);
// Eigenvalues of a symmetric matrix in increasing order, eigenvectors (rows) unit in the metric g.
struct Eigen3 {
    std::array<double, 3> value{};
    std::array<Vec3, 3> vector{};
};
// Eigenvalues and eigenvectors of the moment matrix a in the metric g.
Eigen3 eigpln(const std::array<double, 9>& a, const std::array<double, 9>& g);
// Writes number right-aligned so that it ends at column col of the line buffer.
void pltnum(int col, int number, std::string& line);

}  // namespace zix::phasing
