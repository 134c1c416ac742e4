// Neighbour search over symmetry images for the peak interpretation.
//
// For a central peak and one other peak, `nbrsch` finds every symmetry image
// of the other peak within the distance limits of the central one and names
// it by one packed integer, the neighbour code:
//
//   code = s x (Q + 10 J + 490 j + 250000 (100 d1 + 10 d2 + d3))
//
// j the neighbour peak (1..500), J the operator (1..48), Q the lattice
// translation (1..9), s = -1 for the image of the inverted operator of a
// centrosymmetric group, and d1 d2 d3 one digit per axis for the whole-cell
// translation that brought the image next to the central peak (0 none, else
// 2 minus the sign of the difference that remains: 1 or 3).
//
// `neighbourTable` builds the peak neighbour table of the interpretation
// (the images of every peak j near every peak i, j = i included) through a
// grid of bins over the cell: every distinct image of every peak is made
// once and binned by its position in the cell, and each central peak looks
// only into the bins within the search radius. It gives exactly the table
// of `neighbourTableAllPairs`, which calls `nbrsch` for every pair.
//
// Peaks are numbered 1..N as in the codes; peaks[k - 1] is peak k.
#pragma once

#include <array>
#include <span>
#include <string>
#include <vector>

#include "crystal/geometry.h"
#include "lists/coordinates.h"
#include "lists/symmetry.h"

namespace zix::phasing {

using crystal::Mat3;
using crystal::Vec3;

inline constexpr int kMaxImages = 200;       // images kept by one call of nbrsch
inline constexpr int kMaxNeighbourPeaks = 500;  // peaks a code can name

// One symmetry operator: x' = R x + t.
struct SymmetryOperator {
    lists::Mat33 r = lists::Mat33::fromRows({1, 0, 0, 0, 1, 0, 0, 0, 1});
    Vec3 t{};
};

// What the search needs of the crystal.
struct NeighbourFrame {
    Mat3 g{1, 0, 0, 0, 1, 0, 0, 0, 1};   // metric tensor of the cell
    std::vector<SymmetryOperator> ops;   // operators J = 1..n (J = 1 the identity); of a
                                         // centrosymmetric group the first half only
    int passes = 1;                      // 2: each operator also times -1 (centrosymmetric)
    crystal::LatticeTranslations lattice;  // Q = 1..count
};

// The frame of a cell (edges in Angstrom, angles in degrees) and a space group.
NeighbourFrame neighbourFrame(const std::array<double, 6>& cell, const lists::SpaceGroup& group);
// The metric tensor of a cell (edges in Angstrom, angles in degrees).
Mat3 cellMetricTensor(const std::array<double, 6>& cell);

// Peaks, fixed-atom flags and distance limits of a search.
struct NeighbourSearch {
    const NeighbourFrame* frame = nullptr;
    std::span<const Vec3> peaks;     // fractional x, y, z of peaks 1..N
    std::span<const int> fixed;      // fixed-atom flags (1 fixed); empty: none fixed
    double dmin2 = 0.0;              // squared distance limits (Angstrom^2)
    double dmax2 = 0.0;
    bool isFixed(int peak) const;
};

// One image found.
struct NeighbourImage {
    int code = 0;      // neighbour code
    double d2 = 0.0;   // squared distance from the central point
    Vec3 diff{};       // central point minus the image (after its cell translation)
    Vec3 image{};      // image position after the cell translation
    Vec3 shift{};      // the cell translation
};

// Status of a search: 0, or -1 with the message of a capacity exceeded.
struct SearchStatus {
    int status = 0;
    std::string message;
};

// Images of peak |j| within the limits of peak i (of `centre` when i is not
// positive), kept when d2 <= dmin2 - 0.5 tolerance or d2 <= dmax2 + 0.5
// tolerance. A negative j marks the call as coming from the interpretation:
// a fixed peak j then still takes all its images unless peak i is fixed too.
// At most kMaxImages images; more give status -1 and the first kMaxImages.
SearchStatus nbrsch(const NeighbourSearch& search, int i, int j, int tolerance, std::vector<NeighbourImage>& images,
                    const Vec3* centre = nullptr);

// Packs and unpacks a neighbour code; a negative code names the same
// operator, peak and translations as its absolute value.
struct NeighbourCode {
    int sign = 0;          // +1, -1 (0 for code 0)
    int d1 = 0, d2 = 0, d3 = 0;
    int peak = 0;          // j
    int op = 0;            // J
    int lattice = 0;       // Q
};
int packNeighbourCode(const NeighbourCode& c);
// Decodes the code held at 1-based position `position` of `words`; all
// parts 0 when that word is 0 or the position lies outside.
NeighbourCode nbdec(std::span<const int> words, int position);
// Decodes a code given as a value.
NeighbourCode nbdecv(int code);
// The neighbour peak j of a code.
int nbpeak(int code);

// Code of the pair (min(i, j), max(i, j)) in a connectivity list, 0 when
// the pair is not there.
int conpair(std::span<const crystal::BondTriple> connectivity, int i, int j);

// One entry of the peak neighbour table: code, distance, and the difference
// vector with exact zeros replaced by 1e-10 of the same sign. Code 0 marks a
// deleted entry.
struct NeighbourEntry {
    int code = 0;
    double dist = 0.0;
    Vec3 diff{};
};

// The peak neighbour table: blocks[i - 1] holds the images near peak i,
// ordered by neighbour peak and, for one peak, in the order the operators,
// signs and lattice translations make them.
struct NeighbourTable {
    SearchStatus status;
    std::vector<std::vector<NeighbourEntry>> blocks;
    int largest = 0;   // largest number of neighbours of one peak
};

// The table for every peak i and every peak j (j = i included), as called
// from the interpretation. The tolerance of a pair is its code in
// `connectivity` when any peak is fixed, else 0. The search uses dmax2 as
// given (the caller raises it to its search radius).
NeighbourTable neighbourTable(const NeighbourSearch& search, std::span<const crystal::BondTriple> connectivity = {});
// The same table by one nbrsch call per pair (the reference of the grid).
NeighbourTable neighbourTableAllPairs(const NeighbourSearch& search,
                                      std::span<const crystal::BondTriple> connectivity = {});

}  // namespace zix::phasing
