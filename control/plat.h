// Thin layer between the program and the platform: the graphics command
// entry (the event fetch getevt is in screen/xwevent.h), the clock texts, the drawing-sequence markers and
// the placeholders that stand for facilities of other builds. The file-open
// wrappers opnseq and opndir are in platform/units.h.
#pragma once

#include <string>
#include <string_view>

namespace zix {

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
void drwbeg();
void drwend();
void setmrk(double v);
void setmrk2(int a, int b);
void mouschk();

// Placeholders for facilities of other builds.
void dumsib1();
void dumsib2();
void dumsum3(int a, int b, int c, int& result);
void dumhov(int x, int y, int& kind);
void dumref(int& a, int& b);
void dumlnk1();
void dumlnk2();
void dumclr1(int& w);
void dumclr2(int& w);
void dumprt(int& a, int& b, int& c, int& d, int& e, int& f, int& g);
void dumrdw();
void dumsize(int& result, int i1, int i2, int i3, int i4, double r1, double r2, double r3,
             double r4);
void dumplot(std::string& caption);
void dumset(int w);

// Marker cells of the drawing sequence (nothing reads them).
struct PlatMarks {
    double mark1 = 2.0;
    double mark2 = 0.0;
    int mouse = 0;
    int dumword = 0;
};
extern PlatMarks platmarks;

}  // namespace zix
