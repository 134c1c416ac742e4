// The text viewer and line editor: a framed window of 80-character lines
// with scroll bars, paged and, in edit mode, changed, split, joined and
// deleted line by line. Its lines come from one of seven sources (the mode
// of the browser words); "Print" appends them to the listing, "Accept" of an
// edit inserts a refinement run into the job or writes the instruction file
// back.
//
// The listing is never rewritten: the browser reads it through a handle of
// its own and appends behind what is there. A file with more lines than the
// browser holds is read up to the limit and the run is told how many lines
// were left out. Edited refinement lines are checked before they go into
// the job; a bad line is shown and the browser stays open.
#pragma once

#include <string>
#include <vector>

namespace zix::screen {

constexpr int kBrowserLineLength = 80;    // characters of a line
constexpr int kBrowserLineLimit = 10000;  // lines the browser holds

// The browser modes (the sources of its lines).
enum BrowserMode {
    kBrowseRefinementInfo = 1,  // refinement conditions and atoms
    kBrowseRefinementEdit = 2,  // the session log, edited as refinement input
    kBrowseAtoms = 3,           // the atom list
    kBrowseGeneralInfo = 4,     // general information
    kBrowseListing = 5,         // the printer output file
    kBrowseTables = 6,          // the tables written from the model window
    kBrowseInputFile = 7,       // the instruction file, edited
};

// The browser words, shared with its callers: each caller sets the mode,
// the edit flag and the caller flag before the call. The lines are the
// browser's scratch store (records 1..count, 80 characters each); the
// sources write them before the browser draws them.
struct BrowserWords {
    int mode = 0;
    int count = 0;
    int edit = 0;    // 1 edit mode (also the text entry of the event fetch)
    int caller = 0;  // set to 1 by every caller
    std::vector<std::string> lines;
};
extern BrowserWords brwwords;

// The lines of a mode that a higher layer supplies (modes 1 to 4): fills
// `lines` and returns false when it has none to give (the session log that
// cannot be read ends the browser before it opens).
using BrowserSource = bool (*)(std::vector<std::string>& lines);
// The sources of modes 1 to 4, installed by the model session and the
// refinement front end (batch, and after a reset of the browser: no lines).
struct BrowserSources {
    BrowserSource refinementInfo;  // kBrowseRefinementInfo
    BrowserSource refinementEdit;  // kBrowseRefinementEdit
    BrowserSource atoms;           // kBrowseAtoms
    BrowserSource generalInfo;     // kBrowseGeneralInfo
};
void installBrowserSources(const BrowserSources* sources);

// Runs the browser in the mode of the browser words; result 1 after
// Accept, Print or the single button of the listing view, 2 after Cancel.
void browser(int& result);

// Draws the visible lines from the first line and the first column into
// the text area of the open browser, `width` pixels wide, rows `lineh` apart.
void brwdraw(int first, int column, int width, int lineh);

// Copies the listing file into the browser's lines (count := their number).
void lstview(int& count);

// Copies the instruction file into the browser's lines; status -1 when it
// cannot be opened or is empty (the reason goes to the user), else 0.
void inpread(int& status);

// Writes the browser's lines back to the instruction file.
void inpwrite();

// Appends the browser's lines 1..count to the listing file.
void lstappend(int count);

// Copies the table scratch file (unit 32) into the browser's lines.
void tblread(int& status);

// Puts the browser words and the installed sources back to the start state.
void resetBrowser();

}  // namespace zix::screen
