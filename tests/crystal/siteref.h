// Puts a space group and a cell in place for the special-positions library:
// interprets the symbol, sets the cell words and loads the library; and
// walks the reference site tables (tests/crystal/data/sites.txt,
// tests/refine/data/site_constraints.txt) group by group. Shared by the
// site-symmetry tests and the tests of the site cards.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "crystal/spacegroup.h"
#include "crystal/speclib.h"
#include "lists/crystal_lists.h"
#include "platform/units.h"
#include "tests/crystal/spgref.h"

namespace zix::testref {

// Returns the interpreter's status (0 when the symbol was taken).
inline int loadSiteGroup(const std::string& sym, const double cell[6]) {
    std::string w = sym;
    w.resize(16, ' ');
    crystal::spgnrm(w.data());
    int ios = 0;
    platform::opnseq(6, "", 0, 0, 1, 1, ios);
    const int none[3] = {0, 0, 0};
    int status = 0;
    crystal::spglat(w.data(), 0, none, status);
    if (status != 0) return status;
    lists::fouprm.cell = {cell[0], cell[1], cell[2]};
    lists::fouprm.angdeg = {cell[3], cell[4], cell[5]};
    crystal::spcdat.init = -1;
    crystal::spcdat.tol = 0.6;
    crystal::spcini();
    return 0;
}

// A position of a reference site table: the group with its cell, the
// position's letter, a point of it in the reference setting, the order of
// its site group and its free coordinates; the table's further columns as
// they stand.
struct RefSite {
    std::string sym;
    double cell[6] = {};
    std::string letter;
    double pos[3] = {};
    int order = 0, ncoord = 0;
    std::vector<std::string> more;
};

// The numbers of a comma-separated column.
inline std::vector<double> reals(const std::string& column) {
    std::vector<double> v;
    for (const std::string& t : split(column, ',')) v.push_back(std::stod(t));
    return v;
}

// The positions of a table file (lines symbol|cell|letter|x,y,z|order|free|...,
// # comments).
inline std::vector<RefSite> loadSiteTable(const std::string& path) {
    std::vector<RefSite> out;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        const std::vector<std::string> f = split(line, '|');
        RefSite s;
        s.sym = f[0];
        const std::vector<double> c = reals(f[1]), p = reals(f[3]);
        for (int i = 0; i < 6; ++i) s.cell[i] = c[i];
        s.letter = f[2];
        for (int i = 0; i < 3; ++i) s.pos[i] = p[i];
        s.order = std::stoi(f[4]);
        s.ncoord = std::stoi(f[5]);
        s.more.assign(f.begin() + 6, f.end());
        out.push_back(s);
    }
    return out;
}

// The group of a site set up in the library with the site's cell, and the
// origin shift (twenty-fourths) from the reference setting to that of our
// symbol. Fails the running test when the group is not known.
inline void setUpReferenceGroup(const RefSite& site, V3& shift) {
    static const std::map<std::string, RefEntry> refs = [] {
        std::map<std::string, RefEntry> m;
        for (const RefEntry& e : loadReference()) m[e.sym] = e;
        return m;
    }();
    const auto ref = refs.find(site.sym);
    ASSERT_NE(ref, refs.end()) << site.sym;
    const crystal::SymbolInterpretation r = decodeSymbol(site.sym);
    ASSERT_EQ(r.status, 0) << site.sym;
    ASSERT_TRUE(findShift(ref->second, r, shift)) << site.sym;
    ASSERT_EQ(loadSiteGroup(site.sym, site.cell), 0) << site.sym;
}

// A site's point in the setting of our symbol.
inline std::array<double, 3> ourPoint(const RefSite& site, const V3& shift) {
    return {site.pos[0] - shift[0] / 24.0, site.pos[1] - shift[1] / 24.0, site.pos[2] - shift[2] / 24.0};
}

// Calls visit for every position of a table in order, with its group set up
// in the library and its point in our setting. Stops at a group that does
// not set up (the test has failed then).
template <class Site, class Visit>
void forEachReferenceSite(const std::vector<Site>& sites, Visit&& visit) {
    std::string current;
    V3 shift{};
    for (const Site& s : sites) {
        const RefSite& site = s;
        if (site.sym != current) {
            current = site.sym;
            setUpReferenceGroup(site, shift);
            if (::testing::Test::HasFatalFailure()) return;
        }
        visit(s, ourPoint(site, shift));
    }
}

}  // namespace zix::testref
