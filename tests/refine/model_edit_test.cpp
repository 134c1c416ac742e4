// The model edit of the model window over a structure file: getmod, atmedt
// and putmod change exactly the words they are asked to change in list 5.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "lists/crystal_lists.h"
#include "lists/layout/atoms.h"
#include "lists/layout/list_header.h"
#include "lists/liststore.h"
#include "lists/peak_list.h"
#include "lists/strfile.h"
#include "platform/word.h"
#include "refine/model_edit.h"
#include "tests/crystal/siteref.h"
#include "tests/lists/sffixture.h"
#include "tests/refine/model_lists.h"

namespace zix::refine {
namespace {

namespace l5 = lists::l5;
using platform::Word;

// The words of list 5 as stored in the file.
std::vector<Word> storedList5() {
    int times = 0, first = 0, last = 0, hdrlen = 0, length = 0;
    lists::dirget(5, times, first, last, hdrlen, length);
    std::vector<Word> w(static_cast<std::size_t>(last - first + 1));
    lists::dskrd(first, w, static_cast<int>(w.size()));
    return w;
}

// The file word of word `word` (from 1) of atom record `atom` (from 1).
std::size_t atomWord(int atom, int word) { return static_cast<std::size_t>(l5::atomWord(atom) + word - 2); }

// Six atoms, labels and symbols in lower case as the program stores them.
const std::vector<fixture::ModelAtom> kAtoms = {{"c", "c1", 0.11, 0.23, 0.31, 1.0}, {"c", "c2", 0.21, 0.27, 0.35, 1.0},
                                                {"n", "n3", 0.31, 0.17, 0.41, 1.0, 2.5}, {"o", "o4", 0.41, 0.29, 0.28, 1.0},
                                                {"c", "c5", 0.15, 0.33, 0.22, 1.0}, {"o", "o6", 0.35, 0.38, 0.19, 0.5}};

class ModelEdit : public test::StructureFile {
protected:
    void SetUp() override {
        StructureFile::SetUp();
        const double cell[6] = {7.1, 8.3, 9.5, 90, 101.5, 90};
        ASSERT_EQ(testref::loadSiteGroup("p 21/c", cell), 0);
        lists::putl1(cell);
        lists::putl2();
        fixture::storeContent({"c", "n", "o"});
        fixture::storeAtoms(kAtoms);
        int status = 0;
        getmod(status);  // list 12 made here once, so that the runs below start from the same lists
        ASSERT_EQ(status, 0);
    }
    void setView(float first) {
        lists::ViewMatrix v;
        v.m = {first, 0.1f, 0.2f, -0.1f, 0.9f, 0.3f, -0.2f, -0.3f, 0.8f};
        lists::setViewOrientation(v.m);
    }
};

// Every word of `after` equals that of `before` but the view words and x, y,
// z of atom `moved`; the list's version word counts one more store.
void expectOnlyMovedAndView(const std::vector<Word>& before, const std::vector<Word>& after, int moved) {
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t k = 0; k < after.size(); ++k) {
        const int word = static_cast<int>(k) + 1;
        const bool view = word >= l5::kView.word && word < l5::kView.word + l5::kView.count;
        const bool xyz = k >= atomWord(moved, l5::atom::kX.word) && k <= atomWord(moved, l5::atom::kZ.word);
        if (word == lists::head::kTimes.word)
            EXPECT_EQ(after[k].r(), before[k].r() + 1.0f);
        else if (!view && !xyz)
            EXPECT_EQ(after[k].bits, before[k].bits) << "word " << word;
    }
}

TEST_F(ModelEdit, MovingOneAtomChangesOnlyItsCoordinatesAndTheView) {
    const std::array<double, 6> to = {0.5, 0.125, 0.75, 0, 0, 0};
    int status = -9;
    for (const bool bonds : {false, true}) {
        SCOPED_TRACE(bonds ? "with a bond list" : "as the list was stored");
        if (bonds) {
            // A bond list in the file first.
            lists::setBondCount(2);
            lists::setBond(1, 1, 2, 1);
            lists::setBond(2, 3, -4, 1);
            getmod(status);
            atmedt(0, 100, "", 0, {});
            putmod();
        }
        if (!bonds) {
            // The list as the program stores it (with its bond count word).
            getmod(status);
            putmod();
        }
        const std::vector<Word> before = storedList5();
        setView(bonds ? 0.95f : 0.85f);
        getmod(status);
        ASSERT_EQ(status, 0);
        // The fetch keeps the view of the model window.
        EXPECT_EQ(lists::vorient.m[0], bonds ? 0.95f : 0.85f);
        atmedt(3, 6, "", 0, to);
        putmod();
        const std::vector<Word> after = storedList5();
        expectOnlyMovedAndView(before, after, 3);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(after[atomWord(3, l5::atom::kX.word) + static_cast<std::size_t>(k)].r(),
                      static_cast<float>(to[static_cast<std::size_t>(k)]));
        for (int k = 0; k < l5::kView.count; ++k)
            EXPECT_EQ(after[static_cast<std::size_t>(l5::kView[k].word - 1)].r(), lists::vorient.m[static_cast<std::size_t>(k)]);
    }
}

// Closing the edit takes the connectivity list as the bond list: exactly its
// pairs, or none when it has none.
TEST_F(ModelEdit, ClosingTakesTheConnectivityList) {
    struct Case {
        const char* what;
        std::vector<std::array<int, 3>> connectivity;
        int deleted;  // atom marked deleted before the close (0 none)
        std::vector<std::array<int, 3>> stored;
    };
    const std::vector<Case> cases = {
        {"five pairs", {{1, 2, 1}, {2, 3, 1}, {3, -4, 2}, {4, 5, 1}, {5, 6, 1}}, 0,
         {{1, 2, 1}, {2, 3, 1}, {3, -4, 2}, {4, 5, 1}, {5, 6, 1}}},
        {"pairs beyond the atoms left go", {{1, 2, 1}, {2, 3, 1}, {3, -4, 2}, {4, 5, 1}, {5, 6, 1}}, 2,
         {{1, 2, 1}, {2, 3, 1}, {3, -4, 2}, {4, 5, 1}}},
        {"no pairs", {}, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lists::setBondCount(static_cast<int>(c.connectivity.size()));
        for (std::size_t k = 0; k < c.connectivity.size(); ++k)
            lists::setBond(static_cast<int>(k) + 1, c.connectivity[k][0], c.connectivity[k][1], c.connectivity[k][2]);
        int status = -9;
        getmod(status);
        ASSERT_EQ(status, 0);
        if (c.deleted != 0) atmedt(c.deleted, 2, "", 0, {});
        atmedt(0, 100, "", 0, {});
        putmod();
        const std::vector<Word> w = storedList5();
        const int n = w[static_cast<std::size_t>(l5::kAtomCount.word - 1)].r();
        EXPECT_EQ(n, c.deleted != 0 ? 5 : 6);
        EXPECT_EQ(w[static_cast<std::size_t>(l5::kBondFlag.word - 1)].r(), c.stored.empty() ? 0.0f : 1.0f);
        const lists::ConstWordView t(std::span<const Word>(w).subspan(atomWord(n + 1, 1)));
        std::vector<std::array<int, 3>> bonds;
        for (int k = 1; k <= t.get(l5::bonds::kCount); ++k)
            bonds.push_back({t.get(l5::bonds::entry(k, 0)), t.get(l5::bonds::entry(k, 1)), t.get(l5::bonds::entry(k, 2))});
        EXPECT_EQ(bonds, c.stored);
        // Put the deleted atom back for the next case.
        fixture::storeAtoms(kAtoms);
    }
}

}  // namespace
}  // namespace zix::refine
