// The help file: headers, the search for a topic, and the layout of a
// topic into lines, rows and links.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "control/runctl.h"
#include "platform/units.h"
#include "screen/helptext.h"
#include "screen/menutab.h"
#include "tests/common/scratch.h"

using zix::control::kUnitHelp;

namespace zix::screen {
namespace {

// A layout 300 pixels wide in a font of 10 pixels a character.
HelpLayout layout(int width = 300) {
    HelpLayout l;
    l.width = width;
    l.measure = [](const std::string& t) { return static_cast<int>(t.size()) * 10; };
    l.charWidth = 10;
    return l;
}

std::vector<std::string> texts(const HelpLayout& l) {
    std::vector<std::string> out;
    for (const auto& line : l.lines) out.push_back(line.text);
    return out;
}

TEST(HelpHeader, ReadsFourTwoColumnFields) {
    struct Case {
        const char* line;
        bool ok;
        HelpHeader h;
    };
    const Case cases[] = {
        {"/ 1 1 0 0", true, {1, 1, 0, 0}},
        {"/1293 5 1", true, {12, 93, 5, 1}},
        {"/ 3 4", true, {3, 4, 0, 0}},  // missing fields are blank
        {"/ 0 0 2 1   trailing words", true, {0, 0, 2, 1}},
        {"/ a 1", false, {}},
        {" / 1 1", false, {}},
    };
    for (const auto& c : cases) {
        HelpHeader h{-5, -5, -5, -5};
        EXPECT_EQ(parseHelpHeader(c.line, h), c.ok) << c.line;
        if (!c.ok) continue;
        EXPECT_EQ(h.item, c.h.item) << c.line;
        EXPECT_EQ(h.menu, c.h.menu) << c.line;
        EXPECT_EQ(h.linkItem, c.h.linkItem) << c.line;
        EXPECT_EQ(h.linkMenu, c.h.linkMenu) << c.line;
    }
}

TEST(HelpHeader, MenuZeroServesTheMainMenuToo) {
    struct Case {
        HelpHeader h;
        int item, menu;
        bool match;
    };
    const Case cases[] = {
        {{3, 0}, 3, 0, true},  {{3, 0}, 3, 1, true},  {{3, 0}, 3, 2, false},
        {{3, 1}, 3, 0, false}, {{3, 5}, 3, 5, true},  {{3, 5}, 4, 5, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(helpHeaderMatches(c.h, c.item, c.menu), c.match) << c.h.item << " " << c.h.menu << " " << c.menu;
}

TEST(HelpLayoutTest, ParagraphsWrapAtTheLastBlankThatFits) {
    auto l = layout(100);  // ten characters a line
    hlpline(l, "alpha beta gamma");
    hlpline(l, "delta");
    hlpline(l, "");
    hlpline(l, "omega");
    hlpline(l, "\\");
    EXPECT_EQ(texts(l), (std::vector<std::string>{"alpha beta", "gamma", "delta", "", "omega"}));
    // "gamma delta" is eleven characters: "delta" waits for the next line
    // and goes out at the empty line.
}

TEST(HelpLayoutTest, LongWordIsBrokenAtTheEdge) {
    auto l = layout(50);
    hlpline(l, "abcdefghijkl xy");
    hlpline(l, "\\");
    EXPECT_EQ(texts(l), (std::vector<std::string>{"abcde", "fghij", "kl xy"}));
    for (const auto& line : l.lines) EXPECT_LE(l.measure(line.text) + line.x, 50);
}

TEST(HelpLayoutTest, MarksSetTabsAndStartLinesAtThem) {
    auto l = layout(400);
    hlpline(l, "Name    #");       // first tab column: 8 characters
    hlpline(l, "Longer name  &");  // second: 13 characters
    EXPECT_TRUE(l.lines.empty());  // a tab line is not shown
    EXPECT_EQ(l.tab1, 80);
    EXPECT_EQ(l.tab2, 130);
    hlpline(l, "Intro");
    hlpline(l, "Key@first meaning");
    hlpline(l, "@@second column");
    hlpline(l, "\\");
    ASSERT_EQ(l.lines.size(), 3u);
    EXPECT_EQ(l.lines[0].text, "Intro Key");  // held text and the text before the mark
    EXPECT_EQ(l.lines[0].x, 0);
    EXPECT_EQ(l.lines[1].text, "first meaning");
    EXPECT_EQ(l.lines[1].x, 80);
    EXPECT_EQ(l.lines[2].text, "second column");  // "@@" in column 1: what is held goes out first
    EXPECT_EQ(l.lines[2].x, 130);
}

TEST(HelpLayoutTest, TextAfterAMarkWrapsAtItsTabColumn) {
    auto l = layout(200);
    hlpline(l, "x#");  // tab column 10
    hlpline(l, "ab@one two three four five");
    hlpline(l, "six");
    hlpline(l, "\\");
    for (size_t i = 1; i < l.lines.size(); ++i) {
        EXPECT_EQ(l.lines[i].x, 10) << l.lines[i].text;
        EXPECT_LE(l.lines[i].x + l.measure(l.lines[i].text), 200);
    }
    EXPECT_EQ(texts(l), (std::vector<std::string>{"ab", "one two three four", "five six"}));
}

TEST(HelpLayoutTest, LinkWithItsExplanationTakesOneRow) {
    auto l = layout(400);
    hlpline(l, "Tab    #");  // first tab column 70
    l.linkItem = 4;
    l.linkMenu = 1;
    hlpline(l, "[Options]@the drawing options.");
    hlpline(l, "\\");
    hlpline(l, "A line with a [link] inside.");
    hlpline(l, "\\");
    ASSERT_EQ(l.lines.size(), 3u);
    EXPECT_EQ(l.lines[0].text, " Options");  // brackets shown as blanks
    EXPECT_TRUE(l.lines[0].sharesRow);
    EXPECT_EQ(l.lines[1].x, 70);
    EXPECT_FALSE(l.lines[2].sharesRow);
    EXPECT_EQ(l.lines[2].text, "A line with a  link  inside.");
    EXPECT_EQ(helpRows(l.lines), 2);
    EXPECT_EQ(l.lines[0].row, 0);
    EXPECT_EQ(l.lines[1].row, 0);
    EXPECT_EQ(l.lines[2].row, 1);
    ASSERT_EQ(l.links.size(), 2u);
    EXPECT_EQ(l.links[0].x1, 0);
    EXPECT_EQ(l.links[0].x2, 90 + 5);  // "[Options]" and half a character
    EXPECT_EQ(l.links[0].line, 0);
    EXPECT_EQ(l.links[0].item, 4);
    EXPECT_EQ(l.links[0].menu, 1);
    EXPECT_EQ(l.links[1].x1, 140);
    EXPECT_EQ(l.links[1].line, 2);
}

TEST(HelpLayoutTest, LinkTableKeepsTheFirstLinksOnly) {
    auto l = layout(100000);
    std::string line;
    for (int i = 0; i < kMaxHelpLinks + 5; ++i) line += "[a]";
    hlpline(l, line);
    hlpline(l, "\\");
    EXPECT_EQ(l.links.size(), static_cast<size_t>(kMaxHelpLinks));
}

class HelpFile : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = (dir_ / "Korvane.hlp").string();
    }
    void TearDown() override {
        platform::closeUnit(kUnitHelp);
    }
    void write(const std::vector<std::string>& lines) {
        std::ofstream out(path_);
        for (const auto& l : lines) out << l << "\n";
    }
    testing::ScratchDir scratch_{"zhlp"};
    std::filesystem::path dir_ = scratch_.path();
    std::string path_;
};

TEST_F(HelpFile, MatchingSectionsMakeOneTopicInFileOrder) {
    write({"title", "x  #", "/ 1 5", "first part", "\\", "/ 2 5", "other topic", "\\", "/ 1 6", "/ 1 5 3 5",
           "second part", "Rietveld refinement is left out", "so is the line ending with Rietveld", "end", "\\"});
    auto l = layout();
    EXPECT_EQ(readHelpTopic(path_, 1, 5, l), 1);
    EXPECT_EQ(texts(l), (std::vector<std::string>{"first part", "second part end"}));
    EXPECT_EQ(l.tab1, 30);  // the second line set the tab column
    // The headers before a text share it.
    auto m = layout();
    EXPECT_EQ(readHelpTopic(path_, 1, 6, m), 1);
    EXPECT_EQ(texts(m), (std::vector<std::string>{"second part end"}));
}

TEST_F(HelpFile, MissingTopicAndMissingFile) {
    write({"title", "", "/ 1 5", "text", "\\"});
    auto l = layout();
    EXPECT_EQ(readHelpTopic(path_, 2, 5, l), 0);
    EXPECT_EQ(readHelpTopic((dir_ / "none.hlp").string(), 1, 5, l), -1);
}

TEST_F(HelpFile, FindCountsTheTextLinesItPasses) {
    write({"/ 1 5", "a", "b", "\\", "/ 2 5 7 1", "c", "\\"});
    int ios = 0;
    ASSERT_EQ(platform::opnseq(kUnitHelp, path_, 80, 0, 2, 1, ios), 0);
    int found = -1, li = 0, lm = 0, count = 0;
    hlpfind(kUnitHelp, 2, 5, found, li, lm, count);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(li, 7);
    EXPECT_EQ(lm, 1);
    EXPECT_EQ(count, 2);
    hlpfind(kUnitHelp, 2, 5, found, li, lm, count);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(count, 3);
}

}  // namespace
}  // namespace zix::screen

namespace zix::screen {
namespace {

// The main menu shows its first 18 items: the model window's "%menu"
// section cuts its last one before the session starts.
constexpr int kMainMenuShown = 18;
// Menus without buttons that screens set while their dialogs are open, so
// that help finds the dialog's topic.
constexpr int kHelpContexts[] = {60, 61, 90, 92, 94, 95};

// Every (item, menu) pair that a help request can ask for: each item of a
// menu with buttons, each menu as a whole (item 0), and the dialogs'
// contexts.
std::vector<std::pair<int, int>> reachableTopics() {
    std::vector<std::pair<int, int>> pairs;
    for (int m = 1; m <= kMenuCount; ++m) {
        int count = menuItemCount(m);
        if (count == 0) continue;
        if (m == 1) count = std::min(count, kMainMenuShown);
        for (int i = 0; i <= count; ++i) pairs.emplace_back(i, m);
    }
    for (int m : kHelpContexts) pairs.emplace_back(0, m);
    return pairs;
}

TEST(ShippedHelpFile, EveryButtonAndDialogContextHasItsTopic) {
    resetMenuTable();
    const std::string path = std::string(ZIX_SOURCE_DIR) + "/data/Korvane.hlp";
    std::vector<HelpLink> links;
    const auto pairs = reachableTopics();
    ASSERT_GT(pairs.size(), 200u);
    for (const auto& [item, menu] : pairs) {
        auto l = layout(680);
        ASSERT_EQ(readHelpTopic(path, helpItemOf(item, menu), helpMenuOf(menu), l), 1)
            << "no topic for item " << item << " of menu " << menu;
        const bool text = std::any_of(l.lines.begin(), l.lines.end(), [](const HelpLine& h) { return !h.text.empty(); });
        EXPECT_TRUE(text) << "empty topic for item " << item << " of menu " << menu;
        links.insert(links.end(), l.links.begin(), l.links.end());
    }
    // The main menu's topic links to the topic of each of its buttons.
    EXPECT_GE(links.size(), static_cast<size_t>(kMainMenuShown - 1));
    for (const auto& link : links) {
        auto l = layout(680);
        EXPECT_EQ(readHelpTopic(path, helpItemOf(link.item, link.menu), helpMenuOf(link.menu), l), 1)
            << "link to item " << link.item << " of menu " << link.menu;
    }
}

TEST(ShippedHelpFile, ItemsNumberedByTheirPlaceInTheirMenu) {
    resetMenuTable();
    struct Case {
        int item, menu;
        int helpItem, helpMenu;
        const char* caption;
    };
    const Case cases[] = {
        {7, 1, 7, 1, " Select"},
        {2, 5, 2, 5, "To hide"},          // not the main menu's second item
        {1, 13, 1, 93, "L.S.Q."},         // the refinement menu's topics
        {3, 3, 3, 3, "          Scale"},  // menu 3 lies far into the table
        {0, 5, 0, 5, "  Help"},           // the menu as a whole
        {9, 5, 0, 5, "  Help"},           // menu 5 has no ninth button
        {4, 90, 0, 90, "  Help"},         // a context without buttons
    };
    for (const auto& c : cases) {
        EXPECT_EQ(helpItemOf(c.item, c.menu), c.helpItem) << c.item << "/" << c.menu;
        EXPECT_EQ(helpMenuOf(c.menu), c.helpMenu) << c.item << "/" << c.menu;
        std::string want = c.caption;
        want.resize(kMenuCaptionLength, ' ');
        EXPECT_EQ(helpCaption(c.item, c.menu), want) << c.item << "/" << c.menu;
    }
}

}  // namespace
}  // namespace zix::screen
