// Hydrogen generation: the directives that choose which atoms get hydrogen
// atoms and how many, the connectivity the placement works on (neighbour
// table with the symmetry-image neighbours), the check of requested
// hybridizations against the bonds present, the automatic hybridization from
// bond lengths and angles, and the geometric placement of the new atoms.
//
// The kernels take the crystal, the atom list and its bond table as plain
// values and give back the new atom list and bond table with the listing
// lines and the messages; the section entry (hydrogen_entry.cpp) reads the
// lists, prints and stores.
//
// Hybridization codes: tens digit the hybridization (1 sp, 2 sp2, 3 sp3),
// units digit the number of hydrogens to add; 0 automatic, 99 none, 10, 20,
// 30 as many as the free valences allow, 40 automatic except for oxygen.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "crystal/geometry.h"
#include "lists/coordinates.h"
#include "phasing/nbrsch.h"

namespace zix::refine {

using crystal::Mat3;
using crystal::Vec3;

inline constexpr int kHydrogenAtomLimit = 497;  // atoms a generation may reach
inline constexpr int kMaxNeighbours = 10;       // neighbours kept per atom

// One atom of the list as the generation sees it.
struct HydrogenAtom {
    std::string species;             // lower case, trimmed ("c", "h", "qh", ...)
    double serial = 0.0;
    lists::Fractional x;             // position
    std::array<double, 6> u{};       // B (or b11), b12, b13, b22, b23, b33
    double occupancy = 1.0;
    std::string label;               // lower case, trimmed
};

// The crystal: metric tensors, operators (a centrosymmetric group's first
// half, passes 2) and lattice translations.
struct HydrogenCrystal {
    phasing::NeighbourFrame frame;
    Mat3 gstar{1, 0, 0, 0, 1, 0, 0, 0, 1};
};

// Generation parameters.
struct HydrogenParams {
    std::string name = "h";    // printed name of the new atoms (two characters)
    double firstSerial = 1.0;  // a value given by "sn" is held negated
    double b = 0.0;            // B of the new atoms; 0 takes the parent's
    double distance = 0.96;    // X-H in Angstrom
    bool manual = false;
};

// One listing record or one message of the generation.
struct HydrogenNote {
    bool message = false;  // true: a message box of kind warning (and not a listing record)
    std::string text;
};

// The directives read: codes per atom (0 automatic, 99 none, ...) and the
// parameters. status -1 when a directive's atom list names no atom.
struct HydrogenDirectives {
    int status = 0;
    std::string badLine;  // a line with a number that is no number in range
    std::vector<int> codes;
    HydrogenParams params;
};
// Reads the directive lines (lower case, normalised) of one generation for
// the atoms; species are the symbols present in the cell content. Reading
// stops at a line beginning "end" or "en".
HydrogenDirectives readHydrogenDirectives(const std::vector<std::string>& lines, const std::vector<HydrogenAtom>& atoms,
                                          const std::vector<std::string>& species);

// Neighbour table: per atom up to 10 entries. A positive entry is an atom
// number (from 1); an entry -B (B an atom) marks an image of B not yet
// resolved; an entry below -kImageBase names image record -entry-kImageBase
// (from 0).
inline constexpr int kImageBase = 100000;
struct Connectivity {
    std::vector<std::vector<int>> nbr;     // nbr[a-1]: the neighbours of atom a
    std::vector<HydrogenAtom> images;      // image records
    std::vector<std::vector<int>> oldH;    // per atom: the atoms of its bonded hydrogens taken away
    double proposedSerial = 1.0;           // one more than the largest serial of the remaining "h" atoms
};
// `contab`: the neighbour table of the bond table (entries with code >= 0),
// the symmetry-image neighbours within the bonding radii (`symnbr`) and the
// existing hydrogens of the atoms with codes 0..96 (renamed "qh" in atoms).
// radius: bonding radius per atom (0 for a species not in the content).
Connectivity contab(const HydrogenCrystal& crystal, std::vector<HydrogenAtom>& atoms,
                    const std::vector<crystal::BondTriple>& bonds, const std::vector<double>& radius,
                    const std::vector<int>& codes);

// The result of a generation.
struct HydrogenResult {
    int status = 0;                        // 0, 1 refused, negative on a wrong request
    std::vector<HydrogenAtom> atoms;       // the new atom list
    std::vector<int> source;               // per new atom: index (from 0) of the atom it was, -1 for a placed hydrogen
    std::vector<crystal::BondTriple> bonds;  // the new bond table
    std::vector<int> codes;                // the final code per input atom
    int placed = 0;                        // hydrogens placed
    std::vector<HydrogenNote> notes;       // listing records and messages in order
};

// `hgen`: connectivity, `hybchk`, `hybaut` and `hplace` with the update of
// the atom list, for atoms with their codes (from readHydrogenDirectives).
HydrogenResult generateHydrogens(const HydrogenCrystal& crystal, std::vector<HydrogenAtom> atoms,
                                 const std::vector<crystal::BondTriple>& bonds, const std::vector<double>& radius,
                                 std::vector<int> codes, HydrogenParams params);

// The label of a new hydrogen: "h(" the serial ")".
std::string hydrogenLabel(int serial);

}  // namespace zix::refine
