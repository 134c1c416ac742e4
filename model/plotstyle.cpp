/*
 * Runs the plot style dialog, writes the chosen words back to the store and redraws if something
 * changed. The choice of polyhedra hands over to a session callback; any other outcome while
 * polyhedra are shown first brings the unexpanded model back. The dialog and the session come in
 * as callbacks, and the second plotsty supplies the window's own dialog.
 */
#include "model/plotstyle.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "control/msgout.h"
#include "model/draw.h"
#include "model/ellipsoid.h"
#include "model/measure.h"
#include "model/packmodel.h"
#include "model/polydraw.h"
#include "model/store.h"
#include "model/transforms.h"
#include "screen/menutab.h"
#include "screen/palette.h"
#include "screen/window.h"

namespace zix::model {

namespace {

constexpr int kStyleMenu = 4;
constexpr int kPolyhedra = 7;
constexpr int kSimple = 2;
constexpr int kStyles = 7;

// The plot type and options dialog where the model window opens it: its
// result -12 asks for it again, the last button (Cancel) put the words back.
StyleDialogEnd styleDialog(StyleWords& words) {
    const int level = std::clamp(screen::dlglev.level + 1, 1, screen::kMaxLevels);
    const int h = screen::ctltab.lineh, b = screen::dlglev.border[level], t = screen::dlglev.titleh[level];
    int result = 0;
    screen::styledlg(120, 60, 540, 60 + 13 * h + 2 * b + t + 112, kStyles, words, result);
    if (result == -12) return StyleDialogEnd::redraw;
    // With seven styles the Cancel result is 7 + 12 = 19; any other result except -12 counts as
    // OK.
    return result == kStyles + 12 ? StyleDialogEnd::cancel : StyleDialogEnd::ok;
}

// Filled by position, so the order must follow the fields of StyleWords: style, radius, labels,
// mono, probability.
StyleWords currentWords() {
    return {molbnd.pstyle, plotopt.balmode, plotopt.lblon, plotopt.mono, plotopt.probab};
}

void draw(int option) {
    int flag = 0;
    redraw(option, flag);
}

// The unexpanded model back from the polyhedra picture, with the labels
// and radii the polyhedra had changed; the polyhedra session is over.
void leavePolyhedra() {
    // The signs must go first, because molrest passes over a source number below 1.
    // restoreModelLooks comes after molrest, so the kept radii replace those that molrest takes
    // from shown copies.
    for (int i = 1; i <= molat.natoms; ++i) molat.srcatom[i] = std::abs(molat.srcatom[i]);
    molrest(molsym.natoms0);
    restoreModelLooks();
    polydsp.on = 0;
    // Ends the polyhedra search but hands the hydrogen-bridge word back unchanged.
    setNeighbourSearchWords(0, nbrlist.hbridge);
}

}  // namespace

void plotsty(int option, std::array<int, 2>& state, int& packed, int caller, const PlotStyleCalls& calls) {
    // The style that the final test compares with. Setting it to 0 forces a redraw when another
    // option changed but the style, 1 to 7, did not; `before` keeps the true old style for a
    // refused choice.
    int reference = molbnd.pstyle;
    const int before = molbnd.pstyle;
    const double probability = plotopt.probab;
    const int menu = screen::menutab.current;
    StyleDialogEnd end = StyleDialogEnd::ok;
    StyleWords words;
    do {
        screen::setCurrentMenu(kStyleMenu);
        // Read again in each pass, so changes made before the redraw key are kept and shown in the
        // reopened dialog. A reference already set to 0 stays 0.
        words = currentWords();
        const StyleWords entry = words;
        // Without a dialog callback the words stay as they are and the pass counts as cancelled.
        end = calls.dialog ? calls.dialog(words) : StyleDialogEnd::cancel;
        screen::setCurrentMenu(menu);
        molbnd.pstyle = words.style;
        plotopt.balmode = words.radius;
        plotopt.lblon = words.labels;
        plotopt.probab = words.probability;
        if (words.labels != entry.labels || words.radius != entry.radius) reference = 0;
        if (words.mono != entry.mono) {
            plotopt.mono = words.mono;
            reference = 0;
            int status = 0;
            screen::switchMonochromePalette(words.mono == 1, status);
        }
    } while (end == StyleDialogEnd::redraw);
    // Compared with the value from before the first pass, so the factor is worked out once, after
    // the loop.
    if (plotopt.probab != probability) {
        // The factor is applied when the ellipsoids are drawn.
        plotopt.probfac = probfac(plotopt.probab);
        reference = 0;
    }
    // Cancel while polyhedra are shown must not start the session again.
    if (molbnd.pstyle == kPolyhedra && end != StyleDialogEnd::cancel) {
        if (caller == 2) {
            // Shown, not written on the listing: a refused choice is no error of the run.
            const std::string text = "Cannot select Polyhedra style at this stage";
            control::msgout(2222, text, static_cast<int>(text.size()), 1);
            // Control goes on to the test below: with nothing else changed it returns without
            // drawing, otherwise the other changes are drawn in the old style.
            molbnd.pstyle = before;
        } else {
            // Saved before the session callback runs, which may change the packing word.
            packed = molview.packed;
            const int status = calls.polyhedra ? calls.polyhedra(words.style) : -2;
            if (status == 0) {
                state[1] = 1;
            } else {
                setPackingWord(0);
                state[1] = 0;
                // A session left with no polyhedra falls back to style 2; other failures keep the
                // chosen style. Without a callback the status is -2 as well.
                molbnd.pstyle = status == -2 ? kSimple : words.style;
                leavePolyhedra();
                molview.fitmode = 1;
            }
            state[0] = molbnd.pstyle;
            molbox();
            draw(option);
            return;
        }
    }
    state[0] = molbnd.pstyle;
    if (molbnd.pstyle == reference) return;
    if (polydsp.on == 1) {
        setPackingWord(0);
        state[1] = packed;
        leavePolyhedra();
        molbox();
    }
    draw(option);
}

void plotsty(int option, std::array<int, 2>& state, int& packed, int caller,
             const std::function<int(int style)>& polyhedra) {
    plotsty(option, state, packed, caller, PlotStyleCalls{styleDialog, polyhedra});
}

}  // namespace zix::model
