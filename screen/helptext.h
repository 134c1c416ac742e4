// The help file and the layout of its topics.
//
// Korvane.hlp is a text file. Its first line is a title that is skipped;
// its second line sets the starting tab columns. Then come sections: one or
// more topic headers "/" written "(a1,4i2)" (item, menu, link item, link
// menu), the text lines of the section, and a line beginning with "\" that
// ends it. A topic is the text of every section whose header matches, in
// file order. The text flows as paragraphs with a small markup:
//   "#", "&"   the line sets the first or second tab column to the width of
//              the text before the mark and is not shown;
//   "@", "@@"  what is held and the text before the mark go out as one
//              line; the text after it starts a new line at the first or
//              second tab column;
//   "[" "]"    the text between is a link to the header's link item and
//              menu; the brackets show as blanks;
//   an empty line ends the paragraph and leaves an empty line.
// A line that begins with "[" shares its row with the line after it, so a
// link and its explanation after "@" stand side by side.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zix::screen {

// A topic header of the help file.
struct HelpHeader {
    int item = 0, menu = 0;
    int linkItem = 0, linkMenu = 0;
};

// Reads a header line "(a1,4i2)"; false when it is not one.
bool parseHelpHeader(std::string_view line, HelpHeader& header);

// True when the header serves the item of the menu: the same item, and the
// same menu or a header of menu 0 asked for from menu 0 or 1.
bool helpHeaderMatches(const HelpHeader& header, int item, int menu);

// One laid-out line: its start in pixels from the left text margin, its
// text, and whether it shares its row with the line after it.
struct HelpLine {
    int x = 0;
    std::string text;
    bool sharesRow = false;
    int row = 0;  // row of the topic the line is drawn on
};

// A link of the topic: its box in pixels from the left text margin on its
// line, and the topic it leads to.
struct HelpLink {
    int x1 = 0, x2 = 0;
    int line = 0;  // index into the topic's lines
    int item = 0, menu = 0;
    std::string text;  // the text between the brackets
};

constexpr int kMaxHelpLinks = 59;      // links recorded per topic
constexpr int kHelpLineLength = 200;   // characters of a text line

// The line formatter's state: the text held for the paragraph, the tab
// columns, and the topic laid out so far.
struct HelpLayout {
    int width = 0;                                  // text area width in pixels
    std::function<int(const std::string&)> measure; // pixel width of a text
    int charWidth = 10;                             // for the link boxes
    int tab1 = 0, tab2 = 0;
    std::string held;
    int indent = 0;                                 // column of the held text
    int linkItem = 0, linkMenu = 0;                 // targets of the section's links
    std::vector<HelpLine> lines;
    std::vector<HelpLink> links;
};

// Formats one text line of the help file into output lines (a line that
// begins with "\" ends the section and puts out what is held).
void hlpline(HelpLayout& layout, std::string_view line);

// Reads on from the current position of the help file on the unit until
// the next header that serves the item of the menu: found 0 with the
// header's link item and menu, or 1 at the end of the file; count grows by
// one for every text line passed.
void hlpfind(int unit, int item, int menu, int& found, int& linkItem, int& linkMenu, int& count);

// Reads the topic of the item of the menu from the help file into the
// layout (the second line of the file first). 1 when the topic was found,
// 0 when the file has none, -1 when the file cannot be opened.
int readHelpTopic(const std::string& path, int item, int menu, HelpLayout& layout);

// The help file numbers a topic by the position of its button in its
// menu of the menu table (1 = the menu's first item) and the menu number;
// item 0 is the topic of the menu as a whole.

// The menu of the help file that serves a menu number (the refinement
// menu's topics stand under menu 93).
int helpMenuOf(int menu);
// The item of the help file for a position in a menu: the position when
// the menu has that item, else 0.
int helpItemOf(int item, int menu);
// The caption (20 characters) a help window is titled with: the caption of
// the item in its menu, or that of the main menu's "Help" button for the
// menu as a whole.
std::string helpCaption(int item, int menu);

// Gives every line its row; returns the number of rows.
int helpRows(std::vector<HelpLine>& lines);

}  // namespace zix::screen
