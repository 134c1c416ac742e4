// The atom list of list 5 with the crystal it lives in, read from the work
// store as plain values for the hydrogen generation and the geometry
// section, and the atom list written back as list 5.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "crystal/geometry.h"
#include "lists/coordinates.h"
#include "phasing/nbrsch.h"
#include "platform/word.h"

namespace zix::refine {

using crystal::Mat3;
using crystal::Vec3;

struct ListAtom {
    std::string species;         // lower case, trimmed
    std::string label;           // lower case, trimmed
    double serial = 0.0;
    lists::Fractional x;         // position
    Vec3 esd{};                  // e.s.d.s of x, y, z (fractional), words 21-23
    std::array<double, 6> u{};   // B or b11, b12, b13, b22, b23, b33
    double occupancy = 1.0;
    std::vector<platform::Word> record;    // the whole record as loaded
};

struct AtomList {
    std::array<double, 6> cell{};  // a, b, c (A), angles (degrees)
    Mat3 g{}, gstar{};
    phasing::NeighbourFrame frame;
    lists::Mat33 recipAxes;        // Cartesian components of a*, b*, c*: (k, i) component i of axis k
    std::vector<ListAtom> atoms;
    bool bondTable = false;
    std::vector<crystal::BondTriple> bonds;
    std::vector<platform::Word> header;      // the 36 header words of list 5
    std::vector<std::string> species;     // the species of list 3 (lower case), when loaded
    std::vector<double> covalentRadius;   // per species of list 3
    std::vector<double> atomicNumber;     // per species of list 3
};

// Fills the list from the work store after lsql1, lsql2 (with getl2 for the
// space group), lsql5 and, when withContent, lsql3.
AtomList readAtomList(bool withContent);

// The record of an atom: its loaded record with the values of the struct
// written into it, or a new record.
std::vector<platform::Word> atomRecord(const ListAtom& a);

// Stores the atoms and bonds as list 5 with the header of `list`
// (built at the work store's next-free index); 0 or -1.
int storeAtomList(const AtomList& list, const std::vector<ListAtom>& atoms,
                  const std::vector<crystal::BondTriple>& bonds);

}  // namespace zix::refine
