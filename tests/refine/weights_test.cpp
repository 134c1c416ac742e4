// The root weights of the twelve weighting schemes, the negative weight
// reset to zero, and the formulas whose divisor vanishes.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "refine/weights.h"

namespace zix::refine {
namespace {

// Each row of a table gives a scheme, its parameters and one reflection to rootWeight, whose
// result holds the root and the flags negative and noDivisor. Ordinary input must leave both flags
// clear. A weight below zero and a vanishing divisor each set their own flag and give a root of 0,
// so no square root of a negative number or division by zero reaches the result.
TEST(Weights, RootWeightsOfTheSchemes) {
    const struct {
        int scheme;
        std::vector<double> p;
        // In the second row of scheme 2 the divisor is 1 + 0.5 * 2 + 0.25 * 4 = 3, hence
        // sqrt(1/3). Only the rows of scheme 12 have a non-zero fc.
        double fo, sigma, fc, s, root;
    } cases[] = {
        {1, {10}, 5, 1, 0, 0.3, 0.5},     // Fo/P1, returned as it is
        {1, {10}, 20, 1, 0, 0.3, 0.5},    // P1/Fo
        {1, {10}, 10, 1, 0, 0.3, 1.0},
        {2, {1, 0, 0}, 37, 2, 0, 0.3, 1.0},
        {2, {1, 0.5, 0.25}, 2, 1, 0, 0.3, std::sqrt(1.0 / 3.0)},
        {2, {1, 0, 0, 0.001}, 10, 1, 0, 0.3, std::sqrt(1.0 / 2.0)},  // the cubic term
        {3, {2}, 10, 1, 0, 0.3, 0.3},
        {4, {2}, 10, 1, 0, 0.5, 2.0},
        {5, {}, 10, 0.5, 0, 0.3, 2.0},
        {6, {}, 10, 0.5, 0, 0.3, 1.0},
        {7, {2, 10}, 12, 1, 0, 0.3, std::sqrt(0.5)},
        {8, {10}, 40, 1, 0, 0.3, 0.5},
        {8, {10}, 5, 1, 0, 0.3, 1.0},
        {9, {}, 10, 4, 0, 0.3, 2.0},
        {10, {}, 10, 4, 0, 0.3, 0.5},
        {11, {2, 1, 0.5}, 2, 1, 0, 0.5, std::sqrt(0.25 / 2.0)},
        {12, {0.01, 0}, 10, 1, 4, 0.3, std::sqrt(1.0 / (1.0 + 0.01 * 6.0))},
        {12, {0.01, 0.5}, 10, 1, 4, 0.3, std::sqrt(1.0 / (1.0 + 0.01 * 6.0 + 0.5 * 36.0))},
    };
    for (const auto& c : cases) {
        const RootWeight w = rootWeight({c.scheme, c.p}, c.fo, c.sigma, c.fc, c.s);
        EXPECT_NEAR(w.root, c.root, 1e-12) << "scheme " << c.scheme << " Fo " << c.fo;
        EXPECT_FALSE(w.negative);
        EXPECT_FALSE(w.noDivisor);
    }
}

TEST(Weights, NegativeWeightIsResetToZero) {
    // The divisor is -1 + 0.01 * 10 = -0.9, so the weight itself is negative and has no real root.
    const RootWeight w = rootWeight({2, {-1, 0.01}}, 10, 1, 0, 0.3);
    EXPECT_TRUE(w.negative);
    EXPECT_EQ(w.root, 0.0);
    // scheme 1 returns its ratio unchecked
    EXPECT_DOUBLE_EQ(rootWeight({1, {10}}, -5, 1, 0, 0.3).root, -0.5);
}

TEST(Weights, ZeroDivisorGivesNoWeight) {
    // The zero comes from sigma in schemes 5, 10 and 12, from s in 3 and 4, and from the
    // parameters in 1, 2 and 7.
    const struct {
        int scheme;
        std::vector<double> p;
        double fo, sigma, s;
    } cases[] = {
        {5, {}, 10, 0, 0.3}, {10, {}, 10, 0, 0.3}, {4, {1}, 10, 1, 0},    {1, {0}, 10, 1, 0.3},
        {7, {0, 5}, 10, 1, 0.3}, {2, {0, 0}, 10, 1, 0.3}, {12, {0}, 10, 0, 0.3}, {3, {-1}, 10, 1, 0},
    };
    for (const auto& c : cases) {
        const RootWeight w = rootWeight({c.scheme, c.p}, c.fo, c.sigma, 0, c.s);
        EXPECT_TRUE(w.noDivisor) << "scheme " << c.scheme;
        EXPECT_EQ(w.root, 0.0) << "scheme " << c.scheme;
        EXPECT_TRUE(std::isfinite(w.root));
    }
}

}  // namespace
}  // namespace zix::refine
