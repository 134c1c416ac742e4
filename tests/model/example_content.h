// The cell content of the example structure as the model tests use it:
// carbon, hydrogen, nitrogen and oxygen with their covalent radii.
#pragma once

#include "lists/crystal_lists.h"

namespace zix::testing {

// Covalent radius of species 1..4 (C, H, N, O); element 0 unused.
inline constexpr float kExampleRadius[] = {0, 0.77f, 0.37f, 0.70f, 0.66f};

inline void setExampleContent() {
    auto& cc = lists::celcon;
    cc.nsp = 4;
    const char* sym[] = {"", "C ", "H ", "N ", "O "};
    const int atnum[] = {0, 6, 1, 7, 8};
    for (int k = 1; k <= 4; ++k) {
        cc.sym[k] = sym[k];
        cc.atnum[k] = atnum[k];
        cc.rad[k] = kExampleRadius[k];
    }
}

}  // namespace zix::testing
