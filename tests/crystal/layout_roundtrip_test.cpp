// Every list type written by its writer, dumped by the dump tool and read
// back by its reader: each named word of the list's layout must show in the
// dump with the layout's kind and the value the writer gave it, and the
// reader must hand that value back.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "control/runctl.h"

#include "crystal/refl6.h"
#include "crystal/spacegroup.h"
#include "lists/crystal_lists.h"
#include "lists/layout/atoms.h"
#include "lists/layout/cell.h"
#include "lists/layout/content.h"
#include "lists/layout/list_header.h"
#include "lists/layout/normalized.h"
#include "lists/layout/peaks.h"
#include "lists/layout/phase_sets.h"
#include "lists/layout/pseudo.h"
#include "lists/layout/ranges.h"
#include "lists/layout/reflections.h"
#include "lists/layout/relations.h"
#include "lists/layout/symmetry.h"
#include "lists/layout/weighting.h"
#include "lists/listlayout.h"
#include "lists/liststore.h"
#include "lists/peak_list.h"
#include "lists/refl_lists.h"
#include "lists/strfile.h"
#include "lists/symmetry.h"
#include "lists/workstore.h"
#include "lists/xenfile.h"
#include "tests/crystal/crystal_lists_fixture.h"
#include "tests/lists/sffixture.h"
#include "tests/common/blockreset.h"

using zix::lists::celcon;
using zix::lists::connls;
using zix::lists::dirget;
using zix::lists::dskfls;
using zix::lists::dskrd;
using zix::lists::fouprm;
using zix::lists::getinv;
using zix::lists::getl15;
using zix::lists::getl19;
using zix::lists::getl1;
using zix::lists::getl2;
using zix::lists::getl3;
using zix::lists::packReflection;
using zix::lists::wordKindTag;
using zix::lists::wordKindText;
using zix::lists::lsql5;
using zix::lists::lsqstore;
using zix::lists::lstctl;
using zix::lists::lstdsc;
using zix::lists::mkl5;
using zix::lists::newl16;
using zix::lists::newl7;
using zix::lists::nxtl7;
using zix::lists::opnl16;
using zix::lists::opnl6;
using zix::lists::opnl7;
using zix::lists::PeakTable;
using zix::lists::pklab;
using zix::lists::pkrun;
using zix::lists::pktab;
using zix::lists::putinv;
using zix::lists::putl15;
using zix::lists::putl19;
using zix::lists::putl4;
using zix::lists::rdl6;
using zix::lists::rdset;
using zix::lists::ReflRun;
using zix::lists::rflrun;
using zix::lists::sav15;
using zix::lists::sav35;
using zix::lists::setSpaceGroup;
using zix::lists::SpaceGroup;
using zix::lists::spaceGroup;
using zix::lists::updl16;
using zix::lists::wrl7;
using zix::lists::wrset;
using zix::platform::Word;

namespace zix::crystal {
namespace {

using test::StructureFile;
using lists::ConstWordView;
using lists::WordKind;

// List t as the file holds it, every stored word.
std::vector<Word> storedWords(int t) {
    // All five outputs start at zero, and the tests on `first` and `length` below use these
    // values, so a list for which dirget leaves them at zero comes back as an empty vector.
    int times = 0, first = 0, last = 0, hdrlen = 0, length = 0;
    dirget(t, times, first, last, hdrlen, length);
    // The length is clamped before the cast because a negative int turned into size_t would ask
    // for an enormous vector.
    std::vector<Word> w(static_cast<size_t>(length > 0 ? length : 0));
    if (first > 0 && length > 0) dskrd(first, w, length);
    return w;
}

// Fixture that looks at a stored list by two routes: the dump tool's text and the raw words read
// from the file. expectNamed joins the two through a layout field. Its expected text is built from
// the stored word itself, so it proves the position and kind of a field and the dump's rendering
// of it; whether the value is the one the writer was given is checked separately in each test.
class LayoutRoundTrip : public StructureFile {
protected:
    // Dumps list t and checks each named word given: word 1 of the named
    // words stands at list word `base`.
    struct Checked {
        // Keyed by word number counted from 1; each text is the kind tag, a space and the value.
        std::map<int, std::string> dump;
        // Counted from 0, unlike the dump: list word w is words[w - 1].
        std::vector<Word> words;
        int t = 0;
    };
    // Takes the dump and the raw words of the same list together, so call it after the writer has
    // finished. The size check is an EXPECT and not an ASSERT because the function returns a
    // value; a mismatch is reported and the checks on single words still run.
    Checked dumped(int t) {
        Checked c;
        c.t = t;
        c.dump = dumpWords(t);
        c.words = storedWords(t);
        EXPECT_EQ(c.dump.size(), c.words.size()) << "list " << t;
        return c;
    }
    // Checks each word a field covers. `base` is the list word where the block holding the field
    // starts, and f.word counts from 1 inside that block, so base 1 leaves the numbers unchanged,
    // while base 21 puts field word 3 at list word 23. The ASSERTs leave only this helper: the
    // calling test goes on with its next field.
    template <class F>
    static void expectNamed(const Checked& c, int base, F f) {
        int count = 1;
        // A field type without a `count` member stands for a single word; runs such as IntRun
        // bring their own count and have each word checked.
        if constexpr (requires { f.count; }) count = f.count;
        for (int k = 0; k < count; ++k) {
            const int w = base + f.word + k - 1;
            // The range is tested before the index is used, so a list shorter than its layout
            // gives a failed test with list and word number instead of a read past the vector.
            ASSERT_TRUE(w >= 1 && w <= static_cast<int>(c.words.size())) << "list " << c.t << " word " << w;
            const Word v = c.words[static_cast<size_t>(w - 1)];
            const std::string want = std::string(wordKindTag(F::kind)) + " " + wordKindText(v, F::kind);
            auto it = c.dump.find(w);
            ASSERT_NE(it, c.dump.end()) << "list " << c.t << " word " << w;
            EXPECT_EQ(it->second, want) << "list " << c.t << " word " << w;
        }
    }
    // The fold over the comma operator checks the fields from left to right, all against the same
    // base; fields of another block need a call of their own.
    template <class... F>
    static void expectAll(const Checked& c, int base, F... f) {
        (expectNamed(c, base, f), ...);
    }
    // The span refers to c.words without copying them, so keep the Checked object in a named
    // variable for as long as the view is used.
    ConstWordView view(const Checked& c) { return ConstWordView(std::span<const Word>(c.words)); }
};

// The crystal lists of the example's cell in C 2/c with 16 C and 8 O.
void storeCrystal() {
    const double cell[6] = {7.9754, 10.7302, 14.8455, 90, 101.547, 90};
    testref::storeCarbonOxygenCrystal(cell, "c 2/c", 16, 8);
}

// Lists 1, 2 and 3 each go through the same steps: dump and check the named words, then call the
// reader and compare the shared structure it fills with the list's words or with a copy kept from
// before.
TEST_F(LayoutRoundTrip, CrystalLists) {
    storeCrystal();
    namespace l1 = lists::l1;
    namespace l2 = lists::l2;
    namespace l3 = lists::l3;
    namespace head = lists::head;

    auto c1 = dumped(1);
    expectAll(c1, 1, head::kMarker, head::kType, head::kTimes, head::kSpare, head::kForm, l1::kCell, l1::kAngles,
              l1::kVolume, l1::kRecipCell, l1::kRecipAngles, l1::kRecipVolume, l1::kMetric, l1::kRecipMetric,
              l1::kDirectAxes, l1::kRecipAxes);
    EXPECT_EQ(c1.words.size(), static_cast<size_t>(l1::kLength));
    // getl1 fills fouprm.cell; the cast narrows its element to float so that both sides are
    // compared in single precision.
    getl1();
    EXPECT_FLOAT_EQ(static_cast<float>(fouprm.cell[1]), view(c1).get(l1::kCell[1]));

    auto c2 = dumped(2);
    const ConstWordView v2 = view(c2);
    // n is the number of stored operators and nn that number times the centric word. Both size the
    // list: its integer part at the end takes n words and then nn * nn words.
    const int n = v2.count(l2::kOperatorCount);
    const int nn = n * v2.count(l2::kCentric);
    ASSERT_EQ(n, spaceGroup().nsym);
    EXPECT_EQ(static_cast<long long>(c2.words.size()), l2::listLength(n, nn));
    expectAll(c2, 1, l2::kLattice, l2::kCentric, l2::kOperatorCount, l2::kFamily, l2::kSeminvCount,
              l2::kOperatorOffset, l2::kMirrorWord, l2::kTailOffset);
    for (int m = 1; m <= n; ++m) expectAll(c2, l2::operatorWord(m), l2::op::kRotation, l2::op::kTranslation);
    // The tail follows the operator records, so its start moves with n and its fields are checked
    // relative to `tail` instead of word 1.
    const int tail = l2::tailWord(n);
    expectAll(c2, tail, l2::tail::kSymbol, l2::tail::kSeminvBlock, l2::tail::kSeminvText, l2::tail::kModuli,
              l2::tail::kModuliMore);
    // The inverse index and the product table are integers.
    expectNamed(c2, tail, lists::IntRun{l2::tail::kFixedLength + 1, n + nn * nn});
    // The group is copied and then cleared before getl2 runs; otherwise the comparisons would pass
    // on the values storeCrystal left behind, even if the reader did nothing.
    const SpaceGroup want = spaceGroup();
    setSpaceGroup(SpaceGroup{});
    ASSERT_EQ(getl2(), 0);
    EXPECT_EQ(spaceGroup().nopall, want.nopall);
    EXPECT_EQ(spaceGroup().mult[1][1], want.mult[1][1]);
    EXPECT_EQ(spaceGroup().trn24[1][2], want.trn24[1][2]);

    auto c3 = dumped(3);
    const ConstWordView v3 = view(c3);
    expectAll(c3, 1, l3::kSpeciesCount, l3::kRecordOffset, l3::kRecordLength, l3::kWaveLine, l3::kRadiation,
              l3::kWavelength, l3::kUnused);
    // An ASSERT, because the loop below addresses two species records and means nothing with
    // another count.
    ASSERT_EQ(v3.count(l3::kSpeciesCount), 2);
    for (int k = 1; k <= 2; ++k)
        expectAll(c3, l3::recordWord(k), l3::sp::kSymbol, l3::sp::kWave1, l3::sp::kConstant, l3::sp::kCoefficients,
                  l3::sp::kWave2, l3::sp::kInCell, l3::sp::kAtomicNumber, l3::sp::kWeight, l3::sp::kCovalentRadius,
                  l3::sp::kWave3, l3::sp::kVdwRadius, l3::sp::kName, l3::sp::kOrder);
    ASSERT_EQ(getl3(), 0);
    // celcon counts species from 1, as recordWord does. Its symbol is compared with the first two
    // characters of the list's longer symbol field.
    EXPECT_EQ(celcon.sym[2], v3.at(l3::recordWord(2)).get(l3::sp::kSymbol).substr(0, 2));
    EXPECT_EQ(celcon.ncell[2], 8);
    // The two sides count coefficients differently: the second index of celcon.b starts at 0 and
    // sp::b at 1, so b[1][3] and b(4) are the same coefficient of species 1.
    EXPECT_FLOAT_EQ(celcon.b[1][3], v3.at(l3::recordWord(1)).get(l3::sp::b(4)));
}

// The lists here build on one another: the crystal lists come first, list 7 is written next, and
// mkl6 then makes lists 6 and 18 from it. The relationship list and the phase sets are given their
// data directly.
TEST_F(LayoutRoundTrip, ReflectionAndRelationshipLists) {
    storeCrystal();
    namespace l6 = lists::l6;
    namespace l7 = lists::l7;

    // List 7: two records, the header's run words from the run.
    testing::resetToStart(rflrun);
    rflrun.hmax = 4;
    rflrun.nref = 3;
    rflrun.sigflag = 1;
    rflrun.weakf = 2.5f;
    // The third argument is a recognisable number that must turn up twice: in the header's seed
    // word and as the last value opnl7 returns.
    newl7(2, 1, 67543);
    int count = 0, nref = 0, nzro = 0, p25 = 0, p26 = 0;
    opnl7(count, nref, nzro, p25, p26);
    // One buffer serves both records; r writes through to it, and each pass sets all six fields,
    // so nothing of the first record is left in the second.
    std::array<Word, l7::rec::kLength> rec{};
    const lists::WordView r(rec);
    const int hkl[2][3] = {{1, 0, 2}, {-3, 1, 0}};
    for (int i = 0; i < 2; ++i) {
        r.set(l7::rec::kCode, packReflection(1, hkl[i][0], hkl[i][1], hkl[i][2]));
        r.set(l7::rec::kE, 1.5 - i);
        r.set(l7::rec::kF, 40.0 + i);
        // Two values share one word, in thousandths, with the first multiplied by the radix: 250
        // and 1000 must come back from nxtl7 as 0.25 and 1.0.
        r.set(l7::rec::kUV, 250 * l7::rec::kUVRadix + 1000);
        // 32 * 90 + 13 = 2893 is stored as one integer, and nxtl7 must return it unsplit.
        r.set(l7::rec::kPhase, 32 * 90 + 13);
        r.set(l7::rec::kSigma, 0.5);
        ASSERT_EQ(wrl7(rec), 0);
    }
    dskfls();
    auto c7 = dumped(7);
    expectAll(c7, 1, l7::kWorkWords, l7::kRecordLength, l7::kCount, l7::kSpare, l7::kHeaderLengthWord,
              l7::kMaxIndex, l7::kZero, l7::kPartial, l7::kKnown, l7::kOverallB, l7::kScale, l7::kNref, l7::kNzro,
              l7::kNormFactor, l7::kNormNext, l7::kRunFlag, l7::kPseudoFlag, l7::kSeedWord, l7::kWeakF,
              l7::kSigmaFlag, l7::kRadiation, l7::kProjection);
    // Records follow the header without gaps: record i, counted from 0, starts at kHeaderLength +
    // 1 + kLength * i.
    for (int i = 0; i < 2; ++i)
        expectAll(c7, l7::kHeaderLength + 1 + l7::rec::kLength * i, l7::rec::kCode, l7::rec::kE, l7::rec::kF,
                  l7::rec::kUV, l7::rec::kPhase, l7::rec::kSigma);
    EXPECT_EQ(view(c7).get(l7::kSeedWord), 67543);
    // Opened again after writing, the list must now report the two records.
    opnl7(count, nref, nzro, p25, p26);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(p26, 67543);
    // The reader's record has a layout of its own, l7::read instead of l7::rec: the packed code
    // becomes separate indices and the shared word becomes two reals.
    std::array<Word, l7::read::kLength> got{};
    const lists::WordView g(got);
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(nxtl7(got), 0);
        EXPECT_EQ(g.get(l7::read::kIndex[0]), hkl[i][0]);
        EXPECT_EQ(g.get(l7::read::kIndex[1]), hkl[i][1]);
        EXPECT_FLOAT_EQ(g.get(l7::read::kF), 40.0f + i);
        EXPECT_FLOAT_EQ(g.get(l7::read::kU), 0.25f);
        EXPECT_FLOAT_EQ(g.get(l7::read::kV), 1.0f);
        EXPECT_EQ(g.get(l7::read::kPhase), 32 * 90 + 13);
    }

    // List 6 from list 7 (and list 18 behind it).
    mkl6();
    auto c6 = dumped(6);
    const ConstWordView v6 = view(c6);
    expectAll(c6, 1, l6::kWorkWords, l6::kRecordLength, l6::kCount, l6::kUsed, l6::kHeaderLengthWord, l6::kMaxIndex,
              l6::kNarrowIndex, l6::kWideIndex, l6::kCutoff, l6::kFlagged, l6::kRange, l6::kMinIndex);
    // The count covers the reflections only; the end record behind them is not included, which is
    // why the loop below runs to 3.
    ASSERT_EQ(v6.count(l6::kCount), 2);
    for (int i = 1; i <= 3; ++i)  // two records and the end record
        expectAll(c6, l6::kHeaderLength + 1 + l6::rec::kLength * (i - 1), l6::rec::kCode, l6::rec::kFo,
                  l6::rec::kSigma, l6::rec::kFc, l6::rec::kPhase);
    EXPECT_EQ(v6.at(l6::kHeaderLength + 1 + 2 * l6::rec::kLength).get(l6::rec::kCode), l6::kEndWord);
    opnl6(0, count);
    std::array<Word, l6::read::kLength> r6{};
    const lists::WordView g6(r6);
    int flag = 0, seen = 0;
    // rdl6 returns zero for each reflection and something else at the end, so the loop needs no
    // count, and `seen` shows that the end record is not handed out as data.
    while (rdl6(r6, flag) == 0) {
        ++seen;
        EXPECT_EQ(flag, 0);
        EXPECT_FLOAT_EQ(g6.get(l6::read::kSigma), 0.5f);
    }
    EXPECT_EQ(seen, 2);

    namespace l18 = lists::l18;
    auto c18 = dumped(18);
    expectAll(c18, 1, l18::kColumnOffset, l18::kColumnCount, l18::kColumnLength, l18::kLengthWord, l18::kSpare,
              l18::kSixWord, l18::kColumnMarks, l18::kMaxIndex, l18::kLast);
    for (int col = 1; col <= l18::kColumns; ++col)
        expectAll(c18, l18::columnWord(col), l18::col::kObservedMin, l18::col::kUsedMin, l18::col::kObservedMax,
                  l18::col::kUsedMax);
    EXPECT_GE(view(c18).get(l18::kMaxIndex[0]), 3);  // |h| = 3 at least

    // List 19: the two values stand as given, the conditions as reals.
    namespace l19 = lists::l19;
    const std::vector<int> cond = {1, 0, 0, 2, 0, 1, 0, 2, 0, 0, 0, 0};
    putl19(cond, Word::ofReal(0.75), Word::ofReal(3.0));
    auto c19 = dumped(19);
    expectAll(c19, 1, l19::kFirstValue, l19::kSecondValue, l19::kConditions, l19::kSpare);
    std::vector<int> back(12);
    Word a, b;
    ASSERT_TRUE(getl19(back, a, b));
    EXPECT_EQ(back, cond);
    EXPECT_FLOAT_EQ(a.r(), 0.75f);

    // A relationship list: items of three integers at spacing 7.
    namespace inv = lists::inv;
    // Items stand 7 words apart in memory but only the first three words of each are set: 1, 2, 3
    // for the first and 101, 102, 103 for the second.
    std::vector<Word> items(7 * 2);
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 3; ++j) items[static_cast<size_t>(7 * i + j)].seti(100 * i + j + 1);
    int status = 0;
    putinv(status, 20, 2, 5, 6, 7, 8, items);
    auto c20 = dumped(20);
    expectAll(c20, 1, inv::kItemWords, inv::kSpacing, inv::kHeaderLengthWord, inv::kItemCount, inv::kWriterValues,
              inv::kZero);
    // In the file the items are packed: two items of three words make one run of six integers,
    // without the unused words between them in memory.
    expectNamed(c20, inv::itemWord(3, 1), lists::IntRun{1, 6});
    // getinv spreads the items out again at the spacing of 7, so the buffer needs 14 words and
    // in[7 + 2] is the third word of the second item, 103.
    std::vector<Word> in(7 * 2);
    int n = 0, v1 = 0, v2 = 0, v3 = 0, v4 = 0;
    ASSERT_EQ(getinv(0, 20, n, v1, v2, v3, v4, in), 0);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(v4, 8);
    EXPECT_EQ(in[7 + 2].i(), 103);

    // Sets of phases: two sets of the three reflections to phase.
    namespace sets = lists::sets;
    ASSERT_EQ(newl16(2), 0);
    std::vector<Word> fom(11, Word::ofReal(0.5));
    std::vector<float> wt = {0.25f, 1.0f, 0.5f};
    std::vector<int> ph = {0, 90, 180};
    // Only set 2 is written, yet the loop below checks the records of both sets, so set 1 must
    // have its place in the list without a wrset of its own.
    ASSERT_EQ(wrset(2, fom, wt, ph), 0);
    std::vector<Word> arr1 = {Word::ofReal(1.0), Word::ofReal(2.0)}, arr2 = arr1;
    ASSERT_EQ(updl16(arr1, arr2, 2), 0);
    auto c16 = dumped(16);
    expectAll(c16, 1, sets::kFomWords, sets::kWordsPerReflection, sets::kReflections, sets::kArrayOffset,
              sets::kHeaderLengthWord, sets::kSetCount, sets::kZero);
    // The header grows with the number of sets, so the first record's position has to be computed
    // from the count of 2.
    const int hl = sets::headerLength(2);
    for (int k = 1; k <= 2; ++k) {
        expectNamed(c16, hl + 1 + sets::rec::length(3) * (k - 1), sets::rec::kFom);
        for (int j = 1; j <= 3; ++j) expectNamed(c16, hl + 1 + sets::rec::length(3) * (k - 1), sets::rec::phase(j));
    }
    // The arrays are given room for one word per set before opnl16 fills them.
    std::vector<Word> o1(2), o2(2);
    int nsets = 0;
    ASSERT_EQ(opnl16(o1, o2, nsets), 0);
    std::vector<float> wback(3);
    std::vector<int> pback(3);
    // rdset writes into fom as well, replacing the values used for writing; weights and phases go
    // to fresh arrays so that they can be compared with the originals.
    ASSERT_EQ(rdset(2, fom, wback, pback), 0);
    EXPECT_EQ(pback, ph);
    for (int j = 0; j < 3; ++j) EXPECT_FLOAT_EQ(wback[static_cast<size_t>(j)], wt[static_cast<size_t>(j)]) << j;
}

// One peak table feeds two list types: putl15 and sav15 store it as lists 15 and 30, and mkl5 then
// turns it into the atoms of list 5. List 35 is saved from list 5, and list 4 stands alone at the
// end.
TEST_F(LayoutRoundTrip, PeakAtomAndWeightingLists) {
    storeCrystal();
    getl3();
    namespace l15 = lists::l15;
    namespace l5 = lists::l5;

    testing::resetToStart(pktab);
    pktab.npk = 3;
    // The codes decide what list 5 holds later: 101 ends as a c atom and -200 as an o atom, while
    // 0 gives no atom, so three peaks make two atoms. The negative code also shows that the sign
    // survives the round trip.
    const int codes[3] = {101, 0, -200};
    // The peak table counts from 1 and `codes` from 0, hence codes[i - 1].
    for (int i = 1; i <= 3; ++i) {
        auto u = static_cast<size_t>(i);
        pktab.code[u] = codes[i - 1];
        pktab.x[u] = 0.1f * static_cast<float>(i);
        pktab.occ[u] = 1.0f;
        pktab.b[u] = 2.5f;
        pklab.lab[u] = i == 2 ? "Q(2)" : (i == 1 ? "C(1)" : "O(3)");
    }
    pkrun.recyc = {7, 8};
    pkrun.scale = 0.95f;
    pkrun.grid = {32, 40, 48};
    // One bond, in entry 1 because the table counts from 1; it joins peaks 1 and 3.
    connls.count = 1;
    connls.e[1] = {1, 3, 0};
    ASSERT_EQ(putl15(3, 1), 0);
    ASSERT_EQ(sav15(), 0);
    // Lists 15 and 30 share one layout, so the same checks run on both.
    for (int t : {15, 30}) {
        auto c = dumped(t);
        expectAll(c, 1, l15::kRecordOffset, l15::kRecordLength, l15::kCount, l15::kPhaseSet, l15::kBondFlag,
                  l15::kLastR, l15::kRecycleA, l15::kRecycleB, l15::kOverallB, l15::kScale, l15::kGrid, l15::kView,
                  l15::kUnused);
        for (int k = 1; k <= 3; ++k)
            expectAll(c, l15::recordWord(k), l15::peak::kSpecies, l15::peak::kSerial, l15::peak::kSecondary,
                      l15::peak::kX, l15::peak::kY, l15::peak::kZ, l15::peak::kHeight, l15::peak::kOccupancy,
                      l15::peak::kB, l15::peak::kLabel);
        // The bond table stands where a fourth peak record would start, directly behind the three
        // peaks.
        expectAll(c, l15::recordWord(4), l15::bonds::kCount, l15::bonds::entry(1, 0), l15::bonds::entry(1, 1),
                  l15::bonds::entry(1, 2));
    }
    // Clearing the peak table makes sure that the codes compared below come from getl15 and not
    // from the setup above.
    testing::resetToStart(pktab);
    int n = 0, p = 1, bonds = 0;
    ASSERT_EQ(getl15(n, p, bonds), 0);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(bonds, 1);
    EXPECT_EQ(pktab.code[1], 101);
    EXPECT_EQ(pktab.code[3], -200);
    // Labels come back padded with blanks to eight characters.
    EXPECT_EQ(pklab.lab[3], "O(3)    ");
    EXPECT_FLOAT_EQ(pkrun.scale, 0.95f);
    EXPECT_EQ(connls.e[1][1], 3);

    // List 5 from the peak table (two atoms), with a bond table between them.
    pktab.npk = 3;
    // Entries now number the atoms of list 5. The oxygen was peak 3 but is atom 2, because the
    // peak with code 0 is dropped, so the pair is 1 and 2.
    connls.e[1] = {1, 2, 0};
    // lsqnxt is set back to 1 here and again before lsql5 and putl4, so that none of them depends
    // on where the call before left it.
    lstctl.lsqnxt = 1;
    ASSERT_EQ(mkl5(), 0);
    auto c5 = dumped(5);
    expectAll(c5, 1, l5::kOverallOffset, l5::kConstantOne, l5::kConstantTwo, l5::kAtomOffset, l5::kAtomLength,
              l5::kAtomCount, l5::kBondFlag, l5::kBondWidth, l5::kView, l5::kViewOffset, l5::kConstantThree,
              l5::kScale, l5::kOverallB);
    ASSERT_EQ(view(c5).count(l5::kAtomCount), 2);
    for (int k = 1; k <= 2; ++k)
        expectAll(c5, l5::atomWord(k), l5::atom::kSymbol, l5::atom::kSerial, l5::atom::kParams, l5::atom::kLabel,
                  l5::atom::kSelected, l5::atom::kHeight);
    expectAll(c5, l5::atomWord(3), l5::bonds::kCount, l5::bonds::entry(1, 0), l5::bonds::entry(1, 1),
              l5::bonds::entry(1, 2));
    EXPECT_EQ(view(c5).at(l5::atomWord(2)).get(l5::atom::kLabel[0]), "o(  ");
    lstctl.lsqnxt = 1;
    ASSERT_EQ(lsql5(), 0);
    // lsql5 puts the list on the work store, and lstdsc.atrec gives the start of the first atom
    // record there; the symbol is read through that position, padded to four characters.
    EXPECT_EQ(lstdsc.natom, 2);
    EXPECT_EQ(lsqstore.view(lstdsc.atrec).get(l5::atom::kSymbol), "c   ");
    ASSERT_EQ(sav35(), 0);
    auto c35 = dumped(35);
    EXPECT_EQ(c35.dump.size(), c5.dump.size());
    for (const auto& [w, text] : c5.dump) {
        // The words holding the list type and the times count are left out of the comparison of
        // the two lists.
        if (w != lists::head::kType.word && w != lists::head::kTimes.word) {
            // Only the first character of each text is compared, which is the start of the kind
            // tag, so values may differ. A word missing from list 35 gives an empty string through
            // operator[] and fails here without an exception.
            EXPECT_EQ(c35.dump[w].substr(0, 1), text.substr(0, 1)) << w;
        }
    }

    // List 4: a scheme with given parameters.
    namespace l4 = lists::l4;
    const std::vector<float> par = {50.0f, 3.0f};
    lstctl.lsqnxt = 1;
    ASSERT_EQ(putl4(7, 2, par), 0);
    auto c4 = dumped(4);
    expectAll(c4, 1, l4::kScheme, l4::kParamCount, l4::param(1), l4::param(2));
    // The length of list 4 depends on the number of parameters, so it is computed for two.
    EXPECT_EQ(c4.words.size(), static_cast<size_t>(l4::length(2)));
    EXPECT_EQ(view(c4).count(l4::kScheme), 7);
    EXPECT_FLOAT_EQ(view(c4).get(l4::param(2)), 3.0f);
}

}  // namespace
}  // namespace zix::crystal
