/*
 * Sits between the sections and the run's shared state: output goes to the listing unit held in
 * runctl, and directive lines come from the job store jobq. commandLines locates the running
 * command's block from the queue position, and directiveLines fetches that block and splits each
 * line into keyword and numbers. Reading moves no pointer; a section calls markRead or
 * markReadThrough for that. Errors and warnings go through msgout, and the variants with a status
 * argument also set it to -1.
 */
#include "control/section.h"

#include <algorithm>
#include <utility>

#include "control/msgout.h"
#include "control/runctl.h"
#include "control/stop.h"
#include "platform/text.h"

using zix::platform::formatText;
using zix::platform::FVal;
using zix::platform::trimmed;
using zix::platform::writeFormatted;

namespace zix::control {

namespace {

constexpr int kErrorKind = 1;
constexpr int kWarningKind = 2;

}  // namespace

void listing(std::string_view fmt, std::initializer_list<FVal> items) { writeFormatted(runctl.lstunit, fmt, items); }

void listing(std::string_view fmt, std::span<const FVal> items) { writeFormatted(runctl.lstunit, fmt, items); }

std::array<std::string, 20> titleWords() {
    // Padding to 80 makes all twenty cuts valid even for a short title: the last one takes
    // characters 76 to 79.
    const std::string t = padded(runctl.title, 80);
    std::array<std::string, 20> w;
    for (std::size_t k = 0; k < w.size(); ++k) w[k] = t.substr(4 * k, 4);
    return w;
}

void listingWithTitle(std::string_view fmt) {
    const auto words = titleWords();
    listing(fmt, {FVal::texts(words)});
}

void sectionBanner(std::string_view fmt) {
    // An empty control string becomes one blank, so the A1 item has a character to print.
    const std::string control = padded(runctl.ccc, 1);
    const auto words = titleWords();
    listing(fmt, {control, FVal::texts(words)});
}

std::string CommandLines::line(int k) const {
    return padded(jobq.dir[static_cast<std::size_t>(first + k)], JobQ::linelen);
}

// dirptr is left on the last line read: first 5 and count 3 give 7. With no lines it is first - 1.
void CommandLines::markRead() const { jobq.dirptr = first + count - 1; }
void CommandLines::markReadThrough(int k) const { jobq.dirptr = first + std::clamp(k, 0, count) - 1; }

// The store holds the lines of all commands one after another, so the start is 1 plus the counts
// of the earlier commands. With counts 2, 3, 4 and position 3, first is 6 and count is 4.
CommandLines commandLines() {
    CommandLines c;
    const int pos = jobq.curpos;
    for (int i = 1; i < pos && i <= JobQ::maxcmd; ++i) c.first += jobq.ndir[static_cast<std::size_t>(i)];
    const int n = pos >= 1 && pos <= JobQ::maxcmd ? jobq.ndir[static_cast<std::size_t>(pos)] : 0;
    // A position outside the queue yields no lines, and the count is cut so that the block ends
    // within maxdir.
    c.count = std::clamp(n, 0, std::max(0, JobQ::maxdir - c.first + 1));
    return c;
}

void runCommandAgain() {
    // The block must be located before curpos moves, or it would be that of the preceding command.
    const CommandLines lines = commandLines();
    jobq.curpos -= 1;
    jobq.dirptr = lines.first - 1;
}

bool splitDirectiveLine(std::string_view text, DirectiveLine& d) {
    constexpr int kLen = JobQ::linelen;
    d = DirectiveLine{};
    d.text = padded(text, kLen);
    // The keyword and number readers work on rest, so text keeps the line as written for error
    // messages.
    d.rest = d.text;
    if (!directiveKeyword(d.rest, kLen, d.word, d.rem, d.nw)) return false;
    dirnum(d.rest, kLen, d.reals, d.ints, d.count, d.numberStatus);
    return true;
}

std::vector<DirectiveLine> directiveLinesOf(std::span<const std::string> texts) {
    std::vector<DirectiveLine> out;
    for (const std::string& t : texts)
        if (DirectiveLine d; splitDirectiveLine(t, d)) out.push_back(std::move(d));
    return out;
}

std::vector<DirectiveLine> directiveLinesOf(std::initializer_list<std::string> texts) {
    return directiveLinesOf(std::span<const std::string>(texts.begin(), texts.size()));
}

std::vector<DirectiveLine> directiveLines() {
    const CommandLines lines = commandLines();
    std::vector<std::string> texts;
    for (int ln = 0; ln < lines.count; ++ln) texts.push_back(lines.line(ln));
    return directiveLinesOf(texts);
}

void reportError(std::string_view text) {
    // A message of several records is reported as one text.
    std::string one(text);
    std::replace(one.begin(), one.end(), '\n', ' ');
    msgout(-1, one, static_cast<int>(one.size()), kErrorKind);
}

void reportError(std::string_view text, int& status) {
    status = -1;
    reportError(text);
}

void directiveError(std::string_view line, int& status) {
    // The 22h prefix counts the characters of the literal, blanks included; a change of wording
    // needs a new count.
    reportError(formatText("(22h Error in directive : ,a)", {trimmed(line)}), status);
}

void reportWarning(std::string_view text) { msgout(0, text, static_cast<int>(text.size()), kWarningKind); }

void fatal(std::string_view text) {
    msgout(kMsgFatal, text, static_cast<int>(text.size()), kErrorKind);
    // msgout ends the run for a fatal status; this is not reached.
    zixstop(exitFatal, " Error");
}

void fatalInput(std::string_view text) { fatalMessage(text, exitError); }

void programmingError(std::string_view routine) { fatal("Programming error in subroutine " + std::string(routine)); }

}  // namespace zix::control
