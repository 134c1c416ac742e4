// Start-up pieces around the command line: the pictures and the dialog of
// an interactive start, and the file selection's directory listing.
#pragma once

#include <string>
#include <vector>

namespace zix::program {

// Opens the instruction file on unit 5: status 0, or -1 when it does not
// open.
void opninp(const std::string& inp, int inplen, std::string& base, int baselen, int& status);

// The start-up picture: the ball model of Korvane.zeo over the whole
// window (window mode only); a missing file is a screen message.
void splash();

// The start-up dialog (x, y, base name, instruction file, listing file,
// answer): answer 2 when the user cancelled.
void cfgdlg(int& x, int y, std::string& base, std::string& inp, std::string& lst, int& answer);

// The instruction file, the structure (base) name and the listing file
// completed from the input and output fields of the start-up dialog.
struct StartNames {
    std::string inp, base, lst;
};
StartNames completeNames(const std::string& input, const std::string& output);

// The list dialog that picks one of the names (1-based choice, 0 none).
using SelectionHook = void (*)(const std::string& title, const std::vector<std::string>& names, int& chosen);
// Installs the list dialog of the file selection (none: nothing is chosen).
void setSelectionHook(SelectionHook hook);

// The instruction files of the directory that match the current name's
// pattern, offered in the list dialog "Select input file": status 0 with
// the chosen name and its used length; -1 when the listing failed or
// nothing was chosen; 2222 when no file matched. The name is kept unless
// one was chosen.
void selinp(const std::string& dir, int dirlen, std::string& name, int namelen, int& used, int& status);

// Names of the files in dir that match pattern ("*" any run of characters,
// "?" one character; the case of letters is ignored), sorted; the names are
// kept as the directory holds them. status 0, or -1 when the directory
// cannot be read (names found before the failure are kept).
void dirlist(const std::string& dir, const std::string& pattern, std::vector<std::string>& names, int& status);

// Sorts texts in ascending order by blank-padded comparison: a Shell sort
// whose gap starts at the largest power of two below the count and halves.
void namsort(std::vector<std::string>& texts);

// The file pattern of the selection for the current name: "*" + the name
// from its first "." on, the name itself when it holds "*" or "?", "*.zix"
// when there is no name yet.
std::string selectionPattern(const std::string& name);

// Removes every blank.
std::string withoutBlanks(const std::string& s);

}  // namespace zix::program
