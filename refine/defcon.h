// Conditions written automatically: the default cards of a refinement, the
// cards that special positions require, the hydrogen cards, and the
// rewrites of existing cards (an atom's cards taken out, cards of atoms
// made isotropic, the switch to the block-diagonal matrix).
//
// The kernels take the atoms, the species and the site of every atom as
// explicit inputs and give the card images (80 columns) that the card
// reader turns into list 12. The entries below them (defcon, spcon, hcond,
// isocon, setdiag) fetch the lists, ask the special-positions library
// (crystal/speclib.h) for the sites and store list 12.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "refine/cards.h"
#include "refine/sitecards.h"

namespace zix::refine {

// One atom as the conditions see it.
struct ConditionAtom {
    std::string label;    // lower case
    std::string species;  // lower-case symbol
    // x, y, z, B(iso) or b11, b12, b13, b22, b23, b33, occupancy
    std::array<double, 10> params{};
    bool anisotropic() const { return params[8] > 0.0; }
    bool hydrogen() const { return species == "h"; }
};

// The site of an atom: the restriction codes (crystal/speclib.h) and the
// parameters moved onto the site.
struct AtomSite {
    std::array<int, 10> codes{1, 2, 3, 4, 5, 6, 7, 8, 9, 1};
    std::array<double, 10> params{};
};
// The site of atom k (from 1).
using SiteFinder = std::function<AtomSite(int k, const ConditionAtom& atom)>;

// The polar-axes code of the space group: 100 x + 10 y + z, 1 = polar.
inline bool polarAxis(int polar, int axis) {
    return (axis == 0 ? polar / 100 : axis == 1 ? polar / 10 : polar) % 10 == 1;
}

struct DefaultConditions {
    std::vector<std::string> images;                // the cards, "end" the last
    std::vector<std::array<double, 10>> params;     // every atom's parameters on its site
};

// The matrix card that opens the default cards.
enum class MatrixCard { full, diagonal };

// The default cards: "full" or "diag", the cards of the special positions
// (the first atom's free coordinates along polar axes fixed: the origin),
// the hydrogen cards, "end".
DefaultConditions defaultConditions(MatrixCard matrix, const std::vector<ConditionAtom>& atoms,
                                    const std::vector<std::string>& species, int polar, const SiteFinder& site);

// The cards that ride and fix hydrogen atoms: "ride  b h" ... for each of
// b, c, n, o among the species, and "fix h b[iso]".
std::vector<std::string> hydrogenRideCards(const std::vector<std::string>& species);
inline constexpr const char* kHydrogenFixCard = "fix h b[iso]";

// Kind of a hydrogen card (its first atom name, for "ride" the riders, is
// exactly "h"): 0 none, 1 "fix", 2 "ride" or "equi".
int hydrogenCardKind(const std::string& image);

// An atom's parameter map entries as the special-position cards need them.
struct MappedAtom {
    SiteEntry entry;      // blocks and parameter equivalents of slots 1-10
    bool refined = false;  // some parameter of the atom is refined
};

struct SiteConditions {
    std::vector<std::string> images;  // the cards, "end" the last
    std::vector<SiteEntry> entries;   // the entries with the blocks changed for atoms rewritten
    std::vector<int> rewritten;       // atoms (from 1) whose cards were replaced
};

// The special-position cards for existing conditions: the cards kept (a
// hydrogen card only when there are hydrogen atoms), the site cards added,
// an atom whose refined coordinates contradict its site given its cards
// anew, the floating origin fixed, the hydrogen cards added when missing.
SiteConditions siteConditions(const std::vector<std::string>& cards, const std::vector<ConditionAtom>& atoms,
                              const std::vector<MappedAtom>& map, const std::vector<std::string>& species,
                              int polar, const SiteFinder& site);

// The cards with the hydrogen cards brought in line with the atoms: kept
// only when there are hydrogen atoms, the defaults added where missing.
std::vector<std::string> hydrogenConditions(const std::vector<std::string>& cards,
                                            const std::vector<ConditionAtom>& atoms,
                                            const std::vector<std::string>& species);

// The cards without the "fact" and "equi" cards that tie displacement terms
// of atoms that are isotropic.
std::vector<std::string> isotropicConditions(const std::vector<std::string>& cards,
                                             const std::vector<ConditionAtom>& atoms);

// Removes the cards that name an atom from card images: "fact" and "equi"
// cards and "fix" cards that name only it go, other "fix" cards lose its
// name. count: images in use (in/out).
void delcrd(const std::string& label, std::vector<std::string>& images, int& count);

// The cards with the first card turned into "diag" (its atom list and codes
// kept).
std::vector<std::string> diagonalConditions(const std::vector<std::string>& cards);

// Entries: fetch the lists they need into the work store, store list 12 and
// put the free index back. 0, or -1 after a reported error.
// The default conditions (mode 1 full, 2 diag); the atoms of the work copy
// of list 5 moved onto their sites.
int defcon(int mode);
// The special-position cards for the conditions of the loaded lists 1, 3,
// 5, 12 and 22 (list 22 with the blocks of the atoms whose cards were
// written anew changed in the work copy).
int spcon(int& status);
// The hydrogen cards brought in line; list 12 fetched again.
int hcond(int& status);
// The cards of atoms made isotropic dropped; list 12 fetched again.
int isocon(int& status);
// The first card made "diag"; list 12 fetched again.
int setdiag(int& status);

}  // namespace zix::refine
