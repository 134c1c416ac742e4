// Dialog levels with the picture beneath them, checked control numbers,
// the rubber-band buffer and the foot strip.
#include "screen/dlglevel.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "screen/screen.h"
#include "screen/xwstate.h"

namespace zix::screen {

bool roomForLevel() { return dlglev.level >= 1 && dlglev.level < kMaxLevels; }

int levelBase(int level) {
    if (level < 1 || level > kMaxLevels) throw ScreenFailure("dialog level " + std::to_string(level) + " does not exist");
    // Each level counts on from the last control of the one below: if level 1 ends at 20, control
    // 3 of level 2 is number 23.
    return level > 1 ? dlglev.last[level - 1] : 0;
}

int levelControl(int rel) {
    int L = dlglev.level;
    int n = levelBase(L) + rel;
    // The upper bound is the level's own last control, so dlglev.last must be set before its
    // controls can be addressed this way.
    if (rel < 1 || n > dlglev.last[L] || n > kMaxControls)
        throw ScreenFailure("control " + std::to_string(rel) + " is not a control of level " + std::to_string(L));
    return n;
}

void addControl(int& n, int x1, int y1, int x2, int y2, int active, int pressed, int repeat, int tabstop,
                std::string_view caption) {
    // On failure n keeps its value, as it advances only after the registration succeeded.
    if (n < 0 || !registerControl(n + 1, x1, y1, x2, y2, active, pressed, repeat, tabstop))
        throw ScreenFailure("control " + std::to_string(n + 1) + " is beyond the control table");
    ++n;
    // Stored even when empty, so a caption from an earlier use of the number does not linger.
    ctltab.caption[n] = std::string(caption);
}

DialogLevel::DialogLevel(int x1, int y1, int x2, int y2, LevelPicture picture, int kind)
    : x_(x1), y_(y1), keepAct_(menuact) {
    // Tested before any shared state changes. The menu action was copied to keepAct_ beforehand,
    // so the hint and help cleared below can come back in close().
    if (!roomForLevel()) throw ScreenFailure("no room for another dialog level");
    menuact.hint = 0;
    menuact.help = 0;
    level_ = ++dlglev.level;
    if (kind != kKeepKind) dlglev.curkind = kind;
    dlglev.kind[level_] = dlglev.curkind;
    dlglev.noborder[level_] = 0;
    // A level starts with no controls of its own.
    dlglev.last[level_] = dlglev.last[level_ - 1];
    open_ = true;
    if (picture == LevelPicture::firstFreeSlot)
        saved_ = pushPicture(x1, y1, x2, y2);
    else if (picture == LevelPicture::lastSlot)
        saved_ = pushPictureInLastSlot(x1, y1, x2, y2);
}

namespace {
// Levels whose openers left them open, last on top.
std::vector<std::unique_ptr<DialogLevel>>& levelsLeftOpen() {
    static std::vector<std::unique_ptr<DialogLevel>> open;
    return open;
}
}  // namespace

void DialogLevel::leaveOpen() {
    if (!open_) return;
    // The copy is made while open_ is still true and so takes over the duty to close; clearing the
    // flag here keeps this object's destructor from closing the level too.
    auto kept = std::unique_ptr<DialogLevel>(new DialogLevel(*this));
    open_ = false;
    levelsLeftOpen().push_back(std::move(kept));
}

void forgetOpenLevels() {
    // With the flags cleared first, destroying the entries neither changes the current level nor
    // puts pictures back.
    for (auto& l : levelsLeftOpen()) l->open_ = false;
    levelsLeftOpen().clear();
}

void closeOpenLevel() {
    auto& open = levelsLeftOpen();
    if (open.empty()) return;
    open.pop_back();  // its destructor closes it
}

void DialogLevel::close() {
    if (!open_) return;
    // Cleared first, so a second close does nothing.
    open_ = false;
    // Set from this level's own number, not counted down, so levels still above it are dropped as
    // well; it does not fall below 1.
    dlglev.level = std::max(level_ - 1, 1);
    dlglev.curkind = dlglev.kind[dlglev.level];
    // Only a picture this level saved is put back: another level's stays.
    if (saved_) popPicture(x_, y_);
    menuact = keepAct_;
}

bool runScreen(const std::function<void()>& screen) {
    try {
        screen();
        return true;
    } catch (const ScreenFailure&) {
        beep(300, 300);
        return false;
    }
}

void rubband(int x1, int y1, int x2, int y2, int mode) {
    if (mode == 1)
        xwinWithTwoPoints(25, x1, y1, x2, y2, 0, 0, 1);
    else
        xwinWithTwoPoints(25, x1, y1, 0, 0, 0, 0, 0);
}

void clrfoot() {
    int L = std::clamp(dlglev.level, 1, kMaxLevels);
    int b = dlglev.noborder[L] ? 0 : dlglev.border[L];
    int c = role(kNormal);
    // Stays 3 pixels inside the strip: with y2 = 400, border 4 and foot 30 it fills rows 369..393.
    xwinWithTwoPoints(17, dlglev.x1[L] + b + 3, dlglev.y2[L] - dlglev.foot - b + 3, dlglev.x2[L] - b - 3, dlglev.y2[L] - b - 3, c,
        c);
}

}  // namespace zix::screen
