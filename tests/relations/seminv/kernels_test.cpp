// The pieces of the recognition and of the lists: the Smith reduction and
// the congruences it solves, the condition texts, the seminvariance test,
// the sort of the estimates and the packed items of lists 26 and 27.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "crystal/spacegroup.h"
#include "lists/layout/seminvariants.h"
#include "relations/seminv.h"

using zix::crystal::interpretSymbol;
using zix::crystal::spgnrm;
using zix::crystal::SymbolInterpretation;
using zix::platform::Word;

namespace zix::relations {
namespace {

void formOf(const int r[3][3], int a[3][3]) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) a[i][j] = (i == j ? 1 : 0) - r[j][i];
}

int det3(const int m[3][3]) {
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

TEST(SmithForm, ReducesEveryMatrixOfTheCubicAndHexagonalGroups) {
    for (const char* symbol : {"p m -3 m", "p 6/m m m"}) {
        std::string w = symbol;
        w.resize(16, ' ');
        spgnrm(w.data());
        const int none[3] = {0, 0, 0};
        const SymbolInterpretation g = interpretSymbol(w.data(), 0, none);
        ASSERT_EQ(g.status, 0) << symbol;
        for (int op = 0; op < g.group.nopall; ++op) {
            int a[3][3];
            formOf(g.group.rot[op], a);
            const SmithForm f = smith(a);
            EXPECT_EQ(std::abs(det3(f.p)), 1);
            EXPECT_EQ(std::abs(det3(f.q)), 1);
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) {
                    int v = 0;
                    for (int k = 0; k < 3; ++k)
                        for (int l = 0; l < 3; ++l) v += f.p[i][k] * a[k][l] * f.q[l][j];
                    EXPECT_EQ(v, i == j ? f.d[i] : 0) << symbol << " operator " << op + 1;
                }
            for (int i = 0; i + 1 < 3; ++i)
                if (f.d[i] != 0) {
                    EXPECT_EQ(f.d[i + 1] % f.d[i], 0) << symbol << " operator " << op + 1;
                }
        }
    }
}

TEST(Congruence, SolvesHEqualsXMinusXR) {
    struct Case {
        int r[3][3];
        Hkl h;
        bool solvable;
        size_t free;
    };
    const Case cases[] = {
        {{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}, {2, 0, 4}, true, 1},   // twofold about b: h0l, h and l even
        {{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}, {2, 1, 0}, false, 0},
        {{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}, {1, 0, 0}, false, 0},
        {{{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}, {2, 4, -6}, true, 0},  // inversion: all even
        {{{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}, {2, 3, 0}, false, 0},
        {{{0, -1, 0}, {1, -1, 0}, {0, 0, 1}}, {2, -1, 0}, true, 1},   // threefold: hk0 with h - k = 3n
        {{{0, -1, 0}, {1, -1, 0}, {0, 0, 1}}, {1, 0, 0}, false, 0},
        {{{0, -1, 0}, {1, -1, 0}, {0, 0, 1}}, {1, 1, 1}, false, 0},
    };
    for (const Case& c : cases) {
        int a[3][3];
        formOf(c.r, a);
        const CongSolution s = congsl(smith(a), c.h);
        EXPECT_EQ(s.ok, c.solvable) << c.h[0] << " " << c.h[1] << " " << c.h[2];
        if (!s.ok) continue;
        EXPECT_EQ(s.free.size(), c.free);
        const Hkl xr = hklTimes(s.x, c.r);
        EXPECT_EQ((Hkl{s.x[0] - xr[0], s.x[1] - xr[1], s.x[2] - xr[2]}), c.h);
        for (const Hkl& q : s.free) {
            const Hkl qr = hklTimes(q, c.r);
            EXPECT_EQ((Hkl{q[0] - qr[0], q[1] - qr[1], q[2] - qr[2]}), (Hkl{0, 0, 0}));
        }
    }
}

TEST(ConditionText, SignaturesOfTheTable) {
    const int twofoldC[3][3] = {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}};
    EXPECT_EQ(cndtxt(twofoldC), "(h,k,l)   2,2,0)");
    const int identity[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    EXPECT_EQ(cndtxt(identity), std::string(16, ' '));
    bool known = true;
    EXPECT_EQ(cong5(2092, known), "(h-k,l)   2,0)  ");
    EXPECT_TRUE(known);
    EXPECT_EQ(cong5(1234, known), std::string(16, ' '));
    EXPECT_FALSE(known);
}

TEST(SeminvarianceTest, RowsModulo192) {
    const int rhombohedral[3][3] = {{64, 128, 32}, {0, 0, 0}, {0, 0, 0}};  // 2h + 4k + l = 6n
    EXPECT_EQ(semtst(rhombohedral, {1, 1, 0}), 0);
    EXPECT_EQ(semtst(rhombohedral, {0, 0, 6}), 0);
    EXPECT_EQ(semtst(rhombohedral, {1, 0, 0}), 1);
    EXPECT_EQ(semtst(rhombohedral, {0, 0, 3}), 1);
    const int none[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};  // only 0 0 0
    EXPECT_EQ(semtst(none, {2, 0, 0}), 1);
}

TEST(AlphaSort, DecreasingAndStableOnTies) {
    std::vector<double> key = {0.5, 2.0, 1.0, 2.0, 0.1, 1.0};
    std::vector<int> index;
    alsort(index, key);
    EXPECT_EQ(key, (std::vector<double>{2.0, 2.0, 1.0, 1.0, 0.5, 0.1}));
    EXPECT_EQ(index, (std::vector<int>{1, 3, 2, 5, 0, 4}));
}

// The recognition hands the one-phase routine only matrices whose
// congruence the seminvariant satisfies: a matrix index 0, or a congruence
// with no solution, is a fault of the program and ends the run with stop
// code 1234 and its lines, before anything is stored.
TEST(OnePhaseSeminvariants, InconsistentRecognitionIsAProgrammingError) {
    const int twofold[3][3] = {{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}};  // h0l with h and l even
    int a[3][3];
    formOf(twofold, a);
    struct Case {
        int matrix;
        const char* where;
        const char* what;
    } cases[] = {
        {0, "**** subroutine ss1 (kkk) ****", "****  programming  error  ****"},
        {1, "**** subroutine ss1 (idiof) ****", " ****  programming  error  ****"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.where);
        SemContext c;
        c.nop = 1;
        c.mat.resize(3);
        std::copy(&twofold[0][0], &twofold[0][0] + 9, &c.mat[1].r[0][0]);
        c.mat[1].smith = smith(a);
        c.ee = {0, 2000};
        c.cp = {0, 1000};          // general phase, reference 0
        c.eq = {Hkl{1, 0, 0}};     // odd h: not a seminvariant of the twofold
        Recognised rc;
        rc.serial = 1;
        rc.nmat = 1;
        rc.mats[0] = k.matrix;
        c.recognised = {rc};
        c.selected = {1};
        c.selectedEntry = {0};
        SemSettings s;
        s.formula = 1;
        const OnePhaseResult r = ss1(c, s);
        EXPECT_EQ(r.stopCode, 1234);
        EXPECT_EQ(r.stopLines, (std::vector<std::string>{k.where, k.what, " zix ends in error"}));
        EXPECT_TRUE(r.stored.empty());
    }
}

TEST(SeminvariantItems, PackAndReadBack) {
    using lists::OnePhaseSeminv;
    using lists::TwoPhaseSeminv;
    Word w[3];
    const lists::WordView v{std::span<Word>(w, 3)};
    const lists::ConstWordView cv{std::span<const Word>(w, 3)};
    // alpha 25 is kept as 2047 hundredths; -30 degrees stored as 330, step 22.
    OnePhaseSeminv::of(1234, true, 25.0, 330).write(v);
    const OnePhaseSeminv a = OnePhaseSeminv::read(cv);
    EXPECT_EQ(a.serial, 1234);
    EXPECT_TRUE(a.general);
    EXPECT_EQ(a.alpha100, 2047);
    EXPECT_EQ(a.phaseStep, 22);
    EXPECT_EQ(w[0].i(), (-1234 + 2048) * 131072 + (2047 + 2048) * 32 + 23);
    TwoPhaseSeminv::of(-17, 1500, 1.234, 360, 355).write(v);
    const TwoPhaseSeminv b = TwoPhaseSeminv::read(cv);
    EXPECT_EQ(b.a, -17);
    EXPECT_EQ(b.b, 1500);
    EXPECT_EQ(b.alpha100, 123);
    EXPECT_EQ(b.phase, 360);
    EXPECT_EQ(b.reference, 355);
    EXPECT_EQ(w[1].i(), (1500 + 2048) * 131072 + (123 + 2048) * 32 + 25);
    // An alpha beyond any int (the sums of a degenerate set) is kept as the
    // largest the word holds; one that is not a number as 0.
    for (const double alpha : {1.0e12, std::numeric_limits<double>::infinity()}) {
        EXPECT_EQ(OnePhaseSeminv::of(1, false, alpha, 0).alpha100, 2047) << alpha;
        EXPECT_EQ(TwoPhaseSeminv::of(1, 2, alpha, 180, 0).alpha100, 2047) << alpha;
    }
    EXPECT_EQ(OnePhaseSeminv::of(1, false, std::nan(""), 0).alpha100, 0);
}

}  // namespace
}  // namespace zix::relations
