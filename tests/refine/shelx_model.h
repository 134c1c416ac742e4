// The published models of the measured data sets (SHELX .res/.ins files) as
// inputs of the least-squares structure-factor pass, read by the same rules
// as tools/lsqsf_ref.py: fixed-parameter tens taken off the coordinates,
// occupancies from their free variables, riding hydrogen U as the factor
// times U(eq) of the last atom with a U of its own; the curves and the Mo
// dispersion corrections of the program's scattering-factor file.
#pragma once

#include <array>
#include <cctype>
#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "refine/lsqsf.h"
#include "tests/phasing/group_of.h"

namespace zix::testing {

// Turns a SHELX model file into the atoms, species and coefficients that a structure-factor pass
// takes as input. readShelxModel fills a ShelxModel from the text, and modelInput converts that
// model, looking up a curve for each SFAC entry with xenSpecies. Both steps rest on cellMetric,
// whose direct and reciprocal metric tensors serve U(eq), the s^2 coefficients and the scaling of
// the thermal parameters. The order of the SFAC list ties the parts together: it resolves the type
// numbers of the atom lines and later becomes the species index.
struct ShelxAtom {
    std::string element;  // upper case
    double x = 0, y = 0, z = 0, occ = 1;
    bool aniso = false;
    std::array<double, 6> u{};  // U11 U22 U33 U23 U13 U12
    // Filled only when aniso is false; a riding value is already resolved to an absolute U here.
    double uiso = 0;
};

// The cell holds a, b, c and then the three angles in degrees. The atoms stay in file order.
struct ShelxModel {
    std::array<double, 6> cell{};
    std::vector<std::string> sfac;  // upper case
    std::vector<ShelxAtom> atoms;
};

inline std::string upperCase(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Direct metric tensor and its inverse.
inline void cellMetric(const std::array<double, 6>& c, double g[3][3], double gs[3][3]) {
    const double rad = std::acos(-1.0) / 180.0;
    const double ca = std::cos(c[3] * rad), cb = std::cos(c[4] * rad), cg = std::cos(c[5] * rad);
    const double m[3][3] = {{c[0] * c[0], c[0] * c[1] * cg, c[0] * c[2] * cb},
                            {c[0] * c[1] * cg, c[1] * c[1], c[1] * c[2] * ca},
                            {c[0] * c[2] * cb, c[1] * c[2] * ca, c[2] * c[2]}};
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                       m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            g[i][j] = m[i][j];
            // The cyclic indices pick the 2x2 minor with its sign built in, and r runs with j, s
            // with i, which transposes the cofactors as the inverse needs. For a cell with three
            // edges of 10 and right angles, gs[0][0] = 100 * 100 / 1000000 = 0.01.
            const int r0 = (j + 1) % 3, r1 = (j + 2) % 3, s0 = (i + 1) % 3, s1 = (i + 2) % 3;
            gs[i][j] = (m[r0][s0] * m[r1][s1] - m[r0][s1] * m[r1][s0]) / det;
        }
}

// U(eq) = 1/3 sum U(ij) a*(i) a*(j) a(i).a(j).
inline double ueq(const std::array<double, 6>& u, const std::array<double, 6>& cell) {
    double g[3][3], gs[3][3];
    cellMetric(cell, g, gs);
    // The storage order puts U23, U13 and U12 at 3, 4 and 5, hence the crossed indices. With right
    // angles the off-diagonal terms vanish and the result is the plain mean of U11, U22 and U33.
    const double uu[3][3] = {{u[0], u[5], u[4]}, {u[5], u[1], u[3]}, {u[4], u[3], u[2]}};
    double sum = 0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) sum += uu[i][j] * std::sqrt(gs[i][i] * gs[j][j]) * g[i][j];
    return sum / 3.0;
}

// Single pass in file order: CELL, SFAC and FVAR must stand before the atoms that use them.
// Returns false if the file does not open or yields no atom.
inline bool readShelxModel(const std::string& path, ShelxModel& model) {
    static const std::set<std::string> commands = {
        "TITL", "CELL", "ZERR", "LATT", "SYMM", "SFAC", "UNIT", "TEMP", "L.S.", "BOND", "LIST", "ACTA", "CONF",
        "EQIV", "HTAB", "FMAP", "PLAN", "WGHT", "FVAR", "MOLE", "AFIX", "PART", "EXYZ", "MORE", "REM",  "HKLF",
        "END",  "SIZE", "DFIX", "DANG", "SADI", "SIMU", "DELU", "ISOR", "RIGU", "OMIT", "SHEL", "BASF", "EXTI",
        "SWAT", "CGLS", "BLOC", "DAMP", "STIR", "SUMP", "FREE", "ANIS", "EADP", "MPLA", "RTAB", "WPDB", "HFIX",
        "BUMP", "SAME", "FLAT", "CHIV", "DEFS", "NEUT", "DISP", "FRAG", "FEND", "RESI", "SPEC", "TWIN", "ABIN",
        "ANSC", "ANSR", "LAUE", "GRID", "MERG", "NCSY", "XNPD"};
    std::ifstream in(path);
    if (!in) return false;
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    std::vector<double> fvar;
    double lastU = 0;
    for (size_t i = 0; i < lines.size();) {
        std::string line = lines[i++];
        auto trimmed = [](std::string s) {
            while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
            return s;
        };
        // An anisotropic atom usually spans two lines joined by a trailing "=". They are merged
        // before splitting, since the count of numbers later decides between isotropic and
        // anisotropic.
        while (!trimmed(line).empty() && trimmed(line).back() == '=' && i < lines.size()) {
            line = trimmed(line);
            line = line.substr(0, line.size() - 1) + " " + lines[i++];
        }
        std::istringstream s(line);
        std::vector<std::string> w;
        for (std::string t; s >> t;) w.push_back(t);
        if (w.empty()) continue;
        const std::string key = upperCase(w[0]);
        if (key == "END" || key == "HKLF") break;
        if (key == "CELL") {
            // w[1] is the wavelength, so the cell starts at w[2].
            for (int c = 0; c < 6; ++c) model.cell[static_cast<size_t>(c)] = std::stod(w[static_cast<size_t>(c + 2)]);
        } else if (key == "SFAC") {
            for (size_t c = 1; c < w.size(); ++c) model.sfac.push_back(upperCase(w[c]));
        } else if (key == "FVAR") {
            // Appends, so that several FVAR lines number their variables in one sequence.
            for (size_t c = 1; c < w.size(); ++c) fvar.push_back(std::stod(w[c]));
        } else if (commands.count(key) || w.size() < 7 || key[0] == 'Q') {
            // An atom needs at least seven words: label, type, x, y, z, occupancy and one U. This
            // keeps v[5] valid below. Names starting with Q are residual peaks.
            continue;
        } else {
            std::vector<double> v;
            try {
                (void)std::stoi(w[1]);
                // v leaves out the label: v[0] is the type, v[1] to v[3] the coordinates, v[4] the
                // occupancy, and U starts at v[5].
                for (size_t c = 1; c < w.size(); ++c) v.push_back(std::stod(w[c]));
            } catch (...) {
                continue;
            }
            ShelxAtom a;
            // Types count from 1; a type outside the SFAC list makes at() throw.
            a.element = model.sfac.at(static_cast<size_t>(v[0]) - 1);
            double xyz[3];
            for (int c = 0; c < 3; ++c) {
                xyz[c] = v[static_cast<size_t>(c + 1)];
                // 10.25 is a coordinate fixed at 0.25, and -10.25 one fixed at -0.25.
                if (std::fabs(xyz[c]) > 5) xyz[c] -= std::copysign(10.0, xyz[c]);
            }
            a.x = xyz[0], a.y = xyz[1], a.z = xyz[2];
            double occ = v[4];
            // The tens of the occupancy code select its free variable. 11.0 gives q = 1, a fixed
            // occupancy of 1. 21.0 gives q = 2 and takes the second FVAR value fv, while -21.0
            // takes 1 - fv.
            const int q = static_cast<int>(std::fabs(occ) / 10);
            const double frac = std::fabs(occ) - 10 * q;
            if (q >= 2) {
                const double fv = fvar.at(static_cast<size_t>(q - 1));
                occ = occ > 0 ? frac * fv : frac * (1 - fv);
            } else if (q == 1) {
                occ = frac;
            }
            a.occ = occ;
            // Eleven numbers are the five up to the occupancy plus six U(ij).
            if (v.size() >= 11) {
                a.aniso = true;
                for (int c = 0; c < 6; ++c) a.u[static_cast<size_t>(c)] = v[static_cast<size_t>(c + 5)];
                lastU = ueq(a.u, model.cell);
            } else {
                // A negative U is a multiplier: -1.2 after an atom with U(eq) 0.05 gives 0.06.
                // lastU stays unchanged then, so that several hydrogen atoms in a row refer to the
                // same parent.
                a.uiso = v[5] < 0 ? -v[5] * lastU : v[5];
                if (v[5] >= 0) lastU = v[5];
            }
            model.atoms.push_back(a);
        }
    }
    return !model.atoms.empty();
}

// The species of the program's scattering-factor file with the Mo line's
// f' and f''.
inline refine::LsqSpecies xenSpecies(const std::string& element) {
    std::ifstream in(std::string(ZIX_SOURCE_DIR) + "/data/Korvane.xen");
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    auto numbers = [&](size_t i) {
        std::istringstream s(lines.at(i));
        std::string sym;
        s >> sym;
        std::vector<double> v;
        for (double x; s >> x;) v.push_back(x);
        return v;
    };
    // Two leading lines, then records of nine lines; an incomplete record at the end is not read.
    for (size_t i = 2; i + 8 < lines.size(); i += 9) {
        std::istringstream s(lines[i]);
        std::string sym;
        s >> sym;
        if (upperCase(sym) != element) continue;
        const auto l2 = numbers(i + 1), l3 = numbers(i + 2), mo = numbers(i + 3);
        refine::LsqSpecies sp;
        // The file alternates a and b: three pairs on the second line of the record, the fourth
        // pair and then c on the third.
        sp.curve.a = {l2[0], l2[2], l2[4], l3[0]};
        sp.curve.b = {l2[1], l2[3], l2[5], l3[1]};
        sp.curve.c = l3[2];
        sp.fp = mo[0];
        sp.fpp = mo[1];
        return sp;
    }
    return {};
}

// s^2 coefficients of hh, hk, hl, kk, kl, ll of a cell.
inline std::array<double, 6> s2Coefficients(const std::array<double, 6>& cell) {
    double g[3][3], gs[3][3];
    cellMetric(cell, g, gs);
    // s^2 is a quarter of 1/d^2. Mixed terms occur twice in the quadratic form, hence 1/2 instead
    // of 1/4. An edge of 10 with right angles gives 0.01 / 4 = 0.0025 for hh.
    return {gs[0][0] / 4, gs[0][1] / 2, gs[0][2] / 2, gs[1][1] / 4, gs[1][2] / 2, gs[2][2] / 4};
}

// The pass input of a model: anisotropic atoms as published (b(ij) of the
// temperature factor, cross terms once) or every atom isotropic with
// B = 8 pi^2 U(eq); with or without anomalous dispersion.
inline refine::SfPassInput modelInput(const ShelxModel& m, const std::string& symbol, bool aniso, bool anomalous) {
    refine::SfPassInput in;
    in.group = groupOf(symbol);
    in.s2c = s2Coefficients(m.cell);
    in.anomalous = anomalous;
    // One species for each SFAC entry in the same order, so that the index k found below fits this
    // list.
    for (const std::string& e : m.sfac) in.species.push_back(xenSpecies(e));
    double g[3][3], gs[3][3];
    cellMetric(m.cell, g, gs);
    const double pi2 = std::acos(-1.0) * std::acos(-1.0);
    for (const ShelxAtom& a : m.atoms) {
        refine::LsqAtom at;
        at.site = {a.x, a.y, a.z}, at.occupancy = a.occ;
        for (size_t k = 0; k < m.sfac.size(); ++k)
            if (m.sfac[k] == a.element) at.species = static_cast<int>(k);
        if (a.aniso && aniso) {
            // U11 U22 U33 U23 U13 U12 -> b11 b12 b13 b22 b23 b33
            at.thermal[0] = 2 * pi2 * gs[0][0] * a.u[0];
            // A cross term stands for both U(ij) and U(ji), which doubles the factor 2 pi^2 of the
            // diagonal.
            at.thermal[1] = 4 * pi2 * std::sqrt(gs[0][0] * gs[1][1]) * a.u[5];
            at.thermal[2] = 4 * pi2 * std::sqrt(gs[0][0] * gs[2][2]) * a.u[4];
            at.thermal[3] = 2 * pi2 * gs[1][1] * a.u[1];
            at.thermal[4] = 4 * pi2 * std::sqrt(gs[1][1] * gs[2][2]) * a.u[3];
            at.thermal[5] = 2 * pi2 * gs[2][2] * a.u[2];
        } else {
            // Also reached by anisotropic atoms when aniso is off, which then use their U(eq). A U
            // of 0.05 gives B of about 3.95.
            at.thermal[0] = 8 * pi2 * (a.aniso ? ueq(a.u, m.cell) : a.uiso);
        }
        in.atoms.push_back(at);
    }
    return in;
}

}  // namespace zix::testing
