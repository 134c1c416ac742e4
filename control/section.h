// Section toolkit: what every section entry shares to write its listing
// lines and banner, to read the running command's directive lines and to
// report errors.
#pragma once

#include <array>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "control/dirline.h"
#include "platform/format.h"

namespace zix::control {

// Writes one formatted output (one or more records) on the listing.
void listing(std::string_view fmt, std::initializer_list<platform::FVal> items = {});
// The same with the items in a span.
void listing(std::string_view fmt, std::span<const platform::FVal> items);

// The job title as twenty four-character words, the items of a "20A4" field.
std::array<std::string, 20> titleWords();

// Writes a format whose items are the twenty title words.
void listingWithTitle(std::string_view fmt);

// Writes a section's banner format: its A1 item is the run's carriage-control
// character, its twenty A4 items the words of the job title.
void sectionBanner(std::string_view fmt);

// The directive lines of the running command in the job's directive store.
struct CommandLines {
    int first = 1;  // index in jobq.dir of the first line
    int count = 0;  // number of lines
    // Line k (0 .. count-1), blank-padded to 80 characters.
    std::string line(int k) const;
    // Marks the lines as read (the job's directive pointer moves past them).
    void markRead() const;
    // Marks lines 1 .. k (from 1) as read, the others not.
    void markReadThrough(int k) const;
};
CommandLines commandLines();
// Steps the job back before the running command and its directive lines,
// so that the commands queued behind it run first and then it again.
void runCommandAgain();

// One directive line of the running command split as every section's
// reader takes it: the keyword off the front, the numbers of the rest.
struct DirectiveLine {
    std::string text;      // the line as written, blank-padded to 80 characters
    std::string rest;      // what follows the keyword, moved to column 1
    std::string word;      // the keyword, lower case, blank-padded to 80
    int rem = 0;           // significant length of the rest, -1 when nothing follows
    int nw = 0;            // characters of the keyword
    DirReals reals{};      // the numbers of the rest, up to 40 (dirnum)
    DirInts ints{};        // their integer parts
    int count = 0;         // how many numbers were read
    int numberStatus = 0;  // dirnum's status: -1 when the rest holds something that is no number
    // The first four characters of the keyword, as the readers compare them.
    std::string key() const { return word.substr(0, 4); }
    // Whether the rest is numbers only.
    bool numbersRead() const { return numberStatus != -1; }
};
// The running command's directive lines that are not blank, in order.
std::vector<DirectiveLine> directiveLines();
// The same split of given lines (each cut or blank-padded to 80 characters).
std::vector<DirectiveLine> directiveLinesOf(std::span<const std::string> texts);
std::vector<DirectiveLine> directiveLinesOf(std::initializer_list<std::string> texts);
// One line split so; false for a blank line.
bool splitDirectiveLine(std::string_view text, DirectiveLine& d);

// Message box on the listing (and in the window), kind error; the run goes on.
// The records of a text of several records are joined by blanks.
void reportError(std::string_view text);
// The same, and the section's status becomes -1.
void reportError(std::string_view text, int& status);
// " Error in directive : " and the directive line (its trailing blanks
// left out), reported as an error; the section's status becomes -1.
void directiveError(std::string_view line, int& status);
// The same, kind warning.
void reportWarning(std::string_view text);
// Message box of kind error that ends the run.
[[noreturn]] void fatal(std::string_view text);
// The same for what the user can mend (a list the job needs is not stored
// yet): the run ends as a job in error (exit status 2), not as an internal
// failure.
[[noreturn]] void fatalInput(std::string_view text);
// The fatal message "Programming error in subroutine " with the routine's name.
[[noreturn]] void programmingError(std::string_view routine);

}  // namespace zix::control
