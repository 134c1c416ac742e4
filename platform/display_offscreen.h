// Off-screen window for tests: the canvas is drawn exactly as on screen,
// a script plays the user's input into the input cells as the window
// procedure would, a virtual clock makes time-outs and auto-repeat
// instant, and a trace records titles, cursors, beeps, picture saves and
// status texts. A script that runs out while the program waits for input
// throws ScriptExhausted naming the waiting routine, so nothing hangs.
#pragma once

#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/display.h"

namespace zix::platform {

struct ScriptExhausted : std::runtime_error {
    explicit ScriptExhausted(const std::string& where)
        : std::runtime_error("input script ran out while the program waits in " + where) {}
};

class ScriptDisplay : public Display {
public:
    explicit ScriptDisplay(int screenW = 1280, int screenH = 1024);

    // Script steps, played one per idle poll of the program.
    ScriptDisplay& keyDown(int special);        // special key code, or 0
    ScriptDisplay& character(int code);         // a character message
    ScriptDisplay& key(int code);               // key down (0) then the character
    ScriptDisplay& press(int button, int x, int y);
    ScriptDisplay& release(int x, int y);
    ScriptDisplay& move(int x, int y);
    ScriptDisplay& click(int x, int y);         // left press and release
    // Left click in the middle of the control of the current dialog level
    // whose caption is `caption` (found when the step is played).
    ScriptDisplay& clickControl(const std::string& caption);
    ScriptDisplay& pause(long long ms);         // lets the virtual clock run
    // Runs an arbitrary action when the step is played (e.g. to take a
    // snapshot of the canvas while the program waits).
    ScriptDisplay& call(std::function<void()> action);
    // Holds the script until `ready` is true: polls before that behave as if
    // the script were empty (time-outs run out, a wait for input fails).
    ScriptDisplay& waitUntil(std::function<bool()> ready);

    // Makes every later opening fail, as a display without a window would.
    void refuseOpen() { refuse_ = true; }
    bool scriptDone() const { return steps_.empty(); }
    const std::vector<std::string>& trace() const { return trace_; }
    bool isOpen() const { return open_; }
    int openCount() const { return opens_; }

    bool open(Canvas& canvas, std::mutex& lock, int w, int h, const std::string& title) override;
    void screenSize(int& w, int& h) override;
    void setTitle(const std::string& title) override;
    void setCursor(int busy) override;
    void beep(int freq, int ms) override;
    void close() override;
    void idle(const char* where, long long untilMs) override;
    long long clockMs() override { return clock_; }
    void note(const std::string& what) override;

private:
    struct Step {
        std::function<void()> act;
        long long pauseMs = 0;
        std::function<bool()> ready;
    };
    ScriptDisplay& add(std::function<void()> act);
    int sw_, sh_;
    bool open_ = false;
    bool refuse_ = false;
    int opens_ = 0;
    long long clock_ = 1000000;
    std::deque<Step> steps_;
    std::vector<std::string> trace_;
};

// Display of a batch run: no window can be had.
class NullDisplay : public Display {
public:
    bool open(Canvas&, std::mutex&, int, int, const std::string&) override { return false; }
    void screenSize(int& w, int& h) override { w = h = 0; }
    void setTitle(const std::string&) override {}
    void setCursor(int) override {}
    void beep(int, int) override {}
    void close() override {}
    void idle(const char*, long long) override {}
    long long clockMs() override;
};

}  // namespace zix::platform
