// Plot and notice panels that computing sections show while they work, and
// the drawing primitives in world units and pixels that go with them.
//
// A plot panel is a framed window into which a section draws a graph in its
// own units: panopen, panscal, drawing (wline), panpop, and later, possibly
// after more work, panwait, which waits on its " OK" button (or its
// time-out) and removes it. A notice panel shows a "WARNING ..." text with
// an exclamation icon while the computation goes on: warnpan, later
// warnoff. Everything here does nothing outside window mode.
//
// Argument order: rectangles as x1, y1, x2, y2 and the world ranges as
// xmin, xmax, ymin, ymax, as screen/calls.h settles it for every caller
// (panopen and panscal are declared there).
#pragma once

#include <string>
#include <string_view>

#include "screen/calls.h"

namespace zix::screen {

// The panels' shared cells.
struct PanelCells {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // plot panel rectangle
    int nx1 = 0, ny1 = 0, nx2 = 0, ny2 = 0;  // notice panel rectangle
    // Wait value of the plot panel: negative no button and no wait, 0 a
    // button without time-out, n > 0 a button and a time-out of the
    // message time-out / n hundredths of a second.
    int wait = 0;
    int level = 0;   // dialog level of the plot panel
    int kind = 1;    // window kind the plot panel is drawn in
    int okx1 = 0, oky1 = 0, okx2 = 0, oky2 = 0;  // its " OK" button
    // Plot origin and world-to-pixel mapping saved by panopen.
    struct Mapping {
        double porgx = 88.0, porgy = 0.0;
        double scalex = 1.0, scaley = 1.0, offx = 0.0, offy = 0.0;
    } saved;
    int plotShown = 0;    // 1 from panopen to panwait: its picture is saved
    int plotOpen = 0;     // 1 from panopen to panpop: its level is up
    int noticeShown = 0;  // 1 from warnpan to warnoff
    // The notice's text, and 1 once it has been carried over the plan of the
    // next command (it stays for that command and goes at the end of it).
    std::string noticeText;
    int noticeCarried = 0;
};
extern PanelCells panel;

// Circle in the box (x - r, y - r) of size 2r: filled in c2 and outlined in
// c1 when fill is not 0, else its outline in c1.
void gcircle(int x, int y, int r, int c1, int fill, int c2);
// Line between two world points of the current world-to-pixel mapping.
void wline(double x1, double y1, double x2, double y2, int colour);

// Lowers the plot panel's level and puts the plot origin and the mapping
// back; the panel's picture stays on screen.
void panpop();
// Waits on the plot panel's button (or its time-out), then removes the
// panel's picture.
void panwait();
// Shows a notice panel titled "WARNING ..." with the text. The notice
// stays while the computation goes on, through the rest of its command and
// the command after it (the job plan puts it back over its new picture),
// until warnoff, the next plot panel or notice, or the end display.
void warnpan(std::string_view text, int textlen);
// Removes the notice panel's picture.
void warnoff();
// Redraws the screen with `draw` beneath a notice that is up: the notice
// is taken down, the drawing made and the notice put up again over it, once;
// a notice already carried over one such redraw goes for good.
void redrawBeneathNotice(void (*draw)());

}  // namespace zix::screen
