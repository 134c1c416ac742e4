// The entries of the automatic conditions on a structure file: the default
// conditions from lists 1, 2, 3 and 5 (the atoms moved onto their sites in
// the work copy of list 5), and the rewrites of the stored list 12.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "lists/crystal_lists.h"
#include "lists/layout/atoms.h"
#include "lists/layout/content.h"
#include "lists/layout/list_header.h"
#include "lists/liststore.h"
#include "lists/strfile.h"
#include "lists/workstore.h"
#include "refine/conditions.h"
#include "refine/defcon.h"
#include "refine/parmap.h"
#include "control/runctl.h"
#include "tests/common/jobqueue.h"
#include "tests/crystal/siteref.h"
#include "tests/lists/sffixture.h"
#include "tests/refine/model_lists.h"

using zix::control::cmdLsq;
using zix::lists::lsql12;
using zix::lists::lsql1;
using zix::lists::lsql22;
using zix::lists::lsql3;
using zix::lists::lsql5;
using zix::lists::lsqstore;
using zix::lists::lstdsc;
using zix::lists::putl1;
using zix::lists::putl2;
using zix::lists::setWorkStoreNext;

namespace zix::refine {
namespace {

namespace l5 = lists::l5;

using fixture::storeAtoms;
using fixture::storeContent;

std::vector<std::string> storedCards() {
    setWorkStoreNext(1);
    EXPECT_EQ(lsql12(), 0);
    std::vector<std::string> out;
    for (const CardRecord& c : loadedCards().cards) {
        std::string t = c.text();
        while (!t.empty() && t.back() == ' ') t.pop_back();
        out.push_back(t);
    }
    return out;
}

// Lists 1, 3, 5 and 12 loaded and the parameter map of the cards built.
void loadParameterMapOfTheCards() {
    setWorkStoreNext(1);
    ASSERT_EQ(lsql1(), 0);
    ASSERT_EQ(lsql3(), 0);
    ASSERT_EQ(lsql5(), 0);
    ASSERT_EQ(lsql12(), 0);
    int s = 0;
    ASSERT_EQ(parmap(s), 0);
    ASSERT_EQ(lsql22(), 0);
}

class ConditionEntries : public test::StructureFile {
protected:
    void SetUp() override {
        StructureFile::SetUp();
        const double cell[6] = {10.1, 10.1, 12.7, 90, 90, 90};
        ASSERT_EQ(testref::loadSiteGroup("p 4 m m", cell), 0);
        putl1(cell);
        putl2();
        storeContent({"C", "H", "O"});
        // c2 on the fourfold axis, o1 partly occupied on it, h1 riding.
        storeAtoms({{"C", "C1", 0.11, 0.23, 0.31, 1.0},
                    {"C", "C2", 0.004, 0.997, 0.30, 1.0},
                    {"O", "O1", 0.5, 0.5, 0.1, 0.05},
                    {"H", "H1", 0.15, 0.27, 0.35, 1.0}});
        setWorkStoreNext(1);
    }
};

TEST_F(ConditionEntries, DefaultConditionsFromTheLists) {
    ASSERT_EQ(defcon(1), 0);
    // The work copy of list 5: c2 on its site with the occupancy 1/8, the
    // partly occupied o1 keeps its own.
    const lists::WordView c2 = lsqstore.view(lstdsc.atrec + lstdsc.atlen);
    EXPECT_NEAR(c2.get(l5::atom::kX), 0.0, 1e-6);
    EXPECT_NEAR(c2.get(l5::atom::kY), 1.0, 1e-6);  // the same axis, one cell on
    EXPECT_FLOAT_EQ(c2.get(l5::atom::kOccupancy), 0.125f);
    const lists::WordView o1 = lsqstore.view(lstdsc.atrec + 2 * lstdsc.atlen);
    EXPECT_FLOAT_EQ(o1.get(l5::atom::kOccupancy), 0.05f);
    EXPECT_EQ(storedCards(), (std::vector<std::string>{"full", "fix   c1           z", "fix   c2       x y",
                                                       "fix   o1       x y", "ride  c h", "ride  o h",
                                                       "fix h b[iso]", "end"}));
}

TEST_F(ConditionEntries, RewritesOfTheStoredCards) {
    ASSERT_EQ(defcon(2), 0);
    int status = 9;
    // Hydrogen atoms gone: their cards go.
    storeAtoms({{"C", "C1", 0.11, 0.23, 0.31, 1.0}});
    setWorkStoreNext(1);
    ASSERT_EQ(lsql3(), 0);
    ASSERT_EQ(lsql5(), 0);
    ASSERT_EQ(lsql12(), 0);
    EXPECT_EQ(hcond(status), 0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(storedCards(), (std::vector<std::string>{"diag", "fix   c1           z", "fix   c2       x y",
                                                       "fix   o1       x y", "end"}));
    setWorkStoreNext(1);
    ASSERT_EQ(lsql12(), 0);
    EXPECT_EQ(setdiag(status), 0);
    EXPECT_EQ(storedCards().front(), "diag");
    // c1 is isotropic: the tie of its displacement terms goes.
    ASSERT_EQ(rdcrds({"full", "equi c1 11 22", "equi c1 x y", "end"}), 0);
    setWorkStoreNext(1);
    ASSERT_EQ(lsql5(), 0);
    ASSERT_EQ(lsql12(), 0);
    EXPECT_EQ(isocon(status), 0);
    EXPECT_EQ(storedCards(), (std::vector<std::string>{"full", "equi c1 x y", "end"}));
}

TEST_F(ConditionEntries, SiteCardsForTheUsersConditions) {
    // The user's cards refine everything: the special positions and the
    // floating origin are added.
    storeAtoms({{"C", "C1", 0.11, 0.23, 0.31, 1.0}, {"C", "C2", 0.0, 0.0, 0.30, 1.0}, {"C", "C3", 0.2, 0.3, 0.4, 1.0}});
    ASSERT_EQ(rdcrds({"full", "fix c3 oc", "end"}), 0);
    loadParameterMapOfTheCards();
    int status = 9;
    EXPECT_EQ(spcon(status), 0);
    EXPECT_EQ(status, 0);
    // The map's work copy: c2's coordinates in block 1 still (its cards
    // were written anew with the largest block of the three).
    EXPECT_EQ(loadedParameterMap().entry(2, 1).block, 1);
    EXPECT_EQ(storedCards(), (std::vector<std::string>{"full", "fix c3 oc", "fix   c1           z",
                                                       "fix   c2       x y", "end"}));
    // Run again on its own result: nothing changes.
    loadParameterMapOfTheCards();
    EXPECT_EQ(spcon(status), 0);
    EXPECT_EQ(storedCards(), (std::vector<std::string>{"full", "fix c3 oc", "fix   c1           z",
                                                       "fix   c2       x y", "end"}));
    // The origin held by c2, the first refined atom, when c1 is fixed.
    ASSERT_EQ(rdcrds({"full", "fix c1", "end"}), 0);
    loadParameterMapOfTheCards();
    EXPECT_EQ(spcon(status), 0);
    EXPECT_EQ(storedCards(), (std::vector<std::string>{"full", "fix c1", "fix   c2       x y z", "end"}));
    // A refined atom with its z fixed holds the origin already.
    ASSERT_EQ(rdcrds({"full", "fix c3 z", "end"}), 0);
    loadParameterMapOfTheCards();
    EXPECT_EQ(spcon(status), 0);
    EXPECT_EQ(storedCards(), (std::vector<std::string>{"full", "fix c3 z", "fix   c2       x y", "end"}));
}

// The default cards name the atoms by the labels the program writes (up to
// eight characters, two a word in list 5); each card reads back and fixes
// the coordinates of the atom it names, and only those.
TEST_F(ConditionEntries, DefaultCardsOfTheProgramsLabelsReadBack) {
    storeContent({"C", "Cl", "Fe", "Sc", "H"});
    // The first atom holds the floating origin (z); the others stand on the
    // fourfold axis or on the twofold axis at (0, 1/2, z): x and y fixed.
    storeAtoms({{"Cl", "Cl(12)", 0.21, 0.33, 0.31, 1.0},
                {"C", "C(1)", 0.0, 0.0, 0.1, 1.0},
                {"Fe", "Fe(1)", 0.5, 0.5, 0.2, 1.0},
                {"C", "C(123)", 0.0, 0.5, 0.3, 1.0},
                {"Sc", "Sc(1)", 0.0, 0.0, 0.4, 1.0},
                {"Cl", "Cl(1234)", 0.5, 0.5, 0.6, 1.0},
                {"Cl", "X(1000)", 0.0, 0.5, 0.8, 1.0},
                {"H", "H(12345)", 0.5, 0.0, 0.9, 1.0}});
    ASSERT_EQ(defcon(1), 0);
    const std::vector<std::string> cards = storedCards();
    for (const char* label : {"cl(12)", "c(1)", "fe(1)", "c(123)", "sc(1)", "cl(1234)", "x(1000)", "h(12345)"})
        EXPECT_NE(std::find_if(cards.begin(), cards.end(),
                               [&](const std::string& c) { return c.find(std::string(" ") + label + " ") != std::string::npos; }),
                  cards.end())
            << label;
    loadParameterMapOfTheCards();
    const auto& map = loadedParameterMap();
    EXPECT_EQ(map.entry(1, 1).block, 1);
    EXPECT_EQ(map.entry(1, 2).block, 1);
    EXPECT_EQ(map.entry(1, 3).block, 0);
    for (int k = 2; k <= 8; ++k) {
        EXPECT_EQ(map.entry(k, 1).block, 0) << k;
        EXPECT_EQ(map.entry(k, 2).block, 0) << k;
        EXPECT_EQ(map.entry(k, 3).block, 1) << k;
    }
}

TEST_F(ConditionEntries, DefaultCardOfASection) {
    testing::setjob({{cmdLsq, {"defa diag", "cycl 3"}}}, 1);
    int status = 9, line = 1;
    EXPECT_EQ(sr12(status, line, 2), 0);
    EXPECT_EQ(status, -1);  // the default conditions take the place of the cards
    EXPECT_EQ(line, 1);
    EXPECT_EQ(storedCards(), (std::vector<std::string>{"diag", "fix   c1           z", "fix   c2       x y",
                                                       "fix   o1       x y", "ride  c h", "ride  o h",
                                                       "fix h b[iso]", "end"}));
}

}  // namespace
}  // namespace zix::refine
