// The crystallographic information file <structure>.cif: the template
// Korvane.cif copied line by line, its eight group heads replaced by the
// groups of data items the program knows, the atom-site loops and the
// geometry loops written after the refinement group.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "lists/symmetry.h"
#include "refine/export_files.h"

namespace zix::refine {

struct CifSpecies {
    std::string symbol;        // lower case, as loaded
    double fp = 0.0, fpp = 0.0;  // f', f''
    double inCell = 0.0;       // atoms in the cell
    double atomicNumber = 0.0;
    double weight = 0.0;       // atomic weight
    double mu = 0.0;           // mass attenuation coefficient
    std::string description;   // 12 characters
};

// What the groups are written from.
struct CifInput {
    std::array<double, 6> cell{};  // a, b, c (Angstrom), alpha, beta, gamma (degrees)
    double volume = 0.0;
    int radiation = 0;             // 1 Mo K-alpha, 2 Cu K-alpha, any other not named
    double wavelength = 0.0;
    int family = 1;                // 1 triclinic .. 6 cubic (5 hexagonal and trigonal)
    lists::Lattice lattice = lists::Lattice::P;
    bool centric = false;
    std::string symbol;            // 16 characters, lower case
    std::string hm;                // the Hermann-Mauguin name that stands for exactly the operators ("": none)
    std::string hall;              // the Hall symbol of the operators with its change of basis ("": not known)
    int itNumber = 0;              // International Tables number, 0 when not known
    std::vector<ExportOperator> ops;  // the stored operators (the first half of a centrosymmetric group)
    std::vector<CifSpecies> species;
    std::array<int, 3> hmax{}, hmin{};
    double cutoff = 0.0;           // in sigma(F)
    int reflections = 0;           // N_tot
    int leftOut = 0;               // reflections left out of the refinement
    int refined = -1;              // reflections the refinement uses (-1: N_tot less those left out)
    std::array<double, 4> r{};     // R(F) of all reflections and of the observed ones, then wR(F), per cent
    std::array<double, 2> gof{};   // goodness of fit, all and obs
    std::array<double, 2> shift{}; // largest and mean shift/e.s.d.
    int firstCard = 0;             // card code of the first condition card
    bool ride = false;             // a "ride" card
    int scheme = 0;                // weighting scheme
    int parameters = 0;            // refined parameters
    std::vector<std::string> atomSites;  // the atom-site loops
    std::vector<std::string> geometry;   // the bond and angle loops
};

// The CIF from the template lines (read up to the line of six hashes).
std::vector<std::string> cifLines(const CifInput& in, const std::vector<std::string>& templateLines);

// A text as a CIF value: as it stands when it is one word that CIF reads as
// such, else in quotes (single, double, or a text field when it holds both
// kinds of quote before a blank).
std::string cifValue(std::string_view text);

// Every operator of the group: the stored ones, their inverses in a
// centrosymmetric group, each with every lattice translation, translations
// reduced into the cell; the identity first.
std::vector<ExportOperator> allOperators(const CifInput& in);

// The text of an operator: '-x,1/2+y,-z'.
std::string cifOperator(const ExportOperator& op);

// Writes <structure>.cif; name receives its name. status: the I/O status
// of the open (0), -2 when the template cannot be opened.
void cifout(std::string& name, int& status);

}  // namespace zix::refine
