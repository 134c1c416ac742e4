// The interpretation put into the shared blocks, the printed block, the
// lattice, the seminvariant moduli and sin(theta)/lambda.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "control/numeric.h"
#include "crystal/spacegroup.h"
#include "lists/symmetry.h"
#include "platform/units.h"
#include "tests/crystal/spgref.h"

using zix::control::sympak;
using zix::lists::kMaxOps;
using zix::lists::Lattice;
using zix::lists::latticeIndex;
using zix::lists::spaceGroup;
using zix::platform::closeUnit;
using zix::platform::rewindUnit;
using zix::platform::opnseq;
using zix::platform::rdline;

namespace zix::crystal {
namespace {

// Interprets a symbol the way the data section does, with the listing on a
// scratch unit 6; returns the printed lines.
std::vector<std::string> interpret(const char* text, int& status, int flag = 0, int sx = 0, int sy = 0, int sz = 0) {
    std::string w = text;
    // spgnrm gets a bare pointer with no length and changes the text in place, so the buffer must
    // hold the full 16 characters first.
    w.resize(16, ' ');
    spgnrm(w.data());
    int ios = 0;
    // The unit must be open before spglat prints on it. EXPECT is used because gtest's ASSERT
    // macros return without a value, which a function returning lines cannot do.
    EXPECT_EQ(opnseq(6, "", 0, 0, 1, 1, ios), 0);
    const int shift[3] = {sx, sy, sz};
    spglat(w.data(), flag, shift, status);
    // Printing leaves the unit at its end, so without the rewind the loop below would read
    // nothing.
    rewindUnit(6);
    std::vector<std::string> lines;
    std::string line;
    while (rdline(6, line) == 0) lines.push_back(line);
    closeUnit(6);
    return lines;
}

TEST(Spglat, CubicFaceCentredCentrosymmetric) {
    // Starting from 9 means that a 0 afterwards must have been written by the call.
    int status = 9;
    interpret("f m -3 m", status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(spaceGroup().family, 6);
    EXPECT_EQ(spaceGroup().nopall, 48);
    // nsym counts only the first half of a centrosymmetric group: 48 operators, of which 24 are
    // stored before their negatives.
    EXPECT_EQ(spaceGroup().nsym, 24);
    EXPECT_EQ(spaceGroup().centric, 1);
    EXPECT_EQ(spaceGroup().lattice, Lattice::F);
    EXPECT_EQ(spaceGroup().points(), 4.0);
    // The block keeps the normalised symbol, in which the cubic -3 has become 3, padded to 16
    // characters. The explicit length avoids relying on a terminator.
    EXPECT_EQ(std::string(spaceGroup().symbol, 16), "f m 3 m         ");
    // The second half is the first half times -1.
    for (int op = 0; op < 24; ++op)
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b) EXPECT_EQ(spaceGroup().rot[op + 24][a][b], -spaceGroup().rot[op][a][b]);
    // Seminvariants: code 8 (g g g), then the face-centred moduli.
    EXPECT_EQ(spaceGroup().semcode, 8);
    // The same code 8 gives three moduli of 2 for p 21/c; the F lattice reduces them to a single
    // one.
    EXPECT_EQ(spaceGroup().semcnt, 1);
    EXPECT_EQ(spaceGroup().semmod[0], 2);
    EXPECT_EQ(spaceGroup().semmod[1], 0);
    EXPECT_EQ(spaceGroup().semmod[2], 0);
}

TEST(Spglat, TriclinicCentrosymmetric) {
    int status = 9;
    interpret("p -1", status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(spaceGroup().nsym, 1);
    EXPECT_EQ(spaceGroup().centric, 1);
    EXPECT_EQ(spaceGroup().lattice, Lattice::P);
    EXPECT_EQ(spaceGroup().points(), 1.0);
    EXPECT_EQ(spaceGroup().family, 1);
    // Indices count from 0 but entries count from 1: operator 2, the inversion, applied twice
    // gives operator 1, the identity.
    EXPECT_EQ(spaceGroup().mult[1][1], 1);
}

TEST(Spglat, LatticeIndexAndPoints) {
    struct Case { const char* sym; int latt; double nlatt; };
    const Case cases[] = {{"c 2/c", 4, 2.0}, {"i 41/a", 5, 2.0}, {"r -3", 7, 3.0}, {"a b a 2", 2, 2.0},
                          {"p 21 21 21", 1, 1.0}, {"f d d 2", 6, 4.0},
                          // Cubic operators with the letter R: a z term in a first row, lattice P.
                          {"r 2 3", 1, 1.0}};
    for (const Case& c : cases) {
        int status = 9;
        interpret(c.sym, status);
        ASSERT_EQ(status, 0) << c.sym;
        EXPECT_EQ(latticeIndex(spaceGroup().lattice), c.latt) << c.sym;
        EXPECT_EQ(spaceGroup().points(), c.nlatt) << c.sym;
    }
}

TEST(Spglat, SuccessiveSymbolsAreIndependent) {
    int status = 9;
    // The largest group goes first, so that anything the one-operator group fails to clear shows
    // up below.
    interpret("f m -3 m", status);
    ASSERT_EQ(status, 0);
    interpret("p 1", status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(spaceGroup().nopall, 1);
    EXPECT_EQ(spaceGroup().nsym, 1);
    EXPECT_EQ(spaceGroup().centric, 0);
    EXPECT_EQ(spaceGroup().lattice, Lattice::P);
    EXPECT_EQ(spaceGroup().points(), 1.0);
    EXPECT_EQ(spaceGroup().family, 1);
    // With one operator there is no product for this place, so it must be 0 and not an entry left
    // from the 48 operators.
    EXPECT_EQ(spaceGroup().mult[1][1], 0);
    EXPECT_EQ(spaceGroup().rot[1][0][0], 0);
    EXPECT_EQ(spaceGroup().rot[1][0][0], 0);
    EXPECT_EQ(spaceGroup().semcode, 1);
}

TEST(Spglat, RefusedSymbolLeavesTheBlockAlone) {
    int status = 0;
    interpret("p 21/c", status);
    ASSERT_EQ(status, 0);
    // This symbol passes the syntax check but matches no symbol type, so it is refused only at
    // interpretation.
    auto lines = interpret("p 4 2 m", status);
    EXPECT_EQ(status, -1);
    EXPECT_TRUE(lines.empty());
    // Family 2 and two operators are still those of p 21/c: a refusal must neither overwrite nor
    // clear the earlier group.
    EXPECT_EQ(spaceGroup().family, 2);
    EXPECT_EQ(spaceGroup().nsym, 4 / 2);
}

TEST(Spglat, PrintedBlock) {
    int status = 9;
    auto lines = interpret("p 21/c", status);
    ASSERT_EQ(status, 0);
    // Operators 3 and 4 are 1 and 2 negated, with translations brought back into the cell: y+1/2
    // becomes -y-1/2, printed as -y+1/2. Without an origin shift its text is 33 blanks.
    const std::vector<std::string> expect = {
        "",
        " Crystal family                             :  monoclinic  ",
        "",
        " Space group (centrosymmetric)              :  P 21/c          " + std::string(33, ' '),
        "",
        " Symmetry-operations",
        "",
        "   1)    x    ,   y    ,   z           2)   -x    ,   y+1/2,  -z+1/2          ",
        "   3)   -x    ,  -y    ,  -z           4)    x    ,  -y+1/2,   z+1/2          ",
        "",
        "",
        " Seminvariant condition :  g g g              ",
    };
    EXPECT_EQ(lines, expect);
    // Shifts are in 24ths of the cell edge, so 6 prints as 1/4; the flag 1 makes the shift count.
    auto shifted = interpret("p 21 21 21", status, 1, 6, 0, 0);
    ASSERT_GE(shifted.size(), 4u);
    EXPECT_EQ(shifted[3], " Space group (noncentrosymmetric)           :  P 21 21 21      ( origin shift = 1/4    0    0  )");
}

TEST(Smvmod, ModuliBlockByLattice) {
    struct Case { const char* sym; int cnt, m1, m2, m3, s1, s2, s3; };
    const Case cases[] = {
        {"p 21/c", 3, 2, 2, 2, 1, 1, 1},   // code 8, nothing further for P
        {"c 2/c", 2, 2, 2, 0, 1, 0, 1},    // C: count less one, modulus 3 moves to 2
        {"f m -3 m", 1, 2, 0, 0, 1, 1, 1}, // F centrosymmetric
        {"f d d 2", 1, 0, 0, 0, 0, 0, 1},  // F with type 10
        {"p -6", 1, 6, 0, 0, 2, 4, 3},     // P, type 23
    };
    for (const Case& c : cases) {
        int status = 9;
        interpret(c.sym, status);
        ASSERT_EQ(status, 0) << c.sym;
        EXPECT_EQ(spaceGroup().semcnt, c.cnt) << c.sym;
        // A zero modulus does not by itself mark an unused place: f d d 2 has a count of 1 and its
        // one modulus is 0. The count has to be read along with it.
        EXPECT_EQ(spaceGroup().semmod[0], c.m1) << c.sym;
        EXPECT_EQ(spaceGroup().semmod[1], c.m2) << c.sym;
        EXPECT_EQ(spaceGroup().semmod[2], c.m3) << c.sym;
        EXPECT_EQ(spaceGroup().semsum[0], c.s1) << c.sym;
        EXPECT_EQ(spaceGroup().semsum[1], c.s2) << c.sym;
        EXPECT_EQ(spaceGroup().semsum[2], c.s3) << c.sym;
    }
}

TEST(Smvmod, LatticeRulesForEverySymbolOfTheirKind) {
    // Over every symbol of the reference table: the F, I and R rules that
    // replace the moduli block, for each symbol type they name.
    int seen[3] = {0, 0, 0};
    for (const testref::RefEntry& e : testref::loadReference()) {
        // This first interpretation supplies the type, letter and centricity that select a rule;
        // the moduli themselves are checked after the full run through spglat.
        const SymbolInterpretation r = testref::decodeSymbol(e.sym);
        if (r.status != 0) continue;
        const lists::Lattice letter = lists::latticeFromLetter(r.group.letter);
        // Type 10 is left out because f d d 2 has modulus 0, not the 4 expected of other
        // noncentrosymmetric F groups.
        const bool fRule = letter == lists::Lattice::F && r.type != 10;
        const bool iRule = letter == lists::Lattice::I && (r.type == 12 || r.type == 16);
        const bool rRule = letter == lists::Lattice::R && r.group.centric == 0 && (r.type == 18 || r.type == 19);
        // Each rule needs a different lattice letter, so at most one can hold and the order of the
        // branches below does not matter.
        if (!fRule && !iRule && !rRule) continue;
        int status = 9;
        interpret(e.sym.c_str(), status);
        ASSERT_EQ(status, 0) << e.sym;
        EXPECT_EQ(spaceGroup().semcnt, 1) << e.sym;
        if (fRule) {
            ++seen[0];
            // For example, f m -3 m is centrosymmetric and gives 2.
            EXPECT_EQ(spaceGroup().semmod[0], r.group.centric == 0 ? 4 : 2) << e.sym;
            EXPECT_EQ(spaceGroup().semmod[1], 0) << e.sym;
            EXPECT_EQ(spaceGroup().semmod[2], 0) << e.sym;
            EXPECT_EQ(spaceGroup().semsum[0], 1) << e.sym;
            EXPECT_EQ(spaceGroup().semsum[1], 1) << e.sym;
        } else if (iRule) {
            ++seen[1];
            EXPECT_EQ(spaceGroup().semmod[0], 4) << e.sym;
            EXPECT_EQ(spaceGroup().semmod[1], 0) << e.sym;
            EXPECT_EQ(spaceGroup().semmod[2], 0) << e.sym;
            EXPECT_EQ(spaceGroup().semsum[0], 0) << e.sym;
            EXPECT_EQ(spaceGroup().semsum[1], 2) << e.sym;
            // The third entry can be negative, so these words must stay signed.
            EXPECT_EQ(spaceGroup().semsum[2], -1) << e.sym;
        } else {
            ++seen[2];
            EXPECT_EQ(spaceGroup().semsum[2], 0) << e.sym;
        }
    }
    // Without this check the test would also pass if the table held no symbol for one of the
    // rules.
    for (int n : seen) EXPECT_GT(n, 0);
}

TEST(Spglat, SeminvariantWordsAndPackedForm) {
    int status = 9;
    interpret("p 21/c", status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(std::string(spaceGroup().semtxt, 16), " g g g          ");
    const int semtab[10] = {96, 0, 0, 0, 96, 0, 0, 0, 96, 3};
    EXPECT_EQ(std::memcmp(spaceGroup().semtab, semtab, sizeof semtab), 0);
    // Operator 2 is -x, y+1/2, -z+1/2: rows packed as signed column numbers.
    const int pak[6] = {-1, 0, 2, 0, -3, 0};
    int pakrot[kMaxOps][6];
    double paktrn[kMaxOps][3];
    // Each row of a rotation takes two places: -x packs as -1 0 and y as 2 0. Since nsym is 2
    // here, only the first two operators are requested, and the arrays start uninitialised, so
    // nothing past index 1 may be read.
    sympak(spaceGroup().rot, spaceGroup().trn, spaceGroup().nsym, pakrot, paktrn);
    EXPECT_EQ(std::memcmp(pakrot[1], pak, sizeof pak), 0);
    EXPECT_DOUBLE_EQ(paktrn[1][1], 0.5);
    EXPECT_DOUBLE_EQ(spaceGroup().trn[1][2], 0.5);
    // The same translation is held twice, as a fraction and in 24ths: 12 / 24 = 0.5. Both must
    // agree.
    EXPECT_EQ(spaceGroup().trn24[1][2], 12);
    // The flattened table.
    EXPECT_EQ(spaceGroup().rot[1][0][0], -1);
    // Unlike the packed form, the full table includes the negated half: operator 4 is x, -y+1/2,
    // z+1/2.
    EXPECT_EQ(spaceGroup().rot[3][1][1], -1);
    EXPECT_DOUBLE_EQ(spaceGroup().trn[3][1], 0.5);
    EXPECT_EQ(spaceGroup().family, 2);
}

TEST(Sthl, SinThetaOverLambda) {
    // Cubic cell a = 10: s squared = (h^2 + k^2 + l^2) / 400.
    const double c[6] = {0.0025, 0.0025, 0.0025, 0.0, 0.0, 0.0};
    // 4 * 0.0025 = 0.01, whose root is 0.1.
    EXPECT_DOUBLE_EQ(sthl(c, 2, 0, 0), 0.1);
    EXPECT_DOUBLE_EQ(sthlSquared(c, 2, 0, 0), 0.01);
    const double m[6] = {0.01, 0.02, 0.03, 0.004, 0.005, 0.006};
    // The cross coefficients go with hk, hl and kl in that order: 0.004 * -2, 0.005 * 3 and 0.006
    // * -6. No factor 2 is applied, so the coefficients must already contain it.
    EXPECT_NEAR(sthl(m, 1, -2, 3), std::sqrt(0.01 + 0.08 + 0.27 - 0.008 + 0.015 - 0.036), 1e-15);
}

}  // namespace
}  // namespace zix::crystal
