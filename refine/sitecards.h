// Condition cards that the site symmetry of an atom requires: its fixed
// coordinates and displacement terms, and the ties between the others.
//
// Restriction codes (from sitsym, crystal/speclib.h), ten integers: x, y, z,
// U11, U22, U33, U23, U13, U12 and the site-group order. A code equal to the
// parameter's own index is free, 0 fixed, j equal to parameter j, -j minus
// it, 10 + j one half of it, 20 + j twice it. The codes speak of the
// displacement tensor; the cards speak of the coefficients b11, b12, b13,
// b22, b23, b33 of the temperature factor with each cross term taken once,
// so a tie between a diagonal and an off-diagonal term changes its factor
// by two on the way.
#pragma once

#include <string>
#include <vector>

namespace zix::refine {

// The map entries of one atom's ten parameter slots (1-10; 0 unused).
struct SiteEntry {
    int block[11] = {};    // block number, 0 = not refined
    int follows[11] = {};  // parameter equivalent, 0 = independent
};

struct SiteCards {
    int status = 0;                   // -1: refined coordinates contradict the site (mode 1)
    std::vector<std::string> images;  // 80-column card images in order
};

// Writes the cards of one atom for its restriction codes. mode 0 writes
// them; mode 1 first checks that the coordinates' refinement agrees with the
// site (no coordinate that the site fixes is refined, no two that it ties
// are one refined and one fixed; a free coordinate may be fixed).
// anisotropic: the atom carries six displacement terms.
SiteCards spccrd(int mode, const int codes[10], const std::string& label, const SiteEntry& entry,
                 bool anisotropic);

// Starts a card image: the keyword in columns 1-5, the label in 7-14;
// returns the image and sets column to the next free column (16).
std::string crdhdr(const std::string& keyword, const std::string& label, int& column);

}  // namespace zix::refine
