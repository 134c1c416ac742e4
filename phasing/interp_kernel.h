// The peak interpretation as a computation: peaks, crystal and settings in,
// result codes, interpreted coordinates, bonds and listing lines out.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "crystal/geometry.h"
#include "lists/symmetry.h"
#include "phasing/interp.h"

namespace zix::phasing {

// A species of the cell content (in the cell content's order: increasing
// scattering power).
struct InterpSpecies {
    std::string sym;             // two characters, lower case
    double ncell = 0.0;          // atoms in the cell
    double atnum = 0.0;          // atomic number
    double radius = 0.0;         // covalent radius
    double neutronLength = 0.0;  // scattering length (neutron data)
    double electronKey = 0.0;    // ordering value of the species (electron data)
};

// One peak (or atom) of the peak table.
struct InterpPeak {
    std::array<double, 3> x{};
    double height = 0.0;
    double occ = 0.0;
    int code = 0;   // species code: 100 x cell-content species + secondary code
    double b = 0.0; // displacement value of the peak
};

// An atom of an anisotropic atom list, taken as the peak of the same number.
struct InterpAtom {
    std::array<double, 6> b{};     // B or b11, b12, b13, b22, b23, b33
    std::array<double, 10> esd{};  // e.s.d.s of x, y, z, the six b words and the occupancy
};

struct InterpInput {
    int mode = 1;      // 1..5
    int print = 0;     // caller's print level
    int radiation = 0; // 0 X-ray, 1 neutron, 2 electron
    std::array<double, 6> cell{};  // a, b, c (Angstrom), alpha, beta, gamma (degrees)
    lists::SpaceGroup group;
    std::vector<InterpSpecies> species;  // cell-content order
    InterpretDirectives directives;
    std::vector<InterpPeak> peaks;       // peak 1 first
    std::vector<int> fixed;              // fixed-atom flags, one per peak (may be empty: none)
    bool connectivity = false;           // a connectivity list is handed in
    std::vector<crystal::BondTriple> conn;
    std::vector<InterpAtom> atoms;       // the atom list, when one is stored
    bool captureListing = false;         // keep the listing lines in the result instead of writing them
};

struct InterpResult {
    int status = 0;        // 0, or -1 with the message
    std::string message;
    int mode = 1;          // mode the interpretation ran in
    int print = 0;         // print level it ran at
    std::vector<std::string> lines;  // listing lines
    std::vector<int> codes;          // result codes, codes[i - 1] for peak i
    std::vector<int> speciesCodes;   // peak-table species codes after the oxygen checks
    std::vector<std::array<double, 3>> x;
    std::vector<double> height;
    std::vector<int> fixed;          // fixed-atom flags as the interpretation left them
    bool bondsReplaced = false;      // false with two peaks or fewer
    std::vector<crystal::BondTriple> bonds;
    // Anisotropic atoms: flag +1 / -1 per atom and b11, b12, b13, b22, b23, b33.
    bool aniso = false;
    std::vector<int> anisoFlag;
    std::vector<std::array<double, 6>> anisoB;
    // What the fragments came to.
    int fragments = 0;
    std::vector<int> fragmentSizes;                  // fragment k at k - 1
    std::vector<std::array<int, 2>> polymericPairs;  // ring bonds closing through symmetry
    std::vector<std::vector<int>> rings;             // ring members of each fragment
    // The groups of peaks: first and last peak, angle kind, last type.
    struct Group {
        int firstPeak = 0, lastPeak = 0, kind = 0, lastType = 0;
    };
    std::vector<Group> groups;
};

// Runs one interpretation.
InterpResult interpret(const InterpInput& in);

}  // namespace zix::phasing
