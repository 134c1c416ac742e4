/*
 * Writes the current space group to list 2 with putl2, clears it and reads it back with getl2,
 * checking both the stored words and the fields that return. The group passes through shared
 * state: setSpaceGroup replaces the one that putl2 and getl2 work on and spaceGroup reads it, so a
 * test sets it before writing and resets it before reading. lsql2 brings the same list into the
 * work store, with indices of its own. Groups come from hand-made fields or from spglat, and a
 * last table test checks the lattice numberings without a list.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "crystal/spacegroup.h"
#include "lists/crystal_lists.h"
#include "lists/liststore.h"
#include "lists/symmetry.h"
#include "lists/workstore.h"
#include "tests/lists/sffixture.h"

using zix::lists::getl2;
using zix::lists::interpreterLattice;
using zix::lists::Lattice;
using zix::lists::latticeFromIndex;
using zix::lists::latticeFromInterpreter;
using zix::lists::latticeFromLetter;
using zix::lists::latticeFromListCode;
using zix::lists::latticeIndex;
using zix::lists::latticeLetter;
using zix::lists::latticePoints;
using zix::lists::listLatticeCode;
using zix::lists::lsqctl;
using zix::lists::lsql2;
using zix::lists::lsqstore;
using zix::lists::lstctl;
using zix::lists::lsttab;
using zix::lists::putl2;
using zix::lists::setSpaceGroup;
using zix::lists::SpaceGroup;
using zix::lists::spaceGroup;

namespace zix::crystal {
namespace {

using test::StructureFile;

class SymmetryList : public StructureFile {
protected:
    void SetUp() override {
        StructureFile::SetUp();
    }
};

// m counts from 0. trn24 is not filled in here, though it is there after getl2: a translation of
// 0.5 comes back as 12.
void setOp(SpaceGroup& g, int m, const int r[3][3], double t0, double t1, double t2) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) g.rot[m][i][j] = r[i][j];
    g.trn[m][0] = t0;
    g.trn[m][1] = t1;
    g.trn[m][2] = t2;
}

// The symbol is a blank-padded field of 16 characters and gets no terminator, so s may have at
// most 16.
void setSymbol(SpaceGroup& g, const char* s) {
    std::memset(g.symbol, ' ', 16);
    std::memcpy(g.symbol, s, std::strlen(s));
}

const int kId[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
const int kTwoY[3][3] = {{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}};

// C 2/c: x,y,z and -x,y,1/2-z stored; the product table covers the four
// operators of both halves.
SpaceGroup c2c() {
    SpaceGroup g;
    // Two operators are stored and four counted: numbers 3 and 4 are the first two combined with
    // the inversion.
    g.nsym = 2;
    g.nopall = 4;
    g.centric = 1;
    g.lattice = Lattice::C;
    g.family = 2;
    setOp(g, 0, kId, 0, 0, 0);
    setOp(g, 1, kTwoY, 0, 0, 0.5);
    setSymbol(g, "c 2/c");
    // Subscripts count from 0, entries from 1: mult[1][2] = 4 says that operators 2 and 3 combine
    // to operator 4.
    const int mult[4][4] = {{1, 2, 3, 4}, {2, 1, 4, 3}, {3, 4, 1, 2}, {4, 3, 2, 1}};
    for (int a = 0; a < 4; ++a)
        for (int b = 0; b < 4; ++b) g.mult[a][b] = mult[a][b];
    const int tab[10] = {96, 0, 0, 0, 1, 0, 0, 0, 96, 3};
    std::memcpy(g.semtab, tab, sizeof tab);
    std::memcpy(g.semtxt, "h+l=2n          ", 16);
    g.semcnt = 1;
    g.semmod[0] = 2;
    g.semsum[2] = -1;
    return g;
}

TEST_F(SymmetryList, TriclinicCentricGroupStoresOneOperator) {
    SpaceGroup g;
    g.nsym = 1;
    g.nopall = 2;
    g.centric = 1;
    g.family = 1;
    setOp(g, 0, kId, 0, 0, 0);
    setSymbol(g, "p -1");
    g.mult[0][0] = 1;
    g.mult[0][1] = 2;
    g.mult[1][0] = 2;
    g.mult[1][1] = 1;
    setSpaceGroup(g);
    putl2();
    auto w = dumpWords(2);
    // 13 leading words, 12 for the stored operator, 16 for the symbol, 10 for semtab, 8 for its
    // text, 6 for moduli and sums, then one inverse and the 2 x 2 product table. Positions in w
    // count from 1, so the operator begins at 14.
    EXPECT_EQ(w.size(), 13u + 12 + 16 + 10 + 8 + 6 + 1 + 4);
    EXPECT_EQ(w[6], "R 1");
    EXPECT_EQ(w[7], "R 2");
    EXPECT_EQ(w[8], "R 1");
    EXPECT_EQ(w[13], "R 25");
    EXPECT_EQ(w[14], "R 1");
    // One symbol character per word, padded to four: p at 26, the blank at 27, the minus at 28.
    EXPECT_EQ(w[26], "T 'p   '");
    EXPECT_EQ(w[28], "T '-   '");
    EXPECT_EQ(w[66], "I 1");  // inverse index
    EXPECT_EQ(w[67], "I 1");  // product table 2 x 2
    EXPECT_EQ(w[68], "I 2");
    EXPECT_EQ(w[70], "I 1");
}

TEST_F(SymmetryList, CentredGroupComesBackIntoTheSpaceGroup) {
    setSpaceGroup(c2c());
    putl2();
    auto w = dumpWords(2);
    EXPECT_EQ(w[6], "R 7");
    EXPECT_EQ(w[10], "R 1");
    // An operator takes nine rotation words and then three translations; the second one fills 26
    // to 37.
    EXPECT_EQ(w[37], "R 0.5");              // translation z of operator 2
    EXPECT_EQ(w[38], "T 'c   '");           // symbol behind 2 operators
    EXPECT_EQ(w[54], "I 96");               // seminvariant block
    EXPECT_EQ(w[63], "I 3");
    // Unlike the symbol, this text goes two characters to a word, hence 8 words for 16 characters.
    EXPECT_EQ(w[64], "T 'h+  '");           // condition text
    EXPECT_EQ(w[72], "I 2");                // first modulus
    EXPECT_EQ(w[77], "I -1");
    EXPECT_EQ(w[78], "I 1");                // inverse index
    EXPECT_EQ(w[79], "I 2");
    EXPECT_EQ(w[86], "I 4");                // product table row 2: 2 1 4 3
    EXPECT_EQ(w.size(), 79u + 16);

    // Without the reset the checks below could pass on values still in place from before the
    // write.
    setSpaceGroup(SpaceGroup{});
    ASSERT_EQ(getl2(), 0);
    EXPECT_EQ(spaceGroup().nsym, 2);
    EXPECT_EQ(spaceGroup().nopall, 4);
    EXPECT_EQ(spaceGroup().centric, 1);
    EXPECT_EQ(spaceGroup().lattice, Lattice::C);
    EXPECT_DOUBLE_EQ(spaceGroup().points(), 2.0);
    EXPECT_EQ(spaceGroup().family, 2);
    EXPECT_EQ(spaceGroup().rot[1][0][0], -1);
    EXPECT_EQ(spaceGroup().trn24[1][2], 12);
    EXPECT_DOUBLE_EQ(spaceGroup().trn[1][2], 0.5);
    EXPECT_EQ(std::string(spaceGroup().symbol, 16), "c 2/c           ");
    EXPECT_EQ(std::string(spaceGroup().semtxt, 16), "h+l=2n          ");
    EXPECT_EQ(spaceGroup().semtab[0], 96);
    EXPECT_EQ(spaceGroup().semmod[0], 2);
    EXPECT_EQ(spaceGroup().semsum[2], -1);
    EXPECT_EQ(spaceGroup().mult[3][1], 3);
    EXPECT_EQ(lsqctl.opfirst, 14);
    EXPECT_EQ(lsttab.e[static_cast<size_t>(lsttab.count - 1)][3], 95 + 20);

    // Every lattice type with its list code and lattice points.
    struct Case {
        Lattice lattice;
        int code, points;
    } cases[] = {{Lattice::P, 1, 1}, {Lattice::A, 5, 2}, {Lattice::B, 6, 2}, {Lattice::C, 7, 2},
                 {Lattice::I, 2, 2}, {Lattice::F, 4, 4}, {Lattice::R, 3, 3}};
    // The operators stay those of C 2/c whatever the lattice; that is enough, as the loop looks
    // just at the lattice word, the type, the letter and the points.
    for (const Case& c : cases) {
        SpaceGroup g = c2c();
        g.lattice = c.lattice;
        setSpaceGroup(g);
        putl2();
        EXPECT_EQ(dumpWords(2)[6], "R " + std::to_string(c.code));
        setSpaceGroup(SpaceGroup{});
        ASSERT_EQ(getl2(), 0);
        EXPECT_EQ(spaceGroup().lattice, c.lattice);
        EXPECT_EQ(spaceGroup().letter, latticeLetter(c.lattice));
        EXPECT_EQ(spaceGroup().points(), c.points);
    }
}

TEST_F(SymmetryList, MissingListLeavesTheSpaceGroupAlone) {
    SpaceGroup g;
    g.nsym = 5;
    setSpaceGroup(g);
    // A missing list also returns 0, so a zero from getl2 does not show that anything was read;
    // the tests that read back look at the fields as well.
    EXPECT_EQ(getl2(), 0);
    EXPECT_EQ(spaceGroup().nsym, 5);
}

// The inverse of a fourfold rotation is its cube, which is not among the two operators, so the
// inverse table cannot be filled.
TEST_F(SymmetryList, SetWithoutAnInverseStopsTheRun) {
    const int four[3][3] = {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}};
    SpaceGroup g;
    g.nsym = 2;
    setOp(g, 0, kId, 0, 0, 0);
    setOp(g, 1, four, 0, 0, 0);
    setSpaceGroup(g);
    EXPECT_ANY_THROW(putl2());
}

TEST_F(SymmetryList, WorkStoreCopyKeepsItsOwnIndices) {
    SpaceGroup g = c2c();
    setSymbol(g, "C 2/C");
    setSpaceGroup(g);
    putl2();
    // The copy starts at word 1001, so its positions lie 1000 above those in the list: the
    // operators move from 14 to 1014.
    lstctl.lsqnxt = 1001;
    ASSERT_EQ(lsql2(), 0);
    EXPECT_EQ(lsqctl.opfirst, 1014);
    // Two operators of 12 words and the 16 symbol words lie before the seminvariant block, which
    // puts it at 1054.
    EXPECT_EQ(lsqctl.semblk, 1014 + 24 + 16);
    EXPECT_EQ(lsqctl.invtab, lsqctl.modblk + 6);
    EXPECT_EQ(lsqctl.prodtab, lsqctl.invtab + 2);
    // Four words past its start, the 4 x 4 product table begins row 2, whose first entry is 2.
    EXPECT_EQ(lsqstore(lsqctl.prodtab + 4).i(), 2);
    EXPECT_EQ(lsqstore(1014 + 24).text(), "c   ");
    EXPECT_EQ(lstctl.lsqnxt, 1001 + 95 + 20);
}

}  // namespace
}  // namespace zix::crystal

namespace zix::crystal {
namespace {

// Interpreted space groups survive list 2 unchanged.
TEST_F(SymmetryList, InterpretedGroupsRoundTrip) {
    const char* symbols[] = {"p -1", "p 21/c", "c 2/c", "p 21 21 21", "f m 3 m", "r -3", "i 41/a", "p 63/m m c",
                             "p 1", "f d d 2"};
    for (const char* s : symbols) {
        // Cleared for each symbol, so that nothing from the previous one can be taken for a result
        // of spglat.
        setSpaceGroup(SpaceGroup{});
        SpaceGroup named;
        setSymbol(named, s);
        int status = 0;
        const int shift[3] = {0, 0, 0};
        spglat(named.symbol, 0, shift, status);
        ASSERT_EQ(status, 0) << s;
        // A copy is needed: the current group is cleared before the reading, and want has to
        // outlast that.
        const SpaceGroup want = spaceGroup();
        putl2();
        setSpaceGroup(SpaceGroup{});
        ASSERT_EQ(getl2(), 0) << s;
        int n = want.nsym, nn = want.nopall;
        EXPECT_EQ(spaceGroup().nsym, n) << s;
        EXPECT_EQ(spaceGroup().nopall, nn) << s;
        EXPECT_EQ(spaceGroup().centric, want.centric) << s;
        EXPECT_EQ(spaceGroup().lattice, want.lattice) << s;
        EXPECT_EQ(spaceGroup().family, want.family) << s;
        EXPECT_EQ(std::string(spaceGroup().symbol, 16), std::string(want.symbol, 16)) << s;
        // Operators are compared over the nsym stored ones, the product table below over the full
        // nopall in both directions.
        for (int m = 0; m < n; ++m) {
            for (int i = 0; i < 3; ++i) {
                for (int j = 0; j < 3; ++j) EXPECT_EQ(spaceGroup().rot[m][i][j], want.rot[m][i][j]) << s << m;
                EXPECT_EQ(spaceGroup().trn24[m][i], want.trn24[m][i]) << s << m;
                EXPECT_DOUBLE_EQ(spaceGroup().trn[m][i], want.trn[m][i]) << s << m;
            }
        }
        for (int a = 0; a < nn; ++a)
            for (int b = 0; b < nn; ++b) EXPECT_EQ(spaceGroup().mult[a][b], want.mult[a][b]) << s;
        for (int k = 0; k < 10; ++k) EXPECT_EQ(spaceGroup().semtab[k], want.semtab[k]) << s;
        // A zero character in semtxt comes back from the list as a blank, so it is compared as
        // one.
        for (int k = 0; k < 16; ++k)
            EXPECT_EQ(spaceGroup().semtxt[k], want.semtxt[k] == '\0' ? ' ' : want.semtxt[k]) << s;
        EXPECT_EQ(spaceGroup().semcnt, want.semcnt) << s;
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(spaceGroup().semmod[k], want.semmod[k]) << s;
            EXPECT_EQ(spaceGroup().semsum[k], want.semsum[k]) << s;
        }
    }
}

}  // namespace
}  // namespace zix::crystal

namespace zix::crystal {
namespace {

// The three numberings of the lattice types, the letter and the lattice
// points, both ways.
TEST(LatticeTypes, NumberingsLettersAndPoints) {
    struct Case {
        Lattice lattice;
        int index, listCode, interpreter;
        char letter;
        int points;
    } cases[] = {{Lattice::P, 1, 1, 1, 'p', 1}, {Lattice::A, 2, 5, 2, 'a', 2}, {Lattice::B, 3, 6, 3, 'b', 2},
                 {Lattice::C, 4, 7, 4, 'c', 2}, {Lattice::I, 5, 2, 6, 'i', 2}, {Lattice::F, 6, 4, 5, 'f', 4},
                 {Lattice::R, 7, 3, 7, 'r', 3}};
    for (const Case& c : cases) {
        EXPECT_EQ(latticeIndex(c.lattice), c.index) << c.letter;
        EXPECT_EQ(listLatticeCode(c.lattice), c.listCode) << c.letter;
        EXPECT_EQ(interpreterLattice(c.lattice), c.interpreter) << c.letter;
        EXPECT_EQ(latticeLetter(c.lattice), c.letter);
        EXPECT_EQ(latticePoints(c.lattice), c.points) << c.letter;
        EXPECT_EQ(latticeFromIndex(c.index), c.lattice) << c.letter;
        EXPECT_EQ(latticeFromListCode(c.listCode), c.lattice) << c.letter;
        EXPECT_EQ(latticeFromInterpreter(c.interpreter), c.lattice) << c.letter;
        EXPECT_EQ(latticeFromLetter(c.letter), c.lattice) << c.letter;
    }
    // Numbers outside 1..7 and other letters read as P.
    for (int n : {0, 8, -1}) {
        EXPECT_EQ(latticeFromIndex(n), Lattice::P) << n;
        EXPECT_EQ(latticeFromListCode(n), Lattice::P) << n;
        EXPECT_EQ(latticeFromInterpreter(n), Lattice::P) << n;
    }
    EXPECT_EQ(latticeFromLetter('x'), Lattice::P);
}

}  // namespace
}  // namespace zix::crystal
