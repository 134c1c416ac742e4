// The atom selector: labels (exact first, else by beginning), species,
// fi / la, ranges, numbered names, one item or all, and items naming no atom.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "refine/atomsel.h"

namespace zix::refine {
namespace {

const std::vector<SelectableAtom> kAtoms = {
    {"c12", "c"}, {"c1", "c"}, {"c2", "c"}, {"cl1", "cl"}, {"n(12)", "n"}, {"c5", "c"}, {"h1", "h"}, {"h2", "h"},
};
const std::vector<std::string> kSpecies = {"c", "cl", "n", "h"};

std::string marks(const AtomSelection& s) {
    std::string m;
    for (char c : s.selected) m += c ? '1' : '0';
    return m;
}

struct Case {
    const char* line;
    int status;
    const char* marks;  // per atom of kAtoms
};

TEST(AtomSelector, ItemsOfALine) {
    const std::vector<Case> cases = {
        {"", 0, "11111111"},
        {"c1", 0, "01000000"},   // exact label before c12, which begins with c1
        {"c12", 0, "10000000"},
        {"cl1", 0, "00010000"},  // a label, not the species cl
        {"cl", 0, "00010000"},
        {"h", 0, "00000011"},
        {"c", 0, "11100100"},
        {"c2,h1 c5", 0, "00100110"},
        {"n(012)", 0, "00001000"},
        {"fi", 0, "10000000"},
        {"la", 0, "00000001"},
        {"c2 un c5", 0, "00111100"},
        {"c5 un", 0, "00000111"},
        {"fi un c1", 0, "11000000"},
        {"un c5", 1, "00000000"},
        {"c2 un un", 1, "00000000"},
        {"c9", 1, "00000000"},
        {"c5 un c1", 1, "00000000"},  // the end of a range must follow its start
        {"c2 q7 c5", 1, "00100000"},
    };
    for (const Case& c : cases) {
        AtomSelection s = selatm(0, c.line, 1, kAtoms, kSpecies);
        EXPECT_EQ(s.status, c.status) << c.line;
        if (c.status == 0) {
            EXPECT_EQ(marks(s), c.marks) << c.line;
        }
    }
}

TEST(AtomSelector, OneItemLeavesTheCursorAfterIt) {
    const std::string line = " c h 1.3";
    AtomSelection a = selatm(1, line, 1, kAtoms, kSpecies);
    EXPECT_EQ(marks(a), "11100100");
    EXPECT_EQ(a.cursor, 3);
    AtomSelection b = selatm(1, line, a.cursor, kAtoms, kSpecies);
    EXPECT_EQ(marks(b), "00000011");
    // One item that names nobody is not an error in this mode.
    EXPECT_EQ(selatm(1, " c9 c1", 1, kAtoms, kSpecies).status, 0);
}

// Every form of label the program writes (peaks, added atoms, hydrogens,
// up to eight characters) names its atom alone, as one item, in a list and
// as the ends of a range.
TEST(AtomSelector, TheProgramsOwnLabels) {
    const std::vector<SelectableAtom> atoms = {
        {"c(1)", "c"},     {"cl(12)", "cl"}, {"fe(1)", "fe"},    {"c(123)", "c"},    {"c(12)", "c"},
        {"sc(1)", "sc"},   {"x(1000)", "x"}, {"cl(1234)", "cl"}, {"h(12345)", "h"},  {"h(5)", "h"},
    };
    const std::vector<std::string> species = {"c", "cl", "fe", "sc", "x", "h"};
    for (std::size_t k = 0; k < atoms.size(); ++k) {
        std::string want(atoms.size(), '0');
        want[k] = '1';
        const std::string& label = atoms[k].label;
        EXPECT_EQ(marks(selatm(0, label, 1, atoms, species)), want) << label;
        EXPECT_EQ(selatm(0, label, 1, atoms, species).status, 0) << label;
        EXPECT_EQ(marks(selatm(1, " " + label + " h(5)", 1, atoms, species)), want) << label;
        // With leading zeros and as the ends of a range.
        const std::string zeros = label.substr(0, label.find('(') + 1) + "00" + label.substr(label.find('(') + 1);
        EXPECT_EQ(marks(selatm(0, zeros, 1, atoms, species)), want) << zeros;
        EXPECT_EQ(marks(selatm(0, label + " un " + label, 1, atoms, species)), want) << label;
    }
    EXPECT_EQ(marks(selatm(0, "c(12) un sc(1)", 1, atoms, species)), "0000110000");
    EXPECT_EQ(marks(selatm(0, "cl(12),h(5)", 1, atoms, species)), "0100000001");
}

// A stray parenthesis is no item: the line names no atom there and the
// reading ends (it used to stand still on it for ever).
TEST(AtomSelector, StrayParenthesesEndTheList) {
    for (const char* line : {")", " )", "c1 )", "c1 un )", "))", "c1,)", "c2 ) c5"}) {
        const AtomSelection s = selatm(0, line, 1, kAtoms, kSpecies);
        EXPECT_EQ(s.status, 1) << line;
        EXPECT_LE(s.cursor, static_cast<int>(std::string(line).size()) + 1) << line;
    }
    // One item: nothing selected, the cursor past the parenthesis.
    const AtomSelection one = selatm(1, " ) c1", 1, kAtoms, kSpecies);
    EXPECT_EQ(marks(one), "00000000");
    EXPECT_EQ(one.cursor, 3);
    // "(12)" without a name names no atom either.
    EXPECT_EQ(selatm(0, "(12)", 1, kAtoms, kSpecies).status, 1);
}

}  // namespace
}  // namespace zix::refine
