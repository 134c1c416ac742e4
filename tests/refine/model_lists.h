// Lists 3 and 5 of a small model written into the open structure file
// through their layouts, for the tests of the refinement's entries.
#pragma once

#include <string>
#include <vector>

#include "lists/layout/atoms.h"
#include "lists/layout/content.h"
#include "lists/layout/list_header.h"
#include "lists/liststore.h"
#include "lists/strfile.h"
#include "tests/refine/shelx_model.h"

namespace zix::refine::fixture {

struct ModelAtom {
    const char* symbol;
    const char* label;
    double x, y, z, occupancy;
    double b = 3.0;  // B (isotropic)
};

// What list 3 holds beside the species symbols: nothing, or each
// species' curve with the Mo line's f' and f'' from the program's
// scattering-factor file and the Mo wavelength.
enum class Scattering { none, fromFile };

// List 3 of the species.
inline void storeContent(const std::vector<std::string>& symbols, Scattering scattering = Scattering::none) {
    namespace l3 = lists::l3;
    lists::lstctl.strnxt = 1;
    lists::lsthdr(3);
    const lists::WordView list = lists::store.view(1);
    const int n = l3::kHeaderLength + l3::sp::kLength * static_cast<int>(symbols.size());
    list.clear(6, n);
    list.set(l3::kSpeciesCount, static_cast<double>(symbols.size()));
    list.set(l3::kRecordOffset, l3::kHeaderLength);
    list.set(l3::kRecordLength, l3::sp::kLength);
    if (scattering == Scattering::fromFile) list.set(l3::kWavelength, 0.71073);
    for (std::size_t k = 0; k < symbols.size(); ++k) {
        const lists::WordView r = list.at(l3::recordWord(static_cast<int>(k) + 1));
        r.set(l3::sp::kSymbol, symbols[k]);
        if (scattering == Scattering::none) continue;
        const LsqSpecies sp = testing::xenSpecies(testing::upperCase(symbols[k]));
        for (int m = 1; m <= 4; ++m) {
            r.set(l3::sp::a(m), sp.curve.a[static_cast<size_t>(m - 1)]);
            r.set(l3::sp::b(m), sp.curve.b[static_cast<size_t>(m - 1)]);
        }
        r.set(l3::sp::kConstant, sp.curve.c);
        r.set(l3::sp::kWave1, sp.fp);
        r.set(l3::sp::kWave2, sp.fpp);
    }
    lists::lststo(3, n);
}

// The header of a list 5 of `count` atoms at word 1 of the list store,
// the atom records cleared; the list's length is returned in n.
inline lists::WordView startList5(int count, double scale, double overallB, int& n) {
    namespace l5 = lists::l5;
    lists::lstctl.strnxt = 1;
    lists::lsthdr(5);
    const lists::WordView list = lists::store.view(1);
    n = l5::atomWord(count + 1) - 1;
    list.clear(6, n);
    list.set(l5::kOverallOffset, 27.0);
    list.set(l5::kConstantOne, 1.0);
    list.set(l5::kConstantTwo, 2.0);
    list.set(l5::kAtomOffset, l5::kHeaderLength);
    list.set(l5::kAtomLength, l5::atom::kLength);
    list.set(l5::kAtomCount, static_cast<double>(count));
    list.set(l5::kViewOffset, 16.0);
    list.set(l5::kConstantThree, 3.0);
    list.set(l5::kScale, scale);
    list.set(l5::kOverallB, overallB);
    return list;
}

// List 5 of isotropic atoms with the given overall scale (overall B 3.0).
inline void storeAtoms(const std::vector<ModelAtom>& atoms, double scale = 1.0) {
    namespace l5 = lists::l5;
    int n = 0;
    const lists::WordView list = startList5(static_cast<int>(atoms.size()), scale, 3.0, n);
    for (std::size_t k = 0; k < atoms.size(); ++k) {
        const lists::WordView r = list.at(l5::atomWord(static_cast<int>(k) + 1));
        r.set(l5::atom::kSymbol, atoms[k].symbol);
        r.set(l5::atom::kSerial, static_cast<double>(k + 1));
        r.set(l5::atom::kX, atoms[k].x);
        r.set(l5::atom::kY, atoms[k].y);
        r.set(l5::atom::kZ, atoms[k].z);
        r.set(l5::atom::kB, atoms[k].b);
        r.set(l5::atom::kOccupancy, atoms[k].occupancy);
        std::string label = atoms[k].label;
        label.resize(8, ' ');
        for (int w = 0; w < 4; ++w) r.set(l5::atom::kLabel[w], label.substr(static_cast<size_t>(2 * w), 2) + "  ");
    }
    lists::lststo(5, n);
}

}  // namespace zix::refine::fixture
