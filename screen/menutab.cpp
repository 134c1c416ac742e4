// The menu table as the program ships it, and its checked writers.
#include "screen/menutab.h"

#include <algorithm>
#include <string>
#include <vector>

#include "control/blocks.h"
#include "screen/dlglevel.h"

using zix::control::BlockOwner;
using zix::control::registerBlockReset;

namespace zix::screen {

namespace {

// Holds the shipped button menus and turns them into the flat table that the menu code draws from.
// Captions, widths and offsets are stored by item number, and each menu owns a run of numbers from
// first to last. shippedTable() builds this from the definitions, both at start-up and on reset.
// Readers go from a menu and a position to an item number through menuItem(), while the setters
// change the live table only; numbers out of range raise ScreenFailure.
struct ItemDef {
    const char* caption;
    // In pixels; the button's right edge is its left edge plus this.
    int width;
    // Distance of the button's left edge from the inside of the bar's right border; 0 places it in
    // the row from the left. Cancel with width 58 and offset 68 ends 10 pixels before the border.
    int offset = 0;
};

// One menu's number and its items, which get consecutive item numbers in list order.
struct MenuDef {
    int menu;
    int first;  // item number of the menu's first item; the others follow
    std::vector<ItemDef> items;
};

// Every menu with buttons. Menus set without items (60, 61, 90, 92, 94,
// 95, and 38 and 40) only select a help topic; menus 21-28 and 41-50 are
// not used.
const std::vector<MenuDef>& shippedMenus() {
    // A local static is built on first use, so it is ready when menutab is initialised at
    // start-up. Item ranges must not overlap, because the later menu would overwrite the earlier
    // one's captions: menu 2 starts at 21 with six items and so owns 21 to 26.
    static const std::vector<MenuDef> menus = {
        {1, 1, {{"  Exit", 82}, {"Settings", 82}, {"PlotStyle", 82}, {" Options", 82}, {" Rotate", 82},
                  {"Translate", 82}, {" Select", 82}, {"ViewPlane", 82}, {"  Info", 82}, {"Geometry", 82},
                  {" Modify", 82}, {" Restart", 82}, {" Refine", 82}, {"  Help", 82}, {"Hard Copy", 82},
                  {" Contour", 82}, {"Save", 82}, {"Restore", 82}, {"Rietveld", 82}}},
        {2, 21, {{"Colour Palette", 114}, {"Window Colours", 114}, {"Drawing Colours", 114},
                  {"  Fonts", 114}, {"Resize", 114}, {"   Cancel", 114}}},
        {3, 375, {{"          Edges", 130}, {"       Symmetry", 130}, {"          Scale", 130},
                  {"    Draw Ghosts", 130}, {"Draw Restraints", 130}, {" Draw Hydrogens", 130},
                  {"    Perspective", 130}, {"  OK", 58}, {"Cancel", 58}}},
        {4, 30, {{"Sticks", 122}, {"Simple", 122}, {"Sticks & Balls", 122}, {"Bubbles", 122},
                  {"Shading", 122}, {"Ellipsoids", 122}, {"Polyhedra", 122}, {"Labels", 122},
                  {"Monochromathic", 122}, {"Covalent Radius", 122}, {"Peak height", 122},
                  {"Thermal factor", 122}, {" OK", 58}, {"Cancel", 58}}},
        {5, 44, {{"To delete", 82}, {"To hide", 66}, {"To display", 90}, {"Show all", 90},
                  {"Change colour", 106}, {"Cancel", 58, 68}}},
        {6, 50, {{"Close Polygon", 114, 192}, {"Cancel", 58, 68}}},
        {7, 52, {{"Least Square P.", 122}, {"Norm. to L.& M.", 130}, {"Most Square P.", 114},
                  {"More...", 66, 144}, {"Cancel", 58, 68}}},
        {8, 59, {{"Normal to A", 98}, {"Normal to B", 98}, {"Normal to C", 98}, {"3-atoms Plane", 114},
                  {"More...", 66, 144}, {"Cancel", 58, 68}}},
        {9, 67, {{"Num Table", 82}, {"Bar Chart", 82}, {"Find", 42}, {"Who", 42}, {"Gen. Info", 82},
                  {"Output", 82}, {"About", 82}, {"Cancel", 58, 68}}},
        {10, 75, {{"Num Table", 82, 160}, {"Cancel", 58, 68}}},
        {11, 77, {{"Distances", 82}, {"Angles", 58}, {"Torsion Angles", 122}, {"Cancel", 58, 68}}},
        {12, 82, {{"Delete", 50}, {"Undelete", 70}, {"ReLabel", 66}, {"ReNum", 45}, {"Add Bonds", 75},
                  {"Del Bonds", 75}, {"Sort", 45}, {"More...", 60, 135}, {"Cancel", 55, 65}}},
        {13, 91, {{"L.S.Q.", 50}, {"Fourier", 65}, {"Hydro.", 55}, {"Info", 48}, {"Tables", 58},
                  {"Cell Cont.", 80}, {"Th.Fact.", 70}, {"Edit", 55}, {"Cancel", 58, 68}}},
        {14, 100, {{"OK", 42, 120}, {"Cancel", 58, 68}}},
        {15, 102, {{"More...", 66, 76}}},
        {16, 103, {{"Cancel", 58, 68}}},
        {17, 104, {{" Up", 45, 172}, {"Down", 45, 120}, {"Cancel", 58, 68}}},
        {18, 108, {{"Benzene", 66}, {"Distances", 82}, {"Angles", 58}, {"Cancel", 58, 68}}},
        {19, 115, {{"Distances", 82}, {"Angles", 58}, {"Cancel", 58, 68}}},
        {20, 119, {{"Complete", 74}, {"Regularize", 90}, {"Regroup", 66}, {"Move", 66}, {"Add Atom", 74},
                  {"Tetrahedron", 98}, {"More...", 60, 135}, {"Cancel", 55, 65}}},
        {29, 196, {{" X Section", 122}, {" Y Section", 122}, {" Z Section", 122}, {"About", 122},
                  {"Cancel", 58, 68}}},
        {30, 201, {{">>", 35}, {"<<", 35}, {"Grid ON/OFF", 122}, {" Atoms", 90}, {"Select Sect.", 90},
                  {"Number of Sect.", 122}, {"Cancel", 58, 68}}},
        {31, 209, {{"One Section", 122}, {"Three Sections", 122}, {"Five Sections", 122}, {" OK", 58},
                  {"Cancel", 58}}},
        {32, 215, {{"Sticks", 122}, {"Simple", 122}, {"Balls & Labels", 122}, {"Sticks & Balls", 122},
                  {"No Atoms", 122}, {" OK", 58}, {"Cancel", 58}}},
        {33, 225, {{"Automatic", 82}, {"Single", 82}, {"H Bridge", 82}, {"Delete", 82},
                  {"Cancel", 58, 68}}},
        {34, 232, {{"sp1", 34}, {"sp2", 34}, {"sp3", 34}, {"Automatic", 82}, {" OK", 58}, {"Cancel", 58}}},
        {35, 387, {{"Set Param.", 98}, {"Iso", 34}, {"Aniso", 50}, {"Equivalence", 98}, {"Ride", 42},
                  {" OK", 58, 136}, {"Cancel", 58, 68}}},
        {36, 397, {{"At x At", 66}, {"Species", 58}, {"List", 42}, {"Polygon", 66}, {"All", 34},
                  {"Switch", 66, 212}, {" OK", 58, 136}, {"Cancel", 58, 68}}},
        {37, 406, {{"At x At", 66}, {"List", 42}, {"Polygon", 66}, {" OK", 58, 136}, {"Cancel", 58, 68}}},
        {39, 419, {{"At x At", 66}, {"Species", 58}, {"List", 42}, {"Polygon", 66}, {"All", 34},
                  {"Switch", 66, 212}, {" OK", 58, 136}, {"Cancel", 58, 68}}},
        {80, 427, {{"Add Pol.", 98}, {"Del. Pol.", 98}, {"Reset", 98}, {"Bonds ON/OFF", 98},
                  {"About", 58, 190}, {"OK", 42, 120}, {"Cancel", 58, 68}}},
        {81, 435, {{"Cancel", 58, 68}}},
        {82, 437, {{"Accept", 68}, {"Modify", 68}, {"Discard", 68}}},
        {83, 442, {{"      Agreement", 130}, {"        Weights", 130}, {"         C.I.F.", 130},
                  {"     Refl.(CIF)", 130}, {"          Atoms", 130}, {"      Distances", 130},
                  {"         Angles", 130}, {"OK", 58}, {"Cancel", 58}}},
        {84, 452, {{"Info", 66}, {"Plot Style", 130}, {"ReLabel", 82}, {"R/T switch", 130},
                  {"OK", 58, 68}}},
    };
    return menus;
}

// Writes straight into the arrays without the checked setters, so menu and item numbers in the
// definitions must themselves lie within the table.
MenuTab shippedTable() {
    MenuTab t;
    for (const MenuDef& m : shippedMenus()) {
        int i = m.first;
        for (const ItemDef& it : m.items) {
            t.caption[i] = it.caption;
            t.width[i] = it.width;
            t.offset[i] = it.offset;
            ++i;
        }
        t.first[m.menu] = m.first;
        // By now i is one past the last item: menu 2 ends the loop at 27 and stores 26.
        t.last[m.menu] = i - 1;
    }
    return t;
}

// Builds the message of the range failures, such as "menu 0 is beyond the menu table".
std::string failureText(const char* what, int number) {
    return std::string(what) + " " + std::to_string(number) + " is beyond the menu table";
}

}  // namespace

MenuTab menutab = shippedTable();

namespace {
[[maybe_unused]] const bool kResetRegistered = registerBlockReset(BlockOwner::screen, resetMenuTable);
}  // namespace

// Replaces the whole table, so changes made by setMenuItem() and setMenuRange() are lost and the
// current menu returns to its default as well.
void resetMenuTable() { menutab = shippedTable(); }

// Hands the number back so that a check can stand inside an index or an assignment. Numbering
// starts at 1, so 0 is refused.
int checkedMenu(int m) {
    if (m < 1 || m > kMenuCount) throw ScreenFailure(failureText("menu", m));
    return m;
}

int checkedItem(int i) {
    if (i < 1 || i > kMenuItems) throw ScreenFailure(failureText("menu item", i));
    return i;
}

// Counts both ends of the range: menu 14 runs from 100 to 101 and has 2 items.
int menuItemCount(int m) {
    checkedMenu(m);
    int first = menutab.first[m], last = menutab.last[m];
    // A range of 0 to 0 marks a menu without buttons. It must be caught here, since checkedItem()
    // would refuse the 0.
    if (first == 0 && last == 0) return 0;
    checkedItem(first);
    checkedItem(last);
    // setMenuRange() accepts a last item below the first; such a range counts as empty.
    return std::max(last - first + 1, 0);
}

// Turns a position counted from 1 into an item number: position 3 of menu 17 is 104 + 3 - 1 = 106.
// For an empty menu every position fails.
int menuItem(int m, int k) {
    int count = menuItemCount(m);
    if (k < 1 || k > count) throw ScreenFailure(failureText("item of the menu", k));
    return menutab.first[m] + k - 1;
}

// The check runs before the assignment, so a refused number leaves the current menu as it was.
void setCurrentMenu(int m) { menutab.current = checkedMenu(m); }

// Both ends are checked before either is stored, so a failed call changes nothing. Passing 0 and 0
// empties the menu; the items themselves keep their captions.
void setMenuRange(int m, int first, int last) {
    checkedMenu(m);
    if (!(first == 0 && last == 0)) {
        checkedItem(first);
        checkedItem(last);
    }
    menutab.first[m] = first;
    menutab.last[m] = last;
}

void setMenuItem(int i, std::string_view caption, int width, int offset) {
    checkedItem(i);
    // Cut to the table's caption length first, then stripped of trailing blanks. Leading blanks
    // stay in the stored caption.
    std::string c(caption.substr(0, std::min<size_t>(caption.size(), kMenuCaptionLength)));
    // For an all-blank caption the search gives npos, and npos + 1 wraps to 0, so the whole text
    // is erased.
    c.erase(c.find_last_not_of(' ') + 1);
    menutab.caption[i] = c;
    menutab.width[i] = width;
    menutab.offset[i] = offset;
}

// Scans every menu because the definitions are not in item order: menu 3 starts at 375. The
// highest is menu 84, with 452 + 5 - 1 = 456. Changes to the live table do not affect the result.
int lastShippedItem() {
    int top = 0;
    for (const MenuDef& m : shippedMenus()) top = std::max(top, m.first + static_cast<int>(m.items.size()) - 1);
    return top;
}

}  // namespace zix::screen
