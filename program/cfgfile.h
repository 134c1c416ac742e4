// The configuration file Korvane.cfg and the support files of the program.
//
// Korvane.cfg is a text file of one value a line: 1 home directory, 2 user
// working directory, 3 instruction file name (or a pattern), 4 listing file
// name, 5 and 6 the two font lines of the window, "(2i3,a)". Lines after the
// sixth belong to whoever wrote them and are kept as they are.
//
// The home directory is the directory of the executable: the support files
// Korvane.* are installed beside it. Korvane.cfg is kept there too, unless
// that directory cannot be written; then it is kept in the directory the
// program was started in.
#pragma once

#include <string>
#include <vector>

namespace zix::program {

// Directory of the running executable, ending in "/" ("" when unknown).
std::string executableDirectory();

// Sets the home directory (when blank) and the path of Korvane.cfg, and
// creates Korvane.cfg with the six default lines when it does not exist.
void initConfigFile();

// The six lines of a new Korvane.cfg for the given home and working directory.
std::vector<std::string> defaultConfigLines(const std::string& home, const std::string& work);

// Rewrites lines 1 to 4 of Korvane.cfg after a start from the command line:
// line 1 the old line (normal start) or the start-up directory, line 2 the
// current directory, lines 3 and 4 the two file names; the other lines are
// kept. The new file is written beside the old one and renamed over it, so
// that a failure leaves the old file whole.
void cfgupd(const std::string& inp, int inplen, const std::string& lst, int lstlen);

// Checks the five support files (home directory put in front of their
// names). status 0, or -2 when a required one is missing.
void chksup(int& status);

// Puts the home directory in front of the support-file names that have no
// directory yet.
void prefixSupportFileNames();

// The current directory and its length.
void curdir(std::string& text, int& len);

}  // namespace zix::program
