/*
 * Renames picked atoms of the model, by giving them another species or new numbers. An entry leads
 * through sourceOf to its source atom; the change is marked in that source's edit code, and
 * setSourceLabel writes the label to the source, its copies and the peak list, so these stay in
 * step. relabsp and renum run the dialogs and work through relabl, except that a single typed
 * label is set directly. The short overloads at the end supply the current picks.
 */
#include "model/labels.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "control/plat.h"
#include "control/section.h"
#include "lists/crystal_lists.h"
#include "lists/peak_list.h"
#include "model/picks.h"
#include "model/select.h"
#include "model/store.h"
#include "model/strokes.h"
#include "platform/format.h"
#include "screen/calls.h"
#include "screen/menus.h"
#include "screen/menutab.h"
#include "screen/numberdlg.h"
#include "screen/palette.h"
#include "screen/screen.h"
#include "screen/window.h"
#include "screen/xwin.h"

namespace zix::model {

namespace {

constexpr int kSpeciesMenu = 60;   // the temporary menu of species
// The value the species menu hands back for Ctrl-L, kept apart from the choices, which count from
// 1.
constexpr int kCtrlL = -12;

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string noBlanks(std::string_view s) {
    std::string out;
    for (char c : s)
        if (c != ' ' && c != '\0') out.push_back(c);
    return out;
}

// The blank-free work text as a label: its first 8 characters, the first
// letter upper case, "X" first when the text was longer.
std::string finishLabel(const std::string& work) {
    std::string label = work.substr(0, 8);
    if (!label.empty()) label[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(label[0])));
    // The X marks a label that lost characters: abc(1234) has 9 and becomes Xbc(1234.
    if (work.size() > 8) label[0] = 'X';
    label.resize(8, ' ');
    return label;
}

std::string labelOf(int i) { return std::string(molat.label[i].begin(), molat.label[i].end()); }

// The label without its parentheses, blank padded to 8 characters.
std::string bare(const std::string& label) {
    int len = static_cast<int>(label.size());
    std::string s = lblstr(label, len);
    s.resize(8, ' ');
    return s;
}

// The two-character symbol of species k of the cell content.
std::string speciesSymbol(int k) {
    std::string s = k >= 1 && k <= lists::CellContent::kMaxSpecies ? lists::celcon.sym[static_cast<size_t>(k)] : "";
    s.resize(2, ' ');
    return s.substr(0, 2);
}

double covalentRadius(int k) {
    return k >= 1 && k <= lists::celcon.nsp ? lists::celcon.rad[static_cast<size_t>(k)] : 0.0;
}

void statusFormat(std::string_view fmt, std::initializer_list<platform::FVal> items = {}) {
    setModelStatus(platform::formatText(fmt, items));
}

void markSource(int s, int change) {
    if (s < 1 || s > kMaxEntries) return;
    molwrk.editcode[s] = updatedEditCode(molwrk.editcode[s], change);
    molview.modchg = 1;
}

// Entries past natoms have no source here; 0 is the value that callers skip.
int sourceOf(int e) { return e >= 1 && e <= molat.natoms ? molat.srcatom[e] : 0; }

// The labels of the picked atoms without parentheses, 20 to a line.
void listLabels(std::string_view head, const std::vector<std::string>& labels) {
    control::listing(head);
    std::vector<std::string> shown;
    for (const std::string& l : labels) shown.push_back(bare(l));
    std::vector<platform::FVal> items;
    for (const std::string& l : shown) items.emplace_back(l);
    control::listing("((' ',20A6))", std::span<const platform::FVal>(items));
}

// Pixel width of a text in the current font.
int textPixels(const std::string& text) {
    int x[1] = {0}, y[1] = {0};
    int op = 30;
    control::grcmd(x, y, static_cast<int>(text.size()), op, text, static_cast<int>(text.size()), 0, 0);
    return x[0];
}

}  // namespace

// The first change is stored as it is, a second one goes into the tens, and later ones collapse to
// 100: change 2 on code 0 gives 2, change 1 on that gives 12, and one more gives 100.
int updatedEditCode(int code, int change) {
    if (code == 0) return change;
    if (code >= 1 && code <= 10) return code + 10 * change;
    return 100;
}

// Length of the element symbol at the head of a lower-case label: cl(5) and cl5 give 2, c5 gives
// 1. A lone c also gives 2, so callers must check the result against the label's size.
int symbolLength(std::string_view lowered) {
    const size_t paren = lowered.find('(');
    if (paren != std::string_view::npos) return static_cast<int>(paren);
    return lowered.size() > 1 && std::isdigit(static_cast<unsigned char>(lowered[1])) ? 1 : 2;
}

std::string speciesLabel(std::string_view label, std::string_view symbol) {
    const std::string old = lower(label);
    const size_t p = static_cast<size_t>(symbolLength(old));
    std::string sym(symbol.substr(0, std::min<size_t>(2, symbol.size())));
    sym.resize(2, ' ');
    // The number part survives the change: C12 with symbol N becomes N12. The size test is needed
    // because substr throws when it starts past the end, as it would for a one-letter label.
    return finishLabel(noBlanks(sym + (p < old.size() ? old.substr(p) : std::string())));
}

std::string numberedLabel(std::string_view label, int n) {
    const std::string old = lower(label);
    const size_t p = std::min(static_cast<size_t>(symbolLength(old)), old.size());
    // Cl3 with n = 12 turns into cl(  12) and then Cl(12), once the blanks are dropped and the
    // first letter is raised; the old number is lost.
    return finishLabel(noBlanks(old.substr(0, p) + "(" + platform::formatText("(i4)", {n}) + ")"));
}

void setSourceLabel(int s, std::string_view label) {
    std::string l(label.substr(0, std::min<size_t>(8, label.size())));
    l.resize(8, ' ');
    // A source number is both an entry index and a peak number, so one s serves the entry, its
    // copies and the peak list. All must get the same label, as relabl reads the old one from the
    // source in one branch and from the picked entry in the other.
    for (int j = 1; j <= molat.natoms; ++j)
        if (j == s || molat.srcatom[j] == s) std::copy(l.begin(), l.end(), molat.label[j].begin());
    if (s >= 1 && s <= lists::kMaxPeaks) lists::setPeakLabel(s, l);
}

std::optional<std::string> duplicateLabel() {
    // Copies carry their source's label and would match it, so the search stops at natoms0.
    const int n = std::min(molsym.natoms0, molat.natoms);
    for (int i = 1; i < n; ++i)
        for (int j = i + 1; j <= n; ++j)
            if (molat.label[i] == molat.label[j]) return labelOf(i);
    return std::nullopt;
}

void relabl(int a, int k, std::span<const int> picks) {
    // With k > 0, a is the entry to rename and picks is not used; otherwise a is the first number
    // to give to the picks.
    if (k > 0) {
        const int s = sourceOf(a);
        if (s == 0) return;
        markSource(s, kEditSpecies);
        setSourceLabel(s, speciesLabel(labelOf(s), speciesSymbol(k)));
        return;
    }
    int n = a;
    for (int e : picks) {
        const int s = sourceOf(e);
        // A pick without a source uses up no number. From a = 5, picks of two different sources
        // get 5 and 6; a second pick of the same source renumbers it again, and the later number
        // stays.
        if (s == 0) continue;
        markSource(s, kEditNumber);
        setSourceLabel(s, numberedLabel(labelOf(e), n));
        ++n;
    }
}

void relabsp(int& k, std::span<const int> picks) {
    k = 0;
    if (picks.empty()) {
        statusFormat("(' No selected atom to relabel !')");
        screen::beep(100, 100);
        return;
    }
    setModelStatus("Select new atomic Species");
    screen::statline();

    // The species of the model as a temporary menu behind the table's last item.
    const int nsp = std::clamp(screen::chr2tab.count, 0, 8);
    const int first = screen::lastShippedItem() + 1;
    for (int i = 0; i < nsp; ++i) screen::setMenuItem(first + i, screen::chr2tab.item[i], 46, 0);
    screen::setMenuItem(first + nsp, "Cancel", 58, 0);
    screen::setMenuRange(kSpeciesMenu, first, first + nsp);
    const int saved = screen::menutab.current;
    screen::setCurrentMenu(kSpeciesMenu);
    // The pop-up is sized for the dialog level above the current one, so that level's title and
    // border enter the height; nsp + 1 rows leave room for Cancel.
    const int L = std::min(screen::dlglev.level + 1, screen::kMaxLevels);
    const int lh = screen::ctltab.lineh;
    const int y2 = 140 + screen::dlglev.titleh[L] + 2 * screen::dlglev.border[L] + lh + (lh + 4) * (nsp + 1);
    int choice = 0;
    screen::popmenu(140, 140, 300, y2, "Choose ...", 10, choice);
    // Restored before any return, so that a cancelled choice cannot leave the temporary menu
    // current.
    screen::setCurrentMenu(saved);
    if (choice == kCtrlL) return;
    // Choice nsp + 1 is Cancel. Here k is still 0, which tells the caller that no species was
    // taken.
    if (choice < 1 || choice > nsp) {
        statusFormat("(' No Atom reLabelled !')");
        return;
    }
    k = choice;

    const bool one = picks.size() == 1;
    std::vector<std::string> before;
    // Taken before relabl overwrites the labels; an unusable entry leaves an empty string so that
    // before[p] still matches picks[p].
    for (int e : picks) before.push_back(e >= 1 && e <= molat.natoms ? labelOf(e) : std::string());
    if (!one) listLabels("(' The following atoms :')", before);
    const double rad = covalentRadius(k);
    const int colour = screen::palette.drawuse[std::clamp(k, 1, 15)];
    std::vector<std::string> after;
    for (size_t p = 0; p < picks.size(); ++p) {
        const int e = picks[p];
        const int s = sourceOf(e);
        if (s == 0) continue;
        // The last two digits of the peak code are kept and the species replaces the rest: 312 or
        // -312 with k = 5 becomes 512.
        lists::setPeakCode(s, 100 * k + std::abs(lists::pktab.code[static_cast<size_t>(s)]) % 100);
        std::string line;
        if (one) line = platform::formatText("(' Atom ',A5,' has been reLabelled  ')", {bare(before[p])});
        relabl(s, k, {});
        const std::string label = labelOf(s);
        after.push_back(label);
        if (one) {
            line += platform::formatText("(' as   ',A5,' !')", {bare(label)});
            setModelStatus(line);
            control::listing("(a)", {line});
        } else {
            statusFormat("(I3,' atoms have been relabelled')", {static_cast<int>(picks.size())});
        }
        // The picked atom and every copy of its source take the species'
        // colour and radii; hidden copies stay hidden, deleted ones deleted.
        molat.colour[e] = colour;
        // A radius of 0.77 gives a display radius of about 0.257 and a bonding radius of 1.84. The
        // picked atom must be set first, since the loop below copies its values.
        molat.disprad[e] = rad / 3.0;
        molat.bondrad[e] = 2.0 * rad + 0.3;
        for (int j = 1; j <= molat.natoms; ++j) {
            if (molat.srcatom[j] != s) continue;
            molat.colour[j] = colour;
            molat.bondrad[j] = molat.bondrad[e];
            // Deleted copies keep the display radius that marks them. A negative radius means
            // hidden, so its sign is carried over to the new value.
            if (isDeleted(molat.disprad[j])) continue;
            molat.disprad[j] = molat.disprad[j] < 0.0 ? -molat.disprad[e] : molat.disprad[e];
        }
    }
    if (!one) listLabels("(' have been relabelled as :')", after);
}

namespace {

// The form dialog for the one picked atom e: its typed label, checked, or
// false after Cancel or Ctrl-L.
bool typedLabel(int e, std::string& out) {
    std::string shown = bare(labelOf(e));
    while (!shown.empty() && shown.back() == ' ') shown.pop_back();
    const std::string label = labelOf(e);
    const size_t paren = label.find('(');
    const std::string symbol = paren == std::string::npos ? shown : label.substr(0, paren);
    const std::string message =
        "Enter the complete new label for atom " + shown + " (i.e. " + symbol + "34)";
    const int r = static_cast<int>(std::lround(1.4 * textPixels(message)));
    const int L = std::min(screen::dlglev.level + 1, screen::kMaxLevels);
    const int x2 = static_cast<int>(
        std::lround(100 + r + 2.0 * (screen::dlglev.border[L] + screen::fontmet.charw)));
    // Each round starts with a blank field. An empty entry or a label that lblchk rejects asks
    // again, so the loop ends only with an accepted label or when the form returns something other
    // than 1.
    for (;;) {
        std::array<int, 1> widths{8};
        std::array<std::string, 1> labels{""};
        std::array<std::string, 1> values{std::string(80, ' ')};
        std::array<int, 1> kinds{2};
        int result = 0;
        const std::string title = "Change Atom Label...";
        screen::formdlg(100, 100, x2, title, static_cast<int>(title.size()), message, static_cast<int>(message.size()),
                        0, 1, 1, widths, labels, 0, values, 80, kinds, 2, result);
        if (result != 1) return false;
        std::string typed;
        // Parentheses are dropped, so C(34) and C34 are the same input to lblchk.
        for (char c : values[0])
            if (c != ' ' && c != '(' && c != ')') typed.push_back(c);
        if (typed.empty()) continue;
        typed = lower(typed);
        typed[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(typed[0])));
        int length = static_cast<int>(typed.size());
        int st = 0;
        lblchk(typed, length, out, st);
        if (st == 0) return true;
    }
}

// The "Renumbering ..." dialog: the starting number, or 0 after Cancel
// and -1 after Ctrl-L.
int startingNumber() {
    const int L = std::min(screen::dlglev.level + 1, screen::kMaxLevels);
    const int y2 = 140 + screen::dlglev.titleh[L] + 2 * screen::dlglev.border[L] + 6 * screen::ctltab.lineh;
    // result starts at -12, so a dialog that leaves it alone counts as Ctrl-L.
    int start = 1, result = -12;
    screen::numberDialog(140, 140, 380, y2, "Renumbering ...", "Starting number", 1, start, result);
    if (result == 1) return start;
    return result == 2 ? 0 : -1;
}

}  // namespace

void renum(int& result, std::span<const int> picks) {
    result = 1;
    if (picks.empty()) {
        statusFormat("(' No selected atom to renumber !')");
        screen::beep(100, 100);
        return;
    }
    if (picks.size() == 1) {
        const int e = picks[0];
        const int s = sourceOf(e);
        std::string label;
        if (s == 0 || !typedLabel(e, label)) {
            result = 0;
            statusFormat("(' No Atom reLabelled !')");
            return;
        }
        markSource(s, kEditNumber);
        setSourceLabel(s, label);
        statusFormat("('One atom has been relabelled')");
        return;
    }
    const int start = startingNumber();
    if (start > 0) {
        relabl(start, -1, picks);
        statusFormat("(I3,' atoms have been relabelled')", {static_cast<int>(picks.size())});
    } else if (start == 0) {
        result = 0;
        statusFormat("(' No Atom reLabelled !')");
    }
    // Runs after a cancelled dialog as well, since twins may already be in the model; the
    // single-atom branch has returned before this point.
    if (const auto twin = duplicateLabel()) {
        const std::string title = "W A R N I N G ...";
        const std::string text = "There is at least one couple of atoms with the same name (i.e. " + *twin + ")";
        int answer = 0;
        screen::msgbox(title, static_cast<int>(title.size()), text, static_cast<int>(text.size()), 1, answer);
    }
}

void relabl(int a, int k) { relabl(a, k, pickedEntries()); }

void relabsp(int& k) { relabsp(k, pickedEntries()); }

void renum(int& result) { renum(result, pickedEntries()); }

}  // namespace zix::model
