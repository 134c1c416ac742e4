// Start-up pieces around the command line: the pictures and the dialog of
// an interactive start, and the file selection's directory listing.
#pragma once

#include <string>
#include <vector>

namespace zix::program {

// Opens the instruction file on unit 5: status 0, or -1 when it does not
// open.
void opninp(const std::string& inp, int inplen, std::string& base, int baselen, int& status);

// The start-up picture (window mode only).
void splash();

// The start-up dialog (x, y, base name, instruction file, listing file,
// answer): answer 2 when the user cancelled.
void cfgdlg(int& x, int y, std::string& base, std::string& inp, std::string& lst, int& answer);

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
