// The help viewer on the off-screen window with the shipped help file: the
// topic of a button, pages, links of the main menu's help, and a topic
// that the file does not have.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "screen/helpvw.h"
#include "screen/menus.h"
#include "screen/menutab.h"
#include "screen/xwstate.h"
#include "screen_fixture.h"

using zix::control::supfil;

namespace zix::screen {
namespace {

class HelpViewer : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        supfil.hlp = std::string(ZIX_SOURCE_DIR) + "/data/Korvane.hlp";
        openWindow();
        resetMenuTable();
        menuact.hint = menuact.help = 1;
    }
    // The trace lines of the help window ("help ..."), without the prefix.
    std::vector<std::string> shown() const {
        std::vector<std::string> out;
        for (const auto& t : script_->trace())
            if (t.rfind("help ", 0) == 0) out.push_back(t.substr(5));
        return out;
    }
    bool wasShown(const std::string& what) const {
        const auto s = shown();
        return std::find(s.begin(), s.end(), what) != s.end();
    }
    // Runs the viewer for an item of a menu shown as the screen shows it
    // (the main menu as the column at the left, the others as a bar); the
    // script must close the viewer.
    void view(int item, int menu) {
        setCurrentMenu(menu);
        const bool bar = menu != 1;
        if (bar) {
            menubar();
        } else {
            int n = 0;
            menulist(2, 30, n);
        }
        const int level = dlglev.level;
        helpcells.item = item;
        const auto picture = xwstate.canvas.pixels();
        helpvw();
        EXPECT_TRUE(script_->scriptDone());
        EXPECT_EQ(dlglev.level, level);
        EXPECT_EQ(menutab.current, menu);
        EXPECT_EQ(menuact.help, 1);
        EXPECT_TRUE(xwstate.canvas.pixels() == picture);
        if (bar) menuend();
    }
};

TEST_F(HelpViewer, ShowsTheTopicOfTheButtonInItsMenu) {
    int menuDuring = 0;
    script_->call([&] { menuDuring = menutab.current; }).clickControl("Cancel");
    view(2, 5);  // "To hide" of the Select bar
    EXPECT_TRUE(wasShown("title Help on To hide"));
    EXPECT_TRUE(wasShown("line TO HIDE"));
    EXPECT_TRUE(wasShown("page 1/1"));
    EXPECT_EQ(menuDuring, 16);  // one page: "Cancel" alone
}

TEST_F(HelpViewer, RefinementMenuAndMenuAsAWhole) {
    script_->clickControl("Cancel");
    view(1, 13);
    EXPECT_TRUE(wasShown("title Help on L.S.Q."));
    EXPECT_TRUE(wasShown("line L.S.Q."));
    script_->clickControl("Cancel");
    view(0, 11);
    EXPECT_TRUE(wasShown("title Help on   Help"));  // the caption as the menu table holds it
    EXPECT_TRUE(wasShown("line GEOMETRY"));
}

TEST_F(HelpViewer, LongTopicHasPagesUpAndDown) {
    openWindow(720, 300);  // a short window: the main help takes pages
    resetMenuTable();
    int menuDuring = 0;
    script_->call([&] { menuDuring = menutab.current; })
        .clickControl("Down")
        .clickControl("Down")
        .clickControl("Up")
        .clickControl("Up")
        .clickControl("Up")
        .clickControl("Cancel");
    view(0, 1);
    EXPECT_EQ(menuDuring, 17);
    std::vector<std::string> pages;
    for (const auto& s : shown())
        if (s.rfind("page ", 0) == 0) pages.push_back(s.substr(5, 1));
    // The first page, then 2 and 3, back to 2 and 1; "Up" on the first page
    // stays there.
    ASSERT_GE(pages.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(pages.begin(), pages.begin() + 5),
              (std::vector<std::string>{"1", "2", "3", "2", "1"}));
}

TEST_F(HelpViewer, LinkOfTheMainMenuHelpOpensItsTopic) {
    script_->clickControl("Options").clickControl("Cancel");
    view(0, 1);
    EXPECT_TRUE(wasShown("title Help on   Help"));
    EXPECT_TRUE(wasShown("title Help on  Options"));
    EXPECT_TRUE(wasShown("line OPTIONS"));
}

TEST_F(HelpViewer, LinksAreClickableOnlyOnTheMainMenusHelp) {
    const std::string path = (dir_ / "links.hlp").string();
    std::ofstream(path) << "title\nx    #\n/ 1 5 4 1\n[Options]@see there\n\\\n/ 4 1\nOPTIONS\n\\\n";
    supfil.hlp = path;
    int controls = -1;
    script_->call([&] { controls = dlglev.last[dlglev.level] - dlglev.last[dlglev.level - 1]; })
        .clickControl("Cancel");
    view(1, 5);
    EXPECT_EQ(controls, 1);  // "Cancel" alone: the link is shown but not marked
    EXPECT_TRUE(wasShown("line  Options"));  // the bracket shows as a blank
}

TEST_F(HelpViewer, TopicThatTheFileLacksAndAMissingFile) {
    const std::string path = (dir_ / "small.hlp").string();
    std::ofstream(path) << "title\n\n/ 1 5\nonly this\n\\\n";
    supfil.hlp = path;
    script_->clickControl("OK");  // "Sorry ! Help not available."
    view(3, 5);
    EXPECT_FALSE(wasShown("title Help on To display"));
    supfil.hlp = (dir_ / "none.hlp").string();
    view(1, 5);  // returns at once: nothing to click
    EXPECT_TRUE(shown().empty());
}

TEST_F(HelpViewer, QuestionMarkInAButtonBarOpensTheHelpOfTheItemUsedLast) {
    setCurrentMenu(11);
    menubar();
    helpcells.item = 3;  // "Torsion Angles"
    script_->key('?').clickControl("Cancel").key('?');
    int x = 0, y = 0, k = 0;
    evwait(x, y, k);
    EXPECT_EQ(k, -1);  // the viewer ran
    EXPECT_TRUE(wasShown("title Help on Torsion Angles"));
    EXPECT_EQ(menutab.current, 11);
    menuact.help = 0;  // help off: "?" is the caller's
    evwait(x, y, k);
    EXPECT_EQ(k, -63);
    menuend();
}

}  // namespace
}  // namespace zix::screen
