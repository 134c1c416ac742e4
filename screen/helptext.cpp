// The help file: topic headers, the search for a topic, and the line
// formatter that lays a topic out into lines, rows and links.
#include "screen/helptext.h"

#include <algorithm>
#include <cctype>

#include "control/runctl.h"
#include "platform/text.h"
#include "platform/units.h"
#include "screen/menutab.h"

using zix::control::kUnitHelp;
using zix::control::padded;

namespace zix::screen {

namespace {

// A two-column integer field of a header: blanks, an optional sign and
// digits; a blank field is 0.
bool headerField(std::string_view line, size_t at, int& value) {
    std::string f(at < line.size() ? line.substr(at, 2) : std::string_view());
    f.resize(2, ' ');
    const size_t first = f.find_first_not_of(' ');
    if (first == std::string::npos) {
        value = 0;
        return true;
    }
    const std::string digits = platform::trimmed(f.substr(first));
    size_t i = digits[0] == '-' ? 1 : 0;
    if (i >= digits.size()) return false;
    for (size_t k = i; k < digits.size(); ++k)
        if (!std::isdigit(static_cast<unsigned char>(digits[k]))) return false;
    value = std::stoi(digits);
    return true;
}

// The line as the file holds it: at most 200 characters, no trailing blanks.
std::string textLine(const std::string& raw) {
    return platform::trimmed(std::string_view(raw).substr(0, std::min<size_t>(raw.size(), kHelpLineLength)));
}

bool leftOut(const std::string& line) {
    // Lines are blank-padded to their full length, so the word may end the line.
    std::string padded = line;
    padded.resize(kHelpLineLength, ' ');
    return padded.find("Rietveld ") != std::string::npos;
}

std::string withoutLeadingBlanks(const std::string& t) {
    const size_t first = t.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : t.substr(first);
}

// Puts one line out at the column, recording its links.
void putOut(HelpLayout& layout, std::string text, int x) {
    HelpLine out;
    out.x = x;
    out.sharesRow = !text.empty() && text[0] == '[';
    const int index = static_cast<int>(layout.lines.size());
    for (size_t open = text.find('['); open != std::string::npos; open = text.find('[', open + 1)) {
        const size_t close = text.find(']', open + 1);
        if (close == std::string::npos) break;
        if (static_cast<int>(layout.links.size()) < kMaxHelpLinks) {
            HelpLink link;
            link.x1 = x + layout.measure(text.substr(0, open));
            link.x2 = link.x1 + layout.measure(text.substr(open, close - open + 1)) + layout.charWidth / 2;
            link.line = index;
            link.item = layout.linkItem;
            link.menu = layout.linkMenu;
            link.text = text.substr(open + 1, close - open - 1);
            layout.links.push_back(link);
        }
        text[open] = ' ';
        text[close] = ' ';
    }
    out.text = platform::trimmed(text);
    layout.lines.push_back(std::move(out));
}

// Puts out every full line of the held text; with `all` the rest too.
void flow(HelpLayout& layout, bool all) {
    for (;;) {
        const int avail = std::max(1, layout.width - layout.indent);
        std::string& held = layout.held;
        if (held.empty()) break;
        if (layout.measure(held) <= avail) {
            if (!all) return;
            putOut(layout, held, layout.indent);
            held.clear();
            break;
        }
        // The longest head that fits, cut back to its last blank; a single
        // word wider than the line is broken where it reaches the edge.
        size_t fits = 1;
        while (fits < held.size() && layout.measure(held.substr(0, fits + 1)) <= avail) ++fits;
        const size_t blank = held.rfind(' ', fits);
        size_t cut = fits, next = fits;
        if (blank != std::string::npos && blank > 0) {
            cut = blank;
            next = blank + 1;
        }
        putOut(layout, held.substr(0, cut), layout.indent);
        held = withoutLeadingBlanks(held.substr(next));
    }
    layout.indent = 0;
}

// Appends a text to the held text after one blank and puts out what fills
// whole lines.
void hold(HelpLayout& layout, const std::string& text) {
    if (text.empty()) return;
    layout.held = layout.held.empty() ? text : layout.held + " " + text;
    flow(layout, false);
}

// The item of the main menu whose caption titles the help on a menu as a
// whole ("  Help").
constexpr int kHelpButtonItem = 14;

int itemCount(int menu) { return menu >= 1 && menu <= kMenuCount ? menuItemCount(menu) : 0; }

}  // namespace

int helpMenuOf(int menu) { return menu == 13 ? 93 : menu; }

int helpItemOf(int item, int menu) { return item >= 1 && item <= itemCount(menu) ? item : 0; }

std::string helpCaption(int item, int menu) {
    const int global = item >= 1 && item <= itemCount(menu) ? menuItem(menu, item) : kHelpButtonItem;
    std::string caption = menutab.caption[global];
    caption.resize(kMenuCaptionLength, ' ');
    return caption;
}

bool parseHelpHeader(std::string_view line, HelpHeader& header) {
    if (line.empty() || line[0] != '/') return false;
    HelpHeader h;
    if (!headerField(line, 1, h.item) || !headerField(line, 3, h.menu) || !headerField(line, 5, h.linkItem) ||
        !headerField(line, 7, h.linkMenu))
        return false;
    header = h;
    return true;
}

bool helpHeaderMatches(const HelpHeader& header, int item, int menu) {
    if (header.item != item) return false;
    return header.menu == menu || (header.menu == 0 && (menu == 0 || menu == 1));
}

void hlpline(HelpLayout& layout, std::string_view raw) {
    std::string line = platform::trimmed(raw.substr(0, std::min<size_t>(raw.size(), kHelpLineLength)));
    if (!line.empty() && line[0] == '\\') {
        flow(layout, true);
        return;
    }
    const size_t hash = line.find('#'), amp = line.find('&');
    if (hash != std::string::npos || amp != std::string::npos) {
        // Tab columns: the width of the text before each mark. What is held
        // stays held.
        auto before = [&](size_t at) {
            std::string t = line.substr(0, at);
            t.erase(std::remove_if(t.begin(), t.end(), [](char c) { return c == '#' || c == '&'; }), t.end());
            return layout.measure(t);
        };
        if (hash != std::string::npos) layout.tab1 = before(hash);
        if (amp != std::string::npos) layout.tab2 = before(amp);
        return;
    }
    if (line.empty()) {
        flow(layout, true);
        putOut(layout, std::string(), 0);
        return;
    }
    const size_t at = line.find('@');
    if (at == std::string::npos) {
        hold(layout, line);
        return;
    }
    const bool second = at + 1 < line.size() && line[at + 1] == '@';
    const std::string head = platform::trimmed(line.substr(0, at));
    const std::string tail = withoutLeadingBlanks(line.substr(at + (second ? 2 : 1)));
    if (!head.empty()) layout.held = layout.held.empty() ? head : layout.held + " " + head;
    flow(layout, true);
    layout.indent = second ? layout.tab2 : layout.tab1;
    layout.held = tail;
    flow(layout, false);
    if (layout.held.empty()) layout.indent = 0;
}

void hlpfind(int unit, int item, int menu, int& found, int& linkItem, int& linkMenu, int& count) {
    std::string line;
    while (platform::rdline(unit, line) == 0) {
        HelpHeader header;
        if (!line.empty() && line[0] == '/') {
            if (parseHelpHeader(line, header) && helpHeaderMatches(header, item, menu)) {
                found = 0;
                linkItem = header.linkItem;
                linkMenu = header.linkMenu;
                return;
            }
            continue;
        }
        if (!line.empty() && line[0] == '\\') continue;
        ++count;
    }
    found = 1;
}

int readHelpTopic(const std::string& path, int item, int menu, HelpLayout& layout) {
    const int unit = kUnitHelp;
    int ios = 0;
    if (platform::opnseq(unit, path, 80, 0, 2, 1, ios) != 0) return -1;
    std::string line;
    int result = 0;
    if (platform::rdline(unit, line) == 0 && platform::rdline(unit, line) == 0) {
        hlpline(layout, line);
        int found = 1, count = 0;
        for (hlpfind(unit, item, menu, found, layout.linkItem, layout.linkMenu, count); found == 0;
             hlpfind(unit, item, menu, found, layout.linkItem, layout.linkMenu, count)) {
            result = 1;
            // Further headers before the text are skipped; the text runs to
            // the section end.
            while (platform::rdline(unit, line) == 0) {
                if (!line.empty() && line[0] == '/') continue;
                if (!line.empty() && line[0] == '\\') break;
                const std::string text = textLine(line);
                if (!leftOut(text)) hlpline(layout, text);
            }
            hlpline(layout, "\\");
        }
    }
    platform::closeUnit(unit);
    return result;
}

int helpRows(std::vector<HelpLine>& lines) {
    int row = 0;
    for (auto& l : lines) {
        l.row = row;
        if (!l.sharesRow) ++row;
    }
    return row;
}

}  // namespace zix::screen
