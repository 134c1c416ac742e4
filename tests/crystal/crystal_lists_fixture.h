// Lists 1, 2 and 3 of a small crystal put on the open structure file as
// the data section would: the cell, the space group of a symbol and a cell
// content of carbon and oxygen with the scattering factors of the
// program's file for Mo radiation.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "control/runctl.h"
#include "crystal/spacegroup.h"
#include "lists/crystal_lists.h"
#include "lists/xenfile.h"
#include "tests/common/blockreset.h"

namespace zix::testref {

// symbol: at most 16 characters; carbon, oxygen: atoms in the cell.
inline void storeCarbonOxygenCrystal(const double cell[6], const std::string& symbol, int carbon, int oxygen) {
    lists::putl1(cell);
    char text[16];
    std::memset(text, ' ', 16);
    std::memcpy(text, symbol.data(), std::min<std::size_t>(symbol.size(), 16));
    int status = 0;
    const int shift[3] = {0, 0, 0};
    crystal::spglat(text, 0, shift, status);
    ASSERT_EQ(status, 0);
    lists::putl2();
    testing::resetToStart(lists::celcon);
    lists::celcon.nsp = 2;
    lists::celcon.sym[1] = "C ";
    lists::celcon.ncell[1] = carbon;
    lists::celcon.sym[2] = "O ";
    lists::celcon.ncell[2] = oxygen;
    control::supfil.xen = std::string(ZIX_SOURCE_DIR) + "/data/Korvane.xen";
    control::runctl.radiation = 0;
    lists::putl3(0.71069, status);
    ASSERT_EQ(status, 0);
}

}  // namespace zix::testref
