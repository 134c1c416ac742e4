// The lists under a model-window test: the cell and space group, the four
// species C, H, N, O with their radii from the program's scattering-factor
// file, and an atom list whose view words are unset as the program writes
// them.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "control/runctl.h"
#include "lists/crystal_lists.h"
#include "lists/peak_list.h"
#include "lists/xenfile.h"
#include "refine/model_edit.h"
#include "tests/crystal/siteref.h"
#include "tests/refine/model_lists.h"

namespace zix::test {

// Lists 1, 2 and 3: the cell (Angstrom, degrees) in the space group, and
// C, H, N, O with the given numbers in the cell.
inline void storeCellAndSpecies(const double cell[6], const std::string& group, const std::array<int, 4>& counts) {
    double c[6];
    std::copy(cell, cell + 6, c);
    ASSERT_EQ(testref::loadSiteGroup(group, c), 0);
    lists::putl1(c);
    lists::putl2();
    lists::celcon = lists::CellContent{};
    const char* symbols[] = {"C ", "H ", "N ", "O "};
    lists::celcon.nsp = 4;
    for (int k = 0; k < 4; ++k) {
        lists::celcon.sym[static_cast<size_t>(k) + 1] = symbols[k];
        lists::celcon.ncell[static_cast<size_t>(k) + 1] = counts[static_cast<size_t>(k)];
    }
    control::supfil.xen = std::string(ZIX_SOURCE_DIR) + "/data/Korvane.xen";
    int status = 0;
    lists::putl3(0.71069, status);
    ASSERT_EQ(status, 0);
}

// List 5 of the atoms, its view words unset.
inline void storeModelAtoms(const std::vector<refine::fixture::ModelAtom>& atoms) {
    refine::fixture::storeAtoms(atoms);
    int status = 0;
    lists::unsetViewOrientation();
    refine::getmod(status);
    ASSERT_EQ(status, 0);
    refine::putmod();
}

}  // namespace zix::test
