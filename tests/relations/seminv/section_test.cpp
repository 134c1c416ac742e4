// The seminvariants section on whole jobs: the shipped example end to end,
// the declines, the directive errors and the caps of lists 26 and 27.
#include <algorithm>
#include <set>

#include "tests/relations/seminv/seminvjob.h"

using zix::control::cmdData;
using zix::control::cmdNormal;
using zix::control::cmdSeminv;
using zix::lists::dirget;
using zix::lists::dskfls;
using zix::lists::dskwrt;
using zix::platform::Word;

namespace zix::test {
namespace {

const std::string kExampleCell = "7.9754 10.7302 14.8455 90 101.547 90";
const std::string kExampleCont = "c 60 h 60 n 4 o 8";

class Section : public SeminvJob {
protected:
    std::vector<Cmd> example(const std::string& spac, const std::vector<std::string>& semLines) const {
        return {{cmdData, dataLines(kExampleCell, spac, kExampleCont, std::string(ZIX_SOURCE_DIR) + "/examples/example.hkl",
                                    {"fosq"})},
                {cmdNormal, {}},
                {cmdSeminv, semLines}};
    }
};

TEST_F(Section, ExampleStoresBothListsWithinTheirCaps) {
    const Outcome o = run(example("p 21/c", {}));
    ASSERT_EQ(o.status.size(), 3u);
    EXPECT_EQ(o.status[2], 0);
    ASSERT_TRUE(o.have26);
    ASSERT_TRUE(o.have27);
    EXPECT_FALSE(o.l26.empty());
    EXPECT_LE(o.l26.size(), 1500u);
    EXPECT_FALSE(o.l27.empty());
    EXPECT_LE(o.l27.size(), 400u);
    // P 21/c is centrosymmetric: every phase is 0 or 180 and no entry is general.
    int reliable = 0;
    double last = 1e9;
    for (const auto& x : o.l26) {
        EXPECT_FALSE(x.general);
        EXPECT_TRUE(x.phase() == 0 || x.phase() == 180) << x.phase();
        // Rejection is on the unscaled alpha; the stored one is scaled by
        // the ratio of the sums of the two formulas.
        EXPECT_GT(x.alpha(), 0.0);
        EXPECT_LE(x.alpha(), last + 1e-9);  // sorted by decreasing alpha
        last = x.alpha();
        if (x.alpha() >= 0.8) ++reliable;
        ASSERT_GE(x.serial, 1);
        ASSERT_LE(x.serial, static_cast<int>(o.list7.size()));
        // A one-phase seminvariant of P 21/c has even indices.
        const L7Entry& r = o.list7[static_cast<size_t>(x.serial - 1)];
        EXPECT_EQ(r.h % 2, 0);
        EXPECT_EQ(r.k % 2, 0);
        EXPECT_EQ(r.l % 2, 0);
    }
    EXPECT_EQ(o.reliable26, reliable);
    int reliable2 = 0;
    for (const auto& x : o.l27) {
        EXPECT_TRUE(x.phase == 180 || x.phase == 360) << x.phase;
        EXPECT_GE(x.alpha(), 0.4 - 1e-9);
        EXPECT_LE(x.alpha(), 6.0 + 1e-9);
        if (x.alpha() >= 0.8) ++reliable2;
        // The two reflections sum to a seminvariant: even indices.
        const L7Entry& a = o.list7[static_cast<size_t>(std::abs(x.a) - 1)];
        const L7Entry& b = o.list7[static_cast<size_t>(std::abs(x.b) - 1)];
        const int sa = x.a < 0 ? -1 : 1, sb = x.b < 0 ? -1 : 1;
        // Some equivalents of the two sum to a seminvariant; in 2/m the
        // equivalents keep the parities of the indices.
        EXPECT_EQ((sa * a.h + sb * b.h) % 2, 0);
        EXPECT_EQ((sa * a.k + sb * b.k) % 2, 0);
        EXPECT_EQ((sa * a.l + sb * b.l) % 2, 0);
    }
    EXPECT_EQ(o.reliable27, reliable2);
    EXPECT_TRUE(o.listed("***   Output   section   ***"));
    EXPECT_TRUE(o.listed("Seminvariant condition :  g g g"));
    EXPECT_TRUE(o.listed("(h,k,l)    congruent to 0 mod. (2,0,2)  because of matrix n.  2"));
}

TEST_F(Section, DeclinesInP1WithStatusOneAndItsTexts) {
    const Outcome o = run(example("p 1", {}));
    ASSERT_EQ(o.status.size(), 3u);
    EXPECT_EQ(o.status[2], 1);
    EXPECT_EQ(o.result[2].substr(0, 31), "    No seminvariants in P 1 !!!");
    EXPECT_TRUE(o.listed("* Warning *  No seminvariants are estimated                     when the space group is P 1"));
    EXPECT_FALSE(o.have26);
    EXPECT_FALSE(o.have27);
}

TEST_F(Section, UnknownDirectiveIsAnError) {
    const Outcome o = run(example("p 21/c", {"nss1", "bogus 3"}));
    ASSERT_EQ(o.status.size(), 3u);
    EXPECT_LT(o.status[2], 0);
    EXPECT_TRUE(o.listed("Seminvariants module: wrong directive on"));
    EXPECT_TRUE(o.listed("bogus 3"));
    EXPECT_FALSE(o.have26);
}

// A negative count of reflections to search (which asked for a vector
// beyond any size) is a directive error; without the normalization the
// section says so and stores nothing.
TEST_F(Section, NegativeCountsAndReflectionsNotNormalizedAreErrors) {
    for (const char* line : {"nrs1 -2", "nrs2 -1"}) {
        const Outcome o = run(example("p 21/c", {line}));
        ASSERT_EQ(o.status.size(), 3u);
        EXPECT_LT(o.status[2], 0) << line;
        EXPECT_TRUE(o.listed(std::string("Error in directive : ") + line)) << line;
        EXPECT_FALSE(o.have26) << line;
    }
    const Outcome o = run({{cmdData, dataLines(kExampleCell, "p 21/c", kExampleCont,
                                               std::string(ZIX_SOURCE_DIR) + "/examples/example.hkl", {"fosq"})},
                           {cmdSeminv, {}}});
    ASSERT_EQ(o.status.size(), 2u);
    EXPECT_LT(o.status[1], 0);
    EXPECT_TRUE(o.listed("Seminvariants module:Reflections are not")) << o.listing;
    EXPECT_FALSE(o.have26);
}

TEST_F(Section, WithoutTheTwoPhaseRoutineTheOnePhaseSeminvariantsAreStillEstimated) {
    const Outcome o = run(example("p 21/c", {"nss2"}));
    ASSERT_EQ(o.status.size(), 3u);
    EXPECT_EQ(o.status[2], 0);
    EXPECT_TRUE(o.have26);
    EXPECT_FALSE(o.l26.empty());
    EXPECT_FALSE(o.have27);
    EXPECT_FALSE(o.listed("no seminvariants have been estimated"));
}

TEST_F(Section, WrongNumberCountEndsTheDirectivesSilently) {
    // "nss1 5" stops the reading there: nss1 has no effect and the lines
    // after it are not read.
    const Outcome o = run(example("p 21/c", {"nss1 5", "bogus"}));
    ASSERT_EQ(o.status.size(), 3u);
    EXPECT_EQ(o.status[2], 0);
    EXPECT_TRUE(o.have26);
}

TEST_F(Section, DeclinesAfterAPseudotranslationWithStatusOne) {
    ASSERT_EQ(run(example("p 21/c", {})).status[2], 0);
    // The normalization's pseudotranslation word in the list-7 header.
    int times = 0, first = 0, last = 0, hdrlen = 0, length = 0;
    dirget(7, times, first, last, hdrlen, length);
    ASSERT_GT(first, 0);
    Word w;
    w.setr(1.0);
    dskwrt(first + 24, std::span<const Word>(&w, 1), 1);
    dskfls();
    const Outcome o = run({{cmdSeminv, {}}}, false);
    ASSERT_EQ(o.status.size(), 1u);
    EXPECT_EQ(o.status[0], 1);
    EXPECT_EQ(o.result[0].substr(0, 38), "    No seminvariants if pseudo is used");
    EXPECT_TRUE(o.listed("* Warning *  No seminvariants are estimated                  when zix handles pseudotranslations"));
    EXPECT_FALSE(o.listed("***   Output   section   ***"));
}

TEST_F(Section, DeclinesWhenTheIndicesOutgrowTheTableBySuperIndex) {
    // The data section refuses such data itself; a list 7 from elsewhere
    // may still carry them: largest indices 40 in the list-7 header make the
    // largest super-index 40 * 81 * 81 + 40 * 81 + 40.
    ASSERT_EQ(run(example("p 21/c", {})).status[2], 0);
    int times = 0, first = 0, last = 0, hdrlen = 0, length = 0;
    dirget(7, times, first, last, hdrlen, length);
    ASSERT_GT(first, 0);
    Word w[3];
    for (Word& x : w) x.setr(40.0);
    dskwrt(first + 10, std::span<const Word>(w, 3), 3);
    dskfls();
    const Outcome o = run({{cmdSeminv, {}}}, false);
    ASSERT_EQ(o.status.size(), 1u);
    EXPECT_EQ(o.status[0], 1);
    EXPECT_TRUE(o.listed("maximum value for   h k l   =    40   40   40"));
    EXPECT_TRUE(o.listed("value for the maximum addres   =    265720"));
    EXPECT_TRUE(o.listed("seminvariants cannot be estimated."));
    EXPECT_FALSE(o.listed("***   Output   section   ***"));
}

TEST_F(Section, WithoutTheOnePhaseRoutineTheTwoPhaseRoutineReadsTheStoredList26) {
    // Without a list 26 the two-phase routine cannot start.
    const Outcome none = run(example("p 21/c", {"nss1"}));
    ASSERT_EQ(none.status.size(), 3u);
    EXPECT_LT(none.status[2], 0);
    EXPECT_FALSE(none.have27);
    // With the list of an earlier run it does, and no warning is printed.
    ASSERT_EQ(run(example("p 21/c", {"nss2"})).status[2], 0);
    const Outcome o = run({{cmdSeminv, {"nss1"}}}, false);
    ASSERT_EQ(o.status.size(), 1u);
    EXPECT_EQ(o.status[0], 0);
    EXPECT_TRUE(o.have27);
    EXPECT_FALSE(o.l27.empty());
    EXPECT_FALSE(o.listed("One-phase seminvariants section"));
    EXPECT_FALSE(o.listed("no seminvariants have been estimated"));
}

TEST_F(Section, ListAndPrintLevelShowTheSearchAndTheCounts) {
    const Outcome o = run(example("p 21/c", {"list", "prin 1", "nrs1 30"}));
    ASSERT_EQ(o.status.size(), 3u);
    EXPECT_EQ(o.status[2], 0);
    EXPECT_TRUE(o.listed("list of reflection to search seminvariant"));
    // Three columns: serials 1, 2 and 3 on the first line.
    const size_t at = o.listing.find("\n     1)");
    ASSERT_NE(at, std::string::npos);
    const std::string line = o.listing.substr(at + 1, o.listing.find('\n', at + 1) - at - 1);
    EXPECT_EQ(line.substr(41, 6), "    2)");
    EXPECT_EQ(line.substr(81, 6), "    3)");
    EXPECT_TRUE(o.listed("number of first rank seminvariants recognized  ="));
    EXPECT_TRUE(o.listed("the number of atoms in primitive cell is"));
    EXPECT_TRUE(o.listed("n. of reflections to search s.s.i. =    30"));
    EXPECT_TRUE(o.listed("n. of s.s.i. stored      ="));
}

TEST_F(Section, PrintLevelTwoShowsTheClassesAndBothFormulasAndCodeTracesOnePair) {
    const Outcome first = run(example("p 21/c", {}));
    ASSERT_FALSE(first.l27.empty());
    const auto& pair = first.l27.front();
    const Outcome o = run(example("p 21/c", {"prin 2", "code " + std::to_string(std::abs(pair.a)) + " " +
                                                           std::to_string(std::abs(pair.b))}));
    ASSERT_EQ(o.status.size(), 3u);
    EXPECT_EQ(o.status[2], 0);
    EXPECT_TRUE(o.listed("kk     w o r k i n g     t a b l e"));
    EXPECT_TRUE(o.listed("..... therefore we get  3 different classes"));
    EXPECT_TRUE(o.listed(" set up sigma2 relationships"));
    EXPECT_TRUE(o.listed(" number of contributors ="));
    // "prin 2" also asks for the detailed lines of both formulas.
    EXPECT_TRUE(o.listed(" " + std::string(104, '-')));
    EXPECT_TRUE(o.listed("&&&&"));
    EXPECT_TRUE(o.listed(" *** code *** "));
    EXPECT_TRUE(o.listed("0  qj, deltaj "));
    EXPECT_TRUE(o.listed("  u1(i+rm)  "));
    // Lower print levels show none of it.
    const Outcome quiet = run(example("p 21/c", {}));
    EXPECT_FALSE(quiet.listed("w o r k i n g"));
    EXPECT_FALSE(quiet.listed("&&&&"));
    EXPECT_FALSE(quiet.listed("*** code ***"));
}

}  // namespace
}  // namespace zix::test
