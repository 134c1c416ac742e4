// The plot style action: the plot type and options dialog, and what its
// changes do to the picture (palette of monochrome drawing, the polyhedra
// session started and left).
#pragma once

#include <array>
#include <functional>

#include "screen/styledlg.h"

namespace zix::model {

// The model words that the plot type and options dialog edits.
using StyleWords = screen::PlotStyleWords;
// How the dialog ended: OK, Cancel (the words as they came), or the redraw
// key (the dialog is opened again).
enum class StyleDialogEnd { ok, cancel, redraw };

// What the action calls: the dialog on the words, and the polyhedra
// session (polymain) given the chosen style, which returns 0 when
// polyhedra are defined and built and -2 when it was left with none.
struct PlotStyleCalls {
    std::function<StyleDialogEnd(StyleWords&)> dialog;
    std::function<int(int style)> polyhedra;
};

// plotsty: runs the dialog and applies what changed. option is the fit
// mode handed to redraw; state is the caller's two words (the plot style,
// and 1 while the polyhedra session goes on, 0 once it was left); packed
// receives the Symmetry option before the polyhedra session starts; caller
// 1 is the model session, 2 the new-peak session (which cannot have
// polyhedra).
void plotsty(int option, std::array<int, 2>& state, int& packed, int caller, const PlotStyleCalls& calls);
// plotsty with the plot type and options dialog of the window (styledlg,
// seven styles) and the polyhedra session given.
void plotsty(int option, std::array<int, 2>& state, int& packed, int caller,
             const std::function<int(int style)>& polyhedra);

}  // namespace zix::model
