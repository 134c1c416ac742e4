// Column-major products and the Gauss-Jordan inversion.
#include "lists/matrix.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace zix::lists {
namespace {

using Product = void (*)(const float[], const float[], float[], int, int, int);

TEST(Matrix, FourProductsReadTheirOperandsTransposedAsNamed) {
    // A (2 x 3) = [1 2 3; 4 5 6], B (3 x 2) = [7 8; 9 10; 11 12]; A B = [58 64; 139 154].
    const std::vector<float> a = {1, 4, 2, 5, 3, 6};     // A by columns
    const std::vector<float> at = {1, 2, 3, 4, 5, 6};    // transpose of A (3 x 2) by columns
    const std::vector<float> b = {7, 9, 11, 8, 10, 12};  // B by columns
    const std::vector<float> bt = {7, 8, 9, 10, 11, 12}; // transpose of B (2 x 3) by columns
    struct Case { const char* name; Product f; const std::vector<float>* a; const std::vector<float>* b; };
    const Case cases[] = {
        {"matmul", matmul, &a, &b},
        {"matmbt", matmbt, &a, &bt},
        {"matmta", matmta, &at, &b},
        {"matmtt", matmtt, &at, &bt},
    };
    for (const Case& c : cases) {
        std::vector<float> out(4, -1.0f);
        c.f(c.a->data(), c.b->data(), out.data(), 2, 3, 2);
        EXPECT_EQ(out, (std::vector<float>{58, 139, 64, 154})) << c.name;
    }
}

TEST(Matrix, MetricTensorFromOrthogonalisationMatrix) {
    // O O^T as the cell set-up forms it, O upper triangular.
    const float o[9] = {2, 0, 0, 1, 3, 0, 0.5f, 1, 4};  // columns (2,0,0) (1,3,0) (0.5,1,4)
    float g[9];
    matmbt(o, o, g, 3, 3, 3);
    const float expect[9] = {5.25f, 3.5f, 2, 3.5f, 10, 4, 2, 4, 16};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(g[i], expect[i]) << i;
}

TEST(Matrix, SumsAccumulateInDoubleAndEmptySumIsZero) {
    // In single precision 1e8 + 1 - 1e8 would give 0.
    const float a[3] = {1.0e8f, 1.0f, -1.0e8f};
    const float b[3] = {1.0f, 1.0f, 1.0f};
    float c = -5.0f;
    matmul(a, b, &c, 1, 3, 1);
    EXPECT_EQ(c, 1.0f);

    float z[4] = {7, 7, 7, 7};
    matmul(a, b, z, 2, 0, 2);
    for (float v : z) EXPECT_EQ(v, 0.0f);
}

TEST(Matrix, InverseDeterminantAndRightHandSides) {
    struct Case {
        const char* name;
        int n;
        float a[9];    // by columns, leading dimension 3
        float inv[9];  // expected inverse
        float det;
    };
    const Case cases[] = {
        {"identity", 3, {1, 0, 0, 0, 1, 0, 0, 0, 1}, {1, 0, 0, 0, 1, 0, 0, 0, 1}, 1.0f},
        {"axis exchange", 3, {0, 1, 0, 1, 0, 0, 0, 0, 1}, {0, 1, 0, 1, 0, 0, 0, 0, 1}, -1.0f},
        {"cyclic permutation", 3, {0, 1, 0, 0, 0, 1, 1, 0, 0}, {0, 0, 1, 1, 0, 0, 0, 1, 0}, 1.0f},
        // [4 7 2; 3 6 1; 2 5 3], determinant 9.
        {"general", 3, {4, 3, 2, 7, 6, 5, 2, 1, 3},
         {13.0f / 9, -7.0f / 9, 3.0f / 9, -11.0f / 9, 8.0f / 9, -6.0f / 9, -5.0f / 9, 2.0f / 9, 3.0f / 9}, 9.0f},
        // [0 2; 2 0] in the upper left of the 3 x 3 block.
        {"order 2", 2, {0, 2, 0, 2, 0, 0, 0, 0, 0}, {0, 0.5f, 0, 0.5f, 0, 0, 0, 0, 0}, -4.0f},
        {"order 1", 1, {-4, 0, 0, 0, 0, 0, 0, 0, 0}, {-0.25f, 0, 0, 0, 0, 0, 0, 0, 0}, -4.0f},
    };
    for (const Case& c : cases) {
        float a[9];
        for (int i = 0; i < 9; ++i) a[i] = c.a[i];
        // Two right-hand sides: b1 = A (1, 2, 3), b2 = A (-1, 0, 1) (rows
        // beyond n are not used).
        float b[6] = {0, 0, 0, 0, 0, 0};
        const float x1[3] = {1, 2, 3}, x2[3] = {-1, 0, 1};
        for (int i = 0; i < c.n; ++i)
            for (int k = 0; k < c.n; ++k) {
                b[i] += c.a[i + 3 * k] * x1[k];
                b[3 + i] += c.a[i + 3 * k] * x2[k];
            }
        float det = 0.0f;
        matinv(a, c.n, b, 2, det);
        EXPECT_NEAR(det, c.det, 1e-5f * std::abs(c.det)) << c.name;
        for (int j = 0; j < c.n; ++j)
            for (int i = 0; i < c.n; ++i) EXPECT_NEAR(a[i + 3 * j], c.inv[i + 3 * j], 1e-6f) << c.name << ' ' << i << j;
        for (int i = 0; i < c.n; ++i) {
            EXPECT_NEAR(b[i], x1[i], 1e-5f) << c.name;
            EXPECT_NEAR(b[3 + i], x2[i], 1e-5f) << c.name;
        }
    }
}

TEST(Matrix, InverseEdgeCases) {
    float det = 5.0f;
    float a[9] = {1, 2, 0, 2, 4, 0, 0, 0, 1};  // rank 2
    matinv(a, 3, nullptr, 0, det);
    EXPECT_EQ(det, 0.0f);

    float zero[9] = {};
    det = 5.0f;
    matinv(zero, 3, nullptr, 0, det);
    EXPECT_EQ(det, 0.0f);

    det = 5.0f;
    matinv(a, 0, nullptr, 0, det);
    EXPECT_EQ(det, 1.0f);

    EXPECT_THROW(matinv(a, 4, nullptr, 0, det), std::invalid_argument);
    EXPECT_THROW(matinv(a, -1, nullptr, 0, det), std::invalid_argument);
}

}  // namespace
}  // namespace zix::lists
