// Input cells of the graphics window.
//
// The interface thread (the window procedure) writes the last key and the
// last mouse state into these cells; the computation thread polls them
// through the event fetch and clears what it consumed. Each cell is one
// atomic 32-bit word, so a reader always sees a whole value; only the last
// key and the last mouse state are kept, newer events overwrite older ones.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/display.h"  // the special key codes

namespace zix::screen {

struct XwEvent {
    std::atomic<int32_t> press{0};    // 1 after a left press; cleared by its reader ("Break" polling)
    std::atomic<int32_t> pressx{0};   // position of the last left press
    std::atomic<int32_t> pressy{0};
    std::atomic<int32_t> event{0};    // 1 while a mouse event waits; the event fetch clears it
    std::atomic<int32_t> button{0};   // 1 left down, 2 right down, 0 released
    std::atomic<int32_t> mousex{0};   // pointer position in client pixels
    std::atomic<int32_t> mousey{0};
    std::atomic<int32_t> key{0};      // last key: character code or special key 1001..1011; 0 none
};
extern XwEvent xwevent;

// What the window procedure does with each kind of input (called on the
// interface thread by a display backend, or by the scripted test driver).
void xwKeyDown(int32_t special);   // special key code, or 0 for any other key
void xwChar(int32_t code);         // character message
void xwButtonDown(int button, int32_t x, int32_t y);  // 1 left, 2 right
void xwButtonUp(int32_t x, int32_t y);
void xwMouseMove(int32_t x, int32_t y);

// Clears every cell (start of a run, tests).
void xwReset();

// Takes the left press waiting for the Break poll: true with its position
// when there is one, and the press is cleared.
bool takeLeftPress(int32_t& x, int32_t& y);

// Fetches at most one event from the input cells. kind: 0 nothing, 1 button
// pressed, 3 mouse moved or released, 2 a key that answers the dialog (Esc,
// Enter outside edit mode, Ctrl-E), -c a key the caller handles, -1001..-1011
// the special keys. first/last/base: the control range for Tab.
void getevt(int& kind, int& button, int& x, int& y, int& key, int first, int last, int base);

}  // namespace zix::screen
