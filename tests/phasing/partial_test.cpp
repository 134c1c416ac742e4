// Phasing from a partial structure: the descending sort that keeps equal
// keys in order, the phase-error table and the choice of the starting set.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "phasing/partial.h"

using namespace zix::phasing;

TEST(PartialStructure, SortKeepsEqualKeysInTheirOrder) {
    const std::vector<double> keys = {0.0, 1.0, 3.0, 3.0, 2.0, 3.0};
    std::vector<int> items = {1, 2, 3, 4, 5};
    sortdk(keys, items);
    EXPECT_EQ(items, (std::vector<int>{2, 3, 5, 4, 1}));
    EXPECT_EQ(keys[1], 1.0);  // the keys are not touched
}

TEST(PartialStructure, ErrorTableGroupsTheFirstAndLastReflections) {
    // 120 reflections: the first 60 off by 10 degrees, the rest by 190 (folded to 170)
    std::vector<int> a(121, 0), b(121, 0), order;
    for (int r = 1; r <= 120; ++r) {
        b[static_cast<size_t>(r)] = 5;
        a[static_cast<size_t>(r)] = r <= 60 ? 15 : 195;
        order.push_back(r);
    }
    std::vector<std::string> lines;
    errtab(a, b, order, lines);
    std::string all;
    for (const std::string& l : lines) all += l + "\n";
    // all, first 50, first 100, last 100, last 50
    EXPECT_NE(all.find(" (err)    =   90.0   10.0   74.0  106.0  170.0"), std::string::npos) << all;
    EXPECT_NE(all.find(" no. refl.=   120.    50.   100.   100.    50."), std::string::npos) << all;
}

namespace {

// Twenty reflections without relationships in a centrosymmetric group,
// with estimates whose reliability falls with the reflection number.
PhaseSetup twentyReflections() {
    PhaseSetup s;
    s.nref = 20;
    s.centric = 1;
    const size_t n = 21;
    s.iorde.assign(n, 0);
    s.state.assign(n, 0);
    s.mark.assign(n, 1);
    s.start.assign(n, 0);
    s.contrib.assign(1, 0);
    s.hkl.assign(n, {0, 0, 0});
    // the three most spread candidates (18 .. 20) have an even h, 16 and 17 an odd one
    for (int r = 1; r <= 20; ++r) s.hkl[static_cast<size_t>(r)] = {r >= 18 ? 2 : 1, 0, 0};
    return s;
}

PartialEstimate estimates() {
    PartialEstimate e;
    e.phase.assign(21, 0);
    e.psi.assign(21, 0.0);
    e.alpha.assign(21, 0.0);
    for (int r = 1; r <= 20; ++r) {
        e.phase[static_cast<size_t>(r)] = 10 * r;
        e.psi[static_cast<size_t>(r)] = 21.0 - r;    // 20 .. 1
        e.alpha[static_cast<size_t>(r)] = 1.0 + r;   // the later ones spread more
        e.order.push_back(r);
    }
    return e;
}

}  // namespace

TEST(PartialStructure, StartingSetTakesTheBestEstimatesAndSymbolsFromEachParityClass) {
    struct Case {
        int general;
        std::vector<int> symbols;  // in the order of the estimates
    };
    // the most spread candidate first, then the best of the parity class
    // that has no symbol yet, before a second one of the same class
    const Case cases[] = {{0, {}}, {1, {20}}, {2, {17, 20}}, {3, {17, 19, 20}}, {5, {16, 17, 18, 19, 20}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.general);
        PhaseSetup s = twentyReflections();
        std::vector<std::string> lines;
        partsel(s, estimates(), c.general, 0, 0, lines);
        // psi >= 4 among the first 15: reflections 1 .. 15 start from their estimates
        for (int r = 1; r <= 15; ++r) EXPECT_EQ(s.state[static_cast<size_t>(r)], 1000 * 10 * r + 100) << r;
        EXPECT_EQ(s.symbols, static_cast<int>(c.symbols.size()));
        EXPECT_EQ(s.startLength, 15 + s.symbols);
        const std::vector<int> symbols(s.iorde.begin() + 16, s.iorde.begin() + 16 + s.symbols);
        EXPECT_EQ(symbols, c.symbols);
        for (int r : symbols) EXPECT_EQ(s.state[static_cast<size_t>(r)], -1);
        // the order: estimates, symbols, the rest
        std::vector<int> sorted(s.iorde.begin() + 1, s.iorde.end());
        std::sort(sorted.begin(), sorted.end());
        for (int r = 1; r <= 20; ++r) EXPECT_EQ(sorted[static_cast<size_t>(r - 1)], r);
    }
}
