// The list selection dialog and Undelete.
#include "session/listsel.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "control/section.h"
#include "model/session_words.h"
#include "model/store.h"
#include "model/strokes.h"
#include "platform/format.h"
#include "platform/text.h"
#include "screen/dialogkit.h"
#include "screen/dlglevel.h"
#include "screen/menus.h"
#include "screen/screen.h"
#include "screen/sessionkit.h"
#include "screen/textfield.h"

namespace zix::session {

namespace {

// Offers model atoms or a caller's own items in a modal list where a click sets or clears a '>' in
// the first character of a row, and brings deleted atoms back through the same list. listItems
// builds two parallel vectors, the row texts and the values they stand for; listsel draws, scrolls
// and marks the texts by index and returns the values of the marked rows. undel uses it for the
// deleted atoms, then changes radii and edit codes in the shared model store. The two vectors must
// keep the same length and order.
constexpr int kBar = 16;  // scroll-bar thickness

// The label of entry i as the model window shows it.
std::string shownLabel(int i) {
    const auto& l = model::molat.label[static_cast<std::size_t>(i)];
    // n is read for substr after lblstr has returned, so a length left in it decides the cut;
    // std::max keeps a negative one from becoming a huge size_t.
    int n = 8;
    return model::lblstr(std::string_view(l.data(), l.size()), n).substr(0, static_cast<std::size_t>(std::max(n, 0)));
}

// A radius of an atom that the user deleted (the peaks hidden at Save and
// Exit carry -100 and are not offered).
bool deletedByUser(double r) { return r > -50.0 && r <= model::kDeletedRadius; }

// Cuts as well as pads: with len 7, three blanks and a six-character label keep only four
// characters of the label.
std::string padTo(std::string s, int len) {
    if (len > 0) s.resize(static_cast<std::size_t>(len), ' ');
    return s;
}

}  // namespace

ListItems listItems(const ListRequest& q) {
    ListItems out;
    const auto& m = model::molat;
    auto addAtom = [&](int i, std::string text) {
        out.texts.push_back(padTo(std::move(text), q.textLength));
        // An entry with a positive srcatom is returned as that atom, not by its own index, so two
        // rows can carry the same value.
        out.values.push_back(m.srcatom[static_cast<std::size_t>(i)] > 0 ? m.srcatom[static_cast<std::size_t>(i)] : i);
    };
    switch (q.kind) {
        case kListDeleted:
            for (int i = 1; i <= m.natoms; ++i)
                if (deletedByUser(m.disprad[static_cast<std::size_t>(i)])) addAtom(i, "   " + shownLabel(i));
            break;
        case kListAtoms:
        case kListBlocks:
            for (int i = 1; i <= m.natoms; ++i) addAtom(i, "   " + shownLabel(i));
            break;
        case kListLargeB:
            for (int i = 1; i <= m.natoms; ++i) {
                const double b = model::molther.bval[static_cast<std::size_t>(i)];
                // A radius above zero leaves out deleted and hidden atoms. The label part is
                // padded to 9 characters so that the B values line up.
                if (m.disprad[static_cast<std::size_t>(i)] > 0.0 && b > q.threshold)
                    addAtom(i, padTo("   " + shownLabel(i), 9) + "B=" + platform::formatText("(f8.2)", {b}));
            }
            break;
        default:
            for (std::size_t k = 0; k < q.texts.size(); ++k) {
                const bool marked = q.kind == kListCards || (q.kind == kListCallerTail && k >= 9);
                // Here the mark column comes on top of textLength; the atom rows count it within
                // textLength.
                out.texts.push_back((marked ? ">" : " ") + padTo(q.texts[k], q.textLength));
                // A neighbour without a value gets its item number, which keeps values as long as
                // texts.
                out.values.push_back(q.kind == kListNeighbours && k < q.values.size() ? q.values[k]
                                                                                      : static_cast<int>(k) + 1);
            }
            break;
    }
    return out;
}

ListChoice listsel(const ListRequest& q) {
    ListChoice c;
    ListItems items = listItems(q);
    const int n = static_cast<int>(items.texts.size());
    // Except for the large-B list, menurdr(0) before a box must be paired with menurdr(1) after
    // it.
    const bool dim = q.kind != kListLargeB;
    if (q.kind == kListDeleted && n == 0) {
        if (dim) screen::menurdr(0);
        int answer = 0;
        screen::msgbox("      W A R N I N G . . ", 24, "No atom has been deleted !!!", 28, 0, answer);
        if (dim) screen::menurdr(1);
        return c;
    }
    // Tested before menurdr(0), so this return has nothing to undo.
    if (!screen::windowOpen() || !screen::roomForLevel()) return c;
    // The marks the dialog opened with: Cancel gives them back.
    std::vector<int> startMarks;
    for (int k = 0; k < n; ++k)
        if (items.texts[static_cast<std::size_t>(k)][0] == '>' && q.kind != kListCallerTail)
            startMarks.push_back(items.values[static_cast<std::size_t>(k)]);
    if (dim) screen::menurdr(0);
    screen::runScreen([&] {
        using screen::dlglev;
        screen::DialogLevel level(0, 0, screen::grfgeom.width, screen::grfgeom.height);
        const int L = level.level();
        const int Lh = screen::ctltab.lineh, b = dlglev.border[L], T = dlglev.titleh[L];
        // The five Lh are the left margin, two inside the list box, the gap before the buttons and
        // the right margin.
        const int x2 = q.x1 + q.buttonWidth + q.itemWidth + 5 * Lh + 2 * b + 2;
        int ctl = 0;
        screen::dlgframe(q.x1, q.y1, x2, q.y2, q.title, static_cast<int>(q.title.size()), 0, ctl);
        const int left = q.x1 + b + Lh, top = q.y1 + T + b + Lh / 2;
        const int right = left + q.itemWidth + 2 * Lh + 2, bottom = q.y2 - b - Lh / 2;
        const double step = 1.4 * screen::fontmet.charh;
        // With 280 pixels and a charh of 10 the step is 14, which gives 20 rows.
        const int rows = std::max(1, static_cast<int>(std::lround((bottom - top) / step)));
        screen::sunkbox(left, top, right, bottom, 1, 1);
        const bool bar = n > rows;
        // The rows end where the scroll bar begins, so that a click on the
        // bar is the bar's.
        screen::addControl(ctl, left, top, bar ? right - kBar - 2 : right, bottom, 1, 0, 0, 0, "list");
        const int box = ctl;
        int first = 1, drawn = 0;
        const int vbase = ctl;
        if (bar) {
            screen::vscroll(right - kBar - 1 - dlglev.x1[L], top + 1 - dlglev.y1[L], bottom - top - 2, kBar, ctl, 0.0);
            double v = 1;
            screen::vscract(1, 1, n - rows + 1, v, 3, vbase, kBar, 1, rows, 0);
        } else {
            // The event loop counts on fixed numbers: 2 is the list, 3 to 7 the scroll bar, 8 and
            // up the buttons.
            ctl += 5;  // the buttons keep their numbers without the bar
        }
        // Declared after level and so destroyed before it: the bar is released on each return
        // while the dialog level still exists.
        struct Bar {
            bool on;
            ~Bar() {
                double d = 0;
                if (on) screen::vscract(3, 0, 0, d, 0, 0, 0, 0, 0, 0);
            }
        } release{bar};
        auto show = [&] {
            screen::txtlist(items.texts, 0, first, n, drawn, rows, box);
        };
        show();
        const char* caps[3] = {"  OK", " ALL", "Cancel"};
        const char* keys[3] = {"OK", "ALL", "Cancel"};
        std::vector<int> buttons;  // 0 OK, 1 ALL, 2 Cancel
        int by = top + Lh;
        for (int k = 0; k < 3; ++k) {
            // Without ALL, Cancel becomes control 9 instead of 10; the buttons vector turns the
            // position back into the meaning.
            if (k == 1 && !q.several) continue;
            const int bx = right + Lh;
            screen::addControl(ctl, bx, by, bx + q.buttonWidth, by + Lh, 1, 1, 0, 1, keys[k]);
            screen::button(ctl, k == 0 ? 2 : 1, caps[k], static_cast<int>(std::string(caps[k]).size()));
            buttons.push_back(k);
            by += 2 * Lh;
        }
        screen::endControls(ctl, 8);
        int single = -1;  // the one marked item of a one-choice list
        for (int k = 0; k < n && !q.several; ++k)
            if (items.texts[static_cast<std::size_t>(k)][0] == '>') single = k;
        for (;;) {
            int px = 0, py = 0, k = 0;
            screen::evwait(px, py, k);
            if (k == -1) continue;
            if (k <= -12) {
                c.result = 3;
                c.chosen = startMarks;
                return;
            }
            if (k <= 1) {
                screen::beep(100, 100);
                continue;
            }
            if (k == 2) {
                // With a step of 14, a click 30 pixels below top gives 3.14, so row 3; if first is
                // 5, that is item 7.
                const int row = static_cast<int>((py - top) / step + 1);
                const int item = first + row - 1;
                if (item < 1 || item > n) continue;
                std::string& t = items.texts[static_cast<std::size_t>(item - 1)];
                if (t[0] == '>') {
                    t[0] = ' ';
                    if (single == item - 1) single = -1;
                } else {
                    // single is also updated in a multiple-choice list, but only a one-choice list
                    // clears the earlier mark through it.
                    if (!q.several && single >= 0) items.texts[static_cast<std::size_t>(single)][0] = ' ';
                    t[0] = '>';
                    single = item - 1;
                }
                show();
                continue;
            }
            if (k <= 7) {
                if (!bar) continue;
                double value = first;
                screen::vscract(2, 1, n - rows + 1, value, k - 2, vbase, kBar, 1, rows, py);
                // For 50 items in 20 rows the first row ranges from 1 to 31, so the last page is
                // full.
                const int now = std::clamp(static_cast<int>(value), 1, std::max(1, n - rows + 1));
                if (now != first) {
                    first = now;
                    show();
                }
                continue;
            }
            const int which = k - 8;
            if (which < 0 || which >= static_cast<int>(buttons.size())) {
                screen::beep(100, 100);
                continue;
            }
            switch (buttons[static_cast<std::size_t>(which)]) {
                case 0:
                    c.result = 1;
                    // With no row marked, OK still returns 1 and chosen stays empty.
                    for (int i = 0; i < n; ++i)
                        if (items.texts[static_cast<std::size_t>(i)][0] == '>')
                            c.chosen.push_back(items.values[static_cast<std::size_t>(i)]);
                    return;
                case 1:
                    c.result = 2;
                    c.chosen = items.values;
                    return;
                default:
                    c.result = 3;
                    c.chosen = q.several ? startMarks : std::vector<int>{};
                    return;
            }
        }
    });
    if (dim) screen::menurdr(1);
    return c;
}

// Relies on listsel for the empty-list warning and for the missing window, which both come back as
// result 3 and change nothing.
int undel(int buttonWidth, int x1, int y1, int y2, const std::string& title) {
    ListRequest q;
    q.buttonWidth = buttonWidth;
    q.x1 = x1;
    q.y1 = y1;
    q.y2 = y2;
    q.title = title;
    q.kind = kListDeleted;
    q.several = true;
    q.textLength = 7;
    q.itemWidth = screen::windowOpen() ? 0 : 70;
    if (screen::windowOpen()) {
        int x[1] = {0}, y[1] = {0}, op = 30;
        // The sample has 7 characters, the same as textLength, so the measured width fits a row.
        screen::xwin(x, y, 7, op, "Mg555  ", 7, 0, 0);
        q.itemWidth = x[0];
    }
    const ListChoice c = listsel(q);
    if (c.result > 2) return c.result;
    const auto& m = model::molat;
    std::string line;
    bool headed = false;
    auto flush = [&] {
        if (line.find_first_not_of(' ') != std::string::npos) control::listing("(1h ,a)", {line});
        line.clear();
    };
    int onLine = 0;
    for (int a : c.chosen) {
        if (a < 1 || a > m.natoms) continue;
        const double r = m.disprad[static_cast<std::size_t>(a)];
        if (r > model::kDeletedRadius) continue;  // listed twice: already shown again
        // Deleting stores -(r + 10), and the same formula undoes it: 0.5 became -10.5 and turns
        // into 0.5 again.
        model::setDisplayRadius(a, -(r + 10.0));
        const int code = model::molwrk.editcode[static_cast<std::size_t>(a)];
        int now = code;
        // Code 100 stays. Otherwise 7 gives 0, 23 has the tens digit 2 and gives its last digit 3,
        // and 41 gives its tens digit 4.
        if (code != 100) {
            if (code <= 10) now = 0;
            else if ((code / 10) % 10 == 2) now = code % 10;
            else now = (code / 10) % 10;
        }
        model::setEditCode(a, now);
        if (!headed) {
            control::listing("(/,' The following Atom(s) has been un-deleted :')");
            headed = true;
        }
        // 19 labels in steps of 7 columns, each at most 6 long, fill up to 132 characters after
        // the leading blank.
        if (onLine == 19) {
            flush();
            onLine = 0;
        }
        line.resize(static_cast<std::size_t>(7 * onLine), ' ');
        line += shownLabel(a).substr(0, 6);
        ++onLine;
    }
    flush();
    if (c.result == 2) {
        // ALL also reaches the nadd entries after natoms, which the list does not offer. Atoms
        // restored above no longer test as deleted, so they are not turned back.
        for (int i = 1; i <= m.natoms + m.nadd; ++i) {
            const double r = m.disprad[static_cast<std::size_t>(i)];
            if (r > -50.0 && r < model::kDeletedRadius) model::setDisplayRadius(i, -(r + 10.0));
        }
    }
    model::markModelChanged();
    return c.result;
}

}  // namespace zix::session
