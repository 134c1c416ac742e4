// Job plan, progress lines and the end display of a run.
#pragma once

#include <string>

namespace zix {

// Draws the job plan (window mode only): the squares, the caption and one
// line per queued command, the running one highlighted.
void jobplan();

// Phasing progress in the running command's line (window mode only).
void trialln(int trial, int ntrials, double cfom, double cfmax, int set = 0, int nsets = 0);

// End display: puts "At hh:mm:ss " in front of the first n characters of
// text (n grows by 12; the caller's text is replaced by the result) and, in
// window mode, shows the final state and waits for one click or key.
void finwait(std::string& text, int len, int& n);

}  // namespace zix
