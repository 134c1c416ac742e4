// The menu table against the menus as the program's screens name them.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "control/blocks.h"
#include "screen/dlglevel.h"
#include "screen/menutab.h"

using zix::control::resetAllBlocks;

namespace zix::screen {
namespace {

// Compares the menu table in menutab with rows that give a menu's number, its item range and its
// captions as one string. One test takes the items out of that string with a regular expression;
// another uses the menu numbers of the rows to tell which menus must be empty. The remaining tests
// cover numbers outside the table and changes made at run time. The table is shared state that
// some of the tests write to, so the fixture resets the blocks before and after a test.
struct MenuRow {
    int menu;
    const char* items;     // "first-last"
    const char* captions;  // "caption" width [r offset]; ...
};

// Each menu with its item range and its buttons in order: caption as
// stored, width in pixels, and "r" with the right offset when not 0.
const MenuRow kMenus[] = {
        {1, "1-19",
         R"m("  Exit" 82; "Settings" 82; "PlotStyle" 82; " Options" 82; " Rotate" 82; )m"
         R"m("Translate" 82; " Select" 82; "ViewPlane" 82; "  Info" 82; "Geometry" 82; )m"
         R"m(" Modify" 82; " Restart" 82; " Refine" 82; "  Help" 82; "Hard Copy" 82; )m"
         R"m(" Contour" 82; "Save" 82; "Restore" 82; "Rietveld" 82)m"},
        {2, "21-26",
         R"m("Colour Palette" 114; "Window Colours" 114; "Drawing Colours" 114; )m"
         R"m("  Fonts" 114; "Resize" 114; "   Cancel" 114)m"},
        {3, "375-383",
         R"m("          Edges" 130; "       Symmetry" 130; "          Scale" 130; )m"
         R"m("    Draw Ghosts" 130; "Draw Restraints" 130; " Draw Hydrogens" 130; )m"
         R"m("    Perspective" 130; "  OK" 58; "Cancel" 58)m"},
        {4, "30-43",
         R"m("Sticks" 122; "Simple" 122; "Sticks & Balls" 122; "Bubbles" 122; "Shading" 122; )m"
         R"m("Ellipsoids" 122; "Polyhedra" 122; "Labels" 122; "Monochromathic" 122; )m"
         R"m("Covalent Radius" 122; "Peak height" 122; "Thermal factor" 122; " OK" 58; )m"
         R"m("Cancel" 58)m"},
        {5, "44-49",
         R"m("To delete" 82; "To hide" 66; "To display" 90; "Show all" 90; )m"
         R"m("Change colour" 106; "Cancel" 58 r68)m"},
        {6, "50-51",
         R"m("Close Polygon" 114 r192; "Cancel" 58 r68)m"},
        {7, "52-56",
         R"m("Least Square P." 122; "Norm. to L.& M." 130; "Most Square P." 114; )m"
         R"m("More..." 66 r144; "Cancel" 58 r68)m"},
        {8, "59-64",
         R"m("Normal to A" 98; "Normal to B" 98; "Normal to C" 98; "3-atoms Plane" 114; )m"
         R"m("More..." 66 r144; "Cancel" 58 r68)m"},
        {9, "67-74",
         R"m("Num Table" 82; "Bar Chart" 82; "Find" 42; "Who" 42; "Gen. Info" 82; )m"
         R"m("Output" 82; "About" 82; "Cancel" 58 r68)m"},
        {10, "75-76",
         R"m("Num Table" 82 r160; "Cancel" 58 r68)m"},
        {11, "77-80",
         R"m("Distances" 82; "Angles" 58; "Torsion Angles" 122; "Cancel" 58 r68)m"},
        {12, "82-90",
         R"m("Delete" 50; "Undelete" 70; "ReLabel" 66; "ReNum" 45; "Add Bonds" 75; )m"
         R"m("Del Bonds" 75; "Sort" 45; "More..." 60 r135; "Cancel" 55 r65)m"},
        {13, "91-99",
         R"m("L.S.Q." 50; "Fourier" 65; "Hydro." 55; "Info" 48; "Tables" 58; )m"
         R"m("Cell Cont." 80; "Th.Fact." 70; "Edit" 55; "Cancel" 58 r68)m"},
        {14, "100-101",
         R"m("OK" 42 r120; "Cancel" 58 r68)m"},
        {15, "102-102",
         R"m("More..." 66 r76)m"},
        {16, "103-103",
         R"m("Cancel" 58 r68)m"},
        {17, "104-106",
         R"m(" Up" 45 r172; "Down" 45 r120; "Cancel" 58 r68)m"},
        {18, "108-111",
         R"m("Benzene" 66; "Distances" 82; "Angles" 58; "Cancel" 58 r68)m"},
        {19, "115-117",
         R"m("Distances" 82; "Angles" 58; "Cancel" 58 r68)m"},
        {20, "119-126",
         R"m("Complete" 74; "Regularize" 90; "Regroup" 66; "Move" 66; "Add Atom" 74; )m"
         R"m("Tetrahedron" 98; "More..." 60 r135; "Cancel" 55 r65)m"},
        {29, "196-200",
         R"m(" X Section" 122; " Y Section" 122; " Z Section" 122; "About" 122; )m"
         R"m("Cancel" 58 r68)m"},
        {30, "201-207",
         R"m(">>" 35; "<<" 35; "Grid ON/OFF" 122; " Atoms" 90; "Select Sect." 90; )m"
         R"m("Number of Sect." 122; "Cancel" 58 r68)m"},
        {31, "209-213",
         R"m("One Section" 122; "Three Sections" 122; "Five Sections" 122; " OK" 58; )m"
         R"m("Cancel" 58)m"},
        {32, "215-221",
         R"m("Sticks" 122; "Simple" 122; "Balls & Labels" 122; "Sticks & Balls" 122; )m"
         R"m("No Atoms" 122; " OK" 58; "Cancel" 58)m"},
        {33, "225-229",
         R"m("Automatic" 82; "Single" 82; "H Bridge" 82; "Delete" 82; "Cancel" 58 r68)m"},
        {34, "232-237",
         R"m("sp1" 34; "sp2" 34; "sp3" 34; "Automatic" 82; " OK" 58; "Cancel" 58)m"},
        {35, "387-393",
         R"m("Set Param." 98; "Iso" 34; "Aniso" 50; "Equivalence" 98; "Ride" 42; )m"
         R"m(" OK" 58 r136; "Cancel" 58 r68)m"},
        {36, "397-404",
         R"m("At x At" 66; "Species" 58; "List" 42; "Polygon" 66; "All" 34; )m"
         R"m("Switch" 66 r212; " OK" 58 r136; "Cancel" 58 r68)m"},
        {37, "406-410",
         R"m("At x At" 66; "List" 42; "Polygon" 66; " OK" 58 r136; "Cancel" 58 r68)m"},
        {39, "419-426",
         R"m("At x At" 66; "Species" 58; "List" 42; "Polygon" 66; "All" 34; )m"
         R"m("Switch" 66 r212; " OK" 58 r136; "Cancel" 58 r68)m"},
        {80, "427-433",
         R"m("Add Pol." 98; "Del. Pol." 98; "Reset" 98; "Bonds ON/OFF" 98; "About" 58 r190; )m"
         R"m("OK" 42 r120; "Cancel" 58 r68)m"},
        {81, "435-435",
         R"m("Cancel" 58 r68)m"},
        {82, "437-439",
         R"m("Accept" 68; "Modify" 68; "Discard" 68)m"},
        {83, "442-450",
         R"m("      Agreement" 130; "        Weights" 130; "         C.I.F." 130; )m"
         R"m("     Refl.(CIF)" 130; "          Atoms" 130; "      Distances" 130; )m"
         R"m("         Angles" 130; "OK" 58; "Cancel" 58)m"},
        {84, "452-456",
         R"m("Info" 66; "Plot Style" 130; "ReLabel" 82; "R/T switch" 130; "OK" 58 r68)m"},
};

class MenuTable : public ::testing::Test {
protected:
    // The table outlives a test, so a test that needs the shipped contents must not depend on what
    // ran before it.
    void SetUp() override { resetAllBlocks(); }
    // Drops ranges and captions that a test wrote, such as menu 60, before other tests of the same
    // program read the table.
    void TearDown() override { resetAllBlocks(); }
};

// Walks the table and the row text side by side: the regular expression yields one button at a
// time while i steps through the item numbers.
TEST_F(MenuTable, EveryMenuHasItsNumberedCaptionsWidthsAndOffsets) {
    // Group 1 is the caption with its blanks, group 2 the width, group 3 the offset if there is
    // one. "Cancel" 58 r68 gives Cancel, 58 and 68. The search steps over the semicolons between
    // buttons.
    const std::regex item(R"re("([^"]*)" (\d+)(?: r(\d+))?)re");
    for (const MenuRow& row : kMenus) {
        SCOPED_TRACE("menu " + std::to_string(row.menu));
        int first = 0, last = 0;
        // An assertion that stops the test, because first is the index from which the table is
        // read below.
        ASSERT_EQ(std::sscanf(row.items, "%d-%d", &first, &last), 2);
        EXPECT_EQ(menutab.first[row.menu], first);
        EXPECT_EQ(menutab.last[row.menu], last);
        const std::string text = row.captions;
        int i = first;
        // The end iterator is the default-constructed m's partner; i advances with the match, so
        // the k-th caption of the text meets item first + k - 1.
        for (std::sregex_iterator m(text.begin(), text.end(), item), end; m != end; ++m, ++i) {
            SCOPED_TRACE("item " + std::to_string(i));
            // Leading blanks count here: the main menu's first caption must be stored as "  Exit",
            // not "Exit".
            EXPECT_EQ(menutab.caption[i], (*m)[1].str());
            EXPECT_EQ(menutab.width[i], std::stoi((*m)[2].str()));
            // Without an "r" part the third group is unmatched and the expected offset is 0.
            EXPECT_EQ(menutab.offset[i], (*m)[3].matched ? std::stoi((*m)[3].str()) : 0);
        }
        // Catches a row with too few or too many captions, and one whose text the pattern skipped.
        // Menu 16 has the range 103-103, so one match must leave i at 104.
        EXPECT_EQ(i, last + 1) << "number of captions";
    }
}

// Checks the table from the other side: what the rows don't mention must be empty, and the ranges
// must not overlap.
TEST_F(MenuTable, MenusWithoutButtonsAndUnusedNumbersHaveNoItems) {
    std::set<int> listed;
    // Adding a menu to the table therefore needs a row in kMenus as well, or the loop below
    // expects it to be empty.
    for (const MenuRow& row : kMenus) listed.insert(row.menu);
    for (int m = 1; m <= kMenuCount; ++m) {
        if (listed.count(m)) continue;
        EXPECT_EQ(menutab.first[m], 0) << m;
        EXPECT_EQ(menutab.last[m], 0) << m;
        // A range of 0 to 0 must count as no items, although last - first + 1 would give 1.
        EXPECT_EQ(menuItemCount(m), 0) << m;
    }
    // No item belongs to two menus, every caption fits its 20 characters,
    // and only items of a menu carry a caption.
    std::vector<int> owner(kMenuItems + 1, 0);
    // Marks the items of one menu after another in owner, where 0 means that no menu has claimed
    // the item yet.
    for (int m = 1; m <= kMenuCount; ++m)
        for (int k = 1; k <= menuItemCount(m); ++k) {
            // Positions within a menu start at 1, so position 1 of menu 16 is item 103.
            int i = menuItem(m, k);
            // If two ranges overlapped, the second menu would find the first one's number here,
            // and the message names both.
            EXPECT_EQ(owner[i], 0) << "item " << i << " of menus " << owner[i] << " and " << m;
            owner[i] = m;
            EXPECT_LE(menutab.caption[i].size(), static_cast<size_t>(kMenuCaptionLength)) << i;
            EXPECT_GT(menutab.width[i], 0) << i;
        }
    // Covers the gaps between the ranges, such as items 27 to 29 between menus 2 and 4, and the
    // items behind the last menu.
    for (int i = 1; i <= kMenuItems; ++i)
        if (owner[i] == 0) {
            EXPECT_TRUE(menutab.caption[i].empty()) << i;
        }
    // Item 456 closes menu 84, the highest range in the rows. Code that adds items at run time
    // starts behind it, so a longer shipped table moves this number.
    EXPECT_EQ(lastShippedItem(), 456);
}

TEST_F(MenuTable, NumbersOutsideTheTableFailTheScreen) {
    EXPECT_THROW(checkedMenu(0), ScreenFailure);
    EXPECT_THROW(checkedMenu(kMenuCount + 1), ScreenFailure);
    EXPECT_THROW(checkedItem(kMenuItems + 1), ScreenFailure);
    EXPECT_THROW(setCurrentMenu(-3), ScreenFailure);
    // The start, 457, is acceptable, as the next test shows; it is the end of the range that must
    // be refused.
    EXPECT_THROW(setMenuRange(60, 457, 601), ScreenFailure);
    EXPECT_THROW(menuItem(16, 2), ScreenFailure);  // "Cancel" alone
    EXPECT_EQ(menuItem(16, 1), 103);
    // A range written past the table is caught when the menu is used.
    menutab.last[60] = 700;
    menutab.first[60] = 600;
    // Direct writes to first and last bypass the check in setMenuRange, so the count has to check
    // the range itself.
    EXPECT_THROW(menuItemCount(60), ScreenFailure);
}

// Builds a menu behind the shipped items, as a screen can do while it runs, and then checks that a
// reset removes it and brings back the shortened main menu.
TEST_F(MenuTable, RunTimeChangesLastUntilTheTableIsReset) {
    // Only the range shrinks: item 19, "Rietveld", is no longer reached through the menu.
    setMenuRange(1, 1, 18);  // the main menu without its last item
    // The first free item, 457 with the shipped table.
    const int t = lastShippedItem() + 1;
    setMenuItem(t, "Si", 46, 0);
    // The caption has more than 20 characters and is cut, not refused; what stays is "Cancel and a
    // caption", exactly 20.
    setMenuItem(t + 1, "Cancel and a caption too long", 58, 0);
    // Menu 60 has no row above and so no shipped items. Its new range is 457 to 458, which makes
    // position 2 item 458.
    setMenuRange(60, t, t + 1);
    setCurrentMenu(60);
    EXPECT_EQ(menuItemCount(1), 18);
    EXPECT_EQ(menutab.caption[t + 1], "Cancel and a caption");
    EXPECT_EQ(menuItem(60, 2), t + 1);
    resetAllBlocks();
    EXPECT_EQ(menuItemCount(1), 19);
    EXPECT_EQ(menuItemCount(60), 0);
    EXPECT_TRUE(menutab.caption[t].empty());
    // The reset also replaces the current menu, which was 60, by the main menu.
    EXPECT_EQ(menutab.current, 1);
}

}  // namespace
}  // namespace zix::screen
