// The publication tables of the atom list: atomic coordinates with their
// e.s.d.s and an isotropic or equivalent isotropic displacement parameter,
// and the anisotropic displacement parameters, as listing tables or as the
// CIF atom-site loops.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace zix::refine {

// An atom of list 5 with its e.s.d.s.
struct PubAtom {
    std::string label;             // eight characters
    std::array<double, 3> x{}, sx{};
    double occupancy = 1.0;
    std::array<double, 6> b{}, sb{};  // B or b11, b12, b13, b22, b23, b33 and their e.s.d.s
    bool anisotropic = false;      // b33 positive
};

// The cell words the conversions use: G11, G12, G13, G22, G23, G33 and the
// temperature-factor coefficients of b11, b12, b13, b22, b23, b33
// (-2 pi^2 a*^2, -4 pi^2 a*b*, -4 pi^2 a*c*, -2 pi^2 b*^2, -4 pi^2 b*c*,
// -2 pi^2 c*^2).
struct PubCell {
    std::array<double, 6> g{};
    std::array<double, 6> c{};
};

// The layout words of the tables.
struct PubSettings {
    int skip = 1, xfig = 15, xdec = 4, bfig = 12, bdec = 4, ifig = 12, idec = 3, ndev = 1;
    bool fixed = false, doubleSpacing = false;
    int selector = 0;  // +1 B, -1 U, 0 the choice below
    int choice = 0;    // 0 B(eq), 1 B(ij), 2 U(eq), 3 U(ij)
    bool cif = false;
};
// The layout of the CIF loops.
PubSettings cifPubSettings();

struct PubOutput {
    int status = 0;                   // -1 after a bad directive
    std::string errorLine;
    std::vector<std::string> report;  // the listing, the listing tables' rows in their place
    std::vector<std::string> table;   // the CIF loops (with the CIF flag)
};

// Reads the table directives up to "end" into settings (the length message
// goes to the report lines) and writes the tables.
PubOutput pubtab(const std::vector<std::string>& directives, const std::vector<PubAtom>& atoms, const PubCell& cell,
                 PubSettings settings);
// The tables with the settings as they stand.
PubOutput pubTables(const std::vector<PubAtom>& atoms, const PubCell& cell, const PubSettings& settings);

}  // namespace zix::refine
