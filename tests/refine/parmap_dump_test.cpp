// The parameter map and the block layout of a small structure stored in a
// structure file and read back word by word through the dump tool.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "../lists/sffixture.h"
#include "lists/crystal_lists.h"
#include "lists/layout/atoms.h"
#include "lists/layout/content.h"
#include "lists/layout/list_header.h"
#include "lists/layout/parameter_map.h"
#include "lists/strfile.h"
#include "lists/workstore.h"
#include "refine/block_layout.h"
#include "refine/conditions.h"
#include "refine/lsqrun.h"
#include "refine/parmap.h"
#include "tests/common/listing.h"

using zix::lists::dirput;
using zix::lists::dskfls;
using zix::lists::dskwrt;
using zix::lists::lsql12;
using zix::lists::lsql1;
using zix::lists::lsql22;
using zix::lists::lsql3;
using zix::lists::lsql5;
using zix::lists::lsqsto;
using zix::lists::lsqstore;
using zix::lists::lstall;
using zix::lists::lstctl;
using zix::lists::lstdsc;
using zix::lists::putl1;
using zix::lists::setWorkStoreNext;
using zix::lists::startWorkStore;
using zix::platform::Word;

namespace zix::refine {
namespace {

namespace l3 = lists::l3;
namespace l5 = lists::l5;
namespace l22 = lists::l22;

void storeWords(int type, std::vector<Word>& w) {
    const lists::WordView list(w);
    list.set(lists::head::kMarker, 11111.0);
    list.set(lists::head::kType, type);
    list.set(lists::head::kTimes, 1.0);
    list.set(lists::head::kForm, type == 3 || type == 5 ? 1.0 : -1.0);
    int times, first, last, hdrlen, length;
    lstall(static_cast<int>(w.size()), type, times, first, last, hdrlen, length);
    dskwrt(first, w, static_cast<int>(w.size()));
    dirput(type, times, first, last, 0, length);
    dskfls();
}

void storeContent(const std::vector<std::string>& symbols) {
    const int n = static_cast<int>(symbols.size());
    std::vector<Word> w(static_cast<size_t>(l3::kHeaderLength + l3::sp::kLength * n));
    const lists::WordView list(w);
    list.set(l3::kSpeciesCount, n);
    list.set(l3::kRecordOffset, l3::kHeaderLength);
    list.set(l3::kRecordLength, l3::sp::kLength);
    for (int k = 1; k <= n; ++k) list.at(l3::recordWord(k)).set(l3::sp::kSymbol, symbols[static_cast<size_t>(k - 1)]);
    storeWords(3, w);
}

struct Atom {
    std::string symbol, label;
    std::array<double, 10> p;
};

void storeAtoms(const std::vector<Atom>& atoms) {
    const int n = static_cast<int>(atoms.size());
    std::vector<Word> w(static_cast<size_t>(l5::kHeaderLength + l5::atom::kLength * n));
    const lists::WordView list(w);
    list.set(l5::kOverallOffset, 27.0);
    list.set(l5::kConstantOne, 1.0);
    list.set(l5::kConstantTwo, 2.0);
    list.set(l5::kAtomOffset, l5::kHeaderLength);
    list.set(l5::kAtomLength, l5::atom::kLength);
    list.set(l5::kAtomCount, n);
    list.set(l5::kViewOffset, 16.0);
    list.set(l5::kConstantThree, 3.0);
    list.set(l5::kScale, 1.5);
    list.set(l5::kOverallB, 2.5);
    for (int k = 1; k <= n; ++k) {
        const Atom& a = atoms[static_cast<size_t>(k - 1)];
        const lists::WordView r = list.at(l5::atomWord(k));
        r.set(l5::atom::kSymbol, a.symbol);
        r.set(l5::atom::kSerial, k);
        for (int s = 0; s < 10; ++s) r.set(l5::atom::kParams[s], a.p[static_cast<size_t>(s)]);
        std::string label = a.label;
        label.resize(8, ' ');
        for (int j = 0; j < 4; ++j) r.set(l5::atom::kLabel[j], label.substr(static_cast<size_t>(2 * j), 2));
    }
    storeWords(5, w);
}

class ParameterMapFile : public test::StructureFile {
protected:
    void SetUp() override {
        StructureFile::SetUp();
        ASSERT_TRUE(zix::testing::openListing((dir_ / "t.out").string()));
        const double cell[6] = {10, 10, 10, 90, 90, 90};
        putl1(cell);
        storeContent({"c ", "h ", "o "});
        // c1 anisotropic, c2 isotropic, h1 1.0 angstrom from c1.
        storeAtoms({{"c ", "c1", {0.1, 0.1, 0.1, 0.01, 0.001, 0.001, 0.01, 0.001, 0.01, 1.0}},
                    {"c ", "c2", {0.4, 0.4, 0.4, 3.0, 0, 0, 0, 0, 0, 1.0}},
                    {"h ", "h1", {0.2, 0.1, 0.1, 4.0, 0, 0, 0, 0, 0, 1.0}}});
    }
    // Loads the lists the map is built from, after storing the cards.
    void loadWith(const std::vector<std::string>& cards) {
        startWorkStore();
        ASSERT_EQ(rdcrds(cards), 0);
        loadLists(12);
    }
    // Loads lists 1, 3 and 5 and then list t (12 or 22) from the free index 1.
    void loadLists(int t) {
        startWorkStore();
        ASSERT_EQ(lsql1(), 0);
        ASSERT_EQ(lsql3(), 0);
        ASSERT_EQ(lsql5(), 0);
        ASSERT_EQ(t == 12 ? lsql12() : lsql22(), 0);
    }
    std::string listingText() { return zix::testing::readListing((dir_ / "t.out").string()); }
};

// The words of a map of three atoms expected in the dump: the header as
// reals, every entry (count, then block, weight, derivative, atom
// equivalent, parameter equivalent per slot) as integers.
std::map<int, std::string> expectedWords(const std::vector<float>& header, const ParameterMap& map) {
    std::map<int, std::string> out;
    char buf[32];
    for (int w = 1; w <= l22::kHeaderLength; ++w) {
        std::snprintf(buf, sizeof buf, "R %.9g", static_cast<double>(header[static_cast<size_t>(w - 1)]));
        out[w] = buf;
    }
    for (int a = 1; a <= map.atomCount(); ++a) {
        const int base = l22::atomWord(a) - 1;
        out[base + 1] = "I " + std::to_string(map.atom(a).count);
        for (int s = 1; s <= kParamSlots; ++s) {
            const ParamEntry& e = map.entry(a, s);
            out[base + l22::atom::block(s).word] = "I " + std::to_string(e.block);
            out[base + l22::atom::weight(s).word] = "I " + std::to_string(e.weight);
            out[base + l22::atom::derivative(s).word] = "I " + std::to_string(e.derivative);
            out[base + l22::atom::equivAtom(s).word] = "I " + std::to_string(e.equivAtom);
            out[base + l22::atom::equivSlot(s).word] = "I " + std::to_string(e.equivSlot);
        }
    }
    return out;
}

TEST_F(ParameterMapFile, MapAndLayoutWordByWord) {
    loadWith({"full", "fix h b[iso]", "ride c h", "equi c1 11 22", "fact c2 oc 0.5", "end"});
    int status = 0;
    ASSERT_EQ(parmap(status), 0) << listingText();

    // The expected map: c1 all but its occupancy in block 1, b22 following
    // b11; c2 its coordinates and B; h1 riding on c1, its B fixed.
    ParameterMap want;
    want.atoms.resize(3);
    for (int s = 1; s <= 9; ++s) want.entry(1, s).block = 1;
    want.entry(1, 7).equivAtom = 1;
    want.entry(1, 7).equivSlot = 4;
    for (int s = 1; s <= 4; ++s) want.entry(2, s).block = 1;
    want.entry(2, 10).weight = 500;
    for (int s = 1; s <= 3; ++s) {
        want.entry(3, s).block = 1;
        want.entry(3, s).equivAtom = 1;
        want.entry(3, s).equivSlot = s;
    }
    const std::vector<float> header = {11111, 22, 1, 0, -1, 16, 1, 1, 1, 1, 0, 51, 5, 0, 0, 0};
    EXPECT_EQ(dumpWords(22), expectedWords(header, want));

    // The layout on the loaded map: counts and derivative addresses into
    // its work copy, the block table and the parameter list behind it.
    loadLists(22);
    const int f = lstctl.lsqnxt;
    lsqrun.components = 1;
    int cell = 0;
    ASSERT_EQ(lsqblk(cell), 0);
    EXPECT_EQ(lsqres.refined, 13);
    // Block table (8 words), parameter list (26), derivatives from f + 34:
    // c1 x .. b13 and b23, b33 (b22 shares b11's), c2 x .. B, the scale.
    const int d = f + 34;
    want.atom(1).count = 8;
    want.atom(2).count = 4;
    want.atom(3).count = 1;
    const int c1[10] = {d, d + 1, d + 2, d + 3, d + 4, d + 5, d + 3, d + 6, d + 7, 0};
    for (int s = 1; s <= 10; ++s) want.entry(1, s).derivative = c1[s - 1];
    for (int s = 1; s <= 4; ++s) want.entry(2, s).derivative = d + 7 + s;
    for (int s = 1; s <= 3; ++s) want.entry(3, s).derivative = c1[s - 1];
    const std::vector<int> table = {13, d, f + 8, d + 13, 0, d + 13, f + 34, d + 13 + 91 + 13};
    for (int k = 0; k < 8; ++k) EXPECT_EQ(lsqstore(f + k).i(), table[static_cast<size_t>(k)]) << "table word " << k + 1;
    const int r1 = lstdsc.atrec, r2 = r1 + lstdsc.atlen;
    const std::vector<int> params = {r1, 1, r1, 2, r1, 3, r1, 4, r1, 5, r1, 6, r1, 8, r1, 9,
                                     r2, 1, r2, 2, r2, 3, r2, 4, -1, 0};
    for (int k = 0; k < 26; ++k) EXPECT_EQ(lsqstore(f + 8 + k).i(), params[static_cast<size_t>(k)]) << "list word " << k + 1;
    EXPECT_EQ(lsqlay.scaleDerivative, d + 12);
    EXPECT_EQ(lstctl.lsqnxt, d + 13 + 91 + 13 + 10 * 3 + 2);

    // The work copy stored as it stands shows the layout's words.
    setWorkStoreNext(lstdsc.l22first);
    ASSERT_EQ(lsqsto(22, parameterMapLength(3)), 0);
    std::vector<float> stored = header;
    stored[2] = 2;  // stored a second time
    EXPECT_EQ(dumpWords(22), expectedWords(stored, want));
}

TEST_F(ParameterMapFile, ACardErrorKeepsTheStoredMap) {
    loadWith({"diag", "end"});
    int status = 0;
    ASSERT_EQ(parmap(status), 0);
    const auto before = dumpWords(22);
    EXPECT_EQ(before.at(7), "R 4");  // three atoms and the overall block

    const struct {
        std::vector<std::string> cards;
        const char* message;
    } cases[] = {
        {{"full", "fix c9", "end"}, "card 2 error: atom unknown"},
        {{"diag", "fix c2", "equi c2 11 22", "end"}, "card 3 error: equivalenced parameter in different blocks or fixed"},
        {{"bloc c1 x' sc", "bloc c2 x' bm", "end"}, "dummy overall temp. factor block ( 2) different from scale block ( 1)"},
    };
    for (const auto& c : cases) {
        loadWith(c.cards);
        EXPECT_EQ(parmap(status), -1) << c.message;
        EXPECT_NE(zix::testing::flat(zix::testing::boxed(listingText())).find(c.message), std::string::npos)
            << c.message << "\n" << listingText();
        EXPECT_EQ(dumpWords(22), before) << c.message;
    }
}

TEST_F(ParameterMapFile, TooLargeForTheWorkStoreFallsBack) {
    loadWith({"full", "end"});
    int status = 0;
    ASSERT_EQ(parmap(status), 0);
    loadLists(22);
    const int f = lstctl.lsqnxt;
    lstctl.lsqlim = f + 50;  // the layout of 18 parameters needs f + 283
    int cell = 0;
    EXPECT_EQ(lsqblk(cell), -1);
    EXPECT_EQ(lstctl.lsqnxt, f);
    const std::string text = listingText();
    EXPECT_NE(text.find(" There is not enough room for the work area:"), std::string::npos) << text;
    EXPECT_NE(text.find(" The requested for the normal equations matrix is    189"), std::string::npos) << text;
    EXPECT_NE(zix::testing::boxed(text).find("The LSQ matrix type will be set to DIAGONAL"), std::string::npos) << text;
}

}  // namespace
}  // namespace zix::refine
