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

}  // namespace
}  // namespace zix::refine
