/*
 * Shows the queued commands and the progress of the running one in the strip left of the drawing
 * area, and holds the final state until the user answers. jobplan draws the plan and leaves the
 * running command's row and text column in planbox, where trialln then writes, so a plan has to be
 * drawn first. trialln and cycleln also set the command's result line, which later plans append to
 * its keyword. finwait draws the list once more with the lines of endLine, waits for one event and
 * closes the window.
 */
#include "screen/enddisp.h"

#include <algorithm>
#include <cmath>

#include "control/msgout.h"
#include "control/plat.h"
#include "control/runctl.h"
#include "control/stop.h"
#include "control/seams.h"
#include "platform/format.h"
#include "platform/text.h"
#include "screen/brkpol.h"
#include "screen/panels.h"
#include "screen/screen.h"

using zix::control::checkInterrupt;
using zix::control::cmdMenu;
using zix::control::drwbeg;
using zix::control::drwend;
using zix::control::grcmd;
using zix::control::JobQ;
using zix::control::jobq;
using zix::control::keyword;
using zix::control::padded;
using zix::control::runctl;
using zix::control::setResultLine;
using zix::control::stampEndText;
using zix::control::stprog;
using zix::platform::formatText;
using zix::platform::trimmedLength;

namespace zix::screen {

namespace {

constexpr int kColDone = 10;  // commands run or running
constexpr int kColTodo = 14;  // commands to come, "Click to finish !"

bool windowIsOpen() { return grfgeom.wmode == 1 && grfgeom.open == 1; }

// A negative x asks for the boxed callout of the running command.
void drawText(int x, int y, const std::string& text, int n, int colour) {
    int xs[2] = {x, 0};
    int ys[2] = {y, 0};
    int op = 9;
    grcmd(xs, ys, n, op, text, n, colour, 0);
}

// The fifth point repeats the first to close the outline. With cx 100 and stepx 10, square 3 runs
// from x 70 to 130. The filled shape goes first so that the outline lies on top of it.
void square(int i, bool fill) {
    const int cx = planbox.cx, cy = planbox.cy, dx = planbox.stepx, dy = planbox.stepy;
    int xs[5] = {cx - i * dx, cx + i * dx, cx + i * dx, cx - i * dx, cx - i * dx};
    int ys[5] = {cy - i * dy, cy - i * dy, cy + i * dy, cy + i * dy, cy - i * dy};
    int op;
    if (fill) {
        op = 14;
        grcmd(xs, ys, 5, op, "", 0, 0, 0);
    }
    op = 13;
    grcmd(xs, ys, 5, op, "", 0, kColDone, 0);
}

// The keyword of command i followed by its result line, when shown.
std::string commandText(int i, bool withResult) {
    std::string line = keyword(jobq.code[i]);
    if (withResult && trimmedLength(jobq.result[i]) > 0)
        line += jobq.result[i].substr(0, static_cast<std::size_t>(trimmedLength(jobq.result[i])));
    return line;
}

// Lines of the plan: the commands up to the running one in colour 10 with
// their result lines, the running one as a boxed callout, the later ones in
// colour 14 alone; at the end the end display's lines (endLine).
void drawCommandLines(int running, bool atEnd) {
    const int n = planbox.nsteps;
    planbox.textx = static_cast<int>(1.5 * (planbox.cx - n * planbox.stepx));
    // At least 1, because the row count below divides by it.
    const int step = std::max(1, planbox.linestep);
    int y = planbox.liney;
    int firstshown = 1;
    if (planbox.bottom > 0) {
        // When the rows above planbox.bottom run out, the earliest commands are dropped: from y
        // 100 to bottom 300 in steps of 20 there is room for 10, so 14 commands start at number 5.
        // With room for none, the loop draws nothing.
        const int fit = (planbox.bottom - y) / step;
        if (fit >= 0 && jobq.ncmd > fit) firstshown = jobq.ncmd - fit + 1;
    }
    for (int i = firstshown; i <= jobq.ncmd; ++i) {
        PlanLine l;
        if (!atEnd) {
            const bool done = i <= running;
            l = {commandText(i, done), done ? kColDone : kColTodo};
        } else {
            l = endLine(i);
        }
        y += step;
        const int nl = trimmedLength(l.text) > 0 ? trimmedLength(l.text) : 1;
        if (!atEnd && i == running) {
            drawText(-planbox.textx, y, l.text, nl, kColDone);
            // Remembered for trialln, which writes its progress on this row.
            planbox.liney = y;
        } else {
            drawText(planbox.textx, y, l.text, nl, l.colour);
        }
    }
    // finwait puts its closing line one step below this row.
    if (atEnd) planbox.liney = y;
}


// Has to run before drawCommandLines, which counts its rows on from the liney set here. The
// caption is entry 0 of the result lines; the commands start at 1.
void drawPlanHead(int captioncolour) {
    const int n = planbox.nsteps;
    planbox.textx = static_cast<int>(1.5 * (planbox.cx - n * planbox.stepx));
    planbox.liney = planbox.cy - n * planbox.stepy + planbox.linestep;
    const std::string& cap = jobq.result[0];
    const int nc = trimmedLength(cap);
    if (nc > 0) drawText(static_cast<int>(0.5 * dlglev.side), planbox.liney, cap, nc, captioncolour);
}

// The plan's picture: squares, caption and command lines.
void drawPlan() {
    fillrect(dlglev.ix1[dlglev.level] - dlglev.side, 0, dlglev.ix1[dlglev.level],
             grfgeom.height - dlglev.foot - 1, 0, 0);
    const int n = planbox.nsteps;
    const int pos = jobq.curpos;
    const bool all = pos > 1 && pos <= jobq.ncmd && jobq.code[pos] == cmdMenu;
    // From the second command on, a running cmdMenu draws the squares outward from the smallest;
    // any other command gets the outermost alone.
    for (int i = all ? 1 : n; i <= n; ++i) square(i, true);
    drawPlanHead(kColTodo);
    const int save = planbox.liney;
    planbox.liney = save;
    drawCommandLines(pos, false);
    // The outline is drawn again, unfilled, over any text that crossed it.
    square(n, false);
}

}  // namespace

PlanLine endLine(int i) {
    const int failed = runctl.failedStep;
    if (failed < 0) return {commandText(i, true), kColDone};
    if (i == failed) {
        std::string t = platform::trimmed(runctl.failedText);
        if (t.empty()) t = "ends in error";
        return {commandText(i, false) + "ERROR: " + t, kColDone};
    }
    // The larger of the two positions counts, so the commands before the failed one show as run
    // even if curpos lags behind it.
    const bool ran = i <= std::max(jobq.curpos, failed);
    return {commandText(i, ran), ran ? kColDone : kColTodo};
}

void jobplan() {
    // Tested before drwend, so that an early return cannot skip the drwbeg that answers it.
    if (!windowIsOpen()) return;
    drwend();
    // A notice of the command before stays up for this one.
    redrawBeneathNotice(&drawPlan);
    gflush();
    drwbeg();
}

void trialln(int trial, int ntrials, double cfom, double cfmax, int set, int nsets) {
    // Every trial is a poll of Ctrl-C, with a window or without.
    checkInterrupt();
    if (grfgeom.wmode != 1) return;
    if (cfmax < 0.0) cfmax = 0.0;
    const int pos = jobq.curpos;
    // A position outside the queue takes the keyword of code 0 instead of reading past the queued
    // commands.
    std::string line = keyword(pos >= 1 && pos <= jobq.ncmd ? jobq.code[pos] : 0);
    line = padded(line, 14);
    std::string tail;
    if (set != 0) {
        tail = formatText("('Set ',I4,' / ',I4,' Trial ',I4,' / ',I4,'  CFom = ',F5.3,'  (max = ',F5.3,') ')",
                        {set, nsets, trial, ntrials, cfom, cfmax});
    } else {
        tail = formatText("('Trial ',I4,' / ',I4,'  CFom = ',F5.3,'  (max = ',F5.3,') ')",
                        {trial, ntrials, cfom, cfmax});
    }
    line += tail;
    // Only the tail is stored, because commandText puts the keyword in front itself.
    if (pos >= 1 && pos <= JobQ::maxcmd) setResultLine(tail);
    if (!windowIsOpen()) return;
    drawText(planbox.textx, planbox.liney, line, static_cast<int>(line.size()), kColDone);
}

void cycleln(int set, int cycle, int half, int mode, const CycleWords& words) {
    // Every recycling cycle is a poll of Ctrl-C, with a window or without.
    checkInterrupt();
    if (grfgeom.wmode != 1) return;
    control::molwin(mode);
    // The residuals come as fractions and are shown in percent: 0.237 becomes 23.70.
    const double r = 100.0 * words.r, rp = 100.0 * words.rprev;
    const std::string letter = half == 1 ? "A" : "B";
    std::string text;
    if (cycle == 1)
        text = formatText("('Set #',I4,'     Cycle ',I2,'(',A1,') R =',F7.2,'%                       ')",
                      {set, cycle, letter, r});
    else
        text = formatText("('Set #',I4,'     Cycle ',I2,'(',A1,') R =',F7.2,'%   (previous =',F7.2,'%)')",
                      {set, cycle, letter, r, rp});
    stattext.text = text;
    stattext.len = 61;
    stattext.mark = 1;
    // The stored value is the previous residual, held to 9999.0 so that it fits the seven
    // characters of F7.2. The current one replaces it when the mode word is 1, or is 0 with a map
    // type other than 100. With r 0.21 and rprev 0.23, word 1 stores 21.00 and word 2 stores
    // 23.00.
    double shown = std::min(rp, 9999.0);
    if (words.modeWord == 0 && words.mapType != 100) shown = r;
    if (words.modeWord == 1) shown = r;
    const int pos = jobq.curpos;
    // Set anew in every cycle, so the line of the last cycle stands as the final one.
    if (pos >= 1 && pos <= JobQ::maxcmd) setResultLine(formatText("('Set#',I4,'  Final R =',F7.2,'%   ')", {set, shown}));
    stprog(padded(text, 80), 80, 0, -1);
}

void finwait(std::string& text, int len, int& n) {
    // Stamped before the window tests, so a run without a window gets the new text and length too.
    stattext.text = stampEndText(text, len, n);
    stattext.len = std::min(n, 80);
    if (grfgeom.wmode != 1) return;
    if (!windowIsOpen()) return;

    drwend();
    warnoff();
    removeBreakButton();
    square(planbox.nsteps, true);
    drawPlanHead(kColDone);
    drawCommandLines(0, true);
    square(planbox.nsteps, false);
    gflush();
    int xs[2] = {0, 0}, ys[2] = {0, 0};
    int op = 30;
    // Op 30 hands the width of the text back in xs[0]; the prompt then starts 1.1 widths along,
    // 220 pixels after x for a width of 200.
    grcmd(xs, ys, n, op, text, n, 0, 0);
    const int w = xs[0];
    planbox.liney += planbox.linestep;
    const int x = static_cast<int>(0.5 * dlglev.side);
    drawText(x, planbox.liney, text, n, kColDone);
    drawText(x + static_cast<int>(std::lround(w * 1.1)), planbox.liney, "Click to finish !", 17, kColTodo);

    std::string line;
    if (100.0 * runctl.lastr > 0.0)
        line = formatText("(' Final R =',F7.2,'%      Click to finish !              ')", {100.0 * runctl.lastr});
    else
        line = formatText("(' Click to finish !              ')", {});
    stprog(line, static_cast<int>(line.size()), 0, -1);
    gflush();
    drwbeg();
    busycur(0);
    int ex = 0, ey = 0, ek = 0;
    // Whatever comes back ends the display; neither the code nor the position is looked at.
    evwait(ex, ey, ek);
    grfclose();
}

}  // namespace zix::screen
