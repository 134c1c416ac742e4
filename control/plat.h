// Thin layer between the program and the platform: the graphics command
// entry (the event fetch getevt is in screen/xwevent.h), the clock texts, the drawing-sequence markers and
// the placeholders that stand for facilities of other builds. The file-open
// wrappers opnseq and opndir are in platform/units.h.
#pragma once

#include <string>
#include <string_view>

namespace zix::control {

// Passes its arguments unchanged to the drawing routine xwin.
void grcmd(int* x, int* y, int count, int& op, std::string_view text, int textlen, int colour1,
           int colour2);

// "At hh:mm:ss " (12 characters) into text; n := 12.
void timestr(std::string& text, int len, int& n);
// "   dd/mm/yyyy at hh:mm:ss" (25 characters) into text; n := 25.
void datestr(std::string& text, int len, int& n);
// The same texts for a given time (tests and the two routines above).
std::string timeText(int hour, int minute, int second);
std::string dateText(int day, int month, int year, int hour, int minute, int second);

// Drawing-sequence markers: no visible effect.
void drwbeg();                 // marks the start of a drawing sequence (no visible effect)
void drwend();                 // marks the end of a drawing sequence (no visible effect)
void setmrk(double v);         // stores a number in a marker cell nothing reads
void setmrk2(int a, int b);    // stores the sum of two integers in a marker cell
void mouschk();                // marks the mouse as present

// Placeholders for facilities of other builds.
void dumsib1();                // atom table of other builds: nothing
void dumsib2();                // atom table of other builds: nothing
void dumsum3(int a, int b, int c, int& result);  // result := a + b + c
void dumhov(int x, int y, int& kind);            // kind := 0 (no crosshair here)
void dumref(int& a, int& b);   // both words := 0
void dumlnk1();                // link to another program: nothing
void dumlnk2();                // link to another program: nothing
void dumclr1(int& w);          // word := 0
void dumclr2(int& w);          // word := 0
void dumprt(int& a, int& b, int& c, int& d, int& e, int& f, int& g);  // printer set-up: all := 0
void dumrdw();                 // after a redraw: nothing
// Size placeholder of other builds: result := the integer part of the sum of its arguments.
void dumsize(int& result, int i1, int i2, int i3, int i4, double r1, double r2, double r3,
             double r4);
// Curve plot of other builds: blanks the caption.
void dumplot(std::string& caption);
// Stores a word where nothing reads it.
void dumset(int w);

// Marker cells of the drawing sequence (nothing reads them).
struct PlatMarks {
    double mark1 = 2.0;
    double mark2 = 0.0;
    int mouse = 0;
    int dumword = 0;
};
extern PlatMarks platmarks;

}  // namespace zix::control
