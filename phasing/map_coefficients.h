// Fourier coefficients of the maps of the Fourier section and its
// recycling: the grid of a map, the choice of the reflections and of the
// set of phases, the expansion of the unique coefficients over the
// symmetry into one hemisphere, and the Sim-weighted coefficients of the
// first recycling phase. Kernels over explicit inputs: no lists, no
// listing, no shared blocks.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "phasing/fourier_slab.h"

namespace zix {
namespace lists {
struct SpaceGroup;
}
}

namespace zix::phasing {

// Largest number of reflections a map takes.
inline constexpr int kMapReflections = 31000;
// Finest grid count along x.
inline constexpr int kMaxGridX = 150;
// Default grid fineness in Angstrom.
inline constexpr double kDefaultGridFineness = 0.33333334;

// The primitive operators the coefficients are expanded over:
// x' = R x + t with R row by row and t in fractions of the cell edges.
struct CoefficientSymmetry {
    std::vector<std::array<int, 9>> rotations;
    std::vector<std::array<double, 3>> translations;
};

// The stored operators of a space group (one half of a centrosymmetric
// group; the other half is implied by the Friedel mates).
CoefficientSymmetry coefficientSymmetry(const lists::SpaceGroup& group);

// Grid count of one axis for a cell edge, the grid fineness and the
// largest index met along it; z counts are even.
int gridCount(double edge, double fineness, int maxIndex, bool zAxis);

struct GridChoice {
    int nx = 0, ny = 0, nz = 0;
    double fineness = kDefaultGridFineness;  // raised by 0.02 A until nx fits
};

// Grid of a map: each count at least 2 x the largest index + 1 and a
// product of 2, 3 and 5; the fineness is coarsened until nx <= 150.
GridChoice mapgrd(const std::array<double, 3>& edges, double fineness, const std::array<int, 3>& maxIndex);

// One unique coefficient before the expansion: A + iB of reflection h k l.
struct UniqueCoefficient {
    int h = 0, k = 0, l = 0;
    double a = 0.0, b = 0.0;
};

struct ExpandedCoefficients {
    int status = 0;                          // 9 when Break was pressed
    std::vector<MapCoefficient> coefficients;  // one hemisphere, in the order written
    double sumF = 0.0;                       // sum of |A' + iB'| over them
    std::array<int, 3> maxIndex{};           // the largest indices met, raised
    MapGrid grid;                            // counts of the map and the extent of the coefficients
};

// Expands every unique coefficient over the operators into the hemisphere
// l > 0, or l = 0 and h > 0, or l = h = 0 and k >= 0, with the phase shift
// of each operator's translation; an equivalent whose index reaches half
// the grid count is skipped, a repeated one written once. With a poll,
// Break is asked after every 100 coefficients written.
ExpandedCoefficients expandCoefficients(const std::vector<UniqueCoefficient>& unique,
                                        const CoefficientSymmetry& symmetry, const GridChoice& grid,
                                        std::array<int, 3> maxIndex,
                                        const std::function<bool()>& breakPoll = {});

// Scale of the integer map rows: 3000 / sum F (1.0 for an empty sum).
double mapScale(double sumF);

// One reflection of the map work arrays.
struct MapReflection {
    int h = 0, k = 0, l = 0;
    double amplitude = 0.0;   // E (E-map) or sqrt(K) Fo (recycling), later the coefficient amplitude
    double weight = 0.0;      // phase weight (E-map) or E (recycling)
    int phase = 0;            // whole degrees
    double s2 = 0.0;          // (sin theta / lambda)^2
    double eobs = 0.0;        // E, or u with modified amplitudes
    int restriction = 0;      // middle field of the list-7 phase word
    double fo = 0.0;          // Fo as stored
    // Sim arrays: the triplet weighting's reference weight, the Sim weight
    // I1(X)/I0(X), its argument X and the calculated phase of the last
    // structure-factor pass.
    double refWeight = 0.0;
    double simWeight = 0.0;
    double simArg = 0.0;
    int calcPhase = 0;
};

// A list-7 record as read.
struct NormalizedReflection {
    int h = 0, k = 0, l = 0;
    double e = 0.0, f = 0.0, u = 0.0, v = 0.0;
    int phaseWord = 0;
    double sigma = 0.0;
};

// What decides which reflections a map takes.
struct MapSelection {
    int mode = 1;                 // 1 E-map, 2 and up recycling
    bool sigmaData = false;       // the data carry sigma(F)
    double sigm = -1.0;           // "sigm" directive
    double fomi = -1.0;           // "fomi" directive
    double threshold = 0.0;       // observed-amplitude threshold of the list-7 header
    bool test = false;            // "test" directive
    bool modified = false;        // modified-amplitude flag of list 7: u replaces E
    double scale = 1.0;           // K, the scale word of list 7
    std::array<double, 6> s2coef{};  // s^2 coefficients of h^2, k^2, l^2, hk, hl, kl
};

struct MapReflections {
    std::vector<MapReflection> refl;
    double sigmaMultiplier = -1.0;  // "sigm" when it selects, else -1
    double threshold = 0.0;         // the threshold used (replaced by "fomi")
};

// Keeps the reflections of a map: every record for the E-map, for the
// recycling those above the sigma or amplitude criterion (at most 31,000).
MapReflections mapref(const std::vector<NormalizedReflection>& records, const MapSelection& sel);

// Choice of the set of phases of an E-map among the stored sets.
struct SetChoice {
    int status = 0;     // -1 on failure (message set)
    int rank = 0;       // the set used, from 1
    bool lowered = false;  // its figure was lowered by 100 (to be written back)
    std::string message;
};

// requested: the "set" number, 1000 "kno", 1001 "tan", 0 none; figures: the
// combined figure of each stored set by rank (lowered in place when the
// best one is taken).
SetChoice chooseSet(int requested, std::vector<float>& figures);

// Sim weights below the cut of sub-cycle fraction f are set to 0 (the
// reflections phased by the triplet weighting keep theirs); weights of
// arguments below 0.5 are always cleared. count: reflections taken.
void simcut(std::vector<MapReflection>& refl, int count, double fraction);

// Unique Sim-weighted coefficients: amplitude = Sim weight x E(obs) with the
// calculated phase.
std::vector<UniqueCoefficient> simcof(const std::vector<MapReflection>& refl, int count);

// Unique coefficients weight x amplitude x (cos, sin) of the phase.
std::vector<UniqueCoefficient> phasedCoefficients(const std::vector<MapReflection>& refl);

}  // namespace zix::phasing
