/*
 * Plays a queue of scripted steps in place of a user and records what the program does with its
 * window. The builder methods only append steps; input reaches inputSink() when the program polls
 * idle(), which takes steps from the front and moves the virtual clock. The sink therefore has to
 * be in place when a step is played, not when the script is written.
 */
#include "platform/display_offscreen.h"

#include <chrono>


namespace zix::platform {

ScriptDisplay::ScriptDisplay(int screenW, int screenH) : sw_(screenW), sh_(screenH) {}

ScriptDisplay& ScriptDisplay::add(std::function<void()> act) {
    steps_.push_back(Step{std::move(act), 0, nullptr});
    return *this;
}

ScriptDisplay& ScriptDisplay::keyDown(int special) {
    return add([special] { inputSink().keyDown(special); });
}
ScriptDisplay& ScriptDisplay::character(int code) {
    return add([code] { inputSink().character(code); });
}
ScriptDisplay& ScriptDisplay::key(int code) {
    keyDown(0);
    return character(code);
}
ScriptDisplay& ScriptDisplay::press(int button, int x, int y) {
    return add([button, x, y] { inputSink().buttonDown(button, x, y); });
}
ScriptDisplay& ScriptDisplay::release(int x, int y) {
    return add([x, y] { inputSink().buttonUp(x, y); });
}
ScriptDisplay& ScriptDisplay::move(int x, int y) {
    return add([x, y] { inputSink().mouseMove(x, y); });
}
ScriptDisplay& ScriptDisplay::click(int x, int y) {
    press(1, x, y);
    return release(x, y);
}
ScriptDisplay& ScriptDisplay::clickControl(const std::string& caption) {
    // Found when played: press now, release on the next poll.
    auto where = std::make_shared<std::pair<int, int>>(0, 0);
    // Both steps share the point: the release goes where the press went, even if the control has
    // vanished in between.
    add([caption, where] {
        int level = 0;
        if (!inputSink().controlCentre(caption, where->first, where->second, level))
            throw std::runtime_error("no control \"" + caption + "\" on dialog level " + std::to_string(level));
        inputSink().buttonDown(1, where->first, where->second);
    });
    return add([where] { inputSink().buttonUp(where->first, where->second); });
}
ScriptDisplay& ScriptDisplay::pause(long long ms) {
    steps_.push_back(Step{nullptr, ms, nullptr});
    return *this;
}
ScriptDisplay& ScriptDisplay::call(std::function<void()> action) { return add(std::move(action)); }
ScriptDisplay& ScriptDisplay::waitUntil(std::function<bool()> ready) {
    steps_.push_back(Step{nullptr, 0, std::move(ready)});
    return *this;
}

bool ScriptDisplay::open(Canvas&, std::mutex&, int w, int h, const std::string& title) {
    if (refuse_) {
        trace_.push_back("open refused");
        return false;
    }
    open_ = true;
    ++opens_;
    trace_.push_back("open " + std::to_string(w) + "x" + std::to_string(h));
    return true;
}

void ScriptDisplay::screenSize(int& w, int& h) {
    w = sw_;
    h = sh_;
}

void ScriptDisplay::setTitle(const std::string& title) { trace_.push_back("title " + title); }
void ScriptDisplay::setCursor(int busy) { trace_.push_back(busy ? "cursor wait" : "cursor arrow"); }
void ScriptDisplay::beep(int freq, int ms) {
    trace_.push_back("beep " + std::to_string(freq) + " " + std::to_string(ms));
}
void ScriptDisplay::close() {
    open_ = false;
    trace_.push_back("close");
}
void ScriptDisplay::note(const std::string& what) { trace_.push_back(what); }

void ScriptDisplay::idle(const char* where, long long untilMs) {
    // Each poll costs 10 ms of virtual time, so a program that polls in a loop sees time pass.
    // From 1000000, a poll that plays pause(500) ends at 1000510.
    clock_ += 10;
    if (!steps_.empty() && steps_.front().ready) {
        // A condition that holds uses up no poll: the step behind it is played in this same call.
        if (steps_.front().ready())
            steps_.pop_front();
        else if (untilMs >= 0) {
            if (untilMs > clock_) clock_ = untilMs;
            return;
        } else {
            throw ScriptExhausted(where);
        }
    }
    if (steps_.empty()) {
        if (untilMs >= 0) {
            // Jumps straight to the loop's own deadline. A deadline already past leaves the clock
            // alone, so it never runs backwards.
            if (untilMs > clock_) clock_ = untilMs;
            return;
        }
        throw ScriptExhausted(where);
    }
    // The step leaves the queue before it runs, so an action may append steps or poll again
    // without being replayed, and the last action already sees scriptDone() as true.
    Step s = std::move(steps_.front());
    steps_.pop_front();
    if (s.act)
        s.act();
    else
        clock_ += s.pauseMs;
}

long long NullDisplay::clockMs() {
    using namespace std::chrono;
    // The steady clock is immune to changes of the system time.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace zix::platform
