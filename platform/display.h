// Display backends of the graphics window.
//
// The window's picture is an indexed canvas (platform/canvas.h) that the
// computation thread draws into under the canvas lock. A backend shows that
// canvas somewhere: a real window (SDL), nowhere (batch), or a scripted
// off-screen window for tests, which also feeds the input cells.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace zix::platform {

class Canvas;

class Display {
public:
    virtual ~Display() = default;
    // Opens (or re-sizes) the window to w x h pixels showing `canvas`; the
    // backend reads the canvas only while holding `lock`. False when no
    // window can be had.
    virtual bool open(Canvas& canvas, std::mutex& lock, int w, int h, const std::string& title) = 0;
    // Largest frame the screen allows.
    virtual void screenSize(int& w, int& h) = 0;
    virtual void setTitle(const std::string& title) = 0;
    virtual void setCursor(int busy) = 0;       // 1 wait cursor, 0 arrow
    virtual void beep(int freq, int ms) = 0;
    virtual void close() = 0;
    // The canvas changed; show it soon.
    virtual void changed() {}
    // A polling loop found nothing to do. Real backends sleep a little; the
    // scripted one plays its next input step, or moves its clock on to
    // `untilMs` (the time at which the loop acts by itself, -1 for none),
    // or fails the test when its script has run out. `where` names the
    // waiting routine.
    virtual void idle(const char* where, long long untilMs) = 0;
    // Monotonic clock in milliseconds (virtual in the scripted backend).
    virtual long long clockMs() = 0;
    // Trace of things a test may want to see (picture saves, status texts).
    virtual void note(const std::string& what) {}
};

// Special key codes that a backend delivers for navigation keys (stored in the key
// word of the input cells).
enum SpecialKey : int32_t {
    kKeyEnd = 1001,
    kKeyDown = 1002,
    kKeyPageDown = 1003,
    kKeyLeft = 1004,
    kKeyRight = 1006,
    kKeyHome = 1007,
    kKeyUp = 1008,
    kKeyPageUp = 1009,
    kKeyDelete = 1011,
};

// Where a backend delivers the user's input: the window procedure of the
// window layer, which installs it before a window opens. Until then input is
// dropped.
struct InputSink {
    void (*keyDown)(int32_t special);                    // special key code, or 0
    void (*character)(int32_t code);                     // character message
    void (*buttonDown)(int button, int32_t x, int32_t y);  // 1 left, 2 right
    void (*buttonUp)(int32_t x, int32_t y);
    void (*mouseMove)(int32_t x, int32_t y);
    // True while a mouse event waits unread by the program.
    bool (*mouseUnread)();
    // Centre of the active control captioned `caption` on the current dialog
    // level; false, with the level, when there is none.
    bool (*controlCentre)(const std::string& caption, int& x, int& y, int& level);
};
// Installs the sink (null: the one that drops everything again).
void installInputSink(const InputSink* sink);
// The installed sink (one that drops everything when none is installed).
const InputSink& inputSink();

// The factory of real windows (the SDL backend's), installed by the
// executable; without one (batch) no real window can be had.
struct WindowFactory {
    // A window, or null when none can be had.
    std::unique_ptr<Display> (*create)();
};
void installWindowFactory(const WindowFactory* factory);
// True when the executable installed a factory of real windows.
bool windowFactoryInstalled();
// A window from the installed factory, or null.
std::unique_ptr<Display> makeWindowDisplay();

// True when the environment names a display (DISPLAY or WAYLAND_DISPLAY).
bool displayNamed();

// The loop of the window backend: runs `program` on a computation thread
// while the calling (main) thread serves the window, and returns the
// program's result.
using InterfaceLoop = int (*)(int (*program)(void*), void* arg);

// When a display is named, loads the window backend (the module
// zix97_sdl.so in the executable's folder), which installs its window
// factory, and returns its interface loop; otherwise, or when the module is
// missing or cannot be loaded, returns null and the run is a batch run that
// never loads the window library.
InterfaceLoop loadWindowBackend();

// --- The SDL backend (module zix97_sdl) ---------------------------------------

// A window on the local display through SDL, or null when there is none
// (no display, or the interface loop is not running).
std::unique_ptr<Display> makeSdlDisplay();

// The SDL backend's interface loop: opens the window on request, turns
// keyboard and mouse events into the input cells and shows the canvas.
int runInterface(int (*program)(void*), void* arg);

}  // namespace zix::platform
