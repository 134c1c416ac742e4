// The reference connectivity of the published models of the measured data
// sets (tools/interp_bonds_ref.py) and the coordinates of their atoms.
#pragma once

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "phasing/nbrsch.h"

namespace zix::phasing {

// The order of atoms fixes the index order of the coordinates that readModel returns, so the two
// run in parallel. The bonds refer to atoms by label, not by index.
struct Reference {
    std::string file, symbol;
    int molecules = 0;
    std::vector<std::pair<std::string, std::string>> atoms;  // label, element
    struct Bond {
        std::string a, b;
        double d;
    };
    std::vector<Bond> bonds;
};

// A "model" line opens a new entry and the other keywords write to the newest one, so it has to
// come first. Unknown keywords and blank lines are passed over, and a file that can't be opened
// gives an empty list.
inline std::vector<Reference> readReference() {
    std::ifstream in(std::string(ZIX_SOURCE_DIR) + "/tests/phasing/data/published_bonds.txt");
    std::vector<Reference> out;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        std::string kind;
        s >> kind;
        if (kind == "model") {
            out.emplace_back();
            s >> out.back().file;
            std::string w;
            while (s >> w) out.back().symbol += (out.back().symbol.empty() ? "" : " ") + w;
        } else if (kind == "molecules") {
            s >> out.back().molecules;
        } else if (kind == "atom") {
            std::string l, e;
            s >> l >> e;
            out.back().atoms.emplace_back(l, e);
        } else if (kind == "bond") {
            Reference::Bond b;
            s >> b.a >> b.b >> b.d;
            out.back().bonds.push_back(b);
        }
    }
    return out;
}

// The cast to unsigned char is needed because toupper is undefined for negative char values.
inline std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The cell and the coordinates of the given labels from a SHELX model file.
inline bool readModel(const std::string& path, const Reference& ref, std::array<double, 6>& cell, std::vector<Vec3>& xyz) {
    std::ifstream in(path);
    if (!in) return false;
    std::map<std::string, size_t> index;
    for (size_t k = 0; k < ref.atoms.size(); ++k) index[upper(ref.atoms[k].first)] = k;
    xyz.assign(ref.atoms.size(), Vec3{});
    std::vector<bool> seen(ref.atoms.size(), false);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        std::string first;
        s >> first;
        first = upper(first);
        if (first == "CELL") {
            double lambda = 0.0;
            // The first number on a CELL line is the wavelength; it is read to reach the six cell
            // constants.
            s >> lambda;
            for (double& c : cell) s >> c;
        } else if (first == "HKLF" || first == "END") {
            break;
        } else if (auto it = index.find(first); it != index.end() && !seen[it->second]) {
            int sfac = 0;
            Vec3 x{};
            // A label counts as seen once all four numbers parse, so a line that merely starts
            // with the same word leaves it open. The first full match wins.
            if (s >> sfac >> x[0] >> x[1] >> x[2]) {
                xyz[it->second] = x;
                seen[it->second] = true;
            }
        }
    }
    // False when a label was not found, in which case its coordinates are still zero.
    return std::all_of(seen.begin(), seen.end(), [](bool b) { return b; });
}

}  // namespace zix::phasing
