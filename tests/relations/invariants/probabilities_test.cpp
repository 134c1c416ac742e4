// The P10 strengthening of one triplet by one free vector, worked by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "lists/invariant_lists.h"
#include "relations/invariants/invar.h"

namespace zix::relations {
namespace {

// P1, s = 0.2. Strong reflections: the free vector k = (0 0 1), the triplet
// (1 0 0) + (0 1 0) + (-1 -1 0) under test (|E| 2.25, 2.0 and 1.875, which
// the reflection table keeps as 1.88) and the triplet (3 0 0) +
// (0 3 0) + (-3 -3 0), whose cross reflections with k are all missing, so
// that its G is left as it is and shows the common scale. The six cross
// reflections y_r +- k of the first triplet have the given |E|.
struct OneFreeVector {
    InvWork w;
    explicit OneFreeVector(const double (&cross)[6]) {
        InvInput in;
        in.s = 0.2;
        in.hmax = in.kmax = in.lmax = 4;
        in.group.nsym = 1;
        for (int i = 0; i < 3; ++i) in.group.rot[0][i][i] = 1;
        in.refl = {{0, 0, 1, 2.5f, 1},   {1, 0, 0, 2.25f, 1}, {0, 1, 0, 2.0f, 1},  {1, 1, 0, 1.875f, 1},
                   {3, 0, 0, 1.75f, 1},  {0, 3, 0, 1.75f, 1}, {3, 3, 0, 1.75f, 1}};
        in.nref = 7;
        // (1 0 1), (1 0 -1), (0 1 1), (0 1 -1), y3 + k = -(1 1 -1), y3 - k = -(1 1 1)
        const int hkl[6][3] = {{1, 0, 1}, {1, 0, -1}, {0, 1, 1}, {0, 1, -1}, {1, 1, -1}, {1, 1, 1}};
        for (int c = 0; c < 6; ++c) in.refl.push_back({hkl[c][0], hkl[c][1], hkl[c][2], static_cast<float>(cross[c]), 1});
        std::stable_sort(in.refl.begin() + 7, in.refl.end(), [](const InvRefl& a, const InvRefl& b) { return a.e > b.e; });
        EXPECT_EQ(invset(w, in), 0);
        EXPECT_EQ(w.set.nrtr, 7);
        w.set.numk = 1;
        useTriplets({tripletA(150), tripletB(100)});
    }
    // The triplet under test and the one without cross reflections, with G = n / 100.
    static lists::TripletItem tripletA(int n) {
        lists::TripletItem a;
        a.i = 2, a.sj = 3, a.m3 = -4, a.n = n, a.nprime = n;
        return a;
    }
    static lists::TripletItem tripletB(int n) {
        lists::TripletItem b;
        b.i = 5, b.sj = 6, b.m3 = -7, b.n = n, b.nprime = n;
        return b;
    }
    void useTriplets(const std::vector<lists::TripletItem>& items) {
        w.ntrip = static_cast<int>(items.size());
        w.trp.assign(items.size() + 1, {});
        w.key.assign(items.size() + 1, 0.0f);
        w.par.assign(items.size() + 1, 0);
        for (size_t t = 0; t < items.size(); ++t) w.trp[t + 1] = items[t].pack();
    }
    // The final G' of the triplet whose first reflection is position p.
    double keyOf(int p) const {
        for (int t = 1; t <= w.ntrip; ++t)
            if (lists::TripletItem::unpack(w.trp[static_cast<size_t>(t)].data()).i == p) return w.key[static_cast<size_t>(t)];
        ADD_FAILURE() << "no triplet at " << p;
        return 0.0;
    }
};

}  // namespace

// With a+-, b+-, c+- the E^2 - 1 of the cross reflections, e_k of the free
// vector and e_r of the triplet: T1 = e_k [(b- + c-) a+ + (b- + a-) c+ +
// (c- + a-) b+], T2 = e3 [(c- + c+) e_k + b- a+ + b+ a-] + e1 [...] + e2
// [...], Q1 = s^2 T1, Q2 = s^2/2 (T2 + e1 e2 e3) floored at 0, R = Q1 / (1 +
// Q2), G' = G (1 + R); both G' are then scaled by sum G / sum |G'|.
TEST(InvariantsProbabilities, OneTripletStrengthenedByOneFreeVector) {
    struct Case {
        const char* name;
        double cross[6];
        double r;  // worked by hand
        double keyA, keyB;
    } cases[] = {
        // T1 = -21.331800, T2 = 5.385155
        {"mixed", {1.60, 0.50, 1.20, 0.30, 1.40, 0.80}, -0.494518, 1.078110, 1.421890},
        // all weak: T1 = 30.873150, T2 = -80.947932, Q2 = -1.001199 -> 0
        {"all weak", {0.10, 0.10, 0.10, 0.10, 0.10, 0.10}, 1.234926, 1.925603, 0.574397},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OneFreeVector f(c.cross);
        std::string err;
        ASSERT_EQ(p10(f.w, err), 0) << err;
        // G' = 1.5 (1 + R) and 1.0, scaled by 2.5 / (|G'a| + 1.0)
        EXPECT_NEAR(f.keyOf(2), c.keyA, 2e-5);
        EXPECT_NEAR(f.keyOf(5), c.keyB, 2e-5);
        EXPECT_NEAR(f.keyOf(2) / f.keyOf(5), 1.5 * (1.0 + c.r), 2e-5);
        // the parallel words keep 100 G
        std::vector<int> par{f.w.par[1], f.w.par[2]};
        std::sort(par.begin(), par.end());
        EXPECT_EQ(par, (std::vector<int>{100, 150}));
    }
}

// Of 700 negative triplets the 500 most negative are kept. Triplets with
// strong cross reflections at +k and weak ones at -k come out negative (R
// about -1.2): 700 copies of the triplet under test with G from 0.50 to 7.49
// beside 100 positive ones without cross reflections.
TEST(InvariantsProbabilities, TheFiveHundredMostNegativeTripletsAreKept) {
    OneFreeVector f({1.60, 0.10, 1.60, 0.10, 1.60, 0.10});
    std::vector<lists::TripletItem> items;
    for (int t = 0; t < 700; ++t) items.push_back(OneFreeVector::tripletA(50 + t));
    for (int t = 0; t < 100; ++t) items.push_back(OneFreeVector::tripletB(100));
    f.useTriplets(items);
    std::string err;
    ASSERT_EQ(p10(f.w, err), 0) << err;
    EXPECT_EQ(f.w.relcnt[2][0], 700);
    EXPECT_EQ(f.w.relcnt[2][1], 500);
    EXPECT_EQ(f.w.nneg, 500);
    EXPECT_EQ(f.w.npos, 100);
    // sorted largest first: the kept block is the last 500 records, from
    // G = 2.49 to 7.49 before the strengthening
    EXPECT_EQ(f.w.firstNeg, 301);
    std::vector<int> kept;
    for (int t = f.w.firstNeg; t < f.w.firstNeg + f.w.nneg; ++t) {
        EXPECT_LE(f.w.key[static_cast<size_t>(t)], f.w.key[static_cast<size_t>(f.w.firstNeg - 1)]);
        kept.push_back(f.w.par[static_cast<size_t>(t)]);
    }
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept.front(), 250);
    EXPECT_EQ(kept.back(), 749);
}

}  // namespace zix::relations
