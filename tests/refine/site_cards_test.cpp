// Cards of atoms on special positions: the card images of hand cases, and
// for a point of every special position of space groups of every crystal
// family the constraints that the cards carry (after the card reader) equal
// those of the site symmetry in tests/refine/data/site_constraints.txt
// (written by tools/site_constraints_ref.py).
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <numeric>
#include <set>
#include <string>
#include <vector>

#include "crystal/speclib.h"
#include "lists/symmetry.h"
#include "refine/cards.h"
#include "refine/sitecards.h"
#include "tests/crystal/siteref.h"
#include "tests/crystal/spgref.h"

namespace zix::refine {
namespace {

SiteEntry allRefined() {
    SiteEntry e;
    for (int s = 1; s <= 10; ++s) e.block[s] = 1;
    return e;
}

std::string trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

struct ImageCase {
    const char* what;
    int codes[10];
    bool anisotropic;
    std::vector<std::string> images;
};

TEST(SiteCards, ImagesOfHandCases) {
    const std::vector<ImageCase> cases = {
        {"mirror z", {1, 2, 0, 4, 5, 6, 7, 8, 9, 2}, false, {"fix   c1           z"}},
        {"general", {1, 2, 3, 4, 5, 6, 7, 8, 9, 1}, true, {}},
        {"x,x,z", {1, 1, 3, 4, 5, 6, 7, 8, 9, 2}, false, {"equi  c1       x y"}},
        {"x,-x,z", {1, -1, 3, 4, 5, 6, 7, 8, 9, 2}, false, {"equi  c1       x y", "fact  c1        y  -1."}},
        {"x,2x,z", {1, 21, 3, 4, 5, 6, 7, 8, 9, 2}, false, {"equi  c1       x y", "fact  c1        y   2."}},
        {"x,x,x", {1, 1, 1, 4, 5, 6, 7, 8, 9, 3}, false, {"equi  c1       x y", "equi  c1       x z"}},
        {"origin, anisotropic 2/m", {0, 0, 0, 4, 5, 6, 0, 8, 0, 4}, true,
         {"fix   c1       x y z", "fix   c1        23", "fix   c1        12"}},
        {"cubic", {0, 0, 0, 4, 4, 4, 7, 7, 7, 48}, true,
         {"fix   c1       x y z", "equi  c1          11 22", "equi  c1          11 33", "equi  c1          12 23",
          "equi  c1          12 13"}},
        // U13 = -U23 and U12 = -U23: U23 follows U12 with -1, U13 equals U12.
        {"cubic, signs", {0, 0, 0, 4, 4, 4, 7, -7, -7, 6}, true,
         {"fix   c1       x y z", "equi  c1          11 22", "equi  c1          11 33", "equi  c1          12 23",
          "equi  c1          12 13", "fact  c1          23 -1."}},
        // x,0,0 in a trigonal group: U13 = U23 / 2 and U12 = U22 / 2, which
        // in the coefficients is b13 = b23 / 2 and b12 = b22.
        {"trigonal x,0,0", {1, 0, 0, 4, 5, 6, 27, 7, 15, 2}, true,
         {"fix   c1         y z", "equi  c1          23 13", "equi  c1          22 12", "fact  c1          13  0.5"}},
    };
    for (const ImageCase& c : cases) {
        SiteCards out = spccrd(0, c.codes, "c1", allRefined(), c.anisotropic);
        EXPECT_EQ(out.status, 0);
        std::vector<std::string> got;
        for (const std::string& s : out.images) {
            EXPECT_EQ(s.size(), 80u);
            got.push_back(trimmed(s));
        }
        EXPECT_EQ(got, c.images) << c.what;
    }
}

TEST(SiteCards, RefinedCoordinatesAgainstTheSite) {
    const int mirror[10] = {1, 2, 0, 4, 5, 6, 7, 8, 9, 2};
    SiteEntry e = allRefined();
    // z refined on a mirror z = 1/4: a contradiction.
    EXPECT_EQ(spccrd(1, mirror, "c1", e, false).status, -1);
    // x fixed where the site leaves it free: a contradiction too.
    e.block[3] = 0;
    e.block[1] = 0;
    EXPECT_EQ(spccrd(1, mirror, "c1", e, false).status, -1);
    // Agreeing: nothing to write for the coordinates.
    e.block[1] = 1;
    SiteCards ok = spccrd(1, mirror, "c1", e, false);
    EXPECT_EQ(ok.status, 0);
    EXPECT_TRUE(ok.images.empty());
    // No coordinate refined: nothing checked.
    SiteEntry none;
    EXPECT_EQ(spccrd(1, mirror, "c1", none, false).status, 0);
    // A parameter that already follows another gets no second tie.
    const int xx[10] = {1, 1, 3, 4, 5, 6, 7, 8, 9, 2};
    SiteEntry f = allRefined();
    f.follows[2] = 1;
    EXPECT_TRUE(spccrd(0, xx, "c1", f, false).images.empty());
}

// ---- agreement with the site symmetry of the reference ----

struct RefSite {
    std::string sym, letter;
    double cell[6];
    double pos[3];
    int order, ncoord, nadp;
    std::vector<double> rot;  // 3x3 by rows
    std::vector<double> adp;  // nadp vectors of six coefficients
};

std::vector<double> numbers(const std::string& s) {
    std::vector<double> v;
    for (const std::string& t : testref::split(s, ',')) v.push_back(std::stod(t));
    return v;
}

std::vector<RefSite> loadSites() {
    std::vector<RefSite> out;
    std::ifstream in(std::string(ZIX_SOURCE_DIR) + "/tests/refine/data/site_constraints.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        auto f = testref::split(line, '|');
        RefSite s;
        s.sym = f[0];
        auto c = numbers(f[1]);
        for (int i = 0; i < 6; ++i) s.cell[i] = c[i];
        s.letter = f[2];
        auto p = numbers(f[3]);
        for (int i = 0; i < 3; ++i) s.pos[i] = p[i];
        s.order = std::stoi(f[4]);
        s.ncoord = std::stoi(f[5]);
        s.rot = numbers(f[6]);
        s.nadp = std::stoi(f[7]);
        if (s.nadp > 0) s.adp = numbers(f[8]);
        out.push_back(s);
    }
    return out;
}

void setupGroup(const RefSite& s) { ASSERT_EQ(testref::loadSiteGroup(s.sym, s.cell), 0) << s.sym; }

// The constraints a list of cards puts on the slots of one atom: fixed
// slots, and groups of tied slots whose shifts go with their weights.
struct Constraints {
    bool fixed[11] = {};
    int root[11] = {};
    double weight[11] = {};
    int findRoot(int s) { return root[s] == s ? s : root[s] = findRoot(root[s]); }
};

Constraints fromCards(const CardList& list) {
    Constraints c;
    for (int s = 1; s <= 10; ++s) {
        c.root[s] = s;
        c.weight[s] = 1.0;
    }
    for (const CardRecord& r : list.cards) {
        if (r.code() == kFix)
            for (int s = 1; s <= 10; ++s) c.fixed[s] = c.fixed[s] || r.word(3 + s) != 0;
        if (r.code() == kEqui) c.root[c.findRoot(r.word(7))] = c.findRoot(r.word(4));
        if (r.code() == kFact) c.weight[r.word(4)] = r.word(5) / 1000.0;
    }
    return c;
}

// Whether the shift v of slots first..last keeps the constraints; counts
// the free groups of those slots.
bool keeps(Constraints& c, const double* v, int first, int last) {
    std::map<int, double> ratio;
    for (int s = first; s <= last; ++s) {
        const double x = v[s - first];
        if (c.fixed[s]) {
            if (std::fabs(x) > 1e-6) return false;
            continue;
        }
        const int r = c.findRoot(s);
        const double q = x / c.weight[s];
        auto [it, fresh] = ratio.emplace(r, q);
        if (!fresh && std::fabs(it->second - q) > 1e-6) return false;
    }
    return true;
}

int freeGroups(Constraints& c, int first, int last) {
    std::set<int> roots;
    for (int s = first; s <= last; ++s)
        if (!c.fixed[s]) roots.insert(c.findRoot(s));
    return static_cast<int>(roots.size());
}

TEST(SiteCards, AgreeWithTheSiteSymmetryOfEveryFamily) {
    const auto sites = loadSites();
    ASSERT_GT(sites.size(), 200u);
    std::map<std::string, testref::RefEntry> refs;
    for (const auto& e : testref::loadReference()) refs[e.sym] = e;
    std::set<int> families;
    std::string current;
    testref::V3 shift{};
    std::vector<std::string> wrong;
    int withFactors = 0;
    for (const RefSite& rs : sites) {
        if (rs.sym != current) {
            current = rs.sym;
            ASSERT_TRUE(refs.count(rs.sym)) << rs.sym;
            SpgResult r = testref::decodeSymbol(rs.sym);
            ASSERT_EQ(r.status, 0) << rs.sym;
            ASSERT_TRUE(testref::findShift(refs[rs.sym], r, shift)) << rs.sym;
            setupGroup(rs);
            families.insert(spaceGroup().family);
        }
        const std::string what = rs.sym + " " + rs.letter;
        int site[144] = {};
        double atom[11] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1.0};
        for (int i = 0; i < 3; ++i) atom[i] = rs.pos[i] - shift[i] / 24.0;
        double result[11] = {};
        int codes[10] = {};
        sitsym(site, atom, result, codes, "C1", 1, 0, 2);
        ASSERT_EQ(codes[9], rs.order) << what;
        SiteCards out = spccrd(0, codes, "c1", allRefined(), true);
        std::vector<std::string> images = {"full"};
        images.insert(images.end(), out.images.begin(), out.images.end());
        images.push_back("end");
        CardList list = readCardImages(images, 100);
        if (!list.errors.empty()) {
            wrong.push_back(what + ": " + list.errors[0]);
            continue;
        }
        for (const CardRecord& r : list.cards) withFactors += r.code() == kFact;
        Constraints c = fromCards(list);
        for (int col = 0; col < 3; ++col) {
            const double v[3] = {rs.rot[col], rs.rot[3 + col], rs.rot[6 + col]};
            if (!keeps(c, v, 1, 3)) wrong.push_back(what + ": a free coordinate shift breaks the cards");
        }
        if (freeGroups(c, 1, 3) != rs.ncoord) wrong.push_back(what + ": free coordinates");
        for (int k = 0; k < rs.nadp; ++k)
            if (!keeps(c, &rs.adp[6 * k], 4, 9)) {
                std::string d;
                for (int i = 0; i < 9; ++i) d += std::to_string(codes[i]) + " ";
                for (auto& im : out.images) d += "[" + trimmed(im) + "]";
                wrong.push_back(what + ": a free displacement breaks the cards " + d);
            }
        if (freeGroups(c, 4, 9) != rs.nadp) wrong.push_back(what + ": free displacement parameters");
    }
    EXPECT_EQ(families.size(), 6u);  // every family of the space-group value
    EXPECT_GT(withFactors, 0);
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " wrong, first: " << (wrong.empty() ? "" : wrong[0]);
    for (std::size_t i = 0; i < wrong.size() && i < 15; ++i) ADD_FAILURE() << wrong[i];
}

}  // namespace
}  // namespace zix::refine
