// A published or generated model moved and stored as list 5 of a structure
// file that the data section has made, for the whole-job tests of the
// least-squares section.
#pragma once

#include <array>
#include <cmath>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "control/blocks.h"
#include "lists/crystal_lists.h"
#include "lists/layout/atoms.h"
#include "lists/layout/list_header.h"
#include "lists/liststore.h"
#include "lists/strfile.h"
#include "tests/common/jobrun.h"
#include "tests/common/measured.h"
#include "tests/common/scratch.h"
#include "tests/common/sectionjob.h"
#include "tests/refine/model_lists.h"
#include "tests/refine/shelx_model.h"

namespace zix::testing {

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

// The bonds of a published model within its atom list: pairs of atoms
// closer than 1.75 A, or 1.15 A when one is a hydrogen atom (code 0 for
// those, else 1), the first atom numbered lower.
inline std::vector<std::array<int, 3>> modelBonds(const testing::ShelxModel& m) {
    const double r = std::acos(-1.0) / 180.0;
    const auto& c = m.cell;
    const double g[3][3] = {{c[0] * c[0], c[0] * c[1] * std::cos(c[5] * r), c[0] * c[2] * std::cos(c[4] * r)},
                            {c[0] * c[1] * std::cos(c[5] * r), c[1] * c[1], c[1] * c[2] * std::cos(c[3] * r)},
                            {c[0] * c[2] * std::cos(c[4] * r), c[1] * c[2] * std::cos(c[3] * r), c[2] * c[2]}};
    std::vector<std::array<int, 3>> out;
    for (size_t i = 0; i < m.atoms.size(); ++i)
        for (size_t j = i + 1; j < m.atoms.size(); ++j) {
            const double d[3] = {m.atoms[j].x - m.atoms[i].x, m.atoms[j].y - m.atoms[i].y, m.atoms[j].z - m.atoms[i].z};
            double d2 = 0;
            for (int p = 0; p < 3; ++p)
                for (int q = 0; q < 3; ++q) d2 += d[p] * g[p][q] * d[q];
            const bool h = m.atoms[i].element == "H" || m.atoms[j].element == "H";
            if (std::sqrt(d2) < (h ? 1.15 : 1.75) && !(m.atoms[i].element == "H" && m.atoms[j].element == "H"))
                out.push_back({static_cast<int>(i) + 1, static_cast<int>(j) + 1, h ? 0 : 1});
        }
    return out;
}

// List 5 of the model: coordinates moved by `shift` A in random
// directions, non-hydrogen atoms isotropic with B = b0, hydrogen atoms with
// the published B; with bondTable the bonds of the published model behind
// the atoms.
inline void storeModel(const testing::ShelxModel& m, const std::vector<std::string>& symbols, double shift, double b0,
                       double scale, bool bondTable = false) {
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
    if (bondTable) {
        const std::vector<std::array<int, 3>> bonds = modelBonds(m);
        const lists::WordView t = list.at(l5::atomWord(static_cast<int>(m.atoms.size()) + 1));
        t.set(l5::bonds::kCount, static_cast<int>(bonds.size()));
        for (size_t k = 0; k < bonds.size(); ++k)
            for (int w = 0; w < 3; ++w) t.set(l5::bonds::entry(static_cast<int>(k) + 1, w), bonds[k][static_cast<size_t>(w)]);
        list.set(l5::kBondFlag, 1.0);
        n += 1 + l5::bonds::kEntryLength * static_cast<int>(bonds.size());
    }
    lists::lststo(5, n);
}

}  // namespace lsqmodel

// Stores the model moved by `shift` A (B of the non-hydrogen atoms b0, the
// given overall scale) as list 5 of the structure file at bin, with the
// species symbols of its list 3.
inline void storeMovedModel(const std::string& bin, const ShelxModel& model, double shift, double b0, double scale,
                            bool bondTable = false) {
    openStructure(bin);
    EXPECT_EQ(lists::getl3(), 0);
    std::vector<std::string> symbols;
    for (const std::string& e : model.sfac)
        for (int s = 1; s <= lists::celcon.nsp; ++s) {
            const std::string sym = lists::celcon.sym[static_cast<size_t>(s)].substr(0, 2);
            std::string up = upperCase(sym);
            up.erase(up.find_last_not_of(' ') + 1);
            if (up == e) symbols.push_back(sym);
        }
    EXPECT_EQ(symbols.size(), model.sfac.size());
    lsqmodel::storeModel(model, symbols, shift, b0, scale, bondTable);
    lists::closeStructureFile();
}

// A measured set with its published model and the refinement's settings.
struct RefinementSet {
    const char* folder;
    const char* model;   // the published model (SHELX)
    const char* hkl;
    const char* cif;     // with the coordinates' e.s.d.s, or ""
    const char* cell;
    const char* spac;
    const char* cont;
    double p2;           // scheme 12: the published a^2 / 4 (the F^2 weight a P on F)
    double r1;           // published R1
    double r1Tolerance;  // 0: R1 only recorded
};

// Sucrose: the published R1 of the published weight.
inline const RefinementSet kSucroseSet = {"sucrose_p21", "sucrose.res", "sucrose.hkl", "sucrose.cif",
                                          "7.7160 8.6638 10.8118 90 102.982 90", "p 21", "c 24 h 44 o 22",
                                          0.0388 * 0.0388 / 4, 0.0226, 0.005};

// In dir: the data section on the set's intensities (d.zix), the model
// moved by 0.05 A with B 1 stored as list 5 of s.bin (with the model's
// bonds when bondTable is set), and twelve cycles of anisotropic
// refinement with scheme 12 (r.zix, listing r.out). The refinement's exit
// status.
inline int refineMovedModel(const ScratchDir& dir, const RefinementSet& set, const ShelxModel& model,
                            bool bondTable = false) {
    const std::filesystem::path data = measuredDataDir() / set.folder;
    dir.write("d.zix", std::string("%structure s\n%initialize\n%job ") + set.folder + "\n%data\ncell " + set.cell +
                           "\nspac " + set.spac + "\ncont " + set.cont + "\nfosq\nrefl " + (data / set.hkl).string() +
                           "\n%end\n");
    EXPECT_EQ(runProgram(dir.dir(), "d.zix", dir.file("d.txt"), programPath(), 900), 0);
    storeMovedModel(dir.file("s.bin"), model, 0.05, 1.0, -1.0, bondTable);
    dir.write("r.zix", std::string("%structure s\n%job ") + set.folder + "\n%lsq\nanis\nweig 12 2 0.0 " +
                           std::to_string(set.p2) + "\ncycl 12\n%end\n");
    return runProgram(dir.dir(), "r.zix", dir.file("r.txt"), programPath(), 1800);
}

}  // namespace zix::testing
