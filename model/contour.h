// Contour sections of the Fourier map in the model window: the session
// that steps through the sections along one cell axis (menu 30), the
// drawing of a screen (contour lines over the cell face, the grid of
// tenths and the atoms of the shown slab) and the map it reads.
#pragma once

#include <array>
#include <span>

#include "model/contour_arcs.h"
#include "model/contour_trace.h"

namespace zix::model {

// The contour state: written by the session, read by the drawing.
struct ContourState {
    int axis = 3;                    // 1 X, 2 Y, 3 Z: the coordinate constant on a section
    int m = 1;                       // sections shown together: 1, 3 or 5
    int s = 1;                       // current section, 1..n
    int n = 1;                       // sections along the axis
    double secfrac = 1.0;            // 1 / n
    std::array<int, 3> grid{};       // map grid counts nx, ny, nz
    std::array<double, 3> step{};    // 1 / nx, 1 / ny, 1 / nz
    int n1 = 0, n2 = 0;              // in-plane grid counts
    std::array<double, 4> fx{}, fy{};  // face corners in view x, y: origin, first axis, diagonal, second axis
    int frame = 14;                  // frame colour
    int gridon = 0;                  // grid of tenths shown
    double mapmax = 0.0, mapmin = 0.0;  // map maximum and |minimum|
    double mean = 0.0, rms = 0.0;    // map mean and r.m.s. deviation
    double offx = 0.0, offy = 0.0;   // half the face diagonal
    std::array<double, 2> tu{}, tv{};  // tick vectors: a tenth of each face side
    int pass = 0;                    // 0 positive levels, 6 negative ones
    int coloff = 0;                  // colour offset: 16 for the negative levels and the grid
    int levcol = 0;                  // colour of the level being drawn
    SectionPoint pen{};              // end of the last drawn chord
    std::array<int, 5> list{1, 2, 3, 4, 5};  // sections of the screen
};
extern ContourState contst;

// The contour session along the axis (1..3) from the model session; status
// receives the open status of the map file (-1 when there is no map to
// show, after an error message). Returns when the user leaves menu 30.
void contmap(int axis, int& status);
// The session: the first screen and the menu loop.
void contses();
// Waits for one choice of menu 30 and applies it; code 0 leave, -1 nothing
// to redraw, 1..6 the item chosen.
void contmnu(int axis, int& s, int n, int& grid, int& m, int& code);
// Draws the whole contour screen from the contour state.
void contdrw();
// Shows the atoms of the slab of the listed sections and hides the others.
void contslb(int axis, std::span<const int> list, int m, int nx, int ny, int nz);
// The grid of tenths over the face (corners 1, 2 and 4).
void contgrd(double x1, double y1, double x2, double y2, double x4, double y4);
// Fills the cell and orients the view along the axis.
void contori(int axis);
// The About box of the contour sections.
void contabt();

// Fills the section of the map held by the session (s along the axis);
// count is set to 0.
void mapsect(int axis, int s, int nx, int ny, int nz, int& count);
// Extremes, mean and r.m.s. deviation of the map held by the session.
void mapstat(int nx, int ny, int nz, int& max, int& min, double& mean, double& rms);
// One pass over the section last read: the levels from the extremum, the
// tracing and the drawing of every line.
void contlev(double extremum, int nx, int ny, int nz, double mean, double rms);
// Draws a traced line smoothed (mode 1 open, 2 closed).
void contarc(std::span<const SectionPoint> points, int mode);
// Sets the pen point.
void contpen(double u, double v);
// Draws from the pen point to (u, v) and moves the pen there.
void contseg(double u, double v);

// The view x, y of section point (u, v) on the face of the contour state.
std::array<double, 2> faceToView(const ContourState& c, double u, double v);
// The sections of a screen of m sections about s (of n) and the fractions
// of its caption (first and last, before the wrap round the cell).
struct SectionList {
    std::array<int, 5> list{};
    double f1 = 0.0, f2 = 0.0;
};
SectionList sectionList(int s, int m, int n);

}  // namespace zix::model
