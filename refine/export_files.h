// The model in the input formats of other programs ("%menu"): the atom
// files (SHELX-93, CRYSTALS) and the plot files (SCHAKAL, MOLDRAW,
// Cartesian coordinates), written as lines from an explicit model.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "lists/coordinates.h"
#include "lists/symmetry.h"

namespace zix::refine {

struct ExportOperator {
    int rot[3][3] = {};
    double t[3] = {};
};

struct ExportSpecies {
    std::string symbol;  // lower case, as loaded
    int inCell = 0;      // atoms in the cell
    int atomicNumber = 0;
};

// One entry of the model: an atom (species > 0) or a peak (species 0).
struct ExportEntry {
    int number = 0;           // position in the peak table (from 1)
    std::string label;        // eight characters
    int species = 0;          // 1-based species of the content, 0 for a peak
    int code = 0;             // species code of the peak table (species x 100 + flag)
    lists::Fractional x;      // position, fractions of the cell edges
    double occupancy = 1.0;
    double b = 0.0;           // isotropic B
    double height = 0.0;
    bool anisotropic = false;
    std::array<double, 6> bij{};  // b11, b12, b13, b22, b23, b33 of the temperature factor
};

struct ExportModel {
    std::array<std::string, 20> title;  // the job title, four characters a word
    double wavelength = 0.0;
    std::array<double, 6> cell{};       // a, b, c, alpha, beta, gamma (degrees)
    std::array<double, 3> recip{};      // a*, b*, c*
    bool centric = false;
    lists::Lattice lattice = lists::Lattice::P;
    std::vector<ExportOperator> ops;    // the stored operators, identity first
    std::string symbol;                 // 16 characters
    std::vector<ExportSpecies> species;
    std::vector<ExportEntry> entries;   // the peak table in order (or list 5's atoms with the table's peaks)
    double wilsonB = 0.0;               // the B of the peaks
    std::string reflectionFile;
    int setNumber = 0;
    double lastR = 0.0;                 // fraction
    double threshold = 0.0;             // observed-amplitude threshold
    double scaleK = 1.0;                // scale word of the normalized reflections
    std::array<int, 5> header{};        // header words 1 to 5 of the run
    int weightScheme = 0;               // weighting scheme of the refinement (list 4), 0 when none
    std::vector<double> weights;        // its parameters P1 .. Pn
};

// The site of an entry as the MolEN file gives it: 1/m (m the operators
// that leave the site invariant) and the nine restriction codes of x, y, z
// and the six displacement parameters.
struct ExportSite {
    double invMultiplicity = 1.0;
    std::array<int, 9> codes{1, 2, 3, 4, 5, 6, 7, 8, 9};
};

// The stored operators of a space group (the first half of a
// centrosymmetric one), identity first.
std::vector<ExportOperator> exportOperators(const lists::SpaceGroup& g);

// The SHELX-93 atom file. The program takes no cell e.s.d.s, so ZERR holds
// zeros (none); WGHT gives the refinement's weights when the scheme has the
// form of that line, else the starting weights of WGHT's own default, after
// a REM line that names the scheme used.
std::vector<std::string> wrshlx(const ExportModel& m);
// The CRYSTALS atom file (complete input with comp).
std::vector<std::string> wrcrys(const ExportModel& m, bool comp);
// The SCHAKAL plot file.
std::vector<std::string> wrschk(const ExportModel& m);
// The MOLDRAW plot file.
std::vector<std::string> wrmold(const ExportModel& m);
// The TeXan atom file: the heading line, then the atoms (entries with a
// species).
std::vector<std::string> wrtexn(const ExportModel& m);
// The MolEN atom file: the heading line, then the atoms with their sites
// (sites[k] of entries[k]).
std::vector<std::string> wrmoln(const ExportModel& m, const std::vector<ExportSite>& sites);
// Cartesian coordinates in Angstrom.
std::vector<std::string> wrcart(const ExportModel& m);

// The U(ij) of the b(ij) of the temperature factor: U11, U22, U33, U23,
// U13, U12.
std::array<double, 6> uFromB(const std::array<double, 6>& bij, const std::array<double, 3>& recip);

}  // namespace zix::refine
