// The published models of the measured data sets (SHELX model files in the
// test-data folder): atoms with their elements, the hydrogen atoms with
// their parent atoms, and, from a CIF, the e.s.d.s of the coordinates.
#pragma once

#include <array>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "crystal/geometry.h"

namespace zix::testing {

struct PublishedAtom {
    std::string label;    // as in the file
    std::string element;  // lower case
    crystal::Vec3 x{};
    crystal::Vec3 esd{};
    std::string parent;   // hydrogen atoms: the atom they ride on
};

struct PublishedModel {
    std::array<double, 6> cell{};
    std::vector<PublishedAtom> heavy;     // the atoms that are not hydrogen
    std::vector<PublishedAtom> hydrogen;  // the hydrogen atoms with their parents
};

inline std::string upperOf(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Reads a SHELX model file: the atoms up to HKLF/END, residual peaks (Q...)
// and continuation lines left out; a hydrogen atom rides on the last
// non-hydrogen atom before it.
inline bool readPublished(const std::string& path, PublishedModel& m) {
    std::ifstream in(path);
    if (!in) return false;
    std::vector<std::string> sfac;
    static const std::vector<std::string> skip = {"TITL", "CELL", "ZERR", "LATT", "SYMM", "SFAC", "UNIT", "L.S.", "ACTA",
                                                  "BOND", "FMAP", "PLAN", "TEMP", "WGHT", "FVAR", "MOLE", "AFIX", "REM",
                                                  "LIST", "CONF", "EQIV", "HTAB", "HKLF", "END", "SIZE", "OMIT", "EXTI",
                                                  "SHEL", "DELU", "SIMU", "ISOR", "PART", "RIGU", "SADI", "DFIX", "MPLA"};
    std::string line, lastHeavy;
    bool continued = false;
    while (std::getline(in, line)) {
        const bool cont = continued;
        continued = !line.empty() && line.find('=') != std::string::npos;
        if (cont || line.empty() || line[0] == ' ') continue;
        std::istringstream s(line);
        std::string first;
        s >> first;
        const std::string key = upperOf(first);
        if (key == "HKLF" || key == "END") break;
        if (key == "CELL") {
            double lambda = 0;
            s >> lambda;
            for (double& c : m.cell) s >> c;
            continue;
        }
        if (key == "SFAC") {
            std::string e;
            while (s >> e) sfac.push_back(e);
            continue;
        }
        bool isKey = false;
        for (const std::string& k : skip) isKey = isKey || key == k;
        if (isKey || key[0] == 'Q') continue;
        int type = 0;
        PublishedAtom a;
        if (!(s >> type >> a.x[0] >> a.x[1] >> a.x[2]) || type < 1 || type > static_cast<int>(sfac.size())) continue;
        a.label = first;
        a.element = sfac[static_cast<size_t>(type - 1)];
        for (char& c : a.element) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (a.element == "h") {
            a.parent = lastHeavy;
            m.hydrogen.push_back(a);
        } else {
            lastHeavy = a.label;
            m.heavy.push_back(a);
        }
    }
    return !m.heavy.empty();
}

// The e.s.d.s of the coordinates from the atom-site loop of a CIF ("0.36906(12)").
inline void readCifEsds(const std::string& path, PublishedModel& m) {
    std::ifstream in(path);
    std::string line;
    std::vector<std::string> items;
    bool inLoop = false, atomLoop = false;
    auto esdOf = [](const std::string& v) {
        const size_t p = v.find('(');
        if (p == std::string::npos) return 0.0;
        const std::string num = v.substr(0, p), e = v.substr(p + 1, v.find(')') - p - 1);
        const size_t dot = num.find('.');
        const int decimals = dot == std::string::npos ? 0 : static_cast<int>(num.size() - dot - 1);
        return std::stod(e) * std::pow(10.0, -decimals);
    };
    while (std::getline(in, line)) {
        std::istringstream s(line);
        std::string w;
        if (!(s >> w)) continue;
        if (w == "loop_") {
            inLoop = true;
            atomLoop = false;
            items.clear();
            continue;
        }
        if (inLoop && w[0] == '_') {
            items.push_back(w);
            atomLoop = atomLoop || w == "_atom_site_fract_x";
            continue;
        }
        if (!atomLoop) {
            inLoop = false;
            continue;
        }
        std::vector<std::string> f{w};
        while (s >> w) f.push_back(w);
        if (f.size() != items.size()) {
            atomLoop = false;
            continue;
        }
        std::map<std::string, std::string> row;
        for (size_t k = 0; k < f.size(); ++k) row[items[k]] = f[k];
        for (PublishedAtom& a : m.heavy)
            if (upperOf(a.label) == upperOf(row["_atom_site_label"]))
                a.esd = {esdOf(row["_atom_site_fract_x"]), esdOf(row["_atom_site_fract_y"]), esdOf(row["_atom_site_fract_z"])};
    }
}

// Covalent radii (A) of the elements of the published models.
inline double covalentRadius(const std::string& element) {
    static const std::map<std::string, double> r = {{"c", 0.77}, {"n", 0.70}, {"o", 0.66}, {"f", 0.64},
                                                    {"p", 1.10}, {"ru", 1.46}, {"h", 0.32}};
    auto it = r.find(element);
    return it == r.end() ? 0.0 : it->second;
}

// Bonds of the atoms among themselves (no symmetry): pairs closer than the
// sum of the covalent radii plus 0.4 A.
inline std::vector<crystal::BondTriple> bondsOf(const std::vector<PublishedAtom>& atoms, const crystal::Mat3& g) {
    std::vector<crystal::BondTriple> out;
    for (size_t i = 0; i < atoms.size(); ++i)
        for (size_t j = i + 1; j < atoms.size(); ++j) {
            crystal::Vec3 d = crystal::vsub(atoms[i].x, atoms[j].x);
            const double r = std::sqrt(crystal::qform(g, d, d));
            if (r < covalentRadius(atoms[i].element) + covalentRadius(atoms[j].element) + 0.4)
                out.push_back({static_cast<int>(i) + 1, static_cast<int>(j) + 1, 1});
        }
    return out;
}

}  // namespace zix::testing
