// Special positions: site groups, restriction codes, printed restrictions,
// site symbols, polar axes, against hand cases and the reference positions
// of tests/crystal/data/sites.txt (written by tools/spg_sites.py).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <string>

#include "crystal/spacegroup.h"
#include "crystal/speclib.h"
#include "crystal/spltab.h"
#include "lists/crystal_lists.h"
#include "lists/symmetry.h"
#include "platform/units.h"
#include "tests/crystal/siteref.h"
#include "tests/crystal/spgref.h"

using zix::lists::spaceGroup;
using zix::platform::rewindUnit;
using zix::platform::opnseq;
using zix::platform::rdline;

namespace zix::crystal {
namespace {

// Interprets a symbol into the space group in place, sets the cell and loads speclib.
void setup(const char* sym, double a, double b, double c, double al, double be, double ga) {
    const double cell[6] = {a, b, c, al, be, ga};
    // A failed assertion leaves just this helper; the calling test runs on with whatever group is
    // loaded.
    ASSERT_EQ(testref::loadSiteGroup(sym, cell), 0) << sym;
}

// What sitsym hands back. The tests read site as three blocks of 48, with the signed numbers of
// the site's symmetry operations from word 96 on. In result, words 0 to 2 are the position and
// word 10 the occupancy. In codes, 0 to 2 restrict the coordinates, 3 to 8 the displacement
// parameters, and 9 is the order of the site group. ret is -1 on a special position and 1 on a
// general one.
struct Site {
    int site[144] = {};
    double result[11] = {};
    int codes[10] = {};
    int ret = 0;
};

// Works on the group, cell and tolerance that setup left in the shared data, so setup has to come
// first. The atom goes in with occupancy 1, so result[10] shows directly what the site made of it.
Site run(double x, double y, double z, int mode) {
    Site s;
    double atom[11] = {x, y, z, 0, 0, 0, 0, 0, 0, 0, 1.0};
    s.ret = sitsym(s.site, atom, s.result, s.codes, "C1", 1, 0, mode);
    return s;
}

TEST(Speclib, TablesAndCodes) {
    EXPECT_EQ(spl::mainRowCount(), spl::kNumMainRows);
    EXPECT_TRUE(spl::mainKeysUnique());
    const int id[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const int inv[3][3] = {{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}};
    EXPECT_EQ(matcod(id), 273);
    EXPECT_EQ(matcod(inv), 140049);
    // The 64 rotations are distinct and orders match their powers.
    std::set<int> codes;
    for (int t = 1; t <= 64; ++t) {
        int m[3][3];
        spl::rotationMatrix(t, m);
        codes.insert(matcod(m));
    }
    // Equal matrix codes would merge in the set and make it smaller than 64.
    EXPECT_EQ(codes.size(), 64u);
    for (int t = 1; t <= 32; ++t) {
        int m[3][3], p[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        spl::rotationMatrix(t, m);
        // Starting from the identity, p is multiplied by the matrix as often as its order says and
        // must end as the identity again, for a 4-fold after four products.
        for (int k = 0; k < spl::rotationOrder(t); ++k) {
            // The product is built in q because p is still being read; it is copied back once
            // complete.
            int q[3][3] = {};
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    for (int l = 0; l < 3; ++l) q[i][j] += p[i][l] * m[l][j];
            std::memcpy(p, q, sizeof p);
        }
        EXPECT_EQ(std::memcmp(p, id, sizeof p), 0) << spl::rotationImage(t);
    }
    std::set<int> ck, ak;
    for (int c = 1; c <= spl::kNumCoordClasses; ++c) {
        int k[3];
        spl::coordCodes(c, k);
        // Ten is added to each code to make negative ones positive, and each then gets two decimal
        // digits: codes 1, 1, 3 become 111113.
        ck.insert(10000 * (k[0] + 10) + 100 * (k[1] + 10) + k[2] + 10);
    }
    EXPECT_EQ(ck.size(), static_cast<size_t>(spl::kNumCoordClasses));
    for (int u = 1; u <= spl::kNumAdpClasses; ++u) {
        int k[6];
        spl::adpCodes(u, k);
        // Codes above 9 spill into the neighbouring digits here, so different rows could in
        // principle give one sum. That could only make the count too small and fail the test; it
        // cannot hide a repeated row.
        ak.insert(k[0] * 100000 + k[1] * 10000 + k[2] * 1000 + k[3] * 100 + k[4] * 10 + k[5] + 50 * (k[3] > 9));
    }
    EXPECT_EQ(ak.size(), static_cast<size_t>(spl::kNumAdpClasses));
}

TEST(Speclib, InversionCentreInPMinus1) {
    setup("p -1", 10, 11, 12, 90, 90, 90);
    Site s = run(0.0, 0.0, 0.0, 3);
    EXPECT_EQ(s.ret, -1);
    EXPECT_EQ(s.codes[9], 2);
    EXPECT_EQ(s.site[0], -1);  // the inversion, signed order -1
    EXPECT_EQ(s.site[96], -1);
    // The centre fixes the three coordinates, code 0, but leaves the six displacement parameters
    // free, each with its own number from 4 to 9.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(s.codes[i], 0);
    for (int i = 3; i < 9; ++i) EXPECT_EQ(s.codes[i], i + 1);
    int key = 0;
    EXPECT_EQ(sitnam(s.site, s.codes, 1, key), "-1    ");
    EXPECT_EQ(key, 20719);
    EXPECT_EQ(std::string(rstlin.text + 64, 6), "-1    ");
}

TEST(Speclib, GeneralPositionAndModeOne) {
    setup("p 21/c", 10, 11, 12, 90, 100, 90);
    Site g = run(0.13, 0.21, 0.37, 3);
    EXPECT_EQ(g.ret, 1);
    EXPECT_EQ(g.codes[9], 1);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(g.codes[i], i + 1);
    EXPECT_DOUBLE_EQ(g.result[10], 1.0);
    EXPECT_EQ(g.site[0], 1);
    EXPECT_EQ(g.site[48], 1);
    EXPECT_EQ(g.site[96], 1);
    Site s = run(0.5, 0.0, 0.0, 1);  // an inversion centre, site group only
    EXPECT_EQ(s.ret, -1);
    EXPECT_EQ(s.codes[9], 2);
    // Mode 1 finds the centre and its order 2 but leaves the codes at 1 to 9, as for a general
    // position; the zeros for fixed coordinates do not appear.
    for (int i = 0; i < 9; ++i) EXPECT_EQ(s.codes[i], i + 1);
}

TEST(Speclib, NearAxisMovesOntoIt) {
    // P2, b unique, a = 10: an atom 0.2 A from the axis has its image 0.4 A
    // away and is put on the axis; exactly at the tolerance still counts.
    setup("p 2", 10, 10, 10, 90, 90, 90);
    // The image lies at x = -0.02, so the two are 0.04 x 10 = 0.4 A apart, inside the tolerance of
    // 0.6 that setup put in place. The free y stays at 0.3, and the occupancy is halved by the
    // site's order 2.
    Site s = run(0.02, 0.3, 0.0, 2);
    EXPECT_EQ(s.ret, -1);
    EXPECT_NEAR(s.result[0], 0.0, 1e-12);
    EXPECT_NEAR(s.result[1], 0.3, 1e-12);
    EXPECT_DOUBLE_EQ(s.result[10], 0.5);
    spcdat.tol = 0.4;
    Site t = run(0.02, 0.3, 0.0, 2);
    EXPECT_EQ(t.codes[9], 2);
    spcdat.tol = 0.39;
    Site u = run(0.02, 0.3, 0.0, 2);
    EXPECT_EQ(u.codes[9], 1);
    // The tolerance is shared data, so the usual value is put back.
    spcdat.tol = 0.6;
}

TEST(Speclib, MindstKeepsTheFirstOfEqualDistances) {
    setup("p 1", 10, 10, 10, 90, 90, 90);
    const double p[3] = {0.0, 0.0, 0.0}, img[3] = {0.5, 0.5, 0.5};
    double d = 0, sh[3];
    // All eight corners at plus or minus one half are equally far, the square root of 3 x 25. The
    // result must be the first one met, so that it does not depend on rounding.
    mindst(p, img, d, sh);
    EXPECT_NEAR(d, std::sqrt(75.0), 1e-12);
    EXPECT_EQ(sh[0], 0.5);
    EXPECT_EQ(sh[1], 0.5);
    EXPECT_EQ(sh[2], 0.5);
    const double img2[3] = {-0.25, 1.75, 0.1};
    // sh is the image itself after whole cells are taken off, not the translation: 1.75 becomes
    // -0.25, two cells back.
    mindst(p, img2, d, sh);
    EXPECT_NEAR(sh[0], -0.25, 1e-12);
    EXPECT_NEAR(sh[1], -0.25, 1e-12);
    EXPECT_NEAR(sh[2], 0.1, 1e-12);
}

TEST(Speclib, PolarAxesAndWarning) {
    setup("p 2", 10, 11, 12, 90, 95, 90);
    // The decimal digits stand for x, y and z, with 1 for a free direction: 10 is y, 111 all three
    // and 1 is z.
    EXPECT_EQ(spcdat.polar, 10);
    int ios = 0;
    opnseq(6, "", 0, 0, 1, 1, ios);
    fltorg();
    rewindUnit(6);
    std::string line;
    std::vector<std::string> lines;
    while (rdline(6, line) == 0) lines.push_back(line);
    // The warning is the middle one of three lines, so the count is checked before lines[1] is
    // read.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], " *** warning *** freely floating origin along  y ");
    setup("p 21/c", 10, 11, 12, 90, 95, 90);
    EXPECT_EQ(spcdat.polar, 0);
    setup("p 1", 10, 11, 12, 80, 95, 100);
    EXPECT_EQ(spcdat.polar, 111);
    setup("p 4 m m", 10, 10, 12, 90, 90, 90);
    EXPECT_EQ(spcdat.polar, 1);
}

TEST(Speclib, PrintedRestrictions) {
    struct Case { int codes[9]; const char* text; };
    const Case cases[] = {
        {{1, 2, 3, 4, 5, 6, 7, 8, 9}, "  x   y   z  11  22   33   23   13   12   "},
        {{1, 1, 3, 4, 4, 6, 7, -7, 9}, "  x   x   z  11  11   33   23  -23   12   "},
        {{1, 21, 3, 4, 5, 6, 27, 7, 15}, "  x  x*2  z  11  22   33  23*2  23  22/2  "},
    };
    for (const Case& c : cases) {
        int codes[10];
        // A case holds nine codes, so the copy leaves the tenth, the order of the site group, to
        // be set by hand.
        std::memcpy(codes, c.codes, sizeof c.codes);
        codes[9] = 2;
        prtrst(codes, "C1", 1, 0);
        // Codes above 20 print as twice a parameter, those between 11 and 19 as half of one: 27 is
        // 23*2 and 15 is 22/2, while -7 is -23.
        EXPECT_EQ(std::string(rstlin.text + 19, 42), c.text);
    }
}

TEST(Speclib, TypicalDisplacementRestrictions) {
    struct Case { const char* sym; double a, c, g; double x, y, z; int codes[9]; const char* name; };
    const Case cases[] = {
        // 2-fold along b.
        {"p 2", 10, 12, 90, 0.0, 0.3, 0.0, {0, 2, 0, 4, 5, 6, 0, 8, 0}, ".2.   "},
        // 4-fold along c.
        {"p 4", 10, 12, 90, 0.0, 0.0, 0.3, {0, 0, 3, 4, 4, 6, 0, 0, 0}, "4..   "},
        // 3-fold along c, hexagonal axes.
        {"p 3", 10, 12, 120, 0.0, 0.0, 0.3, {0, 0, 3, 4, 4, 6, 0, 0, 14}, "3..   "},
        // 3-fold along [111].
        {"p 21 3", 10, 10, 90, 0.1, 0.1, 0.1, {1, 1, 1, 4, 4, 4, 7, 7, 7}, ".3.   "},
        // 2-fold along [110].
        {"p 4 2 2", 10, 12, 90, 0.2, 0.2, 0.0, {1, 1, 0, 4, 4, 6, 7, -7, 9}, "..2   "},
    };
    for (const Case& c : cases) {
        // The a of the case serves for b as well. For the 3-fold with gamma 120, code 14 in the
        // last place ties U12 to half of parameter 4, which is U11.
        setup(c.sym, c.a, c.a, c.c, 90, 90, c.g);
        Site s = run(c.x, c.y, c.z, 3);
        EXPECT_EQ(s.ret, -1) << c.sym;
        for (int i = 0; i < 9; ++i) EXPECT_EQ(s.codes[i], c.codes[i]) << c.sym << " code " << i + 1;
        int key = 0;
        EXPECT_EQ(sitnam(s.site, s.codes, 0, key), c.name) << c.sym;
    }
}

TEST(Speclib, Noblnk) {
    std::string t = "a b c";
    int n = -1;
    noblnk(t, 5, n);
    // The text is closed up to the left and filled with blanks to its old length; n is the number
    // of characters kept, 0 for a blank text.
    EXPECT_EQ(t, "abc  ");
    EXPECT_EQ(n, 3);
    std::string b = "    ";
    noblnk(b, 4, n);
    EXPECT_EQ(b, "    ");
    EXPECT_EQ(n, 0);
}

// ---- against the reference positions ----

// Parameter number and coefficient of a restriction code.
void param(int c, int& id, double& coef) {
    // The test for 20 must come before the one for 10, as 21 passes both. Thus 27 gives parameter
    // 7 with 2, 14 gives 4 with 0.5 and -7 gives 7 with -1. Code 0 gives number 0 with 1, so
    // callers have to leave out fixed values themselves.
    if (c > 20) { id = c - 20; coef = 2.0; }
    else if (c > 10) { id = c - 10; coef = 0.5; }
    else if (c < 0) { id = -c; coef = -1.0; }
    else { id = c; coef = 1.0; }
}

TEST(Speclib, AgreesWithReferencePositions) {
    const auto sites = testref::loadSiteTable(std::string(ZIX_SOURCE_DIR) + "/tests/crystal/data/sites.txt");
    // A table file that cannot be opened yields an empty list, and the loop below would then pass
    // without checking a site.
    ASSERT_GT(sites.size(), 200u);
    std::set<int> families;
    // Problems are collected instead of asserted one by one, so a single run names all the sites
    // that disagree.
    std::vector<std::string> wrong;
    testref::forEachReferenceSite(sites, [&](const testref::RefSite& rs, const std::array<double, 3>& x) {
        families.insert(spaceGroup().family);
        const int nadp = std::stoi(rs.more.at(0));
        const std::string what = rs.sym + " " + rs.letter;
        Site s = run(x[0], x[1], x[2], 2);
        if (s.codes[9] != rs.order) {
            wrong.push_back(what + ": order " + std::to_string(s.codes[9]) + " not " + std::to_string(rs.order));
            // The further checks rest on the right site group; this return leaves the visitor for
            // this site, and the walk goes on.
            return;
        }
        for (int i = 0; i < 3; ++i) {
            double d = s.result[i] - x[i];
            // Whole cells do not count as a move: 0.99 against -0.01 differs by 1, which rounds
            // away to 0.
            d -= std::round(d);
            if (std::fabs(d) > 1e-5) wrong.push_back(what + ": moved off its site");
        }
        if (rs.order == 1) return;
        // Free parameters: as many as the reference, and every one of them
        // a direction (or displacement tensor) that the site group keeps.
        std::set<int> cp, up;
        // Tied coordinates share a parameter number and so count once: codes 1, 1, 3 leave two
        // free parameters.
        for (int i = 0; i < 3; ++i)
            if (s.codes[i] != 0) { int id; double cf; param(s.codes[i], id, cf); cp.insert(id); }
        for (int i = 3; i < 9; ++i)
            if (s.codes[i] != 0) { int id; double cf; param(s.codes[i], id, cf); up.insert(id); }
        if (static_cast<int>(cp.size()) != rs.ncoord) wrong.push_back(what + ": free coordinates");
        if (static_cast<int>(up.size()) != nadp) wrong.push_back(what + ": displacement parameters");
        // The order includes the identity, which the list from word 96 on leaves out at a special
        // position.
        const int count = s.codes[9] - 1;
        for (int p : cp) {
            double v[3] = {};
            for (int i = 0; i < 3; ++i) {
                int id; double cf;
                param(s.codes[i], id, cf);
                // The direction of one parameter, with the others at zero: codes 1, 21, 0 give (1,
                // 2, 0). Each operation of the site must map it onto itself.
                if (s.codes[i] != 0 && id == p) v[i] = cf;
            }
            for (int k = 1; k <= count; ++k) {
                const int sk = s.site[96 + k - 1];
                const int sg = sk < 0 ? -1 : 1;
                for (int i = 0; i < 3; ++i) {
                    double w = 0;
                    // The number counts from 1 and its sign carries the inversion, so -3 means
                    // minus the matrix rot[2]. Translations play no part for a direction.
                    for (int j = 0; j < 3; ++j) w += sg * spaceGroup().rot[std::abs(sk) - 1][i][j] * v[j];
                    if (std::fabs(w - v[i]) > 1e-9) wrong.push_back(what + ": coordinate pattern not kept");
                }
            }
        }
        // Rows and columns of the six displacement codes in their order 11, 22, 33, 23, 13, 12.
        static const int ui[6] = {0, 1, 2, 1, 0, 0}, uj[6] = {0, 1, 2, 2, 2, 1};
        for (int p : up) {
            double U[3][3] = {};
            for (int c = 0; c < 6; ++c) {
                const int code = s.codes[3 + c];
                int id; double cf;
                param(code, id, cf);
                if (code != 0 && id == p) U[ui[c]][uj[c]] = U[uj[c]][ui[c]] = cf;
            }
            for (int k = 1; k <= count; ++k) {
                // The sign is dropped here: in R U R-transposed the inversion enters twice and
                // cancels.
                const auto& R = spaceGroup().rot[std::abs(s.site[96 + k - 1]) - 1];
                for (int i = 0; i < 3; ++i)
                    for (int j = 0; j < 3; ++j) {
                        double w = 0;
                        for (int a = 0; a < 3; ++a)
                            for (int b = 0; b < 3; ++b) w += R[i][a] * U[a][b] * R[j][b];
                        if (std::fabs(w - U[i][j]) > 1e-9) wrong.push_back(what + ": displacement pattern not kept");
                    }
            }
        }
    });
    // The walk stops early when a group could not be set up, and the count of families would then
    // mislead.
    if (HasFatalFailure()) return;
    EXPECT_EQ(families.size(), 6u);
    std::string all;
    for (const auto& w : wrong) all += "  " + w + "\n";
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " problems:\n" << all;
}

}  // namespace
}  // namespace zix::crystal

namespace zix::crystal {
namespace {

TEST(Speclib, UnknownRestrictionsGiveNoSymbol) {
    setup("p 2", 10, 11, 12, 90, 95, 90);
    int ios = 0;
    opnseq(6, "", 0, 0, 1, 1, ios);
    int site[144] = {};
    site[0] = 2;
    // The codes are made by hand, as sitnam is to be given a combination that its tables do not
    // hold.
    const int codes[10] = {1, 21, 21, 4, 5, 6, 7, 8, 9, 2};  // x, 2x, 2x is no coordinate pattern
    int key = 0;
    EXPECT_EQ(sitnam(site, codes, 1, key), "h.y.s.");
    EXPECT_EQ(key, -1);
    EXPECT_EQ(std::string(rstlin.text + 64, 6), "h.y.s.");
    rewindUnit(6);
    std::string line;
    ASSERT_EQ(rdline(6, line), 0);
    // The error text is an 80-character line.
    std::string expect = " errore   1 21 21  4  5  6  7  8  9  2  113131  141516  171819        0  19";
    // The groups 113131, 141516 and 171819 are the nine codes with ten added to each, two digits
    // apiece: 1, 21, 21 become 11, 31, 31.
    expect.resize(80, ' ');
    EXPECT_EQ(line, expect);
}

}  // namespace
}  // namespace zix::crystal
