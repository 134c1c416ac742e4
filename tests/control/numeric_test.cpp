// Packing, Bessel-ratio approximations and the two sorts.
#include "control/numeric.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "tests/control/statfun_ref.inc"

using zix::platform::Word;

namespace zix::control {
namespace {

int packRelation(int a, int b, int c) { return (a + 2048) * 131072 + (b + 2048) * 32 + (c + 1); }
int packClass(int a, int b, int c) { return a * 262144 + (b + 256) * 512 + (c + 256); }
constexpr int kGroupFlag = 1 << 30;

TEST(Unpack, RelationWordRoundTripAtFieldLimits) {
    struct Case { int a, b, c; };
    const Case cases[] = {
        {5, -3, 7},       {0, 0, 0},          {-2048, -2048, 0}, {2047, 2047, 30},
        {-2048, 2047, 30}, {2047, -2048, 0}, {-1, -1, 15},     {1500, -1500, 23},
    };
    for (const Case& k : cases) {
        for (bool flagged : {false, true}) {
            const int w = packRelation(k.a, k.b, k.c) + (flagged ? kGroupFlag : 0);
            int a = 0, b = 0, c = 0;
            unpk3(w, a, b, c);
            // The group flag is not masked: it shows as A + 8192.
            EXPECT_EQ(a, k.a + (flagged ? 8192 : 0)) << k.a << ' ' << k.b << ' ' << k.c;
            EXPECT_EQ(b, k.b);
            EXPECT_EQ(c, k.c);
        }
    }
    // The raw third word of a triplet record: operator pair in A's field.
    int a = 0, b = 0, c = 0;
    unpk3((32 * 48 + 48) * 131072 + (2047 + 2048) * 32 + (14 + 1), a, b, c);
    EXPECT_EQ(a, 32 * 48 + 48 - 2048);
    EXPECT_EQ(b, 2047);
    EXPECT_EQ(c, 14);
}

TEST(Unpack, ClassWordAndPackedIndex) {
    struct Case { int w, a, b, c; };
    const Case cases[] = {
        {131328, 0, 0, 0},
        {262144 + 131328 + 512 + 1, 1, 1, 1},
        {packClass(0, -256, -256), 0, -256, -256},
        {packClass(0, 255, 255), 0, 255, 255},
        {packClass(5, -256, 255), 5, -256, 255},
        {INT_MAX, 8191, 255, 255},
        // Reflection indices as the recycling packs them (h not negative).
        {packClass(63, -64, 63), 63, -64, 63},
        {packClass(0, 63, -64), 0, 63, -64},
        {packClass(63, 63, 63), 63, 63, 63},
        {packClass(1, -64, -64), 1, -64, -64},
    };
    for (const Case& k : cases) {
        int a = -1, b = -1, c = -1;
        unphkl(k.w, a, b, c);
        EXPECT_EQ(a, k.a) << k.w;
        EXPECT_EQ(b, k.b) << k.w;
        EXPECT_EQ(c, k.c) << k.w;
    }
}

TEST(Sympak, SignedColumnsAndTranslations) {
    const int rot[3][3][3] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},     // identity
        {{0, -1, 0}, {1, -1, 0}, {0, 0, 1}},   // three-fold axis of a hexagonal cell
        {{-1, 0, 0}, {0, 0, -1}, {1, 1, 1}},   // a third element overwrites slot 2
    };
    const float trn[3][3] = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f / 3.0f}, {0.5f, 0.25f, 0.75f}};
    int p[4][6];
    float tp[4][3];
    for (auto& row : p) for (int& v : row) v = 99;
    for (auto& row : tp) for (float& v : row) v = 99.0f;
    sympak(rot, trn, 3, p, tp);
    const int expect[3][6] = {{1, 0, 2, 0, 3, 0}, {-2, 0, 1, -2, 3, 0}, {-1, 0, -3, 0, 1, 3}};
    for (int o = 0; o < 3; ++o) {
        for (int s = 0; s < 6; ++s) EXPECT_EQ(p[o][s], expect[o][s]) << o << ' ' << s;
        for (int x = 0; x < 3; ++x) EXPECT_EQ(tp[o][x], trn[o][x]);
    }
    // Operators beyond n are left alone.
    for (int s = 0; s < 6; ++s) EXPECT_EQ(p[3][s], 99);

    const double dtrn[1][3] = {{0.5, 0.0, 0.5}};
    int dp[1][6];
    double dtp[1][3];
    sympak(rot, dtrn, 1, dp, dtp);
    EXPECT_EQ(dp[0][4], 3);
    EXPECT_EQ(dtp[0][2], 0.5);
}

TEST(Bessel, DocumentedValues) {
    double r = 9.0;
    besrt1(-2.0, r);
    EXPECT_NEAR(r, -2.0 * 2.4807 / (4.0 + 1.7272 + 1.3943), 1e-6);
    EXPECT_NEAR(r, -0.6967, 5e-5);
    besrt1(0.0, r);
    EXPECT_EQ(r, 0.0);
    besrt1(1.0e6, r);  // approaches 1 from below
    EXPECT_NEAR(r, 1.0, 1e-6);
    EXPECT_LT(r, 1.0);

    EXPECT_EQ(besrat(1.0e-7), 0.0);
    EXPECT_EQ(besrat(-1.0e-7), 0.0);
    EXPECT_EQ(besrat(100.0), 1.0);
    EXPECT_EQ(besrat(-100.0), -1.0);
    EXPECT_FALSE(std::signbit(besrat(-0.0)));
    EXPECT_NEAR(besrat(-3.0), -(((0.00135 * 3 - 0.02697) * 3 + 0.19096) * 3 + 0.444), 1e-6);
    // Segment bounds are single-precision reals: 2.9f itself is in the first segment.
    const double t29 = static_cast<double>(2.9f);
    EXPECT_NEAR(besrat(t29), ((0.008 * t29 - 0.12287) * t29 + 0.5668) * t29 - 0.00718, 1e-6);
    // Results are single-precision values.
    for (double x : {0.3, 2.0, 5.0, 12.0, 30.0, 50.0})
        EXPECT_EQ(besrat(x), static_cast<double>(static_cast<float>(besrat(x))));

    EXPECT_EQ(besinv(0.995), 100.0);
    EXPECT_EQ(besinv(5.0e-7), 0.0);
    EXPECT_NEAR(besinv(0.5), ((3.09414 * 0.5 - 1.12674) * 0.5 + 2.1065) * 0.5 - 0.00252, 1e-6);
    // A negative argument falls into the first segment.
    EXPECT_NEAR(besinv(-0.5), ((3.09414 * -0.5 - 1.12674) * -0.5 + 2.1065) * -0.5 - 0.00252, 1e-6);
    EXPECT_NEAR(besinv(0.9888), 15000.0 * 0.9888 - 14787.0, 2e-3);
}

// The approximations against I1/I0 from an independent library, segment by
// segment, within the accuracy each segment actually reaches.
TEST(Bessel, RatioAccuracyBySegment) {
    struct Seg { double lo, hi, tol; };
    const Seg segs[] = {
        {0.0, 2.9, 0.0072},   {2.9, 7.5, 0.0041},   {7.5, 20.0, 0.0107},
        {20.0, 39.0, 0.0014}, {39.0, 99.0, 0.0014}, {99.0, 1e9, 0.0051},
    };
    for (const RatioRef& ref : kRatioRef) {
        for (const Seg& s : segs) {
            if (!(ref.t > s.lo && ref.t <= s.hi)) continue;
            EXPECT_NEAR(besrat(ref.t), ref.r, s.tol) << "t = " << ref.t;
            EXPECT_NEAR(besrat(-ref.t), -ref.r, s.tol) << "t = " << -ref.t;
        }
        // The rational form is good to 0.015 everywhere (worst near t = 0.23).
        double r = 0.0;
        besrt1(ref.t, r);
        EXPECT_NEAR(r, ref.r, 0.015) << "t = " << ref.t;
        besrt1(-ref.t, r);
        EXPECT_NEAR(r, -ref.r, 0.015) << "t = " << -ref.t;
    }
}

TEST(Bessel, InverseAccuracyBySegment) {
    // Relative error of the argument; the fits are coarse where the ratio
    // is flat.
    struct Seg { double lo, hi, relTol; };
    const Seg segs[] = {
        {0.0, 0.6989, 0.12}, {0.6989, 0.8666, 0.016}, {0.8666, 0.9259, 0.038}, {0.9259, 0.9553, 0.068},
        {0.9553, 0.9635, 0.26}, {0.9635, 0.9884, 0.37}, {0.9884, 0.9949, 0.095},
    };
    for (const InvRatioRef& ref : kInvRatioRef) {
        for (const Seg& s : segs) {
            if (!(ref.y > s.lo && ref.y <= s.hi)) continue;
            EXPECT_NEAR(besinv(ref.y), ref.t, s.relTol * ref.t) << "y = " << ref.y;
        }
    }
}

// Records of two words: the real key and an integer identifier.
std::vector<Word> records(const std::vector<float>& keys) {
    std::vector<Word> w;
    for (size_t i = 0; i < keys.size(); ++i) {
        w.push_back(Word::ofReal(keys[i]));
        w.push_back(Word::ofInt(static_cast<int>(i) + 1));
    }
    return w;
}
std::vector<int> ids(const std::vector<Word>& w) {
    std::vector<int> out;
    for (size_t i = 1; i < w.size(); i += 2) out.push_back(w[i].i());
    return out;
}

TEST(Shsort, ExactOrderWithEqualKeys) {
    struct Case { std::vector<float> keys; int key; std::vector<int> order; };
    const Case cases[] = {
        {{}, 1, {}},
        {{4.0f}, 1, {1}},
        {{2.0f, 1.0f}, 1, {2, 1}},
        {{1.0f, 2.0f}, -1, {2, 1}},
        {{1.0f, 1.0f}, 1, {1, 2}},
        {{3, 1, 3, 1, 2}, 1, {2, 4, 5, 1, 3}},
        // Equal keys change places through the gap-2 passes.
        {{1, 1, 0, 0, 0}, 1, {3, 4, 5, 2, 1}},
        {{0, 0, 1, 1, 1}, -1, {3, 4, 5, 2, 1}},
        // Ten records: gaps 5, 2, 1.
        {{2, 1, 2, 0, 1, 2, 0, 1, 0, 2}, 1, {9, 7, 4, 8, 5, 2, 6, 3, 1, 10}},
        {{2, 1, 2, 0, 1, 2, 0, 1, 0, 2}, -1, {1, 6, 3, 10, 2, 8, 5, 7, 9, 4}},
    };
    for (const Case& c : cases) {
        std::vector<Word> w = records(c.keys);
        shsort(w.data(), static_cast<int>(c.keys.size()), 2, c.key);
        EXPECT_EQ(ids(w), c.order) << "key " << c.key << ", " << c.keys.size() << " records";
    }
}

TEST(Shsort, KeyWordInsideRecordAndRawCellsCarried) {
    // Three-word records sorted descending on word 2; words 1 and 3 are an
    // integer and a text cell that must travel bit for bit.
    std::vector<Word> w;
    const float keys[] = {0.5f, -2.0f, 7.25f, 0.5f};
    const char* tags[] = {"c1  ", "o2  ", "n3  ", "h4  "};
    for (int i = 0; i < 4; ++i) {
        w.push_back(Word::ofInt(-100 - i));
        w.push_back(Word::ofReal(keys[i]));
        w.push_back(Word::ofText(tags[i]));
    }
    std::vector<Word> all = w;
    all.insert(all.begin(), Word::ofInt(777));  // a cell before the first record
    all.push_back(Word::ofInt(888));            // and one after the last
    shsort(all.data() + 1, 4, 3, -2);
    EXPECT_EQ(all.front().i(), 777);
    EXPECT_EQ(all.back().i(), 888);
    const int expectInt[] = {-102, -103, -100, -101};  // equal keys 0.5 swap
    const char* expectTag[] = {"n3  ", "h4  ", "c1  ", "o2  "};
    for (int r = 0; r < 4; ++r) {
        EXPECT_EQ(all[1 + 3 * r].i(), expectInt[r]);
        EXPECT_EQ(all[3 + 3 * r].text(), expectTag[r]);
    }

    // A key word outside the record is a programming error.
    EXPECT_THROW(shsort(w.data(), 4, 3, 0), std::invalid_argument);
    EXPECT_THROW(shsort(w.data(), 4, 3, 4), std::invalid_argument);
    EXPECT_THROW(shsort(w.data(), 4, 3, -4), std::invalid_argument);
}

TEST(Sortri, ExactOrderWithEqualKeys) {
    struct Case { std::vector<float> a; std::vector<int> order; };
    const Case cases[] = {
        {{}, {}},
        {{3.0f}, {1}},
        {{2.0f, 1.0f}, {2, 1}},
        {{1.0f, 1.0f}, {1, 2}},
        {{3.0f, 1.0f, 2.0f}, {2, 3, 1}},
        // Gap 2, then 1: the equal keys 1 come out reversed.
        {{1, 1, 0, 0, 0}, {3, 4, 5, 2, 1}},
        // Twelve keys: gaps 5, 2, 1.
        {{2, 1, 2, 0, 1, 2, 0, 1, 0, 2, 1, 0}, {12, 7, 9, 4, 11, 2, 8, 5, 1, 3, 6, 10}},
    };
    for (const Case& c : cases) {
        std::vector<float> a = c.a;
        std::vector<int> b;
        for (size_t i = 0; i < a.size(); ++i) b.push_back(static_cast<int>(i) + 1);
        sortri(a.data(), b.data(), static_cast<int>(a.size()));
        EXPECT_EQ(b, c.order) << c.a.size() << " keys";
        for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i], c.a[b[i] - 1]);
    }
}

TEST(Sortri, HundredKeysGaps47Down) {
    // n = 100: gaps 47, 23, 11, 5, 2, 1; seven distinct keys.
    std::vector<double> a;
    std::vector<int> b;
    for (int i = 0; i < 100; ++i) {
        a.push_back((i * 37) % 7);
        b.push_back(i + 1);
    }
    sortri(a.data(), b.data(), 100);
    const std::vector<int> expect = {
        1,  36, 50, 15, 99, 29, 92, 8,  43, 57, 22, 64, 71, 85, 78, 61, 54, 5,  19, 26,
        68, 33, 12, 96, 47, 89, 40, 75, 82, 16, 51, 79, 58, 23, 30, 72, 37, 2,  86, 65,
        100, 9, 44, 93, 20, 34, 13, 48, 27, 97, 62, 41, 6,  76, 55, 90, 69, 83, 10, 59,
        94, 3,  38, 17, 87, 66, 31, 73, 80, 45, 24, 52, 21, 63, 28, 7,  14, 56, 84, 91,
        70, 35, 77, 42, 98, 49, 18, 25, 32, 67, 39, 81, 46, 60, 95, 11, 74, 4,  88, 53};
    EXPECT_EQ(b, expect);
    for (int i = 1; i < 100; ++i) EXPECT_LE(a[i - 1], a[i]);
}

}  // namespace
}  // namespace zix::control
