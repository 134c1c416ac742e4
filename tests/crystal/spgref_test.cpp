// The interpreter against the reference table of tests/crystal/data/spgref.txt
// (written by tools/spg_ref.py from independent crystallographic tables).
//
// For every symbol of the table the interpreter either refuses it (allowed
// only for non-standard settings) or gives the same group up to a shift of
// origin: same rotations, same translations after the shift (modulo the
// centring vectors), hence the same absences, and the same phase
// restrictions once the shift is accounted for. The seminvariant table of
// the symbol must single out exactly the structure seminvariants.
#include <gtest/gtest.h>

#include <cstdlib>

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "crystal/semmatrix.h"
#include "crystal/spacegroup.h"
#include "crystal/spgtab.h"
#include "tests/crystal/spgref.h"

using zix::lists::Lattice;
using zix::lists::latticeFromLetter;
using zix::lists::latticePoints;
using zix::lists::SpaceGroup;

namespace zix::crystal {
namespace {

using namespace testref;

class SpgReference : public ::testing::Test {
protected:
    static const std::vector<RefEntry>& ref() {
        static const std::vector<RefEntry> r = loadReference();
        return r;
    }
};

TEST_F(SpgReference, TableIsComplete) {
    const auto& r = ref();
    ASSERT_GT(r.size(), 500u);
    std::map<int, int> standards;
    for (const RefEntry& e : r) standards[e.number] += e.standard;
    EXPECT_EQ(standards.size(), 230u);
    for (const auto& [n, c] : standards) EXPECT_EQ(c, 1) << n;
}

TEST_F(SpgReference, GroupsAgreeUpToOrigin) {
    std::vector<std::string> wrong;
    int refused = 0;
    for (const RefEntry& e : ref()) {
        SymbolInterpretation r = decodeSymbol(e.sym);
        if (r.status != 0) {
            if (e.standard) wrong.push_back(e.sym + ": standard symbol refused");
            ++refused;
            continue;
        }
        if (r.group.nopall != e.order || (r.group.centric == 1) != (e.centric == 1) || latticePoints(e.sym[0]) != e.nlatt) {
            wrong.push_back(e.sym + ": operator count, centric flag or lattice");
            continue;
        }
        V3 s;
        if (!findShift(e, r, s)) {
            wrong.push_back(e.sym + ": different group");
            continue;
        }
        // Absences and phase restrictions follow from the operators; check
        // them the way the rest of the program uses them.
        std::string why;
        for (int h = -3; h <= 3 && why.empty(); ++h)
            for (int k = -3; k <= 3 && why.empty(); ++k)
                for (int l = -3; l <= 3 && why.empty(); ++l) {
                    const V3 hv = {h, k, l};
                    if (hv == V3{0, 0, 0}) continue;
                    if ((h != 0 ? h : (k != 0 ? k : l)) < 0) continue;
                    if (!allowedByCentring(hv, e.ltr)) continue;
                    bool refAbsent = false;
                    for (const V3& a : e.absent) refAbsent |= a == hv;
                    if (absentByOps(hv, r) != refAbsent) why = "absence of " + std::to_string(h) + " " +
                                                                std::to_string(k) + " " + std::to_string(l);
                }
        for (const auto& [hv, p] : e.restr) {
            const int expect = ((p - 15 * dot(hv, s.data())) % 180 + 360) % 180;
            if (restriction(hv, r) != expect && why.empty())
                why = "phase restriction of " + std::to_string(hv[0]) + " " + std::to_string(hv[1]) + " " +
                      std::to_string(hv[2]);
        }
        if (!why.empty()) wrong.push_back(e.sym + ": " + why);
    }
    std::string all;
    for (const std::string& w : wrong) all += "  " + w + "\n";
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " symbols wrong (" << refused << " refused):\n" << all;
}

TEST_F(SpgReference, OriginsStayWhereTheOriginRulesPutThem) {
    // The interpreter's origin is a convention of its own (the origin table
    // and the 4_2-screw rule); tests/crystal/data/spg_origins.txt keeps, for
    // every symbol, the shift that takes the reference operators to the
    // interpreter's (the first in x, y, z order, in twenty-fourths). A
    // changed table entry or rule moves an origin. ZIX_WRITE_ORIGINS=file
    // writes the table afresh instead of comparing.
    const std::string path = std::string(ZIX_SOURCE_DIR) + "/tests/crystal/data/spg_origins.txt";
    std::map<std::string, V3> now;
    for (const RefEntry& e : ref()) {
        const SymbolInterpretation r = decodeSymbol(e.sym);
        V3 s{};
        if (r.status == 0 && findShift(e, r, s)) now[e.sym] = s;
    }
    if (const char* out = std::getenv("ZIX_WRITE_ORIGINS")) {
        std::ofstream f(out);
        f << "# symbol|shift from the reference operators to the interpreter's, twenty-fourths\n";
        for (const RefEntry& e : ref())
            if (now.count(e.sym)) f << e.sym << '|' << now[e.sym][0] << ' ' << now[e.sym][1] << ' ' << now[e.sym][2] << '\n';
        GTEST_SKIP() << "written " << out;
    }
    std::ifstream in(path);
    ASSERT_TRUE(in) << path;
    std::map<std::string, V3> kept;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        const size_t bar = line.find('|');
        std::istringstream v(line.substr(bar + 1));
        V3 s{};
        v >> s[0] >> s[1] >> s[2];
        kept[line.substr(0, bar)] = s;
    }
    EXPECT_GT(kept.size(), 500u);
    std::string moved;
    for (const auto& [sym, s] : kept) {
        const auto at = now.find(sym);
        if (at == now.end() || at->second != s) moved += "  " + sym + "\n";
    }
    EXPECT_EQ(now.size(), kept.size());
    EXPECT_TRUE(moved.empty()) << "origins moved:\n" << moved;
}

TEST_F(SpgReference, SeminvariantTablesSelectTheSeminvariants) {
    std::vector<std::string> wrong;
    for (const RefEntry& e : ref()) {
        if (!e.standard) continue;
        SymbolInterpretation r = decodeSymbol(e.sym);
        if (r.status != 0) continue;  // reported by the group test
        std::string why;
        for (int h = -6; h <= 6 && why.empty(); ++h)
            for (int k = -6; k <= 6 && why.empty(); ++k)
                for (int l = -6; l <= 6 && why.empty(); ++l) {
                    const V3 hv = {h, k, l};
                    if (!allowedByCentring(hv, e.ltr) || absentByOps(hv, r)) continue;
                    if (seminvariantByTable(hv, r.group.semcode) != seminvariantByRef(hv, e))
                        why = std::to_string(h) + " " + std::to_string(k) + " " + std::to_string(l);
                }
        if (!why.empty()) wrong.push_back(e.sym + " (code " + std::to_string(r.group.semcode) + "): " + why);
    }
    std::string all;
    for (const std::string& w : wrong) all += "  " + w + "\n";
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " groups:\n" << all;
}

// The matrix worked out from the rotations and the lattice, for every
// setting (the centred triclinic, monoclinic and tetragonal cells among
// them); the interpreter keeps the table of the symbol type wherever that
// selects the same reflections, so conventional settings keep their words.
TEST_F(SpgReference, WorkedOutMatricesSelectTheSeminvariantsOfEverySetting) {
    std::vector<std::string> wrong;
    std::vector<std::string> refitted;
    for (const RefEntry& e : ref()) {
        SymbolInterpretation r = decodeSymbol(e.sym);
        if (r.status != 0) continue;  // reported by the group test
        SpaceGroup g = r.group;
        g.lattice = e.nlatt == 1 ? Lattice::P : latticeFromLetter(e.sym[0]);
        const crystal::SeminvariantMatrix m = crystal::seminvariantMatrixOf(g);
        if (!m.ok) {
            wrong.push_back(e.sym + ": no matrix");
            continue;
        }
        std::string why;
        for (int h = -6; h <= 6 && why.empty(); ++h)
            for (int k = -6; k <= 6 && why.empty(); ++k)
                for (int l = -6; l <= 6 && why.empty(); ++l) {
                    const V3 hv = {h, k, l};
                    if (!allowedByCentring(hv, e.ltr)) continue;
                    bool ss = true;
                    for (int j = 0; j < 3; ++j) ss = ss && dot(hv, m.rows[j]) % 192 == 0;
                    if (ss != seminvariantByRef(hv, e))
                        why = std::to_string(h) + " " + std::to_string(k) + " " + std::to_string(l);
                }
        if (!why.empty()) wrong.push_back(e.sym + ": " + why);
        if (crystal::fitSeminvariantTable(g)) refitted.push_back(e.sym);
    }
    std::string all;
    for (const std::string& w : wrong) all += "  " + w + "\n";
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " settings:\n" << all;
    const std::vector<std::string> unconventional = {"a -1",      "b -1",    "c -1",     "f -1",   "i -1",
                                                     "c 1 1 2",   "c 1 1 21", "f 2/m",    "f 1 2/m 1", "c 4 2 2",
                                                     "c 4 2 21",  "c -4 2 m"};
    for (const std::string& u : unconventional)
        EXPECT_NE(std::find(refitted.begin(), refitted.end(), u), refitted.end()) << u << " keeps its table";
    for (const std::string& f : refitted)
        EXPECT_NE(std::find(unconventional.begin(), unconventional.end(), f), unconventional.end())
            << f << " lost the table of its symbol type";
}

}  // namespace
}  // namespace zix::crystal
