// The weighting-scheme analysis on the lists: the directive reader and the
// analysis of scheme 2 with its report and list 4. The "weight" command
// (refine/entries.h), the least-squares set-up and the model-update
// directives enter here.
#pragma once

#include <string>
#include <vector>

#include "refine/wtanal.h"

namespace zix::refine {

// The control words of the analysis (cleared at every entry of wgtana).
extern WeightControl wgtctl;

// Sets the defaults; mode 1 returns then. Otherwise reads the directive
// lines from the unit up to "end" (unit < 0: none, with the report) and runs
// the analysis. status 0, or -1 after an error (reported).
void wgtana(int unit, int mode, int& status);
// The analysis with the directive lines (lower case, normalised, up to
// "end") through the directive scratch file: wgtana in mode 0.
void weightDirectives(const std::vector<std::string>& lines, int& status);
// Fetches the lists, builds the parameter map and runs the analysis.
void wgtrun(int unit, int& status);
// The analysis of the fetched scheme on the used reflections (the
// refinement reflection table when table is 1, else list 6): rescaling,
// fit (unit >= 0; unit < 0 the analysis only), report and list 4. 0, or -1
// when the scheme could not be analysed (reported). silent: not even the
// closing rule (the structure factors of the model window print nothing).
int wgtscl(int unit, int table, bool silent = false);

}  // namespace zix::refine
