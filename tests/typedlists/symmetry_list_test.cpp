/*
 * Checks that list 2 carries a space group from memory to the structure file and back. The tests
 * fill crysym and sgtab by hand or through spglat, store them with putl2, then read the raw words
 * with dumpWords or reload cleared blocks with getl2. One test copies the list to the work store
 * with lsql2 and checks the addresses it sets. The blocks are shared globals, so a test sets the
 * values it relies on before it calls putl2.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "crystal/crysym.h"
#include "crystal/spacegroup.h"
#include "lists/crystal_lists.h"
#include "lists/liststore.h"
#include "lists/workstore.h"
#include "sffixture.h"

namespace zix {
namespace {

using test::StructureFile;

class SymmetryList : public StructureFile {
protected:
    void SetUp() override {
        StructureFile::SetUp();
    }
};

// Writes operator m, counted from 0, into sgtab, where the operator index comes last
// (rot[i][j][m]). In crysym it comes first (rot[m][i][j]), so the two blocks must not be indexed
// alike.
void setOp(int m, const int r[3][3], double t0, double t1, double t2) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) sgtab.rot[i][j][m] = r[i][j];
    sgtab.trn[0][m] = t0;
    sgtab.trn[1][m] = t1;
    sgtab.trn[2][m] = t2;
}

// The symbol is 16 characters filled up with blanks, without a closing null, so the tests read it
// back with a length of 16. s must not be longer than that.
void setSymbol(const char* s) {
    std::memset(sgtab.symbol, ' ', 16);
    std::memcpy(sgtab.symbol, s, std::strlen(s));
}

const int kId[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
const int kTwoY[3][3] = {{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}};

// C 2/c: x,y,z and -x,y,1/2-z stored; the product table covers the four
// operators of both halves.
void c2c() {
    // nsym counts the stored operators and nopall those with the inversion centre added, here 2 x
    // 2 = 4. The lattice centring is in neither number.
    crysym.nsym = 2;
    crysym.nopall = 4;
    crysym.centric = 1;
    crysym.latt = 4;
    crysym.family = sgtab.family = 2;
    setOp(0, kId, 0, 0, 0);
    setOp(1, kTwoY, 0, 0, 0.5);
    setSymbol("c 2/c");
    // Entries are operator numbers from 1; 3 and 4 are operators 1 and 2 combined with the
    // inversion. So 4 times 2 gives 3: the twofold axis cancels and the inversion stays.
    const int mult[4][4] = {{1, 2, 3, 4}, {2, 1, 4, 3}, {3, 4, 1, 2}, {4, 3, 2, 1}};
    for (int a = 0; a < 4; ++a)
        for (int b = 0; b < 4; ++b) crysym.mult[a][b] = mult[a][b];
    const int tab[10] = {96, 0, 0, 0, 1, 0, 0, 0, 96, 3};
    std::memcpy(crysym.semtab, tab, sizeof tab);
    std::memcpy(crysym.semtxt, "h+l=2n          ", 16);
    crysym.semcnt = 1;
    crysym.semmod[0] = 2;
    crysym.semsum[2] = -1;
}

TEST_F(SymmetryList, TriclinicCentricGroupStoresOneOperator) {
    crysym.nsym = 1;
    crysym.nopall = 2;
    crysym.centric = 1;
    crysym.latt = 1;
    sgtab.family = 1;
    setOp(0, kId, 0, 0, 0);
    setSymbol("p -1");
    crysym.mult[0][0] = 1;
    crysym.mult[0][1] = 2;
    crysym.mult[1][0] = 2;
    crysym.mult[1][1] = 1;
    putl2();
    auto w = dumpWords(2);
    // 13 head words, 12 for the operator, 16 for the symbol, 10 + 8 + 6 of seminvariant data, 1
    // inverse index and 2 x 2 products make 70. The indices of w are word numbers from 1, so the
    // operator starts at 14.
    EXPECT_EQ(w.size(), 13u + 12 + 16 + 10 + 8 + 6 + 1 + 4);
    EXPECT_EQ(w[6], "R 1");
    EXPECT_EQ(w[7], "R 2");
    EXPECT_EQ(w[8], "R 1");
    EXPECT_EQ(w[13], "R 25");
    EXPECT_EQ(w[14], "R 1");
    EXPECT_EQ(w[26], "T 'p   '");
    EXPECT_EQ(w[28], "T '-   '");
    EXPECT_EQ(w[66], "I 1");  // inverse index
    EXPECT_EQ(w[67], "I 1");  // product table 2 x 2
    EXPECT_EQ(w[68], "I 2");
    EXPECT_EQ(w[70], "I 1");
}

TEST_F(SymmetryList, CentredGroupComesBackIntoTheSpaceGroupBlocks) {
    c2c();
    putl2();
    auto w = dumpWords(2);
    EXPECT_EQ(w[6], "R 7");
    EXPECT_EQ(w[10], "R 1");
    EXPECT_EQ(w[37], "R 0.5");              // translation z of operator 2
    EXPECT_EQ(w[38], "T 'c   '");           // symbol behind 2 operators
    EXPECT_EQ(w[54], "I 96");               // seminvariant block
    EXPECT_EQ(w[63], "I 3");
    // The 16 characters of semtxt go two to a word and fill words 64 to 71, while the symbol takes
    // one word for a single character.
    EXPECT_EQ(w[64], "T 'h+  '");           // condition text
    EXPECT_EQ(w[72], "I 2");                // first modulus
    EXPECT_EQ(w[77], "I -1");
    EXPECT_EQ(w[78], "I 1");                // inverse index
    EXPECT_EQ(w[79], "I 2");
    EXPECT_EQ(w[86], "I 4");                // product table row 2: 2 1 4 3
    EXPECT_EQ(w.size(), 79u + 16);

    // With both blocks cleared, the values checked below can only come from the stored list.
    crysym = CrySym{};
    sgtab = SgTab{};
    ASSERT_EQ(getl2(), 0);
    EXPECT_EQ(crysym.nsym, 2);
    EXPECT_EQ(crysym.nopall, 4);
    EXPECT_EQ(crysym.centric, 1);
    EXPECT_EQ(crysym.latt, 4);
    EXPECT_DOUBLE_EQ(crysym.nlatt, 2.0);
    EXPECT_EQ(crysym.family, 2);
    EXPECT_EQ(crysym.rot[1][0][0], -1);
    EXPECT_EQ(crysym.trn24[1][2], 12);
    EXPECT_DOUBLE_EQ(sgtab.trn[2][1], 0.5);
    EXPECT_EQ(std::string(sgtab.symbol, 16), "c 2/c           ");
    EXPECT_EQ(std::string(crysym.semtxt, 16), "h+l=2n          ");
    EXPECT_EQ(crysym.semtab[0], 96);
    EXPECT_EQ(crysym.semmod[0], 2);
    EXPECT_EQ(crysym.semsum[2], -1);
    EXPECT_EQ(crysym.mult[3][1], 3);
    EXPECT_EQ(crysym.pakrot[1][0], -1);  // packed rotation: -x in row 1
    EXPECT_EQ(lsqctl.latcode, 7);
    EXPECT_EQ(lsqctl.latmul, 2);
    EXPECT_FLOAT_EQ(lsqctl.totmul, 4.0f);
    EXPECT_EQ(lsqctl.opfirst, 14);
    EXPECT_EQ(lsttab.e[static_cast<size_t>(lsttab.count - 1)][3], 95 + 20);

    // The lattice codes of the list and of the interpretation.
    struct Case {
        int interp, code;
        double mult;
    } cases[] = {{1, 1, 1}, {2, 5, 2}, {3, 6, 2}, {4, 7, 2}, {5, 2, 2}, {6, 4, 4}, {7, 3, 3}};
    // The operators stay those of c 2/c and only latt changes. It is cleared before getl2 so that
    // the old value cannot pass for the one read back.
    for (const Case& c : cases) {
        c2c();
        crysym.latt = c.interp;
        putl2();
        crysym.latt = 0;
        ASSERT_EQ(getl2(), 0);
        EXPECT_EQ(crysym.latt, c.interp);
        EXPECT_EQ(lsqctl.latcode, c.code);
        EXPECT_DOUBLE_EQ(crysym.nlatt, c.mult);
    }
}

TEST_F(SymmetryList, MissingListLeavesTheBlocksAlone) {
    crysym.nsym = 5;
    // A return of 0 does not tell that the list was there; the untouched nsym shows that nothing
    // was read.
    EXPECT_EQ(getl2(), 0);
    EXPECT_EQ(crysym.nsym, 5);
}

TEST_F(SymmetryList, SetWithoutAnInverseStopsTheRun) {
    // The inverse of a fourfold rotation is its third power, which is not in this set of two, so
    // no inverse index can be given for operator 2.
    const int four[3][3] = {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}};
    crysym.nsym = 2;
    crysym.latt = 1;
    setOp(0, kId, 0, 0, 0);
    setOp(1, four, 0, 0, 0);
    EXPECT_ANY_THROW(putl2());
}

TEST_F(SymmetryList, WorkStoreCopyKeepsItsOwnIndices) {
    c2c();
    setSymbol("C 2/C");
    putl2();
    // The copy starts at this address, so word n of the list lands at 1000 + n: the operators at
    // 1014, and the symbol behind two of them at 1038.
    lstctl.lsqnxt = 1001;
    ASSERT_EQ(lsql2(), 0);
    EXPECT_EQ(lsqctl.centw, 0 + 1);  // word 7 - 1 for a centrosymmetric group
    EXPECT_EQ(lsqctl.opfirst, 1014);
    EXPECT_EQ(lsqctl.semblk, 1014 + 24 + 16);
    EXPECT_EQ(lsqctl.invtab, lsqctl.modblk + 6);
    EXPECT_EQ(lsqctl.prodtab, lsqctl.invtab + 2);
    EXPECT_EQ(lsqstore(lsqctl.prodtab + 4).i(), 2);
    EXPECT_EQ(lsqstore(1014 + 24).text(), "c   ");
    EXPECT_EQ(lstctl.lsqnxt, 1001 + 95 + 20);
    EXPECT_EQ(lsqctl.semcnt, 1);
}

}  // namespace
}  // namespace zix

namespace zix {
namespace {

// Interpreted space groups survive list 2 unchanged.
TEST_F(SymmetryList, InterpretedGroupsRoundTrip) {
    const char* symbols[] = {"p -1", "p 21/c", "c 2/c", "p 21 21 21", "f m 3 m", "r -3", "i 41/a", "p 63/m m c",
                             "p 1", "f d d 2"};
    for (const char* s : symbols) {
        crysym = CrySym{};
        sgtab = SgTab{};
        setSymbol(s);
        int status = 0;
        const int shift[3] = {0, 0, 0};
        spglat(0, shift, status);
        ASSERT_EQ(status, 0) << s;
        const CrySym want = crysym;
        const SgTab wantTab = sgtab;
        putl2();
        crysym = CrySym{};
        sgtab = SgTab{};
        ASSERT_EQ(getl2(), 0) << s;
        int n = want.nsym, nn = want.nopall;
        EXPECT_EQ(crysym.nsym, n) << s;
        EXPECT_EQ(crysym.nopall, nn) << s;
        EXPECT_EQ(crysym.centric, want.centric) << s;
        EXPECT_EQ(crysym.latt, want.latt) << s;
        EXPECT_EQ(crysym.nlatt, want.nlatt) << s;
        EXPECT_EQ(crysym.family, want.family) << s;
        EXPECT_EQ(std::string(sgtab.symbol, 16), std::string(wantTab.symbol, 16)) << s;
        for (int m = 0; m < n; ++m) {
            for (int i = 0; i < 3; ++i) {
                for (int j = 0; j < 3; ++j) EXPECT_EQ(crysym.rot[m][i][j], want.rot[m][i][j]) << s << m;
                EXPECT_EQ(crysym.trn24[m][i], want.trn24[m][i]) << s << m;
                EXPECT_DOUBLE_EQ(crysym.trn[m][i], want.trn[m][i]) << s << m;
            }
            for (int k = 0; k < 6; ++k) EXPECT_EQ(crysym.pakrot[m][k], want.pakrot[m][k]) << s << m;
        }
        for (int a = 0; a < nn; ++a)
            for (int b = 0; b < nn; ++b) EXPECT_EQ(crysym.mult[a][b], want.mult[a][b]) << s;
        for (int k = 0; k < 10; ++k) EXPECT_EQ(crysym.semtab[k], want.semtab[k]) << s;
        // Null characters that spglat leaves in the text come back from the list as blanks, so the
        // expected text is mapped the same way.
        for (int k = 0; k < 16; ++k)
            EXPECT_EQ(crysym.semtxt[k], want.semtxt[k] == '\0' ? ' ' : want.semtxt[k]) << s;
        EXPECT_EQ(crysym.semcnt, want.semcnt) << s;
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(crysym.semmod[k], want.semmod[k]) << s;
            EXPECT_EQ(crysym.semsum[k], want.semsum[k]) << s;
        }
    }
}

}  // namespace
}  // namespace zix
