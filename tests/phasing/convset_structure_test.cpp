// The convergence set-up on generated structures with reference phases.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "phasing/convset.h"
#include "tests/phasing/convset_fixture.h"

using namespace zix::phasing;
using zix::testing::Generated;
using zix::testing::generatedStructure;

namespace {

// The shift b is in half edges, so a product of 1 stands for half a turn, 180 degrees.
int dot(const std::array<int, 3>& h, const std::array<int, 3>& b) { return h[0] * b[0] + h[1] * b[1] + h[2] * b[2]; }

// Whether one of the eight origins of P-1 (shifts of 0 or 1/2 along each
// edge) turns the reference phases of the given reflections into `phases`.
bool reachableByOriginShift(const Generated& g, const std::vector<int>& refl, const std::vector<int>& phases) {
    for (int bits = 0; bits < 8; ++bits) {
        // Each bit of the counter is the shift along one edge: 5 gives (1, 0, 1), half an edge
        // along the first and the third.
        const std::array<int, 3> b = {bits & 1, (bits >> 1) & 1, (bits >> 2) & 1};
        bool all = true;
        for (size_t i = 0; i < refl.size() && all; ++i) {
            const int r = refl[i];
            const int shifted = g.phase[static_cast<size_t>(r)] - 180 * dot(g.hkl[static_cast<size_t>(r)], b);
            // The remainder of a negative number is negative in C++, down to -359; adding 720
            // before the second remainder makes it comparable with 0.
            all = ((shifted - phases[i]) % 360 + 720) % 360 == 0;
        }
        if (all) return true;
    }
    return false;
}

}  // namespace

TEST(ConvsetStructure, CentricOriginPhasesAgreeWithReferenceUpToAnOriginShift) {
    for (std::int32_t seed : {4711, 1234, 99991}) {
        const Generated g = generatedStructure(true, 12, 40, seed);
        const ConvsetResult res = convset(g.in);
        ASSERT_EQ(res.status, 0) << res.message;
        const PhaseSetup& s = res.setup;
        EXPECT_EQ(s.origin.nfix, 3);
        std::vector<int> refl, phases;
        for (int o : s.originRefl) {
            ASSERT_GT(o, 0);
            // The 200 in the last three digits marks a phase fixed for the origin; the thousands
            // hold the degrees, and 360 is reduced to 0 below.
            EXPECT_EQ(s.state[static_cast<size_t>(o)] % 1000, 200);
            refl.push_back(o);
            phases.push_back(s.state[static_cast<size_t>(o)] / 1000 % 360);
        }
        EXPECT_EQ(std::set<int>(refl.begin(), refl.end()).size(), 3u);
        EXPECT_TRUE(reachableByOriginShift(g, refl, phases)) << "seed " << seed;
        // whatever the reference phases, some origin makes them all 0: the classes are independent
        for (int flips = 0; flips < 8; ++flips) {
            // A fresh copy for each of the eight patterns of half turns on the three phases. If
            // the parities of one reflection were the sum of the other two, just four of the
            // patterns could be reached.
            Generated h = g;
            for (int i = 0; i < 3; ++i)
                if (flips & (1 << i)) h.phase[static_cast<size_t>(refl[static_cast<size_t>(i)])] += 180;
            EXPECT_TRUE(reachableByOriginShift(h, refl, phases)) << "seed " << seed << " flips " << flips;
        }
        // the starting set leads the phasing order; every reflection stands in it once
        std::vector<int> order(s.iorde.begin() + 1, s.iorde.end());
        std::sort(order.begin(), order.end());
        for (int r = 1; r <= s.nref; ++r) EXPECT_EQ(order[static_cast<size_t>(r - 1)], r);
        // No phases are given in this input, so the starting set is the three origin reflections
        // and the symbols.
        EXPECT_EQ(s.startLength, 3 + s.symbols);
        // a centrosymmetric group needs no enantiomorph
        EXPECT_EQ(s.nant[0], 0);
    }
}

TEST(ConvsetStructure, AcentricStartingSetFixesOriginAndEnantiomorph) {
    const Generated g = generatedStructure(false, 10, 40);
    const ConvsetResult res = convset(g.in);
    ASSERT_EQ(res.status, 0) << res.message;
    const PhaseSetup& s = res.setup;
    EXPECT_EQ(s.origin.nfix, 3);
    EXPECT_EQ(s.origin.m, (std::array<int, 3>{0, 0, 0}));
    // Phase 0 is kept as 360, followed by the 200 of an origin reflection.
    for (int o : s.originRefl) EXPECT_EQ(s.state[static_cast<size_t>(o)], 360200);
    ASSERT_NE(s.nant[0], 0);
    const int e = std::abs(s.nant[0]);
    // The enantiomorph reflection has no numeric phase at this stage: its state is -1.
    EXPECT_EQ(s.state[static_cast<size_t>(e)], -1);
    EXPECT_FALSE(std::find(s.originRefl.begin(), s.originRefl.end(), e) != s.originRefl.end());
}

TEST(ConvsetStructure, SeminvariantListHoldsTheAllEvenReflectionsOfPMinus1) {
    const Generated g = generatedStructure(true, 12, 40);
    const ConvsetResult res = convset(g.in);
    ASSERT_EQ(res.status, 0);
    std::vector<int> expected;
    for (int r = 1; r <= res.setup.nref; ++r) {
        const auto& h = g.hkl[static_cast<size_t>(r)];
        // With even indices each half-edge shift adds a multiple of 360 degrees, so these phases
        // do not depend on the origin. The test for 0 also holds for negative indices, where an
        // odd one leaves -1.
        if (h[0] % 2 == 0 && h[1] % 2 == 0 && h[2] % 2 == 0) expected.push_back(r);
    }
    // Without this, two empty lists would pass as equal.
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(semref(res.setup), expected);
}
