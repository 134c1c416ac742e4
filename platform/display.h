// Display backends of the graphics window.
//
// The window's picture is an indexed canvas (platform/canvas.h) that the
// computation thread draws into under the canvas lock. A backend shows that
// canvas somewhere: a real window (SDL), nowhere (batch), or a scripted
// off-screen window for tests, which also feeds the input cells.
#pragma once

#include <memory>
#include <mutex>
#include <string>

namespace zix {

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

// A window on the local display through SDL, or null when there is none
// (no SDL in the build, no display, or the interface loop is not running).
std::unique_ptr<Display> makeSdlDisplay();

// Runs `program` on a computation thread while the calling (main) thread
// serves the window: opens it on request, turns keyboard and mouse events
// into the input cells and shows the canvas. Returns the program's result.
// Without SDL it simply runs the program.
int runInterface(int (*program)(void*), void* arg);

}  // namespace zix
