/*
 * Pins helpers for choosing starting phases: the magic-integer line and its step, gamma at half
 * integers, a Fibonacci list and a multiplicative random generator. The generator's seed feeds
 * back into itself, and randomPhase turns the fraction r into whole degrees or one of two
 * permitted values.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "phasing/magic.h"

using namespace zix::phasing;

struct LineCase {
    int symbols;
    std::vector<int> mi;
    int intervals;
};

TEST(MagicLine, SequenceAndIntervalsForOneToFiveSymbols) {
    const LineCase cases[] = {
        {1, {1}, 4},
        {2, {3, 2}, 14},
        {3, {5, 4, 3}, 18},
        {4, {9, 8, 7, 5}, 30},
        {5, {15, 14, 13, 11, 8}, 48},
    };
    for (const auto& c : cases) {
        MagicLine line = misequ(c.symbols);
        EXPECT_EQ(line.mi, c.mi) << c.symbols;
        EXPECT_EQ(line.intervals, c.intervals) << c.symbols;
        EXPECT_DOUBLE_EQ(line.dx, 360.0 / c.intervals) << c.symbols;
    }
    // Zero symbols falls back to the 4 intervals of one symbol.
    EXPECT_EQ(misequ(0).intervals, 4);
}

// The argument is twice that of gamma: gamhlf(10) is gamma(5) = 4! = 24.
TEST(MagicLine, GammaOfHalfIntegers) {
    EXPECT_DOUBLE_EQ(gamhlf(2), 1.0);
    EXPECT_DOUBLE_EQ(gamhlf(1), std::sqrt(M_PI));
    EXPECT_NEAR(gamhlf(3), std::sqrt(M_PI) / 2, 1e-15);
    EXPECT_DOUBLE_EQ(gamhlf(6), 2.0);
    EXPECT_DOUBLE_EQ(gamhlf(10), 24.0);
    EXPECT_EQ(fibseq(6), (std::vector<int>{1, 1, 2, 3, 5, 8}));
    EXPECT_EQ(fibseq(0), (std::vector<int>{1, 1}));
}

TEST(RandomStart, SequenceFromTheTestSeed) {
    // seed * 65539 mod 2^31, computed independently in exact integers.
    const std::int32_t expected[] = {131733381, 789792399, 1405670317, 1325890311, 1746759957};
    const int phases[] = {22, 132, 236, 222, 293};
    std::int32_t seed = 67543;
    for (int i = 0; i < 5; ++i) {
        double r = 0;
        // One variable is input and output, so each round continues the sequence. First round:
        // 67543 * 65539 = 4426700677, less 2 * 2^31, is 131733381; r is 0.0613, and 22.08 degrees
        // rounds to 22.
        randu(seed, seed, r);
        EXPECT_EQ(seed, expected[i]);
        EXPECT_DOUBLE_EQ(r, expected[i] / 2147483648.0);
        EXPECT_EQ(randomPhase(r, 1), phases[i]);
    }
    // A product beyond 32 bits wraps and loses its sign bit.
    std::int32_t out = 0;
    double r = 0;
    randu(2147483647, out, r);
    EXPECT_EQ(out, static_cast<std::int32_t>((2147483647ull * 65539ull) % 2147483648ull));
    EXPECT_GE(out, 0);
    EXPECT_LT(r, 1.0);
}

TEST(RandomStart, RestrictedAndWrappedPhases) {
    EXPECT_EQ(randomPhase(0.0, 1), 360);          // 0 is stored as 360
    EXPECT_EQ(randomPhase(0.9999, 1), 360);
    EXPECT_EQ(randomPhase(0.25, 13), 180);        // 90 is as near 0 as 180: the second one wins
    EXPECT_EQ(randomPhase(0.20, 13), 360);
    EXPECT_EQ(randomPhase(0.30, 13), 180);
    // 0.40 is 144 degrees, 54 from 90 but 126 from 270.
    EXPECT_EQ(randomPhase(0.40, 7), 90);
    EXPECT_EQ(randomPhase(0.70, 7), 270);
}
