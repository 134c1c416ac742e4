// Drawing the model in the graphics window: the dispatcher of the plot
// styles, the styles themselves (sticks, simple, and the depth-sorted ball
// renderer of sticks & balls, bubbles, shading and ellipsoids), the cell
// frame and the axes tripod, the labels, and the small world- and
// pixel-space primitives of the model display. Geometry comes from the
// kernels of drawgeom.h and strokes.h; every drawing operation goes
// through the graphics command entry.
#pragma once

#include <string>
#include <string_view>

namespace zix::model {

// Redraws the whole picture in the current plot style with the view's fit
// mode (the driver's and the session's entry).
void redraw();
// Redraws the whole picture in the current plot style after winscl(fitmode)
// and project; flag is set to 0.
void redraw(int fitmode, int& flag);

// Sticks; mode 1 clears the drawing area first.
void drawstk(int mode);
// Simple; mode 1 clears the drawing area first.
void drawsim(int mode);
// Ball styles 3 to 6; mode 1 clears the drawing area first, any mode but 0
// clears the ball radii at the end.
void drawbal(int mode);

// Builds the cell frame points and their bonds (the user bonds).
void cellfrm();
// The points of the cell frame (the entries behind the atoms) take the colour.
void colourCellFrame(int colour);
// The axes tripod at the lower left of the drawing area.
void cellaxes();

// The labels of the shown atoms at stroke scale (sx, sy) in the colour.
void lbldraw(double sx, double sy, int colour);
// text(1:length) in the stroke font with its base line at (x, y).
void strktxt(std::string_view text, int length, int x, int y, double sx, double sy, int colour);

// A line between two world points (no perspective).
void wline(double x1, double y1, double x2, double y2, int colour);
// A point in the colour.
void gpoint(int x, int y, int colour);
// Circle of radius r at (x, y): filled in c2 and outlined in c1 when fill
// is not 0, else its outline in c1.
void gcircle(int x, int y, int r, int c1, int fill, int c2);
// Star of radius r at (x, y) in the "Highlights" colour.
void starmk(int x, int y, int r);
// A star on every shown new peak (a label beginning with a blank).
void marknew();

// The ball of an entry at pixel (x, y) of pixel radius r in colour c.
void ballpnt(int atom, int x, int y, int r, int colour);
// The shaded sphere of the shading style over a ball.
void ballshd(int x, int y, int r, int colour);
// The tapered stick from the near end (x1, y1) to the far end (x2, y2)
// (world coordinates) of taper t and radius r.
void stick(double x1, double y1, double x2, double y2, double t, double r);
// The ellipsoid of entry a (its outline, principal sections and axes).
void elldraw(int a);

// The drawing colour of an entry: its own, or the "Ghost atoms" colour
// when its source atom's species code names no species of the cell.
int entryColour(int entry);

}  // namespace zix::model
