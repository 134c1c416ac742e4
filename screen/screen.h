// Screen services used throughout the program.
//
// Every routine that draws acts only in window mode with the window open
// (grfgeom.wmode == 1 and grfgeom.open == 1) and returns at once otherwise,
// so that a batch run draws nothing and never waits. The text routines work
// in every mode.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "control/textsvc.h"
#include "screen/calls.h"
#include "screen/window.h"
#include "screen/xwevent.h"
#include "screen/xwin.h"

namespace zix::platform {
class Display;
}  // namespace zix::platform

namespace zix::screen {

// The display the window goes to. Without one, grfopen asks for a real
// window (SDL) and makes the run a batch run when there is none. Tests
// install an off-screen display first.
void setWindowDisplay(std::unique_ptr<platform::Display> display);
platform::Display* windowDisplay();
// Puts every cell of the window layer back to its start state and drops the
// display (a new run in the same process, tests).
void clearWindowLayer();

// Installs the window layer's services in the run core and its input sink
// in the display backends. The window calls it when it gets a display;
// the program calls it at start-up.
void connectScreen();

// --- Graphics window life -------------------------------------------------
void grfopen();            // open or re-open the window; sets wmode 0 when no window can be had
void grftitle();           // frame title, run line and the job plan box
void grfclose();           // back to text mode; the window-open flag is cleared
void busycur(int b);       // 1 busy cursor, 0 arrow
void statline();           // draw the status text at the window foot
void clrwin();             // clear the drawing area
void gflush();             // show what was drawn
void palbld(const int* load);      // load[0..255] = entries 1..256: build shades 17..224, hand all to the display
void palone(int index, int colour);  // one display entry (index 0..255) := packed colour
int rgbpak(int r, int g, int b);   // b*65536 + g*256 + r, components 0..63
// r, g, b of a packed colour.
void rgbunp(int colour, int& r, int& g, int& b);

// --- Dialog helpers -------------------------------------------------------
// Records the colour of the callout arrow.
void setcolor(int index);
// Sets the clip rectangle and keeps it for the busy cursor.
void setclip(int x1, int y1, int x2, int y2);
void fillrect(int x1, int y1, int x2, int y2, int c1, int c2);  // outline c1, inside c2
// A tone of freq hertz for ms milliseconds (window mode only).
void beep(int freq, int ms);
// Moves the focus mark to control n of the current level.
void focmark(int n);
// Raised (mode 0) or sunken (mode > 0) box; face 0 "Normal", else "Body Background".
void sunkbox(int x1, int y1, int x2, int y2, int mode, int face = 0);
// mode 1 saves the rectangle on the picture stack; any other mode puts the
// last saved picture back with its top left at (x1, y1).
void scrsave(int x1, int y1, int x2, int y2, int mode);

// Waits for the next event of the current dialog level: returns in k the
// control number relative to the level, 0, or a negative event code.
void evwait(int& x, int& y, int& k);
// What any wait runs on its keys (connectScreen installs it; batch: the
// keys do nothing, and "?" still ends the wait with -1).
struct WaitServices {
    // The help viewer that "?" opens while the help word of menuact is 1.
    void (*helpViewer)();
    // The hard copy of the window that Ctrl-P runs.
    void (*hardCopy)();
};
void installWaitServices(const WaitServices* services);
// The hard copy behind the wait's Ctrl-P in a running program (the model
// session installs it; batch: nothing).
struct HardCopyService {
    void (*hardCopy)();
};
void installHardCopy(const HardCopyService* service);

// Frame of the current level with its title bar (style: hundreds, tens and
// units digits ask for the three title-bar buttons; negative: bare frame).
// n is the control counter, in and out.
void dlgframe(int x1, int y1, int x2, int y2, std::string_view title, int titlelen, int style, int& n);
// Button face of control n (mode 1 normal, 2 default button) with its caption.
void button(int n, int mode, std::string_view caption, int caplen);
// A button's face and edges, with the default button's frame for mode 2.
void bevel(int x1, int y1, int x2, int y2, int mode, int depth, int pressed);
// The light and dark edges of a button, swapped when pressed.
void bevedge(int x1, int y1, int x2, int y2, int d, int pressed);

// Event-wait state cells.
struct EvState {
    int released = 1;    // 1 between presses
    int held = 0;        // 1 while a press is held
    int fresh = 0;       // a fresh press is in progress
    int relpend = 0;     // a release is pending
    int looked = 0;      // control with the pressed look
    long long ptime = 0; // time of the press or the last repeat (hundredths, monotonic)
    int pressed = 0;     // control pressed
    int lasthit = 0;     // control last hit
    int interval = 20;   // repeat interval, hundredths
    int downmark = 0;    // a button-down event reached the hit test
    int x = 0, y = 0;    // pointer position of the last mouse event
};
extern EvState evstate;

// Drag cells shared with the model display.
struct EvDrag {
    int enabled = 0;
    int drag = 0;
    int moved = 0;
    int px = 0, py = 0;      // press point
    int lx = 0, ly = 0;      // last reported drag point
    int savedstyle = 0;
};
extern EvDrag evdrag;

// What the event wait asks of the model window around a mouse drag over
// its drawing area (installed by the model window; batch: a drag only
// reports its points).
struct ModelDrag {
    // Turns the model to sticks for the drag (hiding its symmetry copies
    // while it is shown) and returns the plot style it had (0 none).
    int (*begin)();
    // Puts a plot style back when the drag ends over the drawing area.
    void (*restore)(int style);
    // Every release of the button, inside the drawing area or not: the
    // model gives its hidden symmetry copies their radii back.
    void (*end)();
};
void installModelDrag(const ModelDrag* drag);

// Crosshair cells of the model window.
struct XhState {
    int sw = 0;          // crosshair switch
    int mode = 0;        // 0 off, 1 on, -1 drawn
    int px = 0, py = 0;  // pointer position written by the event fetch
    int lx = 0, ly = 0;  // last crosshair position
};
extern XhState xhstate;

void resetEventState();          // the event-wait state of a freshly opened window
// Draws the crosshair over the model's drawing area.
void xhair(int& kind);
// Removes the crosshair, putting back what was under it.
void xhoff();

// Message box centred in the window; answer = button number (1 leftmost),
// -12 for a redraw; without a window, or when the box cannot be shown, the
// default button.
void msgbox(std::string_view title, int titlelen, std::string_view text, int textlen, int style,
            int& answer);
// Message without icon in the drawing area; the first button is the default.
void msgboxnote(std::string_view title, int titlelen, std::string_view text, int textlen, int& style,
                int& answer);
// Message box from (|x1|, y1) to x2; lines < 0 leaves a box of -lines blank
// lines open for the caller (closeOpenLevel closes it); lines returns its bottom.
void msgboxat(int x1, int y1, int x2, int& lines, std::string_view title, int titlelen,
              std::string_view text, int textlen, int& style, int& answer);

// The About box of the program (window mode only): start-up and the
// model session show it.
void about();

// --- Clock ------------------------------------------------------------------
// The text routines and hsecs are in control/textsvc.h.
long long monotonicHundredths();   // monotonic clock in hundredths of a second (for deadlines)

// --- Pictures ---------------------------------------------------------------
// Saves a rectangle of the window as a BMP file.
void savbmp(std::string_view name, int namelen, int x1, int y1, int x2, int y2);
// Loads a BMP file and shows it with its top left at (x, y).
void lodbmp(std::string_view name, int namelen, int x, int y);

}  // namespace zix::screen
