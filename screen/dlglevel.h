// Dialog levels that own a rectangle of the window: opening one raises the
// level, switches the menu hints and the help key off and saves the picture
// beneath it; closing puts the picture, the level and the hint words back.
// Every level and control number is checked: a screen that would go past
// the level stack or the control table fails with ScreenFailure, and the
// levels it had opened close on the way out, each restoring the screen
// beneath it.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "screen/window.h"

namespace zix::screen {

// A screen that cannot be shown: no room for another level, or a control
// number beyond the control table.
class ScreenFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// True while another dialog level can be opened above the current one.
bool roomForLevel();

// Control number before the first control of level L (0 at level 1).
int levelBase(int level);

// Control number of relative control `rel` of the current level; a number
// outside the level's run fails the screen.
int levelControl(int rel);

// Registers the next control after n (n is advanced) with its rectangle,
// flags and caption; a number beyond the table fails the screen.
void addControl(int& n, int x1, int y1, int x2, int y2, int active, int pressed, int repeat, int tabstop,
                std::string_view caption = {});

// Saves the rectangle on the picture stack; false (after the message and
// the beep of a full stack) when nothing could be saved.
bool pushPicture(int x1, int y1, int x2, int y2);
// Saves the rectangle in the last slot of the picture stack, clear of the
// crosshair's buffers (the slots before it are passed over and keep their
// states); false (after the message and the beep) when that slot is in use.
bool pushPictureInLastSlot(int x1, int y1, int x2, int y2);
// Puts the last saved picture back with its top left at (x, y); false
// when the stack holds none.
bool popPicture(int x, int y);

// Where a level keeps the picture beneath it.
enum class LevelPicture {
    firstFreeSlot,  // the first free slot of the picture stack
    lastSlot,       // the last slot, clear of the crosshair's buffers
    callerKeeps,    // not saved by the level: its opener keeps the picture
};

// Window kind of a level that keeps the current kind (a plot panel).
constexpr int kKeepKind = 0;

class DialogLevel {
public:
    // Opens a dialog level of the kind (2, a dialog, unless told otherwise)
    // over the rectangle and saves the screen beneath it; fails the screen
    // when five levels are open.
    DialogLevel(int x1, int y1, int x2, int y2, LevelPicture picture = LevelPicture::firstFreeSlot, int kind = 2);
    ~DialogLevel() { close(); }
    // Puts the picture, the level below and the hint words back (once).
    void close();
    // Leaves the level open beyond this object's life; closeOpenLevel()
    // closes it later.
    void leaveOpen();
    int level() const { return level_; }
    DialogLevel& operator=(const DialogLevel&) = delete;

private:
    friend void forgetOpenLevels();
    friend void forgetPanels();
    DialogLevel(const DialogLevel&) = default;  // only the hand-over of leaveOpen copies
    int level_ = 0;
    int x_ = 0, y_ = 0;
    bool saved_ = false;
    bool open_ = false;
    MenuAct keepAct_;
};

// Closes the last level that its opener left open (leaveOpen), putting the
// picture, the level below and the hint words back; nothing when none is.
void closeOpenLevel();

// Runs a screen; when it fails, its levels are already closed and the
// screen beneath restored: beeps and returns false.
bool runScreen(const std::function<void()>& screen);

// Saves (mode 1) the rectangle in the rubber-band buffer, or puts that
// buffer back with its top left at (x1, y1) (any other mode).
void rubband(int x1, int y1, int x2, int y2, int mode);

// Clears the status strip at the foot of the current level.
void clrfoot();

}  // namespace zix::screen
