// Small readers and writers of the lists that the refinement loaded into
// the work store: the work copy of list 5 and the cell's metric words.
#pragma once

#include <array>

#include "lists/layout/words.h"

namespace zix::refine {

// The work copy of list 5 and its atom record k (from 1).
lists::WordView loadedList5();
lists::WordView loadedAtom(int k);
// Stores the work copy of list 5 from its place (the free index kept).
void storeLoadedList5();
// The direct metric G11 G12 G13 G22 G23 G33 of the loaded list 1.
std::array<double, 6> loadedMetric();
// The s-squared coefficients of hh, hk, hl, kk, kl, ll of the loaded list 1.
std::array<double, 6> loadedS2Coefficients();

}  // namespace zix::refine
