// Cards of atoms on special positions: the card images of hand cases, and
// for a point of every special position of space groups of every crystal
// family the constraints that the cards carry (after the card reader) equal
// those of the site symmetry in tests/refine/data/site_constraints.txt
// (written by tools/site_constraints_ref.py); the same for the default
// conditions of whole structures, whose first atom also holds the origin
// along the directions in which it floats (tests/refine/data/polar_origins.txt).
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
#include "refine/defcon.h"
#include "refine/sitecards.h"
#include "tests/crystal/siteref.h"
#include "tests/crystal/spgref.h"

using zix::crystal::sitsym;
using zix::crystal::spcdat;
using zix::lists::spaceGroup;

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
    // Agreeing: nothing to write for the coordinates.
    e.block[3] = 0;
    SiteCards ok = spccrd(1, mirror, "c1", e, false);
    EXPECT_EQ(ok.status, 0);
    EXPECT_TRUE(ok.images.empty());
    // x fixed where the site leaves it free: the user's choice (it may fix
    // the origin), no contradiction.
    e.block[1] = 0;
    EXPECT_EQ(spccrd(1, mirror, "c1", e, false).status, 0);
    // At x,x,z: x fixed and y refined break the tie; both fixed keep it.
    const int xxz[10] = {1, 1, 3, 4, 5, 6, 7, 8, 9, 2};
    SiteEntry t = allRefined();
    t.block[1] = 0;
    EXPECT_EQ(spccrd(1, xxz, "c1", t, false).status, -1);
    t.block[2] = 0;
    EXPECT_EQ(spccrd(1, xxz, "c1", t, false).status, 0);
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

// A position of the constraints table: beside the site, the free
// coordinate shifts (3x3 by rows) and the free displacements (nadp vectors
// of six coefficients).
struct RefSite : testref::RefSite {
    std::vector<double> rot;
    int nadp = 0;
    std::vector<double> adp;
};

std::vector<RefSite> loadSites() {
    std::vector<RefSite> out;
    for (const testref::RefSite& t :
         testref::loadSiteTable(std::string(ZIX_SOURCE_DIR) + "/tests/refine/data/site_constraints.txt")) {
        RefSite s;
        static_cast<testref::RefSite&>(s) = t;
        s.rot = testref::reals(t.more.at(0));
        s.nadp = std::stoi(t.more.at(1));
        if (s.nadp > 0) s.adp = testref::reals(t.more.at(2));
        out.push_back(s);
    }
    return out;
}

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
    std::set<int> families;
    std::vector<std::string> wrong;
    int withFactors = 0;
    testref::forEachReferenceSite(sites, [&](const RefSite& rs, const std::array<double, 3>& x) {
        families.insert(spaceGroup().family);
        const std::string what = rs.sym + " " + rs.letter;
        int site[144] = {};
        double atom[11] = {x[0], x[1], x[2], 0, 0, 0, 0, 0, 0, 0, 1.0};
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
            return;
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
    });
    if (HasFatalFailure()) return;
    EXPECT_EQ(families.size(), 6u);  // every family of the space-group value
    EXPECT_GT(withFactors, 0);
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " wrong, first: " << (wrong.empty() ? "" : wrong[0]);
    for (std::size_t i = 0; i < wrong.size() && i < 15; ++i) ADD_FAILURE() << wrong[i];
}

// ---- default conditions of whole structures and the floating origin ----

constexpr int kMaxCardsForTest = 300;

struct PolarRef {
    std::string sym;
    double cell[6];
    std::vector<std::array<int, 3>> free;  // directions in which the origin floats
};

std::vector<PolarRef> loadOrigins() {
    std::vector<PolarRef> out;
    std::ifstream in(std::string(ZIX_SOURCE_DIR) + "/tests/refine/data/polar_origins.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        auto f = testref::split(line, '|');
        PolarRef p;
        p.sym = f[0];
        auto c = testref::reals(f[1]);
        for (int i = 0; i < 6; ++i) p.cell[i] = c[i];
        const int n = std::stoi(f[2]);
        auto v = n > 0 ? testref::reals(f[3]) : std::vector<double>{};
        for (int k = 0; k < n; ++k)
            p.free.push_back({static_cast<int>(v[3 * k]), static_cast<int>(v[3 * k + 1]), static_cast<int>(v[3 * k + 2])});
        out.push_back(p);
    }
    return out;
}

// The polar-axes code that the floating directions make (all of them lie
// along cell axes in the table); -1 when one does not.
int polarCode(const PolarRef& p) {
    int code = 0;
    for (const auto& v : p.free) {
        if (v == std::array<int, 3>{1, 0, 0}) code += 100;
        else if (v == std::array<int, 3>{0, 1, 0}) code += 10;
        else if (v == std::array<int, 3>{0, 0, 1}) code += 1;
        else return -1;
    }
    return code;
}

// The site of an atom as the default conditions take it from the library.
AtomSite librarySite(int k, const ConditionAtom& a) {
    AtomSite s;
    int site[144] = {};
    const double atom[11] = {a.params[0], a.params[1], a.params[2], 0, 0, 0, 0, 0, 0, 0, 1.0};
    double result[11] = {};
    sitsym(site, atom, result, s.codes.data(), a.label, k, 0, 2);
    s.params = a.params;
    return s;
}

// The constraints of the cards that name one atom (the default cards name
// one atom each).
Constraints fromCardsOf(const CardList& list, const std::string& label) {
    CardList mine;
    for (const CardRecord& r : list.cards) {
        if (r.word(2) == 0) continue;
        std::string names = r.text().substr(static_cast<std::size_t>(r.word(2)),
                                            static_cast<std::size_t>(r.word(3) - r.word(2) - 1));
        if (testref::split(trimmed(names.substr(names.find_first_not_of(' '))), ' ') == std::vector<std::string>{label})
            mine.cards.push_back(r);
    }
    return fromCards(mine);
}

// Rank of the rows of a 3 x n matrix (by rows) that `rows` picks.
int rankOfRows(const std::vector<std::array<double, 3>>& rows) {
    std::vector<std::array<double, 3>> m = rows;
    int rank = 0;
    for (int col = 0; col < 3 && rank < static_cast<int>(m.size()); ++col) {
        int piv = -1;
        for (int r = rank; r < static_cast<int>(m.size()); ++r)
            if (std::fabs(m[r][col]) > 1e-9) piv = r;
        if (piv < 0) continue;
        std::swap(m[piv], m[rank]);
        for (int r = 0; r < static_cast<int>(m.size()); ++r)
            if (r != rank) {
                const double f = m[r][col] / m[rank][col];
                for (int c = 0; c < 3; ++c) m[r][c] -= f * m[rank][c];
            }
        ++rank;
    }
    return rank;
}

TEST(SiteCards, PolarAxesOfTheLibraryAreTheFloatingOrigins) {
    const auto groups = loadOrigins();
    ASSERT_GT(groups.size(), 30u);
    int polar = 0;
    for (const PolarRef& p : groups) {
        ASSERT_EQ(testref::loadSiteGroup(p.sym, p.cell), 0) << p.sym;
        EXPECT_EQ(spcdat.polar, polarCode(p)) << p.sym;
        // The default conditions of a structure whose first atom stands on a
        // general position fix it along exactly those directions.
        ConditionAtom a;
        a.label = "c1";
        a.species = "c";
        const double points[][3] = {{0.1237, 0.2461, 0.3719}, {0.0813, 0.1689, 0.2917}, {0.3121, 0.4472, 0.0611},
                                    {0.1931, 0.0377, 0.4163}, {0.0613, 0.1377, 0.2291}, {0.1637, 0.0291, 0.0853}};
        a.params = {0, 0, 0, 3.0, 0, 0, 0, 0, 0, 1.0};
        for (const auto& q : points) {
            for (int i = 0; i < 3; ++i) a.params[static_cast<std::size_t>(i)] = q[i];
            if (librarySite(1, a).codes[9] == 1) break;
        }
        ASSERT_EQ(librarySite(1, a).codes[9], 1) << p.sym << ": no general position";
        const DefaultConditions d = defaultConditions(MatrixCard::full, {a, a}, {"c"}, spcdat.polar, librarySite);
        CardList list = readCardImages(d.images, 100);
        ASSERT_TRUE(list.errors.empty()) << p.sym << ": " << list.errors[0];
        Constraints c = fromCards(list);
        EXPECT_EQ(freeGroups(c, 1, 3), 3 - static_cast<int>(p.free.size())) << p.sym;
        for (const auto& v : p.free) {
            const double shift[3] = {double(v[0]), double(v[1]), double(v[2])};
            EXPECT_FALSE(keeps(c, shift, 1, 3)) << p.sym << ": the origin still floats";
        }
        polar += !p.free.empty();
    }
    EXPECT_GE(polar, 9);
}

TEST(SiteCards, DefaultConditionsOfWholeStructuresAgreeWithTheSiteSymmetry) {
    const auto sites = loadSites();
    std::map<std::string, PolarRef> origins;
    for (const PolarRef& p : loadOrigins()) origins[p.sym] = p;
    // The groups in table order, each with its positions.
    std::vector<std::vector<RefSite>> groups;
    for (const RefSite& rs : sites) {
        if (groups.empty() || groups.back().front().sym != rs.sym) groups.emplace_back();
        groups.back().push_back(rs);
    }
    std::vector<std::string> wrong;
    int anchoredOnASite = 0;
    for (const auto& g : groups) {
        const RefSite& first = g.front();
        ASSERT_TRUE(origins.count(first.sym)) << first.sym;
        testref::V3 shift{};
        ASSERT_NO_FATAL_FAILURE(testref::setUpReferenceGroup(first, shift));
        // The positions in reverse order, so that the origin lies on the
        // most special one in some groups and on a line or plane in others.
        std::vector<ConditionAtom> atoms;
        std::vector<const RefSite*> ref;
        for (auto it = g.rbegin(); it != g.rend(); ++it) {
            ConditionAtom a;
            a.label = "a" + std::to_string(atoms.size() + 1);
            a.species = "c";
            const std::array<double, 3> x = testref::ourPoint(*it, shift);
            for (int i = 0; i < 3; ++i) a.params[static_cast<std::size_t>(i)] = x[static_cast<std::size_t>(i)];
            a.params[3] = a.params[6] = a.params[8] = 0.01;
            a.params[9] = 1.0;
            atoms.push_back(a);
            ref.push_back(&*it);
        }
        const DefaultConditions d = defaultConditions(MatrixCard::full, atoms, {"c"}, spcdat.polar, librarySite);
        const CardList list = readCardImages(d.images, kMaxCardsForTest);
        if (!list.errors.empty()) {
            wrong.push_back(first.sym + ": " + list.errors[0]);
            continue;
        }
        for (std::size_t k = 0; k < atoms.size(); ++k) {
            const RefSite& rs = *ref[k];
            const std::string what = rs.sym + " " + rs.letter + " as " + atoms[k].label;
            Constraints c = fromCardsOf(list, atoms[k].label);
            // The site's free shifts; on the first atom without their
            // components along the axes in which the origin floats.
            int ncoord = rs.ncoord;
            std::array<bool, 3> floating{};
            if (k == 0)
                for (const auto& v : origins[rs.sym].free)
                    for (int i = 0; i < 3; ++i) floating[i] = floating[i] || v[i] != 0;
            std::vector<std::array<double, 3>> rows;
            for (int i = 0; i < 3; ++i)
                if (floating[i]) rows.push_back({rs.rot[3 * i], rs.rot[3 * i + 1], rs.rot[3 * i + 2]});
            const int anchored = rankOfRows(rows);
            ncoord -= anchored;
            if (k == 0 && anchored > 0 && rs.ncoord < 3) ++anchoredOnASite;
            for (int col = 0; col < 3; ++col) {
                double v[3] = {rs.rot[col], rs.rot[3 + col], rs.rot[6 + col]};
                for (int i = 0; i < 3; ++i)
                    if (floating[i]) v[i] = 0.0;
                if (!keeps(c, v, 1, 3)) wrong.push_back(what + ": a free coordinate shift breaks the cards");
            }
            if (freeGroups(c, 1, 3) != ncoord) wrong.push_back(what + ": free coordinates");
            for (int m = 0; m < rs.nadp; ++m)
                if (!keeps(c, &rs.adp[6 * m], 4, 9)) wrong.push_back(what + ": a free displacement breaks the cards");
            if (freeGroups(c, 4, 9) != rs.nadp) wrong.push_back(what + ": free displacement parameters");
        }
    }
    EXPECT_GT(anchoredOnASite, 0);  // some origin held by an atom on a special line or plane
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " wrong, first: " << (wrong.empty() ? "" : wrong[0]);
    for (std::size_t i = 0; i < wrong.size() && i < 15; ++i) ADD_FAILURE() << wrong[i];
}

}  // namespace
}  // namespace zix::refine
