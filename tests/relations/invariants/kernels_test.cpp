// The kernels of the invariants section on small made-up inputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "relations/invariants/invar.h"
#include "relations/invariants/weakest.h"

namespace zix::relations {
namespace {

// A P1 (or given) structure with n reflections of decreasing |E|.
InvInput input(int n, int hmax, int kmax, int lmax, double s = 0.2) {
    InvInput in;
    in.s = s;
    in.hmax = hmax;
    in.kmax = kmax;
    in.lmax = lmax;
    in.nref = n;
    in.nzro = 0;
    in.group.nsym = 1;
    for (int i = 0; i < 3; ++i) in.group.rot[0][i][i] = 1;
    for (int i = 0; i < n; ++i) in.refl.push_back({1 + i % 5, i % 7 - 3, i % 4, 3.0f - 2.9f * i / n, 1});
    return in;
}

TEST(InvariantsSetup, SuperIndexLimits) {
    struct Case {
        int h, k, l, smax;
        int status;
    } cases[] = {{20, 30, 40, 101290, 0}, {40, 40, 40, 265720, -1}};
    for (const Case& c : cases) {
        InvWork w;
        const int st = invset(w, input(50, c.h, c.k, c.l));
        EXPECT_EQ(w.smax, c.smax);
        EXPECT_EQ(st, c.status);
        EXPECT_EQ(w.d2, 2 * c.l + 1);
        if (st < 0) {
            ASSERT_FALSE(w.lines.empty());
            bool found = false;
            for (const auto& s : w.lines) found = found || s.find("actual size of isr ( =  200000 )") != std::string::npos;
            EXPECT_TRUE(found);
        }
    }
}

TEST(InvariantsSetup, FreeVectorsFromTheEffectiveAtomCount) {
    // Neff = int(1/s^2 + 0.05): s = 1/sqrt(40) gives 40, 1/sqrt(400) gives 400.
    struct Case {
        double s;
        int nop, centric, numk;
    } cases[] = {{1.0 / std::sqrt(40.0), 1, 0, 70}, {1.0 / std::sqrt(40.0), 1, 1, 50}, {1.0 / std::sqrt(400.0), 4, 1, 70}};
    for (const Case& c : cases) {
        InvWork w;
        InvInput in = input(400, 8, 8, 8, c.s);
        in.group.nsym = c.nop;
        in.group.centric = c.centric;
        for (int o = 0; o < c.nop; ++o)
            for (int i = 0; i < 3; ++i) in.group.rot[o][i][i] = 1;
        in.nref = 300;
        w.set.emin = 0.0f;
        ASSERT_EQ(invset(w, in), 0);
        EXPECT_EQ(w.set.numk, c.numk) << c.s << " " << c.nop << " " << c.centric;
    }
}

TEST(InvariantsSetup, StrongAndWeakReflections) {
    // 150 of the first 300 records at or above emin: nrtr 150, emin the 150th |E|.
    InvInput in = input(400, 8, 8, 8);
    for (int i = 0; i < 400; ++i) in.refl[static_cast<size_t>(i)].e = i < 150 ? 2.0f - 0.001f * i : (i < 300 ? 1.1f : 0.3f);
    in.nref = 300;
    in.nzro = 150;
    InvWork w;
    w.set.emin = 1.2f;
    w.set.numk = 20;
    ASSERT_EQ(invset(w, in), 0);
    EXPECT_EQ(w.set.nrtr, 150);
    EXPECT_FLOAT_EQ(w.set.emin, 2.0f - 0.001f * 149);
    // N = 400, NSTRONG = 300 before the count: nrps 150 is reduced to 100.
    EXPECT_EQ(w.set.nrps, 100);
    // The weak reflections from position nrtr + 1, the weakest first.
    EXPECT_EQ(w.th[151], in.refl[399].h);
    EXPECT_EQ(w.th[250], in.refl[300].h);
}

TEST(InvariantsSetup, FreeVectorsNeverOverlapTheWeakReflections) {
    // numk above the final count of strong reflections: the weak reflections
    // would be written over the free vectors' positions.
    InvInput in = input(400, 8, 8, 8);
    for (int i = 0; i < 400; ++i) in.refl[static_cast<size_t>(i)].e = i < 40 ? 2.5f - 0.01f * i : (i < 200 ? 1.0f : 0.2f);
    in.nref = 200;
    in.nzro = 100;
    InvWork w;
    w.set.emin = 1.2f;
    w.set.numk = 70;
    ASSERT_EQ(invset(w, in), 0);
    EXPECT_EQ(w.set.nrtr, 40);
    EXPECT_EQ(w.set.numk, 40);
    EXPECT_EQ(w.nstrong, 40);
    for (int p = 1; p <= w.set.numk; ++p) EXPECT_GE(w.eOf(p), 1.2f) << p;
}

TEST(InvariantsQuartets, ThresholdFromTheEffectiveAtomCount) {
    EXPECT_DOUBLE_EQ(quartetThreshold(40), 0.35);
    EXPECT_NEAR(quartetThreshold(170), 0.35 * std::exp(-0.2), 1e-12);
    EXPECT_NEAR(quartetThreshold(170), 0.2866, 1e-4);
    EXPECT_DOUBLE_EQ(quartetThreshold(800), 0.1);
}

TEST(InvariantsQuartets, TranslationPeriods) {
    EXPECT_EQ(translationPeriod(0.5), 2);
    EXPECT_EQ(translationPeriod(2.0 / 3.0), 3);
    EXPECT_EQ(translationPeriod(0.75), 4);
    EXPECT_EQ(translationPeriod(0.25), 4);
    EXPECT_EQ(translationPeriod(0.0), 0);
    EXPECT_EQ(translationPeriod(-0.5), 0);
}

// A work value with the index range and isr of a structure, operators given.
InvWork walked(int centric, std::initializer_list<std::array<int, 3>> diag, std::initializer_list<std::array<double, 3>> trn,
               int hkl = 6) {
    InvWork w;
    w.hmax = w.kmax = w.lmax = hkl;
    w.d2 = 2 * hkl + 1;
    w.d1 = (2 * hkl + 1) * w.d2;
    w.smax = hkl * w.d1 + hkl * w.d2 + hkl;
    w.isr.assign(static_cast<size_t>(w.smax) + 1, 0);
    w.group.centric = centric;
    w.group.nsym = static_cast<int>(diag.size());
    int o = 0;
    for (const auto& d : diag) {
        for (int i = 0; i < 3; ++i) w.group.rot[o][i][i] = d[static_cast<size_t>(i)];
        ++o;
    }
    o = 0;
    for (const auto& t : trn) {
        for (int i = 0; i < 3; ++i) w.group.trn[o][i] = t[static_cast<size_t>(i)];
        ++o;
    }
    return w;
}

int code(const InvWork& w, int h, int k, int l) { return w.isr[static_cast<size_t>(w.slotOf(h, k, l))]; }

TEST(InvariantsQuartets, AbsencesAndSpecialReflectionsOfATwofoldScrew) {
    // R = diag(-1, 1, -1), t = (0, 1/2, 1/2): (0 k 0) absent for odd k,
    // special for even k; with the centre, (h 0 l) absent for odd l.
    InvWork w = walked(1, {{1, 1, 1}, {-1, 1, -1}}, {{0, 0, 0}, {0, 0.5, 0.5}});
    qrtspc(w);
    for (int k = 1; k <= 6; ++k) EXPECT_EQ(code(w, 0, k, 0), k % 2 ? -4 * kR28 : -5 * kR28) << k;
    for (int h = 0; h <= 6; ++h)
        for (int l = -6; l <= 6; ++l) {
            if (h == 0 && l == 0) continue;
            EXPECT_EQ(code(w, h, 0, l), l % 2 ? -4 * kR28 : -5 * kR28) << h << " " << l;
        }
    EXPECT_EQ(code(w, 1, 1, 1), 0);
    // The same operator without the centre marks no plane.
    InvWork a = walked(0, {{1, 1, 1}, {-1, 1, -1}}, {{0, 0, 0}, {0, 0.5, 0.5}});
    qrtspc(a);
    EXPECT_EQ(code(a, 2, 0, 1), 0);
    EXPECT_EQ(code(a, 0, 3, 0), -4 * kR28);
}

TEST(InvariantsQuartets, SpecialMarksKeepStrongAndFlagWeakOnce) {
    // Centrosymmetric orthorhombic: a weak (h 0 0) is visited by an axis walk
    // and two plane walks and carries the special flag once; a strong one
    // keeps its code; an ordinary reflection of list 7 with 100|E| <= 300
    // becomes a special one of list 7.
    InvWork w = walked(1, {{1, 1, 1}, {-1, -1, 1}, {1, -1, -1}, {-1, 1, -1}}, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}});
    w.isr[static_cast<size_t>(w.slotOf(2, 0, 0))] = -(2 * kR28 + 41);
    w.isr[static_cast<size_t>(w.slotOf(0, 2, 0))] = -(kR28 + 3);
    w.isr[static_cast<size_t>(w.slotOf(0, 0, 2))] = 17 + kR17 * 250;
    w.isr[static_cast<size_t>(w.slotOf(0, 0, 3))] = 18 + kR17 * 310;
    qrtspc(w);
    EXPECT_EQ(code(w, 2, 0, 0), -(2 * kR28 + kR27 + 41));
    EXPECT_EQ(code(w, 0, 2, 0), -(kR28 + 3));
    EXPECT_EQ(code(w, 0, 0, 2), -(3 * kR28 + kR27 + 17 + kR17 * 250));
    EXPECT_EQ(code(w, 0, 0, 3), 18 + kR17 * 310);
    // The identity alone marks nothing.
    InvWork p1 = walked(0, {{1, 1, 1}}, {{0, 0, 0}});
    qrtspc(p1);
    EXPECT_TRUE(std::all_of(p1.isr.begin(), p1.isr.end(), [](int v) { return v == 0; }));
}

TEST(InvariantsQuartets, PrintLevelThreeListsTheMarks) {
    InvWork w = walked(0, {{1, 1, 1}, {-1, 1, -1}}, {{0, 0, 0}, {0, 0.5, 0}}, 3);
    w.set.print = 3;
    qrtspc(w);
    int absent = 0, special = 0;
    for (const auto& s : w.lines) {
        absent += s.find("rifl. estinto  ") != std::string::npos;
        special += s.find("rifl. assente speciale") != std::string::npos;
    }
    EXPECT_EQ(absent, 2);   // 0 1 0 and 0 3 0
    EXPECT_EQ(special, 1);  // 0 2 0
}

TEST(InvariantsQuartets, EachSpecialMarkHasItsLineAtPrintLevelThree) {
    struct Case {
        const char* what;
        int before;        // the entry of 0 2 0 before the mark
        const char* line;  // the line printed for it
    };
    const Case cases[] = {
        {"not in the list", 0, "rifl. assente speciale     0   2   0"},
        {"weak", -2 * kR28, "rifl. speciale debolissimo     0   2   0"},
        {"strong, |E| 1.00", 100 * kR17, "rifl. speciale debole     0   2   0"},
    };
    for (const Case& c : cases) {
        InvWork w = walked(0, {{1, 1, 1}}, {{0, 0, 0}});
        w.set.print = 3;
        w.isr[static_cast<size_t>(w.slotOf(0, 2, 0))] = c.before;
        spcmrk(w, 0, 2, 0);
        ASSERT_EQ(w.lines.size(), 1u) << c.what;
        EXPECT_EQ(w.lines[0], std::string(20, ' ') + c.line) << c.what;
    }
}

TEST(InvariantsTriplets, DiminishingIncrementSortLargestFirst) {
    InvWork w;
    std::mt19937 rng(5);
    const int n = 997;
    w.trp.assign(n + 1, {0, 0, 0});
    w.key.assign(n + 1, 0.0f);
    w.par.assign(n + 1, 0);
    for (int i = 1; i <= n; ++i) {
        w.key[static_cast<size_t>(i)] = static_cast<float>(rng() % 50) / 10.0f;
        w.trp[static_cast<size_t>(i)] = {i, 0, 0};
        w.par[static_cast<size_t>(i)] = i;
    }
    srtrel(w, n);
    for (int i = 1; i < n; ++i) EXPECT_GE(w.key[static_cast<size_t>(i)], w.key[static_cast<size_t>(i + 1)]);
    for (int i = 1; i <= n; ++i) EXPECT_EQ(w.trp[static_cast<size_t>(i)][0], w.par[static_cast<size_t>(i)]);
}

// The tournament tree picks the record the plain search picks: the smallest
// key from one position before the lowest position written so far to the
// end, the last of equal keys winning.
TEST(InvariantsTriplets, WeakestRecordTreeEqualsThePlainSearch) {
    std::mt19937 rng(11);
    for (int round = 0; round < 40; ++round) {
        const int n = 1 + static_cast<int>(rng() % 300);
        std::vector<float> key(static_cast<size_t>(n) + 1);
        for (int i = 1; i <= n; ++i) key[static_cast<size_t>(i)] = static_cast<float>(rng() % 40) / 4.0f;
        std::sort(key.begin() + 1, key.end(), std::greater<float>());
        WeakestTracker tree;
        tree.reset(key.data(), n);
        int plain = n, lowest = n + 1;
        for (int step = 0; step < 2000; ++step) {
            ASSERT_EQ(tree.position(), plain) << round << " " << step;
            const float g = static_cast<float>(rng() % 60) / 4.0f;
            if (g < key[static_cast<size_t>(plain)]) continue;
            key[static_cast<size_t>(plain)] = g;
            tree.update(plain);
            lowest = std::min(lowest, plain);
            plain = WeakestTracker::scan(key.data(), lowest - 1, n);
        }
    }
}

// A pseudotranslation that leaves every reflection the same weight cannot
// give the two weight classes of its coefficients: a section error, not a
// stop of the program.
TEST(InvariantsProbabilities, PseudotranslationWithOneWeightClassIsASectionError) {
    InvInput in = input(300, 8, 8, 8);
    for (int i = 0; i < 300; ++i) in.refl[static_cast<size_t>(i)].e = i < 60 ? 2.5f - 0.01f * i : 0.3f;
    in.nref = 60;
    in.npseudo = 1;
    in.pcond = {1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0};  // modulus 1: every reflection passes
    in.psSlope = 1.0;
    in.psIntercept = 0.5;
    in.cell[0] = in.cell[1] = in.cell[2] = 10.0;
    in.cell[3] = in.cell[4] = in.cell[5] = 90.0;
    InvWork w;
    w.set.emin = 1.2f;
    ASSERT_EQ(invset(w, in), 0);
    EXPECT_EQ(w.ndistinct, 1);
    trpgen(w, 0);
    ASSERT_GT(w.ntrip, 0);
    std::string err;
    EXPECT_EQ(p10ps(w, err), -1);
    EXPECT_EQ(err, "errore nel calcolo degli alfa");
}

}  // namespace
}  // namespace zix::relations
