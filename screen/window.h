// Shared cells of the graphics window: geometry, font metrics, colour roles,
// status text, job plan box, dialog levels and the control table.
//
// Arrays are indexed from 1 as the callers count (element 0 is unused), so
// level L is dlglev.x1[L] and control n is ctltab.x1[n].
#pragma once

#include <string>

namespace zix::screen {

// Window geometry and mode.
struct GrfGeom {
    int wmode = 0;        // 1 = a window is wanted; 0 = batch run (nothing is drawn)
    int width = 720;      // window size in pixels
    int height = 460;
    int startw = 720;     // start copies of the size (lower limits of a resize)
    int starth = 460;
    int open = 0;         // 1 while the window is open
    int scrw = 0;         // screen width and usable height (xwin op -1)
    int scrh = 0;
    double porgx = 88.0;  // plot origin: pixel position of the plot area's top left
    double porgy = 0.0;
    double wscalex = 1.0, woffx = 0.0;  // world-to-pixel mapping of the plot panels
    double wscaley = 1.0, woffy = 0.0;
    int linestep = 21;    // text line step, trunc(1.4 * character height)
    int statw = 0;        // width of the status strip
    int clip[4] = {0, 0, 720, 460};  // clip rectangle last set (x1, y1, x2, y2)
    int busy = 0;         // cursor state: 0 arrow, 1 busy
    int modelup = 0;      // 1 while the model window is shown
};
extern GrfGeom grfgeom;

// Window mode with the window open: the routines that draw act only then.
inline bool windowOpen() { return grfgeom.wmode == 1 && grfgeom.open == 1; }

// Metrics of the current font, in pixels (10 by 15 until the window opens).
struct FontMet {
    double ascent = 12.0;
    double charw = 10.0;
    double charh = 15.0;
    double avgw = 10.0;
    double descent = 3.0;
};
extern FontMet fontmet;

// Colour roles: palette index of each role for each window kind.
enum ColourRole {
    kHighLight = 1, kNormal, kShadow, kBodyBack, kBodyFore, kTitleBack, kTitleFore,
    kButtonHighLight, kButtonFace, kButtonShadow, kButtonFore
};
struct ColRole {
    int c[5][12] = {};  // c[kind 1..4][role 1..11]
};
extern ColRole colrole;

// Status text shown in the strip at the window foot.
struct StatText {
    std::string text = std::string(80, ' ');
    int len = 0;
    int mark = 0;   // the status line's mark flag
};
extern StatText stattext;

// Job plan box: nested squares and the command lines written into them.
struct PlanBox {
    int top = 90;
    int bottom = 0;    // lowest line the plan may use
    int cx = 0, cy = 0;
    int stepx = 0, stepy = 0;
    int nsteps = 10;
    int linestep = 21;
    int textx = 0;     // text column x0
    int liney = 0;     // current line y
};
extern PlanBox planbox;

constexpr int kMaxLevels = 5;
constexpr int kMaxControls = 190;

// Dialog level stack; level 1 is the main window.
struct DlgLev {
    int level = 1;                   // current level L
    int x1[kMaxLevels + 1] = {}, y1[kMaxLevels + 1] = {};  // level rectangle
    int x2[kMaxLevels + 1] = {}, y2[kMaxLevels + 1] = {};
    int ix1[kMaxLevels + 1] = {}, iy1[kMaxLevels + 1] = {};  // inner rectangle
    int ix2[kMaxLevels + 1] = {}, iy2[kMaxLevels + 1] = {};
    int kind[kMaxLevels + 1] = {0, 1, 2, 2, 2, 2};
    int last[kMaxLevels + 1] = {};   // last control number of each level
    int noborder[kMaxLevels + 1] = {};
    int titleh[kMaxLevels + 1] = {0, 0, 20, 20, 20, 20};
    int border[kMaxLevels + 1] = {0, 0, 5, 5, 5, 5};
    int foot = 26;                   // status strip height of the main window
    int side = 88;                   // left panel width of the main window
    int curkind = 1;                 // current window kind
};
extern DlgLev dlglev;

// Control table, one entry per control number 1..190 over all open levels.
struct CtlTab {
    int x1[kMaxControls + 1] = {}, y1[kMaxControls + 1] = {};
    int x2[kMaxControls + 1] = {}, y2[kMaxControls + 1] = {};
    int active[kMaxControls + 1] = {};   // 1 clickable, -1 drag control, 0 inert
    int pressed[kMaxControls + 1] = {};  // pressed look while held
    int repeat[kMaxControls + 1] = {};   // auto-repeat while held
    int tabstop[kMaxControls + 1] = {};
    int id[kMaxControls + 1] = {};
    std::string caption[kMaxControls + 1];  // caption of a button (traces and scripted tests)
    int lineh = 20;                      // height of a button or text line
    int defctl[kMaxLevels + 1] = {};     // default control per level, relative
};
extern CtlTab ctltab;

// Registers control n (1..190) with its rectangle and flags. A number
// outside the table is refused (returns false) instead of writing past it.
bool registerControl(int n, int x1, int y1, int x2, int y2, int active, int pressed, int repeat,
            int tabstop);

// Event-wait time-out: 0 none; -t asks for t hundredths of a second.
struct WaitTime {
    int cell = 0;
    long long deadline = 0;  // monotonic clock, hundredths of a second
    int msgtime = 300;       // message time-out of the About box and the start-up picture
};
extern WaitTime waittime;

// Menu-hint words: hint flag, help word, and the third word of the set.
struct MenuAct {
    int hint = 1;
    int help = 1;
    int third = 1;
};
extern MenuAct menuact;

// The writes of other folders to the window blocks.
// Whether the run wants a window (window mode 1) or is a batch run (0).
void setWindowWanted(bool wanted);
// The window size in pixels.
void setWindowSize(int width, int height);
// The present size becomes the start size, the lower limit of a resize.
void keepStartSize();
// Every menu action (hint, help, the third) offered again.
void offerAllMenuActions();
// The text of the status line and its length, marked for showing.
void setStatusText(const std::string& text, int length);

// The help viewer is open: a second "?" only beeps and the hard copy does
// nothing.
bool helpBusy();
void setHelpBusy(bool busy);
// The picture is being drawn again for a hard copy: the window clearing
// fills the drawing area with the body background, and the cell axes take
// the cell-edge colour for their letters.
bool hardCopyDrawing();
void setHardCopyDrawing(bool drawing);
// Both flags off (a new window).
void clearWindowFlags();

}  // namespace zix::screen
