// A published or generated model moved and stored as list 5 of a structure
// file that the data section has made, for the whole-job tests of the
// least-squares section.
#pragma once

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "control/blocks.h"
#include "lists/crystal_lists.h"
#include "lists/layout/atoms.h"
#include "lists/layout/list_header.h"
#include "lists/liststore.h"
#include "lists/strfile.h"
#include "tests/refine/model_lists.h"
#include "tests/refine/shelx_model.h"

namespace zix::testing {

// Opens the structure file at bin for reading its lists in this process.
inline void openStructure(const std::string& bin) {
    resetAllBlocks();
    std::string title;
    int init = 0, st = 0;
    sfopen(bin, false, title, init, st);
    EXPECT_EQ(st, 0);
    lstclr();
}

namespace lsqmodel {
namespace l5 = lists::l5;

// Fractional coordinates of a Cartesian step (X along a, Y in the ab plane).
inline std::array<double, 3> fractionalStep(const std::array<double, 6>& c, const std::array<double, 3>& d) {
    const double r = std::acos(-1.0) / 180.0;
    const double ca = std::cos(c[3] * r), cb = std::cos(c[4] * r), cg = std::cos(c[5] * r), sg = std::sin(c[5] * r);
    const double v = std::sqrt(1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg);
    // Orthogonalisation M (columns a, b, c) and its inverse by back substitution.
    const double m00 = c[0], m01 = c[1] * cg, m02 = c[2] * cb;
    const double m11 = c[1] * sg, m12 = c[2] * (ca - cb * cg) / sg;
    const double m22 = c[2] * v / sg;
    const double fz = d[2] / m22;
    const double fy = (d[1] - m12 * fz) / m11;
    const double fx = (d[0] - m01 * fy - m02 * fz) / m00;
    return {fx, fy, fz};
}

// List 5 of the model: coordinates moved by `shift` A in random
// directions, non-hydrogen atoms isotropic with B = b0, hydrogen atoms with
// the published B.
inline void storeModel(const testing::ShelxModel& m, const std::vector<std::string>& symbols, double shift, double b0,
                       double scale) {
    std::mt19937 rng(4711);
    std::normal_distribution<double> g(0.0, 1.0);
    // A negative scale is not known: a scale pass comes first.
    int n = 0;
    const lists::WordView list = refine::fixture::startList5(static_cast<int>(m.atoms.size()), scale, 0.0, n);
    const double pi2 = std::acos(-1.0) * std::acos(-1.0);
    std::vector<int> serial(m.sfac.size(), 0);
    for (size_t k = 0; k < m.atoms.size(); ++k) {
        const testing::ShelxAtom& a = m.atoms[k];
        std::array<double, 3> d = {g(rng), g(rng), g(rng)};
        const double len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        for (double& x : d) x *= shift / len;
        const std::array<double, 3> f = fractionalStep(m.cell, d);
        size_t sp = 0;
        while (sp < m.sfac.size() && m.sfac[sp] != a.element) ++sp;
        const std::string& sym = symbols.at(sp);
        const lists::WordView r = list.at(l5::atomWord(static_cast<int>(k) + 1));
        r.set(l5::atom::kSymbol, sym);
        r.set(l5::atom::kSerial, static_cast<double>(++serial[sp]));
        r.set(l5::atom::kX, a.x + f[0]);
        r.set(l5::atom::kY, a.y + f[1]);
        r.set(l5::atom::kZ, a.z + f[2]);
        r.set(l5::atom::kB, a.element == "H" ? 8 * pi2 * a.uiso : b0);
        r.set(l5::atom::kOccupancy, a.occ);
        std::string label = sym.substr(0, 1) + std::to_string(serial[sp]);
        label.resize(8, ' ');
        for (int w = 0; w < 4; ++w) r.set(l5::atom::kLabel[w], label.substr(static_cast<size_t>(2 * w), 2));
    }
    lststo(5, n);
}

}  // namespace lsqmodel

// Stores the model moved by `shift` A (B of the non-hydrogen atoms b0, the
// given overall scale) as list 5 of the structure file at bin, with the
// species symbols of its list 3.
inline void storeMovedModel(const std::string& bin, const ShelxModel& model, double shift, double b0, double scale) {
    openStructure(bin);
    EXPECT_EQ(getl3(), 0);
    std::vector<std::string> symbols;
    for (const std::string& e : model.sfac)
        for (int s = 1; s <= celcon.nsp; ++s) {
            const std::string sym = celcon.sym[static_cast<size_t>(s)].substr(0, 2);
            std::string up = upperCase(sym);
            up.erase(up.find_last_not_of(' ') + 1);
            if (up == e) symbols.push_back(sym);
        }
    EXPECT_EQ(symbols.size(), model.sfac.size());
    lsqmodel::storeModel(model, symbols, shift, b0, scale);
    sfclose();
}

}  // namespace zix::testing
