#include "control/section.h"

#include <algorithm>
#include <vector>

#include "control/msgout.h"
#include "control/runctl.h"
#include "control/stop.h"

namespace zix {

namespace {

constexpr int kErrorKind = 1;
constexpr int kWarningKind = 2;
constexpr std::size_t kCaptionLen = 30;

// The caption as a quoted format literal of 30 characters.
std::string captionLiteral(std::string_view caption) {
    std::string lit;
    for (char c : padded(caption, kCaptionLen)) {
        lit += c;
        if (c == '\'') lit += c;
    }
    return lit;
}

void writeBanner(const std::string& fmt) {
    const std::string control = padded(runctl.ccc, 1);
    const auto words = titleWords();
    std::vector<FVal> items;
    items.reserve(1 + words.size());
    items.emplace_back(control);
    for (const std::string& w : words) items.emplace_back(w);
    listing(fmt, std::span<const FVal>(items));
}

}  // namespace

void listing(std::string_view fmt, std::initializer_list<FVal> items) { wfmt(runctl.lstunit, fmt, items); }

void listing(std::string_view fmt, std::span<const FVal> items) { wfmt(runctl.lstunit, fmt, items); }

std::array<std::string, 20> titleWords() {
    const std::string t = padded(runctl.title, 80);
    std::array<std::string, 20> w;
    for (std::size_t k = 0; k < w.size(); ++k) w[k] = t.substr(4 * k, 4);
    return w;
}

void listingWithTitle(std::string_view fmt) {
    const auto words = titleWords();
    listing(fmt, {FVal::texts(words)});
}

void sectionBanner(std::string_view caption) {
    writeBanner("(/,/,/,A1,78('+'),/,/,' ZIX97 : " + captionLiteral(caption) +
                "',26X,'Release  97.01',/,/,' ',20A4,/,' ',78('+'),/,/)");
}

void wideSectionBanner(std::string_view caption) {
    writeBanner("(/,/,/,A1,120('+'),/,/,' ZIX97 : " + captionLiteral(caption) +
                "',68X,'Release  97.01',/,/,20X,20A4,/,' ',120('+'),/)");
}

std::string CommandLines::line(int k) const {
    return padded(jobq.dir[static_cast<std::size_t>(first + k)], JobQ::linelen);
}

void CommandLines::markRead() const { jobq.dirptr = first + count - 1; }

CommandLines commandLines() {
    CommandLines c;
    const int pos = jobq.curpos;
    for (int i = 1; i < pos && i <= JobQ::maxcmd; ++i) c.first += jobq.ndir[static_cast<std::size_t>(i)];
    const int n = pos >= 1 && pos <= JobQ::maxcmd ? jobq.ndir[static_cast<std::size_t>(pos)] : 0;
    c.count = std::clamp(n, 0, std::max(0, JobQ::maxdir - c.first + 1));
    return c;
}

void reportError(std::string_view text) {
    // A message of several records is reported as one text.
    std::string one(text);
    std::replace(one.begin(), one.end(), '\n', ' ');
    msgout(-1, one, static_cast<int>(one.size()), kErrorKind);
}

void reportWarning(std::string_view text) { msgout(0, text, static_cast<int>(text.size()), kWarningKind); }

void fatal(std::string_view text) {
    msgout(kMsgFatal, text, static_cast<int>(text.size()), kErrorKind);
    // msgout ends the run for a fatal status; this is not reached.
    zixstop(exitFatal, " Error");
}

}  // namespace zix
