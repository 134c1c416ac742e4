// Job plan, progress lines and the end display of a run.
#pragma once

#include <string>

namespace zix::screen {

// Draws the job plan (window mode only): the squares, the caption and one
// line per queued command, the running one highlighted.
void jobplan();

// A command's line in the plan: its text and palette colour.
struct PlanLine {
    std::string text;
    int colour = 0;
};

// The line of command i on the end display: every command in colour 10
// with its result line; after a failure (runctl.failedStep) only what ran,
// the failing command with the error's own text ("ERROR: " in front), and
// the commands that never ran in the colour of commands to come (14),
// without result lines.
PlanLine endLine(int i);

// Phasing progress in the running command's line (window mode only).
void trialln(int trial, int ntrials, double cfom, double cfmax, int set = 0, int nsets = 0);

// What the recycling hands to its progress line: the residuals as
// fractions, the recycling mode word and the map-type word of the Fourier
// section.
struct CycleWords {
    double r = 0.0;       // current residual
    double rprev = 0.0;   // previous residual
    int modeWord = 0;
    int mapType = 0;
};

// Recycling progress in the status area and the running command's result
// line (window mode only): set, cycle, half (1 "A", else "B").
void cycleln(int set, int cycle, int half, int mode, const CycleWords& words);

// End display: puts "At hh:mm:ss " in front of the first n characters of
// text (n grows by 12; the caller's text is replaced by the result) and, in
// window mode, shows the final state and waits for one click or key.
void finwait(std::string& text, int len, int& n);

}  // namespace zix::screen
