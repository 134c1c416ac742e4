// Conditions written automatically: the default cards, the special-position
// cards for existing conditions, the hydrogen cards, and the rewrites
// (an atom's cards taken out, isotropic atoms, the diagonal matrix).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "refine/defcon.h"

namespace zix::refine {
namespace {

std::string trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

std::vector<std::string> trimmedAll(const std::vector<std::string>& v) {
    std::vector<std::string> out;
    for (const std::string& s : v) {
        EXPECT_EQ(s.size(), 80u) << s;
        out.push_back(trimmed(s));
    }
    return out;
}

ConditionAtom atom(const std::string& label, const std::string& species, bool aniso = false) {
    ConditionAtom a;
    a.label = label;
    a.species = species;
    a.params = {0.1, 0.2, 0.3, aniso ? 0.01 : 3.0, 0, 0, aniso ? 0.01 : 0, 0, aniso ? 0.01 : 0, 1.0};
    return a;
}

// Sites by label: codes of the special positions, the rest general.
SiteFinder sitesOf(std::map<std::string, std::array<int, 10>> special) {
    return [special](int, const ConditionAtom& a) {
        AtomSite s;
        if (auto it = special.find(a.label); it != special.end()) s.codes = it->second;
        s.params = a.params;
        s.params[9] = 1.0 / s.codes[9];
        return s;
    };
}

const std::array<int, 10> kMirrorZ = {1, 2, 0, 4, 5, 6, 7, 8, 9, 2};
const std::array<int, 10> kXXZ = {1, 1, 3, 4, 5, 6, 7, 8, 9, 2};

struct DefaultCase {
    const char* what;
    MatrixCard matrix;
    std::vector<ConditionAtom> atoms;
    std::vector<std::string> species;
    int polar;
    std::vector<std::string> images;
};

TEST(DefaultConditions, CardsOfTheStructure) {
    const std::vector<DefaultCase> cases = {
        {"general atoms", MatrixCard::full, {atom("c1", "c"), atom("c2", "c")}, {"c"}, 0, {"full", "end"}},
        {"diagonal", MatrixCard::diagonal, {atom("c1", "c")}, {"c"}, 0, {"diag", "end"}},
        {"mirror and x,x,z", MatrixCard::full, {atom("c1", "c"), atom("n1", "n"), atom("o1", "o")}, {"c", "n", "o"}, 0,
         {"full", "fix   n1           z", "equi  o1       x y", "end"}},
        {"hydrogen atoms", MatrixCard::full, {atom("c1", "c"), atom("h1", "h"), atom("h2", "h")}, {"o", "c", "h", "n"}, 0,
         {"full", "ride  c h", "ride  n h", "ride  o h", "fix h b[iso]", "end"}},
        // Polar z: the first atom's z fixes the origin, the others keep theirs.
        {"polar z", MatrixCard::full, {atom("c1", "c"), atom("c2", "c")}, {"c"}, 1, {"full", "fix   c1           z", "end"}},
        {"polar x and z", MatrixCard::full, {atom("c1", "c")}, {"c"}, 101, {"full", "fix   c1       x   z", "end"}},
        // On a mirror z = 1/4 its z is fixed by the site already.
        {"polar z, first atom on the mirror", MatrixCard::full, {atom("n1", "n"), atom("c2", "c")}, {"c", "n"}, 1,
         {"full", "fix   n1           z", "end"}},
        // x,x,z with polar x and y: y follows x, so fixing x fixes both.
        {"polar x and y, first atom at x,x,z", MatrixCard::full, {atom("o1", "o")}, {"o"}, 110, {"full", "fix   o1       x y", "end"}},
    };
    const SiteFinder site = sitesOf({{"n1", kMirrorZ}, {"o1", kXXZ}});
    for (const DefaultCase& c : cases) {
        const DefaultConditions d = defaultConditions(c.matrix, c.atoms, c.species, c.polar, site);
        EXPECT_EQ(trimmedAll(d.images), c.images) << c.what;
        EXPECT_EQ(d.params.size(), c.atoms.size()) << c.what;
    }
    // The atoms come back on their sites: the library's occupancy 1/m.
    const DefaultConditions d = defaultConditions(MatrixCard::full, {atom("n1", "n")}, {"n"}, 0, site);
    EXPECT_DOUBLE_EQ(d.params[0][9], 0.5);
}

MappedAtom mapped(std::initializer_list<int> blocks) {
    MappedAtom m;
    int s = 1;
    for (int b : blocks) m.entry.block[s++] = b;
    for (int k = 1; k <= 10; ++k) m.refined = m.refined || m.entry.block[k] != 0;
    return m;
}

TEST(SiteConditions, CardsKeptAddedAndReplaced) {
    const SiteFinder site = sitesOf({{"n1", kMirrorZ}, {"o1", kXXZ}});
    const std::vector<ConditionAtom> atoms = {atom("c1", "c"), atom("n1", "n"), atom("o1", "o")};
    const MappedAtom all = mapped({1, 1, 1, 1, 1, 1, 1, 1, 1, 0});
    const MappedAtom zFixed = mapped({1, 1, 0, 1, 1, 1, 1, 1, 1, 0});
    const MappedAtom none = mapped({});

    // n1's z refined on its mirror: its "fix" and "equi" cards go, it gets
    // its site cards anew; the other cards stay in order; o1 gets its tie.
    SiteConditions s = siteConditions({"full", "fix n1 c1 oc", "equi n1 11 22", "fix c1 11"}, atoms,
                                      {all, all, all}, {"c", "n", "o"}, 0, site);
    EXPECT_EQ(trimmedAll(s.images), (std::vector<std::string>{"full", "fix  c1 oc", "fix c1 11", "fix   n1           z",
                                                              "equi  o1       x y", "end"}));
    EXPECT_EQ(s.rewritten, std::vector<int>{2});

    // n1's z fixed by the user already: nothing to replace, nothing to add
    // for it; atoms not refined are passed over.
    s = siteConditions({"full", "fix n1 z"}, atoms, {all, zFixed, none}, {"c", "n", "o"}, 0, site);
    EXPECT_EQ(trimmedAll(s.images), (std::vector<std::string>{"full", "fix n1 z", "end"}));
    EXPECT_TRUE(s.rewritten.empty());

    // A polar z: the first atom's z gets fixed unless a refined atom has its
    // z fixed already.
    s = siteConditions({"full"}, {atom("c1", "c"), atom("c2", "c")}, {all, all}, {"c"}, 1, site);
    EXPECT_EQ(trimmedAll(s.images), (std::vector<std::string>{"full", "fix   c1           z", "end"}));
    EXPECT_EQ(s.rewritten, std::vector<int>{1});
    s = siteConditions({"full", "fix c2 z"}, {atom("c1", "c"), atom("c2", "c")}, {all, zFixed}, {"c"}, 1, site);
    EXPECT_EQ(trimmedAll(s.images), (std::vector<std::string>{"full", "fix c2 z", "end"}));

    // The blocks of a rewritten atom: its coordinates share their largest.
    const MappedAtom mixed = mapped({2, 0, 3, 1, 1, 1, 1, 1, 1, 0});
    s = siteConditions({"bloc n1"}, {atom("n1", "n")}, {mixed}, {"n"}, 0, site);
    EXPECT_EQ(s.entries[0].block[1], 3);
    EXPECT_EQ(s.entries[0].block[2], 3);
    EXPECT_EQ(s.entries[0].block[3], 3);
}

struct HydrogenCase {
    const char* what;
    std::vector<std::string> cards;
    std::vector<ConditionAtom> atoms;
    std::vector<std::string> images;
};

TEST(HydrogenConditions, CardsInLineWithTheAtoms) {
    const std::vector<std::string> species = {"c", "o", "h"};
    const std::vector<HydrogenCase> cases = {
        {"hydrogen atoms deleted: their cards go, the others stay in order",
         {"full", "ride c h", "fix c1 x", "fix h b[iso]", "equi h 11 22", "bloc h1"},
         {atom("c1", "c")},
         {"full", "fix c1 x", "bloc h1", "end"}},
        {"hydrogen atoms added: the defaults",
         {"full", "fix c1 x"},
         {atom("c1", "c"), atom("h1", "h")},
         {"full", "fix c1 x", "ride  c h", "ride  o h", "fix h b[iso]", "end"}},
        {"a riding card of the user's: only the fixing card added",
         {"full", "ride c1 h 1.1"},
         {atom("c1", "c"), atom("h1", "h")},
         {"full", "ride c1 h 1.1", "fix h b[iso]", "end"}},
        {"both there: nothing added; \"hh\" is no hydrogen card",
         {"full", "equi h x y", "fix h oc", "fix hh x"},
         {atom("c1", "c"), atom("h1", "h")},
         {"full", "equi h x y", "fix h oc", "fix hh x", "end"}},
    };
    for (const HydrogenCase& c : cases)
        EXPECT_EQ(trimmedAll(hydrogenConditions(c.cards, c.atoms, species)), c.images) << c.what;
}

struct DeleteCase {
    std::string card;
    std::string after;  // empty: deleted
};

TEST(DeleteCards, TheCardsThatNameAnAtom) {
    const std::vector<DeleteCase> cases = {
        {"fix c1 c3 c5 x y z", "fix c1  c5 x y z"},
        {"fix c3 c5 x y z", "fix  c5 x y z"},
        {"fix c3 x y z", ""},
        {"fix c3", ""},
        {"fix c3 c3 x", ""},
        {"equi c3 11 22", ""},
        {"equi c1 x c3 y", ""},
        {"fact c3 y -1.", ""},
        {"fix c31 x", "fix c31 x"},
        {"bloc c3", "bloc c3"},
        {"ride c3 h", "ride c3 h"},
    };
    std::vector<std::string> images;
    for (const DeleteCase& c : cases) images.push_back(c.card + std::string(80 - c.card.size(), ' '));
    images.push_back("end");  // beyond the count: kept as it is
    int count = static_cast<int>(cases.size());
    delcrd("c3      ", images, count);
    std::vector<std::string> expected;
    for (const DeleteCase& c : cases)
        if (!c.after.empty()) expected.push_back(c.after);
    EXPECT_EQ(count, static_cast<int>(expected.size()));
    expected.push_back("end");
    EXPECT_EQ(trimmedAll(std::vector<std::string>(images.begin(), images.end() - 1)),
              std::vector<std::string>(expected.begin(), expected.end() - 1));
    EXPECT_EQ(images.back(), "end");
}

TEST(IsotropicConditions, TiesOfDisplacementTermsOfIsotropicAtoms) {
    const std::vector<ConditionAtom> atoms = {atom("c1", "c"), atom("c2", "c", true)};
    const std::vector<std::string> cards = {
        "full",
        "equi c1 11 22",      // c1 isotropic: dropped
        "equi c2 11 22",      // c2 anisotropic: kept
        "equi c1 x y",        // coordinates: kept
        "fact c1 b[iso] 2.",  // B of an isotropic atom: kept
        "equi c1 b[ c2 11",   // tied to a displacement term: dropped
        "equi c1 b[ c2 b[",   // to a B: kept
        "fact c1 oc 0.5",     // occupancy: kept
        "fact c1 12 2.",      // dropped
        "equi c9 11 22",      // no such atom: kept
        "fix c1 11",          // not examined
    };
    EXPECT_EQ(trimmedAll(isotropicConditions(cards, atoms)),
              (std::vector<std::string>{"full", "equi c2 11 22", "equi c1 x y", "fact c1 b[iso] 2.", "equi c1 b[ c2 b[",
                                        "fact c1 oc 0.5", "equi c9 11 22", "fix c1 11", "end"}));
}

TEST(DiagonalConditions, TheFirstCardBecomesDiag) {
    EXPECT_EQ(trimmedAll(diagonalConditions({"full c1 c2", "fix c1 x", "end"})),
              (std::vector<std::string>{"diag c1 c2", "fix c1 x", "end"}));
    EXPECT_EQ(trimmedAll(diagonalConditions({"  blocks c1 c2 sc", "plus c3", "end"})),
              (std::vector<std::string>{"diag     c1 c2 sc", "plus c3", "end"}));
    // "sc" needs a "bloc" card: the first card is refused, and with it the
    // cards that need a first one.
    const CardList list = readCardImages(diagonalConditions({"bloc c1 c2 sc", "plus c3", "fix c1 x", "end"}), 100);
    EXPECT_EQ(list.errors.size(), 3u);
    ASSERT_EQ(list.cards.size(), 1u);
    EXPECT_EQ(list.cards[0].code(), kEnd);
}

}  // namespace
}  // namespace zix::refine
