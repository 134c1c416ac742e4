/*
 * Reaches list 5 and the cell words in place in the work store through the start indices in
 * lstdsc, which must be set beforehand.
 */
#include "refine/work_lists.h"

#include "lists/crystal_lists.h"
#include "lists/layout/atoms.h"
#include "lists/strfile.h"
#include "lists/workstore.h"

using zix::lists::lsqsto;
using zix::lists::lsqstore;
using zix::lists::lstctl;
using zix::lists::lstdsc;
using zix::lists::setWorkStoreNext;

namespace zix::refine {

lists::WordView loadedList5() { return lsqstore.view(lstdsc.l5first); }

lists::WordView loadedAtom(int k) { return lsqstore.view(lstdsc.l5first + lists::l5::atomWord(k) - 1); }

void storeLoadedList5() {
    // The free index is moved to the list's start only for the call, then put back.
    const int save = lstctl.lsqnxt;
    setWorkStoreNext(lstdsc.l5first);
    lsqsto(5, lstdsc.l5len);
    setWorkStoreNext(save);
}

std::array<double, 6> loadedMetric() {
    // Stored by columns: G23 (i = 2, k = 3) lies at g + 7.
    auto e = [](int i, int k) { return static_cast<double>(lsqstore(lstdsc.g + (i - 1) + 3 * (k - 1)).r()); };
    return {e(1, 1), e(1, 2), e(1, 3), e(2, 2), e(2, 3), e(3, 3)};
}

std::array<double, 6> loadedS2Coefficients() {
    std::array<double, 6> c{};
    for (int k = 0; k < 6; ++k) c[static_cast<size_t>(k)] = lsqstore(lstdsc.s2 + k).r();
    return c;
}

}  // namespace zix::refine
