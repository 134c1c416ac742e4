/*
 * Hands graphics commands on to the screen services, turns the local clock into fixed-width texts
 * and keeps a few drawing marks. For the clock, localNow feeds timeText or dateText, and timestr
 * or datestr lays the finished text over the start of the caller's string. The placeholders set
 * their arguments to plain values, store a word in platmarks or do nothing.
 */
#include "control/plat.h"

#include <cstdio>
#include <ctime>

#include "control/blocks.h"
#include "control/runctl.h"
#include "control/seams.h"
#include "platform/format.h"

using zix::platform::formatText;

namespace zix::control {

PlatMarks platmarks;

// Starting state of the platform marks.
[[maybe_unused]] const bool kResetRegistered = registerBlockReset(BlockOwner::control, [] {
    platmarks = PlatMarks{};
});

void grcmd(int* x, int* y, int count, int& op, std::string_view text, int textlen, int colour1,
           int colour2) {
    screenServices().graphics(x, y, count, op, text, textlen, colour1, colour2);
}

namespace {

std::tm localNow() {
    std::time_t t = std::time(nullptr);
    std::tm tmv{};
    localtime_r(&t, &tmv);
    return tmv;
}

}  // namespace

std::string timeText(int hour, int minute, int second) {
    // The format gives 3 + 2 + 1 + 2 + 1 + 2 = 11 characters, so the padding to 12 must come
    // before t[11] is written. The three leading blanks make room for "At ".
    std::string t = formatText("(3x,i2,1h:,i2,1h:,i2)", {hour, minute, second});
    t = padded(t, 12);
    t.replace(0, 3, "At ");
    t[11] = ' ';
    return t;
}

std::string dateText(int day, int month, int year, int hour, int minute, int second) {
    // The date takes 13 characters, " at " takes 4 and the time 8, which gives the 25 that datestr
    // reports.
    std::string d = padded(formatText("(3x,i2,1h/,i2,1h/,i4)", {day, month, year}), 13);
    std::string t = padded(formatText("(i2,1h:,i2,1h:,i2)", {hour, minute, second}), 8);
    return d + " at " + t;
}

void timestr(std::string& text, int len, int& n) {
    const std::tm now = localNow();
    const std::string t = timeText(now.tm_hour, now.tm_min, now.tm_sec);
    // The string is lengthened when short but not cut, so characters after the twelfth stay as
    // they were.
    if (static_cast<int>(text.size()) < len) text.resize(static_cast<std::size_t>(len), ' ');
    text.replace(0, std::min<std::size_t>(12, text.size()), t.substr(0, std::min<std::size_t>(12, text.size())));
    n = 12;
}

void datestr(std::string& text, int len, int& n) {
    const std::tm now = localNow();
    const std::string t =
        dateText(now.tm_mday, now.tm_mon + 1, now.tm_year + 1900, now.tm_hour, now.tm_min, now.tm_sec);
    if (static_cast<int>(text.size()) < len) text.resize(static_cast<std::size_t>(len), ' ');
    text.replace(0, std::min<std::size_t>(25, text.size()), t.substr(0, std::min<std::size_t>(25, text.size())));
    n = 25;
}

void setmrk(double v) { platmarks.mark1 = v; }
void setmrk2(int a, int b) { platmarks.mark2 = static_cast<double>(a + b); }
void drwbeg() { setmrk(1.0); }
void drwend() { setmrk(2.0); }
void mouschk() { platmarks.mouse = 1; }

void dumsib1() {}
void dumsib2() {}
void dumsum3(int a, int b, int c, int& result) { result = a + b + c; }
void dumhov(int, int, int& kind) { kind = 0; }
void dumref(int& a, int& b) { a = b = 0; }
void dumlnk1() {}
void dumlnk2() {}
void dumclr1(int& w) { w = 0; }
void dumclr2(int& w) { w = 0; }
void dumprt(int& a, int& b, int& c, int& d, int& e, int& f, int& g) { a = b = c = d = e = f = g = 0; }
void dumrdw() {}
void dumsize(int& result, int i1, int i2, int i3, int i4, double r1, double r2, double r3,
             double r4) {
    // The sum is formed in double and then truncated toward zero: 10.75 gives 10, -1.5 gives -1.
    result = static_cast<int>(i1 + i2 + i3 + i4 + r1 + r2 + r3 + r4);
}
void dumplot(std::string& caption) { caption.assign(caption.size(), ' '); }
void dumset(int w) { platmarks.dumword = w; }

}  // namespace zix::control
