/*
 * Turns mouse clicks and a drawn polygon into picked, deleted, hidden or recoloured atoms. A click
 * goes through atomAtPixel to an entry that pickat adds to picks, and atdel later deletes the
 * atoms listed there. Polygon points gather in picks through polyadd, which has to close the
 * polygon before atsel tests the projected atom positions against it with inpoly. The results go
 * into molat, mostly as the sign and size of the display radius, so scrpos and order must match
 * the picture on the screen.
 */
#include "model/select.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "control/blocks.h"
#include "control/runctl.h"
#include "lists/crystal_lists.h"
#include "lists/peak_list.h"
#include "model/picks.h"
#include "model/store.h"
#include "model/strokes.h"
#include "platform/format.h"
#include "screen/dialogkit.h"
#include "screen/menus.h"
#include "screen/palette.h"
#include "screen/pickers.h"
#include "screen/screen.h"

namespace zix::model {

namespace {

// Drawing colours of the palette used here (positions in its drawing list).
constexpr int kGhostColour = 9;
constexpr int kHighlightsColour = 13;

// The colour chosen in the last Change colour, offered first by the next.
int lastColour = 0;
// Only the registration matters, not the flag: a reset of the model blocks also forgets the last
// colour.
[[maybe_unused]] const bool kResetRegistered =
    control::registerBlockReset(control::BlockOwner::model, [] { lastColour = 0; });

void refuse() { screen::beep(100, 100); }

void setStatusFormatted(std::string_view fmt, std::initializer_list<platform::FVal> items) {
    setModelStatus(platform::formatText(fmt, items));
}

std::string labelOf(int entry) { return std::string(molat.label[entry].begin(), molat.label[entry].end()); }

// The label without parentheses and without trailing blanks.
std::string shortLabel(int entry) {
    const std::string l = labelOf(entry);
    int len = static_cast<int>(l.size());
    std::string s = lblstr(l, len);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

void warning(std::string_view text) {
    int answer = 0;
    screen::msgbox("WARNING !", 9, text, static_cast<int>(text.size()), 0, answer);
}

// Gives every entry of source atom `src` the display radius r.
void setRadiusOfCopies(int src, double r) {
    // Symmetry copies share one source atom, so the whole table is searched and not just the entry
    // that was hit.
    for (int j = 1; j <= molat.natoms; ++j)
        if (molat.srcatom[j] == src) molat.disprad[j] = r;
}

// The default colour of an entry: that of the last species of the model's
// species list whose symbol begins its source atom's label, else the ghost
// colour.
int defaultColour(int entry) {
    const int src = molat.srcatom[entry] >= 1 ? molat.srcatom[entry] : entry;
    const std::string label = labelOf(src);
    int colour = screen::palette.drawuse[kGhostColour];
    const int nsp = std::clamp(screen::chr2tab.count, 0, 8);
    for (int j = 1; j <= nsp; ++j) {
        std::string sym = screen::chr2tab.item[j - 1];
        while (!sym.empty() && sym.back() == ' ') sym.pop_back();
        // An empty symbol would match every label, and one longer than the label would be read
        // past its end.
        if (sym.empty() || sym.size() > label.size()) continue;
        bool same = true;
        for (size_t c = 0; c < sym.size(); ++c)
            same = same && std::toupper(static_cast<unsigned char>(sym[c])) ==
                               std::toupper(static_cast<unsigned char>(label[c]));
        // There is no break, so a later match replaces an earlier one: with C and then CL in the
        // list, the label CL1 gets the colour of CL.
        if (same) colour = screen::palette.drawuse[j];
    }
    return colour;
}

}  // namespace

void setModelStatus(const std::string& text) {
    std::string t = text;
    // The maximum keeps a text longer than 80 characters from being cut.
    t.resize(std::max<size_t>(t.size(), 80), ' ');
    screen::setStatusText(t, static_cast<int>(text.size()));
}

int atomAtPixel(int x, int y) {
    int best = 9999;
    int pick = 0;
    const int total = molat.natoms + molat.nadd;
    // Runs from the near end of the drawing order to the far end; with <= below, the farther of
    // two atoms at equal distance wins.
    for (int k = total; k >= 1; --k) {
        const int i = molat.order[k];
        if (i < 1 || i > molat.natoms || !isShown(molat.disprad[i])) continue;
        const double dx = x - molat.scrpos[i][0];
        const double dy = y - molat.scrpos[i][1];
        // Rounds to the nearest pixel: dx = 3 and dy = 2 give 3.61, so d = 4 and the atom needs a
        // screen radius of at least 4.
        const int d = static_cast<int>(std::sqrt(dx * dx + dy * dy) + 0.5);
        if (molat.scrpos[i][2] >= d && d <= best) {
            best = d;
            pick = i;
        }
    }
    return pick;
}

int entryAtomicNumber(int entry) {
    const int src = molat.srcatom[entry] >= 1 ? molat.srcatom[entry] : entry;
    if (src < 1 || src > lists::kMaxPeaks) return 0;
    // Drops the last two digits and the sign, so codes 305 and -305 both give species 3.
    const int species = std::abs(lists::pktab.code[src] / 100);
    if (species < 1 || species > lists::celcon.nsp) return 0;
    return lists::celcon.atnum[species];
}

// Every refusal comes before the list is changed, so a refused click leaves the picks as they
// were. The list is used from index 1.
void pickat(int x, int y, int mode) {
    if (picks.npick == 0) screen::setStatusText(std::string(80, ' '), 0);
    const int a = atomAtPixel(x, y);
    if (a == 0) return refuse();
    if (picks.pickfilter > 0 && entryAtomicNumber(a) != picks.pickfilter) return refuse();
    const int n = picks.npick;
    if (mode == 1 && std::find(picks.picked.begin() + 1, picks.picked.begin() + 1 + n, a) != picks.picked.begin() + 1 + n)
        return refuse();
    if (mode == 2)
        for (int k = 1; k <= n; ++k)
            if (picks.picked[k] >= 1 && molat.srcatom[picks.picked[k]] == molat.srcatom[a]) return refuse();
    if (n >= kMaxPicks) return refuse();
    picks.picked[n + 1] = a;
    picks.npick = n + 1;

    const int px = molat.scrpos[a][0], py = molat.scrpos[a][1];
    const int h = screen::palette.drawuse[kHighlightsColour];
    screen::drline(px - 6, py, px + 6, py, h);
    screen::drline(px, py - 6, px, py + 6, h);

    std::string text;
    // Shows at most the last 13 picks: with 20 picked, numbers 8 to 20.
    for (int k = std::max(1, picks.npick - 12); k <= picks.npick; ++k) text += shortLabel(picks.picked[k]) + ", ";
    text.resize(80, ' ');
    screen::setStatusText(text, control::lentrim(text, 80));
}

void polyadd(int& x, int& y, int& n, int& xprev, int& yprev, int& close) {
    if (close == 0) {
        // Room is kept for the repeated first vertex of the closed polygon.
        if (n >= kMaxPolygonVertices - 1) {
            warning("No more than 98 polygon points !");
            return;
        }
        ++n;
        picks.polyx[n] = x;
        picks.polyy[n] = y;
        const int c = screen::colrole.c[std::clamp(screen::dlglev.curkind, 1, 4)][screen::kHighLight];
        // The first point has no predecessor, so it is marked by a line of no length.
        if (n > 1)
            screen::drline(x, y, xprev, yprev, c);
        else
            screen::drline(x, y, x, y, c);
        xprev = x;
        yprev = y;
        return;
    }
    // Closing repeats the first point at n + 1 and puts -1 at n + 2 as the end mark that atsel
    // looks for; n itself is not raised. A triangle fills slots 4 and 5, and atsel then counts 4
    // vertices.
    if (n >= 3) {
        picks.polyx[n + 1] = picks.polyx[1];
        picks.polyy[n + 1] = picks.polyy[1];
        picks.polyx[n + 2] = -1;
        picks.polyy[n + 2] = -1;
        return;
    }
    warning("No polygon !!!!");
    close = -1;
}

// Counts the edges that the pixel row y crosses to the left and to the right of x. Each odd count
// takes 1 from the result, so only a point with odd counts on both sides gives -2.
int inpoly(int x, int y, int n) {
    int left = 0, right = 0;
    for (int i = 1; i <= n - 1; ++i) {
        const int yi = picks.polyy[i], yj = picks.polyy[i + 1];
        // An edge ending on the row is skipped while one starting there counts, so a corner where
        // the outline passes through the row is counted once. This also avoids a division by zero.
        if (y == yj) continue;
        // Not negative when the row lies between the ends: for an edge from 10 to 20, row 15 gives
        // 1, but row 25 gives -3 and is skipped.
        const float q = static_cast<float>(yi - y) / static_cast<float>(y - yj);
        if (q < 0.0f) continue;
        const float dy = static_cast<float>(yj - yi);
        const float dx = static_cast<float>(picks.polyx[i + 1] - picks.polyx[i]);
        const float slope = std::fabs(dy) <= 1e-5f ? 0.0f : dx / dy;
        const float xc = static_cast<float>(y - yi) * slope + static_cast<float>(picks.polyx[i]);
        const float fx = static_cast<float>(x);
        if (fx > xc) ++left;
        if (xc > fx) ++right;
    }
    int r = 0;
    if (right % 2 == 1) --r;
    if (left % 2 == 1) --r;
    return r;
}

void DeletionListing::writeLine() {
    if (!headerDone_) {
        platform::writeFormatted(control::runctl.lstunit, "(/,' The following Atom(s) has been deleted :')", {});
        headerDone_ = true;
    }
    platform::writeFormatted(control::runctl.lstunit, format_, {line_});
    line_.assign(80, ' ');
    inLine_ = 0;
}

void DeletionListing::add(std::string_view label) {
    // A full line is written only when the next label arrives, so finish must follow the last add.
    if (inLine_ == 13) writeLine();
    std::string five(label.substr(0, std::min<size_t>(5, label.size())));
    five.resize(5, ' ');
    // Six columns per label put the thirteenth at offset 72, still inside the 80 characters.
    line_.replace(static_cast<size_t>(6 * inLine_), 5, five);
    ++inLine_;
}

void DeletionListing::finish() {
    if (line_.find_first_not_of(' ') != std::string::npos) writeLine();
}

// Mode 4 needs no polygon; the others first tidy the stored one, then act on the atoms inside it.
void atsel(int& mode) {
    if (mode == 4) {
        // A hidden radius of -0.5 becomes 0.5 again, while a deleted one such as -10.5 stays.
        for (int i = 1; i <= molat.natoms; ++i)
            if (molat.disprad[i] > kDeletedRadius) molat.disprad[i] = std::fabs(molat.disprad[i]);
        return;
    }
    auto& px = picks.polyx;
    auto& py = picks.polyy;
    int n = 0;
    while (n < kMaxPolygonVertices && px[n + 1] >= 0) ++n;
    // Drops repeated neighbouring points; i stays put after a removal because the next point has
    // moved into its place.
    for (int i = 1; i < n;) {
        if (px[i + 1] == px[i] && py[i + 1] == py[i]) {
            for (int k = i + 1; k < n; ++k) {
                px[k] = px[k + 1];
                py[k] = py[k + 1];
            }
            --n;
        } else {
            ++i;
        }
    }
    // Three corners and the repeated first one are the least that enclose an area.
    if (n < 4) {
        setModelStatus("No polygon !!!!");
        mode = 0;
        return;
    }
    // Lowers later corners until no two rows are within 2 of each other: 100 and 101 become 100
    // and 97. Corner 1 never moves, so its repeat at n still closes the polygon, and rows y and y
    // - 1 cannot both meet a corner.
    for (bool changed = true; changed;) {
        changed = false;
        for (int d = 1; d <= n - 2; ++d)
            for (int j = d + 1; j <= n - 1; ++j)
                if (std::abs(py[d] - py[j]) <= 2) {
                    --py[j];
                    changed = true;
                }
    }

    const int total = molat.natoms + molat.nadd;
    std::vector<unsigned char> inside(static_cast<size_t>(molat.natoms) + 1, 0);
    DeletionListing deleted("(a)");
    int count = 0;
    bool asked = false, cancelled = false;
    int colour = lastColour, reset = 0;
    for (int k = total; k >= 1 && !cancelled; --k) {
        const int i = molat.order[k];
        if (i < 1 || i > molat.natoms || molat.disprad[i] < 0.0) continue;
        const int x = molat.scrpos[i][0], y = molat.scrpos[i][1];
        // A row through a corner where the outline turns back counts only one of its two edges,
        // which upsets the parity. The neighbouring row is therefore tried too, and one inside
        // result is enough.
        if (inpoly(x, y, n) != -2 && inpoly(x, y - 1, n) != -2) continue;
        inside[static_cast<size_t>(i)] = 1;
        switch (mode) {
        case 1:
            // A radius of 0.5 becomes -10.5 for all copies. Their negative radius makes the loop
            // pass over them later, so each source atom is listed and counted once.
            setRadiusOfCopies(molat.srcatom[i], -(std::fabs(molat.disprad[i]) + 10.0));
            deleted.add(labelOf(i));
            break;
        case 2:
            molat.disprad[i] = -std::fabs(molat.disprad[i]);
            break;
        case 5:
            // The colour is asked for at the first atom found inside, so an empty polygon opens no
            // dialog and one answer serves all atoms.
            if (!asked) {
                asked = true;
                setModelStatus("Select the new color ...");
                screen::statline();
                screen::menurdr(0);
                int x2 = 0, y2 = 0;
                screen::colpick(240, 140, x2, y2, colour, reset);
                screen::menurdr(1);
                // A Cancel ends this action only: nothing changes colour and
                // the next Change colour asks again from the colour before.
                if (colour < 0) {
                    cancelled = true;
                    continue;
                }
                lastColour = colour;
            }
            if (reset != 0)
                molat.colour[i] = defaultColour(i);
            else if (colour > 0)
                molat.colour[i] = colour;
            break;
        default:
            break;
        }
        ++count;
    }
    if (cancelled) {
        setStatusFormatted("(' No Atom changed !')", {});
        return;
    }
    if (count == 0) {
        warning("No atom selected !");
        mode = -mode;
        return;
    }
    deleted.finish();
    int hidden = count;
    if (mode == 3) {
        hidden = 0;
        // A second pass hides the shown atoms not marked inside; it is reached only if the polygon
        // held an atom.
        for (int k = total; k >= 1; --k) {
            const int i = molat.order[k];
            if (i < 1 || i > molat.natoms || inside[static_cast<size_t>(i)] || !isShown(molat.disprad[i])) continue;
            molat.disprad[i] = -molat.disprad[i];
            ++hidden;
        }
    }
    switch (mode) {
    case 1:
        setStatusFormatted("(I4,' Atom(s) has been deleted !')", {count});
        break;
    case 2:
    case 3:
        if (hidden > 0)
            setStatusFormatted("(I4,' Atom(s) has been hidden  !')", {hidden});
        else
            setStatusFormatted("(' No Atom hidden  !')", {});
        break;
    case 5:
        setStatusFormatted("(I4,' Atom(s) has been changed !')", {count});
        break;
    default:
        break;
    }
}

void atdel() {
    DeletionListing deleted("(1h ,a)");
    int count = 0;
    for (int k = 1; k <= picks.npick; ++k) {
        const int a = picks.picked[k];
        if (a < 1 || a > molat.natoms) continue;
        // A second copy of a source atom already deleted leaves it deleted.
        if (isDeleted(molat.disprad[a])) continue;
        // Adding 10 to the size of the radius takes it to the deleted range even when the atom is
        // only hidden.
        setRadiusOfCopies(molat.srcatom[a], -(std::fabs(molat.disprad[a]) + 10.0));
        deleted.add(labelOf(a));
        ++count;
    }
    deleted.finish();
    if (count > 0)
        setStatusFormatted("(I3,' Atom(s) has been deleted !')", {count});
    else
        setStatusFormatted("(' No Atom deleted !')", {});
}

}  // namespace zix::model
