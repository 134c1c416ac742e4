// Loading of the relationships, the alpha estimates and elimination, the
// directive errors and caps, and the convergence map's choices.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "control/numeric.h"
#include "phasing/convset.h"
#include "tests/phasing/convset_fixture.h"

using namespace zix::phasing;
using zix::testing::Generated;
using zix::testing::generatedStructure;
using zix::testing::groupOf;

namespace {

// Ten reflections of P1 with E from 3.0 down, one triplet (1, 2, -4) and
// whatever the test adds.
ConvsetInput tenReflections() {
    ConvsetInput in;
    in.group = groupOf("p 1");
    const int hkl[10][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {1, 0, 1},
                            {0, 1, 1}, {1, 1, 1}, {2, 1, 0}, {1, 2, 0}, {2, 0, 1}};
    for (int i = 0; i < 10; ++i) {
        NormalizedReflection r;
        r.h = hkl[i][0];
        r.k = hkl[i][1];
        r.l = hkl[i][2];
        // E falls by 0.1 from 3.0 to 2.1, so the order of the vector is also the order of
        // strength. Reflections are numbered from 1, so number 4 is refl[3], the (1 1 0).
        r.e = 3.0 - 0.1 * i;
        // The word packs a reference phase times 32 plus a mark, here 90 degrees and mark 1.
        r.phaseWord = 32 * 90 + 1;
        in.refl.push_back(r);
    }
    in.nref = 10;
    in.hmax = in.kmax = in.lmax = 2;
    StoredRelations& L = in.lists;
    L.has8 = true;
    // Two words make a triplet: the first holds members 1 and 2, the second member -4, the
    // coefficient times 100 (150 is G = 1.50) and the shift. The indices close: (1 0 0) + (0 1 0)
    // - (1 1 0) = 0.
    L.l8 = {{packRelation(1, 2, 0), packRelation(-4, 150, 0)}};
    L.l8Count = 1;
    // Reflection numbers in the directives are checked against this count too, so it has to grow
    // with nref in tests that add reflections.
    L.l8Strong = 10;
    L.l8SmallestG = 1500;
    return in;
}

// The relationships of the store as (members, G, shift).
struct Rel {
    // Signed reflection numbers; places that a shorter relationship does not need stay 0.
    std::array<int, 4> m;
    // The coefficient goes back to an integer in hundredths, so that relationships can be compared
    // exactly.
    int g100;
    int shift;
    bool operator==(const Rel&) const = default;
};
// Walks the store from word 1 to relLength. A quartet takes three words and a triplet or pair two,
// so the step depends on what was just unpacked; a wrong step would read the middle of a
// relationship as a new one. Reflection 0 asks depacc for the relationship as stored, not solved
// for a member.
std::vector<Rel> relationships(const PhaseSetup& s) {
    std::vector<Rel> out;
    for (int p = 1; p <= s.relLength;) {
        const Unpacked u = depacc(s, 0, p);
        out.push_back({u.m, static_cast<int>(std::lround(100 * u.g)), u.shift});
        p += u.nwords == 3 ? 3 : 2;
    }
    return out;
}

bool has(const std::vector<Rel>& v, const Rel& r) { return std::find(v.begin(), v.end(), r) != v.end(); }

bool anyLine(const ConvsetResult& r, const std::string& text) {
    for (const auto& l : r.lines)
        if (l.find(text) != std::string::npos) return true;
    return false;
}

}  // namespace

TEST(RelationshipStore, UnpackedAsSeenFromEachMember) {
    PhaseSetup s;
    // Word 0 is a filler, since positions in the store count from 1. A pair is told from a triplet
    // by kPairSentinel in the member field of its second word.
    s.relstore = {0,
                  packRelation(3, -5, -1), packRelation(7, 150, 4),                            // triplet at 1
                  packRelation(2, 4, -1), packRelation(kPairSentinel, 60, 3),                  // pair at 3
                  packRelation(1, 2, -1), packRelation(3, -4, -1), packRelation(0, -16, 5)};   // quartet at 5
    Unpacked u = depacc(s, 0, 1);
    EXPECT_EQ(u.m, (std::array<int, 4>{3, -5, 7, 0}));
    EXPECT_DOUBLE_EQ(u.g, 1.5);
    EXPECT_EQ(u.shift, 4);
    // Shifts count in steps of 15 degrees, 24 to the turn, so 4 is 60 degrees. Member 5 is stored
    // with a minus sign, so solving for it leaves the signs of the others and the shift as they
    // are.
    u = depacc(s, 5, 1);  // phi(5) = phi(3) + phi(7) + 60
    EXPECT_EQ(u.m, (std::array<int, 4>{3, 7, 0, 0}));
    EXPECT_EQ(u.shift, 4);
    // Member 3 is stored with a plus sign, so the others change sign and the shift becomes 24 - 4
    // = 20, which is 300 or -60 degrees.
    u = depacc(s, 3, 1);  // phi(3) = phi(5) - phi(7) - 60
    EXPECT_EQ(u.m, (std::array<int, 4>{5, -7, 0, 0}));
    EXPECT_EQ(u.shift, 20);
    // The same turn for a pair: phi(2) + phi(4) with shift 3 gives phi(4) = -phi(2) and shift 24 -
    // 3 = 21.
    u = depacc(s, 4, 3);
    EXPECT_TRUE(u.pair);
    EXPECT_EQ(u.m, (std::array<int, 4>{-2, 0, 0, 0}));
    EXPECT_EQ(u.shift, 21);
    // Member 4 is negative in the quartet, so signs and shift 5 stay. The coefficient keeps its
    // own sign, -16 becoming -0.16.
    u = depacc(s, 4, 5);
    EXPECT_EQ(u.nwords, 3);
    EXPECT_DOUBLE_EQ(u.g, -0.16);
    EXPECT_EQ(u.m, (std::array<int, 4>{1, 2, 3, 0}));
    EXPECT_EQ(u.shift, 5);
}

TEST(RelationshipStore, ListsTakenWithTheirThresholds) {
    ConvsetInput in = tenReflections();
    StoredRelations& L = in.lists;
    // negative triplets: 59 is too weak, 60 is taken with G negated and the shift turned by 12
    L.has10 = true;
    // The members need not close in their indices: the lists are taken as given, so tests can
    // combine any reflection numbers.
    L.l10 = {{packRelation(3, 5, 0), packRelation(-6, 59, 2)}, {packRelation(3, 6, 0), packRelation(-7, 60, 2)}};
    // quartets: N 19 is too weak, 20 is stored as 16 (0.8 N) in an acentric group
    L.has20 = true;
    L.l20 = {{packRelation(1, 2, -1), packRelation(3, 4, -1), packRelation(1024, 19, 1)},
             {packRelation(1, 2, -1), packRelation(5, 6, -1), packRelation(1024, 20, 1)}};
    // two-phase seminvariants stop at the first one below twop = 1.5
    L.has27 = true;
    // The coefficients are 3.00, 1.00 and 9.00 against twop = 1.5. The third would pass by itself,
    // so a count of 1 shows that the loading stops at the second and does not just skip it.
    L.l27 = {{packRelation(8, 9, -1), packRelation(kPairSentinel, 300, 2)},
             {packRelation(8, 10, -1), packRelation(kPairSentinel, 100, 2)},
             {packRelation(9, 10, -1), packRelation(kPairSentinel, 900, 2)}};
    L.l27Reliable = 3;
    in.dir.twop = 1.5;
    ConvsetResult res = convsetEstimate(in);
    ASSERT_EQ(res.status, 0) << res.message;
    const PhaseSetup& s = res.setup;
    EXPECT_EQ(s.nTwoPhase, 1);
    EXPECT_EQ(s.nTriplets, 2);
    EXPECT_EQ(s.nQuartets, 1);
    const auto rels = relationships(s);
    EXPECT_TRUE(has(rels, {{8, 9, 0, 0}, 300, 2}));
    EXPECT_TRUE(has(rels, {{1, 2, -4, 0}, 150, 0}));
    // A negative coefficient keeps its sign in the store, and half a turn is added to the shift: 2
    // + 12 = 14 here, 1 + 12 = 13 for the quartet below.
    EXPECT_TRUE(has(rels, {{3, 6, -7, 0}, -60, 14}));
    EXPECT_TRUE(has(rels, {{1, 2, 5, 6}, -16, 13}));
    // every relationship is listed under each of its members, in store order
    EXPECT_EQ(s.start[10], 2 + 3 + 3 + 4);
    // The entries of reflection r lie after start[r - 1] and up to start[r], and each is a
    // position in the store. The pair fills words 1 and 2, the triplets begin at 3 and 5 and the
    // quartet at 7, so reflection 1 has 3 and 7.
    EXPECT_EQ(std::vector<int>(s.contrib.begin() + s.start[0] + 1, s.contrib.begin() + s.start[1] + 1),
              (std::vector<int>{3, 7}));

    // "nneg" and "nngq" leave the negative triplets and quartets out; a
    // centrosymmetric group doubles the coefficients, a negative triplet's
    // within the field
    in.dir.nnegFlag = 0;
    in.dir.nngqFlag = 0;
    // Doubling -1500 gives -3000, beyond what the coefficient field holds, so the value is held at
    // -2047. The triplet of list 8 shows the plain doubling, 150 to 300.
    in.lists.l8.push_back({packRelation(7, 8, 0), packRelation(-9, -1500, 0)});
    in.group = groupOf("p -1");
    res = convsetEstimate(in);
    EXPECT_EQ(res.setup.nTriplets, 2);
    EXPECT_EQ(res.setup.nQuartets, 0);
    EXPECT_TRUE(has(relationships(res.setup), {{1, 2, -4, 0}, 300, 0}));
    EXPECT_TRUE(has(relationships(res.setup), {{7, 8, -9, 0}, -2047, 0}));
}

TEST(OnePhaseSeminvariants, WeightsPhasesAndSkips) {
    ConvsetInput in = tenReflections();
    StoredRelations& L = in.lists;
    L.has26 = true;
    // Each word holds one signed reflection number, the coefficient times 100 and the phase in
    // steps of 15 degrees: 14 is 210 degrees.
    L.l26 = {packRelation(-7, 150, 3), packRelation(5, 150, 14), packRelation(6, 150, 0), packRelation(9, 150, 2),
             packRelation(10, 150, 2)};
    L.l26Reliable = 5;
    in.dir.onep = 4;       // the fifth is not looked at
    in.dir.perm = {9};     // the fourth is to be permuted: skipped with a warning
    ConvsetResult res = convsetEstimate(in);
    ASSERT_EQ(res.status, 0) << res.message;
    const PhaseSetup& s = res.setup;
    EXPECT_EQ(s.nOnePhase, 3);
    // The phased reflections lead the order in the sequence of the list and without their signs,
    // so -7 stands first as 7.
    EXPECT_EQ(std::vector<int>(s.iorde.begin() + 1, s.iorde.begin() + 4), (std::vector<int>{7, 5, 6}));
    // The coefficient 1.50 is the same for 7 and 5, yet the weights follow two different formulas;
    // both need their own expectation.
    EXPECT_NEAR(s.weight[7], 0.804, 0.001);   // t = 3: 3 x 3.4807 / (9 + 2.5908 + 1.3943)
    EXPECT_NEAR(s.weight[5], 0.953, 0.001);   // 0.5 + 0.5 tanh(1.5)
    EXPECT_DOUBLE_EQ(s.assigned[5], 210.0);
    EXPECT_DOUBLE_EQ(s.assigned[6], 360.0);
    // An assigned phase of 0 means that none was assigned, which is why a true phase of 0 has to
    // be kept as 360.
    EXPECT_DOUBLE_EQ(s.assigned[10], 0.0);
    EXPECT_TRUE(anyLine(res, "reflection with code   9 is a seminvariant to be used in active way"));
    // the reliable count of the list lowers onep; "rand" uses none
    in.lists.l26Reliable = 1;
    // The smaller of onep = 4 and the reliable count 1 decides, so just the first entry is used.
    EXPECT_EQ(convsetEstimate(in).setup.nOnePhase, 1);
    in.dir.onep = 0;
    EXPECT_EQ(convsetEstimate(in).setup.nOnePhase, 0);
}

TEST(OnePhaseSeminvariants, KnownPhaseTakesPrecedenceAndZeroIsStoredAs360) {
    ConvsetInput in = tenReflections();
    in.lists.has26 = true;
    in.lists.l26 = {packRelation(5, 150, 14)};
    in.lists.l26Reliable = 1;
    // Reflection 5 is also in list 26 with 14 x 15 = 210 degrees. The given 45 must win, and the
    // list entry must not be counted as a one-phase seminvariant.
    in.dir.phasR = {5, 8};
    in.dir.phasPhi = {45, 0};
    in.dir.phasW = {1.0, 0.5};
    in.dir.nphas = 2;
    const ConvsetResult res = convset(in);
    ASSERT_EQ(res.status, 0) << res.message;
    const PhaseSetup& s = res.setup;
    EXPECT_EQ(s.nOnePhase, 0);
    EXPECT_EQ(s.kKnown, 2);
    EXPECT_DOUBLE_EQ(s.assigned[5], 45.0);
    EXPECT_DOUBLE_EQ(s.assigned[8], 360.0);
    // The state packs phase and weight as 1000 times the degrees plus 100 times the weight: 45
    // with weight 1.0 gives 45100, and 360 with weight 0.5 gives 360050.
    EXPECT_EQ(s.state[5], 45100);
    EXPECT_EQ(s.state[8], 360050);
}

TEST(ConvsetErrors, DirectiveErrorsAndMissingTriplets) {
    struct Case {
        const char* what;
        // A lambda without captures converts to a plain function pointer, so each row can carry
        // its own change to a fresh input.
        void (*change)(ConvsetInput&);
        const char* message;
    };
    const Case cases[] = {
        {"no list 8", [](ConvsetInput& in) { in.lists.has8 = false; },
         " No triplets calculated. Try using more active reflections."},
        {"no triplet stored", [](ConvsetInput& in) { in.lists.l8Count = 0; },
         " No triplets calculated. Try using more active reflections."},
        {"phas", [](ConvsetInput& in) {
             in.dir.phasR = {11};
             in.dir.phasPhi = {90};
             in.dir.phasW = {1.0};
         },
         " Reflexion number   11 is out of range."},
        {"orig", [](ConvsetInput& in) {
             in.dir.origFlag = 1;
             in.dir.norigin = 3;
             in.dir.origR = {1, 2, 12};
         },
         " Reflexion number   12 is out of range."},
        {"perm", [](ConvsetInput& in) { in.dir.perm = {0}; }, " Reflexion number    0 is out of range."},
        {"enan", [](ConvsetInput& in) { in.dir.enan = -11; }, " Reflexion number  -11 is out of range."},
        // the triplets were formed among 8 reflections only
        {"fewer strong", [](ConvsetInput& in) {
             in.lists.l8Strong = 8;
             in.dir.enan = 9;
         },
         " Reflexion number    9 is out of range."},
    };
    for (const Case& c : cases) {
        ConvsetInput in = tenReflections();
        c.change(in);
        const ConvsetResult res = convset(in);
        // A directive error gives status -1 with fatal unset, in contrast to the origin error of
        // the next test, which sets fatal.
        EXPECT_EQ(res.status, -1) << c.what;
        EXPECT_FALSE(res.fatal) << c.what;
        EXPECT_EQ(res.message, c.message) << c.what;
    }
}

TEST(ConvsetErrors, TooFewOriginReflectionsEndTheRun) {
    ConvsetInput in = tenReflections();
    in.dir.origFlag = 1;
    in.dir.norigin = 2;
    // The array has three places whatever the count; with norigin = 2 the last is filled up with
    // 0. P1 needs three reflections to fix its origin.
    in.dir.origR = {1, 2, 0};
    const ConvsetResult res = convset(in);
    EXPECT_TRUE(res.fatal);
    EXPECT_EQ(res.message,
              " The number of reflections given in input is not sufficient to fix the origin. the program is killed");
}

TEST(ConvsetErrors, PermutingAnOriginReflectionIsADirectiveError) {
    Generated g = generatedStructure(true, 12, 40);
    ConvsetResult first = convset(g.in);
    ASSERT_EQ(first.status, 0);
    // The first run tells which reflection is taken for the origin. The same input leads to the
    // same choice again, so asking to permute it must collide.
    g.in.dir.perm = {first.setup.originRefl[1]};
    const ConvsetResult res = convset(g.in);
    EXPECT_EQ(res.status, -1);
    EXPECT_FALSE(res.fatal);
    EXPECT_NE(res.message.find("Program, anyway, is interrupted. Sorry."), std::string::npos) << res.message;
}

TEST(ConvsetCaps, ReflectionsToPhaseStopAt1499) {
    ConvsetInput in = tenReflections();
    // The formulas give each i its own indices: l runs through 20 values, k through 20, and h goes
    // from 3 to 6, above the largest h of the first ten. E = 1.0 lies below their 2.1, which keeps
    // the order of strength.
    for (int i = 10; i < 1600; ++i) {
        NormalizedReflection r;
        r.h = i / 400 + 3;
        r.k = (i / 20) % 20 - 10;
        r.l = i % 20 - 10;
        r.e = 1.0;
        r.phaseWord = 1;
        in.refl.push_back(r);
    }
    in.hmax = 7;
    in.kmax = in.lmax = 10;
    in.nref = 1600;
    // Raised along with nref, so that the limit met is the cap itself and not the number of strong
    // reflections.
    in.lists.l8Strong = 1600;
    // a relationship of reflection 1500 would read as a two-phase seminvariant: it is left out
    in.lists.l8.push_back({packRelation(1, 2, 0), packRelation(1500, 150, 0)});
    const ConvsetResult res = convsetEstimate(in);
    ASSERT_EQ(res.status, 0) << res.message;
    EXPECT_EQ(res.setup.nref, kMaxPhased);
    EXPECT_EQ(res.setup.nTriplets, 1);
}

TEST(ConvsetCaps, CodeWordOfAVeryLargeEStaysWithin32Bits) {
    // int((E + 0.005) 100) 2000000 passes 2^31 from E = 10.74: the E of the
    // code word is held at 10.73, the E of the reflection is kept
    ConvsetInput in = tenReflections();
    in.refl[0].e = 25.0;
    const ConvsetResult res = convsetEstimate(in);
    ASSERT_EQ(res.status, 0) << res.message;
    EXPECT_GT(res.setup.code[1], 0);
    // Dividing by 2000000 gives back 100 E. 1073 x 2000000 = 2146000000 still fits in a signed
    // 32-bit word, while 1074 would give 2148000000, past 2147483647.
    EXPECT_EQ(res.setup.code[1] / 2000000, 1073);
    EXPECT_DOUBLE_EQ(res.setup.e[1], 25.0);
}

TEST(Elimination, ReflectionsWithoutRelationshipsGoUnlessFixed) {
    ConvsetInput in = tenReflections();
    in.lists.has26 = true;
    in.lists.l26 = {packRelation(9, 150, 2)};
    in.lists.l26Reliable = 1;
    const ConvsetResult res = convsetEstimate(in);
    ASSERT_EQ(res.status, 0);
    const PhaseSetup& s = res.setup;
    // 1, 2 and 4 carry the triplet; 9 has a phase; the six others go, last one first at the end
    EXPECT_EQ(s.nleft, 4);
    // Positions count from 1, so the four that stay fill 1 to 4 and the eliminated ones 5 to 10.
    EXPECT_EQ(std::vector<int>(s.iorde.begin() + 5, s.iorde.end()), (std::vector<int>{10, 8, 7, 6, 5, 3}));
    // The mark tells the outcome: 1 for a reflection still open, -1 for one with a fixed phase,
    // -21 for an eliminated one.
    for (int r : {3, 5, 6, 7, 8, 10}) EXPECT_EQ(s.mark[static_cast<size_t>(r)], -21) << r;
    for (int r : {1, 2, 4}) EXPECT_EQ(s.mark[static_cast<size_t>(r)], 1) << r;
    EXPECT_EQ(s.mark[9], -1);
    // too few reflections are left for five symbols
    EXPECT_TRUE(s.symbolsLimited);
    EXPECT_EQ(s.symbols, 4);
}

TEST(Elimination, EqualAlphasEliminateNothing) {
    ConvsetInput in = tenReflections();
    in.refl.resize(3);
    in.refl[1].h = 0;
    in.refl[1].k = 1;
    in.refl[2].h = 1;
    in.refl[2].k = 1;
    in.nref = 3;
    in.lists.l8Strong = 3;
    // One triplet over three reflections gives each the same single contribution, so no alpha
    // falls below a quarter of their mean.
    in.lists.l8 = {{packRelation(1, 2, 0), packRelation(-3, 150, 0)}};
    const ConvsetResult res = convsetEstimate(in);
    ASSERT_EQ(res.status, 0);
    EXPECT_EQ(res.setup.nleft, 3);
    EXPECT_NEAR(res.setup.alpha[1], res.setup.alpha[3], 1e-12);
}

TEST(Elimination, TableOfEstimatedAlphas) {
    ConvsetInput in = tenReflections();
    // Four entries go on a line, so six reflections check both a full row and a part-filled one.
    in.refl.resize(6);
    in.nref = 6;
    in.lists.l8Strong = 6;
    in.dir.tabl = 1;
    const ConvsetResult res = convsetEstimate(in);
    std::vector<std::string> rows;
    // The closing bracket after the reflection number is what picks the table rows out of the
    // listing.
    for (const auto& l : res.lines)
        if (l.find(')') != std::string::npos) rows.push_back(l);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], "   1)   1   0   0  3.00   0.9   2)   0   1   0  2.90   0.9   3)   0   0   1  2.80   0.0   4)   1   1   0  2.70   0.9");
    EXPECT_EQ(rows[1], "   5)   1   0   1  2.60   0.0   6)   0   1   1  2.50   0.0");
}

TEST(ConvergenceMap, SymbolsHaveTheSmallestMapValues) {
    const Generated g = generatedStructure(false, 10, 40);
    const ConvsetResult res = convset(g.in);
    ASSERT_EQ(res.status, 0);
    const PhaseSetup& s = res.setup;
    std::vector<int> symbols;
    // A phase of -99 marks a symbol. The search stays within the starting set, which fills the
    // first startLength places of the order.
    for (int p = 1; p <= s.startLength; ++p)
        if (s.phase[static_cast<size_t>(s.iorde[static_cast<size_t>(p)])] == -99.0) symbols.push_back(s.iorde[static_cast<size_t>(p)]);
    ASSERT_EQ(static_cast<int>(symbols.size()), 5);
    double worst = 0;
    for (int r : symbols) worst = std::max(worst, s.mapValue[static_cast<size_t>(r)]);
    for (int p = s.startLength + 1; p <= s.nref; ++p) {
        const int r = s.iorde[static_cast<size_t>(p)];
        // nant[0] is the enantiomorph reflection with a sign, or 0 if none was chosen, hence the
        // absolute value.
        if (std::abs(s.nant[0]) == r) continue;
        // Whatever was left out of the starting set must have a map value at least as large as the
        // largest among the symbols.
        EXPECT_GE(s.mapValue[static_cast<size_t>(r)], worst) << r;
    }
    // general symbols carry the magic-integer weight of five symbols (the
    // enantiomorph one keeps 1)
    for (int r : symbols) {
        if (r == std::abs(s.nant[0])) continue;
        EXPECT_NEAR(s.weight[static_cast<size_t>(r)], zix::control::besrat(2.4), 1e-6);
    }
}

TEST(ConvergenceMap, SpecialSymbolsComeFirstAndPermutedOnesLead) {
    Generated g = generatedStructure(false, 10, 40);
    // read in P21 the (h 0 l) reflections are restricted
    g.in.group = groupOf("p 21");
    g.in.dir.specialSymbols = 2;
    ConvsetResult res = convset(g.in);
    ASSERT_EQ(res.status, 0) << res.message;
    PhaseSetup* s = &res.setup;
    std::vector<int> symbols;
    for (int p = 1; p <= s->startLength; ++p)
        if (s->phase[static_cast<size_t>(s->iorde[static_cast<size_t>(p)])] == -99.0) symbols.push_back(s->iorde[static_cast<size_t>(p)]);
    ASSERT_GE(symbols.size(), 2u);
    // The mark of a chosen reflection may be negated, so its size is compared: 1 stands for a
    // general reflection, another value for a restricted one.
    for (int j = 0; j < 2; ++j) EXPECT_NE(std::abs(s->mark[static_cast<size_t>(symbols[static_cast<size_t>(j)])]), 1);

    // Special symbols are switched off again, so that the permuted reflections alone decide who
    // leads.
    g.in.dir.specialSymbols = 0;
    g.in.dir.perm = {40, 39};
    res = convset(g.in);
    ASSERT_EQ(res.status, 0) << res.message;
    s = &res.setup;
    // Known phases and origin reflections come first in the order; the permuted ones follow
    // directly, in the sequence of the directive and not by number.
    const int first = s->kKnown + s->origin.nfix + 1;
    EXPECT_EQ(s->iorde[static_cast<size_t>(first)], 40);
    EXPECT_EQ(s->iorde[static_cast<size_t>(first + 1)], 39);
}

TEST(ConvergenceMap, RandomStartingSetEndsAtTheLastReflection) {
    Generated g = generatedStructure(false, 10, 40);
    g.in.dir.random = 1;
    // Far more than the 40 reflections there are, so the starting set must stop at 40.
    g.in.dir.randomCount = 5000;
    ConvsetResult res = convset(g.in);
    ASSERT_EQ(res.status, 0);
    EXPECT_EQ(res.setup.startLength, 40);
    g.in.dir.randomCount = 10;
    res = convset(g.in);
    EXPECT_EQ(res.setup.startLength, res.setup.kKnown + res.setup.origin.nfix + 10);
    // The count of symbols in the returned directives is one less than the random count, 10 - 1.
    EXPECT_EQ(res.setup.dir.symb, 9);
    // no enantiomorph is chosen for random starting sets
    EXPECT_EQ(res.setup.nant[0], 0);
}

TEST(ConvergenceMap, DivergenceHeadingOncePerRun) {
    Generated g = generatedStructure(true, 12, 40);
    g.in.dir.list = 3;
    ConvsetResult res = convset(g.in);
    ASSERT_EQ(res.status, 0);
    EXPECT_TRUE(anyLine(res, "divergence mapping"));
    int listed = 0;
    for (const auto& l : res.lines)
        if (l.rfind(" -", 0) == 0) ++listed;
    EXPECT_EQ(listed, 3);
    EXPECT_FALSE(res.setup.firstListing);
    // The flag comes back cleared in the set-up and has to be handed to the next input, or the
    // heading would be printed again.
    g.in.firstListing = false;
    EXPECT_FALSE(anyLine(convset(g.in), "divergence mapping"));
}

TEST(Elimination, WeakReflectionsGoBelowAQuarterOfTheMeanAlpha) {
    ConvsetInput in = tenReflections();
    in.refl.resize(6);
    in.nref = 6;
    in.lists.l8Strong = 6;
    // Reflections 1 to 3 share a coefficient of 3.00, 4 to 6 one of 0.30. A quarter of the mean
    // lies between the two groups.
    in.lists.l8 = {{packRelation(1, 2, 0), packRelation(-3, 300, 0)}, {packRelation(4, 5, 0), packRelation(-6, 30, 0)}};
    const ConvsetResult res = convsetEstimate(in);
    ASSERT_EQ(res.status, 0);
    const PhaseSetup& s = res.setup;
    // A positive alpha shows that reflection 4 goes because it is weak and not because it lacks
    // relationships.
    EXPECT_GT(s.alpha[4], 0.0);
    EXPECT_EQ(s.nleft, 3);
    EXPECT_EQ(std::vector<int>(s.iorde.begin() + 4, s.iorde.end()), (std::vector<int>{6, 5, 4}));
}

TEST(ReflectionTable, StrongestAndWeakestRecordsWithTheirWords) {
    std::vector<NormalizedReflection> records(10);
    for (int i = 0; i < 10; ++i) {
        records[static_cast<size_t>(i)].h = i;
        records[static_cast<size_t>(i)].k = -1;
        records[static_cast<size_t>(i)].l = 2;
        records[static_cast<size_t>(i)].e = 3.0 - 0.3 * i;
        records[static_cast<size_t>(i)].phaseWord = 32 * 45 + 4;
    }
    // A negative word gives both parts a minus sign: -(32 x 270 + 7) is read as -270 and -7.
    records[9].phaseWord = -(32 * 270 + 7);
    records[0].e = 2.994;  // rounded to 2.99
    // Asks for the 3 strongest and the 2 weakest of ten records, with largest k 1 and l 2. The
    // record numbers that come back count from 1.
    const auto t = ldphsr(records, 3, 2, 1, 2);
    std::vector<int> kept;
    for (const auto& x : t) kept.push_back(x.record);
    EXPECT_EQ(kept, (std::vector<int>{1, 2, 3, 9, 10}));
    EXPECT_DOUBLE_EQ(t[0].e, 2.99);
    // The index is h KLr + k Lr + l, with Lr = 2 x 2 + 1 and KLr = 5 x (2 x 1 + 1); for (1 -1 2)
    // it is 12.
    EXPECT_EQ(t[1].superIndex, 1 * 15 - 5 + 2);  // Lr = 5, KLr = 15
    EXPECT_EQ(t[1].ref, 45);
    EXPECT_EQ(t[1].mark, 4);
    EXPECT_EQ(t[4].ref, -270);
    EXPECT_EQ(t[4].mark, -7);
    EXPECT_EQ(ldphsr(records, 10, 0, 1, 2).size(), 10u);
}
