// Measuring the model through the pick list: the distance of two picked
// atoms or the neighbours of one, the angle at the middle one of three, the
// torsion angle of four. Results go to the status line; the neighbours of
// one picked atom stay in the neighbour list `nbrlist` for the tools that
// read it (polyhedra, new peaks, hydrogen bridges).
#pragma once

#include <array>
#include <span>
#include <string>
#include <vector>

#include "model/store.h"

namespace zix::model {

inline constexpr int kMaxNeighbours = 600;  // entries of the neighbour list

// One neighbour: its source atom (of the unexpanded model), its distance
// from the picked atom and its fractional position (the image that is the
// neighbour, not the source atom's own position).
struct Neighbour {
    int srcatom = 0;
    double dist = 0.0;
    Vec3 frac{};
};

// The neighbour list that distclk leaves behind, and the words of the
// search that other tools set.
struct NeighbourList {
    int centre = 0;                                 // source atom of the picked atom
    Vec3 centreFrac{};                              // its fractional position
    int count = 0;                                  // neighbours, nearest first
    std::array<Neighbour, kMaxNeighbours + 1> nb{};  // entries 1..count
    int polyhedra = 0;       // 1: the coordination-polyhedra session runs
    int hbridge = 0;         // 1: the hydrogen-bridge tool searches
};
extern NeighbourList nbrlist;

// The words of the neighbour search besides the packing word of the view:
// the polyhedra session and the hydrogen-bridge tool (each 1 on, 0 off).
void setNeighbourSearchWords(int polyhedra, int hbridge);

// A candidate of the neighbour search.
struct NeighbourSite {
    Vec3 cart{};        // Cartesian position, Angstrom (any frame common to all)
    Vec3 frac{};        // fractional position
    int srcatom = 0;
    double radius = 0;  // absolute display radius: a third of the covalent radius
    int atomicNumber = 0;
};
// How neighbours are chosen.
struct NeighbourRule {
    double factor = 1.5;     // bonding: d <= factor x 3 x (radius of centre + radius of site)
    int hbridgeFilter = -1;  // >= 0: hydrogen-bridge mode, 2.0 <= d <= 3.5 to sites of that
                             // atomic number (0: any species)
    int limit = kMaxNeighbours;
};
struct NeighbourResult {
    std::vector<Neighbour> list;  // nearest first, equal distances in the order of the sites
    bool nearestOnly = false;     // no neighbour: the list holds the nearest other site
    bool truncated = false;       // more neighbours than the limit: the nearest kept
};
// The neighbours of site `centre` (an index into sites) among the other
// sites whose radius is below 5 (deleted entries are not candidates).
// Without a neighbour the list holds the nearest candidate, in bonding mode
// always and in hydrogen-bridge mode one closer than 2.0 A, else nothing.
NeighbourResult neighbourList(std::span<const NeighbourSite> sites, int centre, const NeighbourRule& rule);

// Distance of picks 1 and 2, or the neighbours of one picked atom (mode 1
// starts the browser at the first neighbour, any other value at the atom's
// own line); the status text tells the result.
void distclk(int& mode);
// The angle at the second of exactly three picked atoms.
void angclk();
// The torsion angle of the first four picked atoms.
void torclk();

// The angle at p2 in degrees, the cosine limited to +-0.999999.
double bondAngle(const Vec3& p1, const Vec3& p2, const Vec3& p3);
// The torsion angle of p1-p2-p3-p4 in degrees, with the sign of
// b1.(b2 x b3); each cosine limited to +-0.999999.
double torsionAngle(const Vec3& p1, const Vec3& p2, const Vec3& p3, const Vec3& p4);

}  // namespace zix::model
