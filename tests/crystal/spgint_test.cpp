// Symbol syntax, normalisation and the interpretation of known symbols.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "crystal/spacegroup.h"

namespace zix::crystal {
namespace {

// 16 symbol characters from a text, as the data section prepares them.
std::string sym16(std::string s) {
    s.resize(16, ' ');
    return s;
}

SymbolInterpretation decode(const std::string& s, int flag = 0, int sx = 0, int sy = 0, int sz = 0) {
    std::string w = sym16(s);
    spgnrm(w.data());
    int shift[3] = {sx, sy, sz};
    return interpretSymbol(w.data(), flag, shift);
}

TEST(Spgchk, CompactsAndReturnsLengthInModeZero) {
    std::string t = "p   21/c    ";
    int mode = 0, status = 7;
    spgchk(t, static_cast<int>(t.size()), mode, status);
    EXPECT_EQ(t, "p 21/c      ");
    EXPECT_EQ(mode, 6);
    EXPECT_EQ(status, 7);  // mode 0 leaves the status alone
    std::string lead = "  a  b ";
    mode = 0;
    spgchk(lead, 7, mode, status);
    EXPECT_EQ(lead, " a b   ");
    EXPECT_EQ(mode, 4);
}

TEST(Spgchk, SyntaxOfSymbols) {
    struct Case { const char* text; int status; };
    const Case cases[] = {
        {"p 21/c", 0}, {"p 21 21 21", 0}, {"f m -3 m", 0}, {"p -1", 0}, {"i 41/a m d", 0},
        {"p 65 2 2", 0}, {"r -3 c", 0}, {"p 42/n b c", 0}, {"p  63/m  m  c", 0}, {"c 1 2/c 1", 0},
        {"p 5", -1},          // no five-fold axis
        {"p 2 2 2 2", -1},    // a fourth group
        {"p21/c", -1},        // no blank after the lattice letter
        {"x 2", -1},          // unknown lattice letter
        {"p 2x", -1},         // unknown character
        {"p 22", -1},         // a screw digit must be below the axis order
        {"p 2 -", -1},        // "-" alone at the end
        {"p 2m", -1},         // letter not after "/"
        {"p mm", -1},         // a second letter
        {"p -421", -1},       // three items
        {"p 2/", -1},         // "/" without a letter
        {"p /m", -1},         // "/" without digits
        {"p", -1},            // no group at all
        {"p 1 2 1 extra words", -1},
        {"-p 2ac 2ab", -1},   // a Hall symbol
        {"p 2ac 2ab", -1},
    };
    for (const Case& c : cases) {
        std::string t = c.text;
        int mode = 1, status = 0;
        spgchk(t, static_cast<int>(t.size()), mode, status);
        EXPECT_EQ(status, c.status) << c.text;
    }
}

TEST(Spgnrm, LowerCaseAndCubicMinusThree) {
    struct Case { const char* in; const char* out; };
    const Case cases[] = {{"F M -3 M", "f m 3 m"}, {"p a -3", "p a 3"}, {"i a -3 d", "i a 3 d"},
                          {"p -3 m 1", "p -3 m 1"}, {"P 21/C", "p 21/c"}};
    for (const Case& c : cases) {
        std::string w = sym16(c.in);
        spgnrm(w.data());
        EXPECT_EQ(w, sym16(c.out)) << c.in;
    }
}

TEST(Spgdecode, ShortMonoclinicIsBUnique) {
    SymbolInterpretation r = decode("p 21/c");
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.type, 34);
    EXPECT_EQ(r.group.family, 2);
    EXPECT_EQ(r.group.centric, 1);
    ASSERT_EQ(r.group.nopall, 4);
    const int rots[4][3][3] = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
                               {{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}},
                               {{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}},
                               {{1, 0, 0}, {0, -1, 0}, {0, 0, 1}}};
    const int trn[4][3] = {{0, 0, 0}, {0, 12, 12}, {0, 0, 0}, {0, 12, 12}};
    for (int op = 0; op < 4; ++op) {
        EXPECT_EQ(std::memcmp(r.group.rot[op], rots[op], sizeof rots[op]), 0) << op;
        EXPECT_EQ(std::memcmp(r.group.trn24[op], trn[op], sizeof trn[op]), 0) << op;
    }
    // Inverse pairs and the identity in the product table.
    EXPECT_EQ(r.group.mult[1][1], 1);
    EXPECT_EQ(r.group.mult[1][2], 4);
}

TEST(Spgdecode, KnownSymbols) {
    struct Case { const char* sym; int type, family, acentric, nops; };
    const Case cases[] = {
        {"p 21 21 21", 11, 3, 1, 4}, {"f m -3 m", 44, 6, 0, 48}, {"p -1", 32, 1, 0, 2},
        {"p 1", 1, 1, 1, 1},         {"c m", 3, 2, 1, 2},        {"p 63/m m c", 42, 5, 0, 24},
        {"r -3", 37, 5, 0, 6},       {"i 41/a", 38, 4, 0, 8},    {"p -4 21 m", 15, 4, 1, 8},
        {"p 1 1 21/b", 35, 2, 0, 4}, {"p 21/b 1 1", 33, 2, 0, 4}, {"p 43 3 2", 31, 6, 1, 24},
    };
    for (const Case& c : cases) {
        SymbolInterpretation r = decode(c.sym);
        ASSERT_EQ(r.status, 0) << c.sym;
        EXPECT_EQ(r.type, c.type) << c.sym;
        EXPECT_EQ(r.group.family, c.family) << c.sym;
        EXPECT_EQ(r.group.centric, 1 - c.acentric) << c.sym;
        EXPECT_EQ(r.group.nopall, c.nops) << c.sym;
    }
}

TEST(Spgdecode, RefusesWhatItCannotInterpret) {
    // Syntactically valid but no symbol type (code K outside the table), and
    // plain syntax errors: never an empty or partial group.
    for (const char* s : {"p 4 2 m", "p 2 2", "p 4/m -3 2/m", "p 6 3", "p 5", "p 2 2 2 2", "p21/c", "p 1 1 1/m"}) {
        SymbolInterpretation r = decode(s);
        EXPECT_EQ(r.status, -1) << s;
        EXPECT_EQ(r.group.nopall, 0) << s;
    }
}

TEST(Spgdecode, OriginShiftText) {
    SymbolInterpretation r = decode("p 21 21 21", 1, 6, 0, 0);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(std::string(r.origintext), "( origin shift = 1/4    0    0  )");
    SymbolInterpretation q = decode("p 1", 1, 8, 3, 12);
    EXPECT_EQ(std::string(q.origintext), "( origin shift = 1/3  1/8  1/2  )");
    // The shift replaces the interpreter's own origin. A centrosymmetric
    // group must keep its inversion at the origin (its operators are stored
    // as a first half and that half times -1): shifts that move it away are
    // refused, shifts that keep it there accepted.
    EXPECT_EQ(decode("p 21/c", 1, 0, 6, 6).status, 0);
    EXPECT_EQ(decode("p 21/c", 1, 0, 18, 6).status, 0);
    EXPECT_EQ(decode("p 21/c", 1, 12, 0, 0).status, -1);
    EXPECT_EQ(decode("p 21/c", 1, 6, 6, 6).status, -1);
    EXPECT_EQ(decode("c 2/c", 1, 0, 0, 6).status, 0);
    EXPECT_EQ(decode("c 2/c", 1, 12, 12, 6).status, 0);
    EXPECT_EQ(decode("c 2/c", 1, 0, 0, 0).status, -1);
    EXPECT_EQ(decode("p 21 21 21", 1, 6, 0, 0).status, 0);
    SymbolInterpretation r0 = decode("p -1");
    EXPECT_EQ(std::string(r0.origintext), std::string(33, ' '));
}

}  // namespace
}  // namespace zix::crystal
