// Small drawing helpers of the dialogs: colours, clip, boxes, the picture
// stack and the focus mark.
#include <algorithm>
#include <cstdlib>
#include <cstdio>

#include "screen/dlglevel.h"
#include "screen/screen.h"
#include "screen/xwstate.h"

namespace zix::screen {

namespace {



// Picture stack: four slots over image buffers 19, 20, 26, 27 (xwin ops);
// a positive state is free, negative holds a picture.
struct ScrStack {
    int state[4] = {19, 20, 26, 27};
};
ScrStack scrstack;

}  // namespace

void clearSavedScreens() { scrstack = ScrStack{}; }

void setcolor(int index) {
    int x[1] = {0}, y[1] = {0};
    int op = 12;
    xwin(x, y, 0, op, "", 0, index, 0);
}

void setclip(int x1, int y1, int x2, int y2) {
    grfgeom.clip[0] = x1;
    grfgeom.clip[1] = y1;
    grfgeom.clip[2] = x2;
    grfgeom.clip[3] = y2;
    xwinWithTwoPoints(8, x1, y1, x2, y2, 0, 0);
}

void fillrect(int x1, int y1, int x2, int y2, int c1, int c2) {
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    if (x1 == x2 || y1 == y2) return;
    xwinWithTwoPoints(17, x1, y1, x2, y2, c1, c2);
}

void sunkbox(int x1, int y1, int x2, int y2, int mode, int face) {
    int f = face == 0 ? role(kNormal) : role(kBodyBack);
    int light = role(kHighLight), dark = role(kShadow);
    if (mode > 0) std::swap(light, dark);
    xwinWithTwoPoints(17, x1, y1, x2, y2, light, f);
    xwinWithTwoPoints(2, x1 + 1, y2, x2, y2, dark, 0);
    xwinWithTwoPoints(2, x2, y1 + 1, x2, y2, dark, 0);
}

void beep(int freq, int ms) {
    if (grfgeom.wmode != 1) return;
    int x[1] = {freq}, y[1] = {ms};
    int op = 3;
    xwin(x, y, 0, op, "", 0, 0, 0);
}

void scrsave(int x1, int y1, int x2, int y2, int mode) {
    if (mode == 1)
        screen::pushPicture(x1, y1, x2, y2);
    else
        screen::popPicture(x1, y1);
}


bool pushPicture(int x1, int y1, int x2, int y2) {
    for (int s = 0; s < 4; ++s) {
        if (scrstack.state[s] > 0) {
            int x[2] = {x1, x2}, y[2] = {y1, y2};
            int op = scrstack.state[s];
            xwin(x, y, 1, op, "", 0, 0, 0);
            scrstack.state[s] = -scrstack.state[s];
            return true;
        }
    }
    std::printf("no more buffers to store image\n");
    beep(300, 300);
    return false;
}

bool pushPictureInLastSlot(int x1, int y1, int x2, int y2) {
    ScrStack keep = scrstack;
    for (int s = 0; s < 3; ++s) scrstack.state[s] = -std::abs(scrstack.state[s]);
    bool saved = pushPicture(x1, y1, x2, y2);
    for (int s = 0; s < 3; ++s) scrstack.state[s] = keep.state[s];
    return saved;
}

bool popPicture(int x1, int y1) {
    for (int s = 3; s >= 0; --s) {
        if (scrstack.state[s] < 0) {
            scrstack.state[s] = -scrstack.state[s];
            int x[2] = {x1, 0}, y[2] = {y1, 0};
            int op = scrstack.state[s];
            xwin(x, y, 0, op, "", 0, 0, 0);
            return true;
        }
    }
    std::printf("no buffers to restore\n");
    beep(300, 300);
    return false;
}


void focmark(int n) {
    if (n < 1 || n > kMaxControls || ctltab.tabstop[n] != 1) return;
    int L = std::clamp(dlglev.level, 1, kMaxLevels);
    int base = L > 1 ? dlglev.last[L - 1] : 0;
    if (windowOpen()) {
        int d = ctltab.defctl[L];
        int old = base + d;
        if (d > 0 && old >= 1 && old <= kMaxControls) {
            int erase = L == 1 ? colrole.c[1][kNormal] : role(kBodyBack);
            xwinWithTwoPoints(17, ctltab.x1[old] - 2, ctltab.y1[old] - 2, ctltab.x2[old] + 2, ctltab.y2[old] + 2, erase, -1);
        }
        int x1 = ctltab.x1[n], y1 = ctltab.y1[n], x2 = ctltab.x2[n], y2 = ctltab.y2[n];
        xwinWithTwoPoints(2, x1 - 1, y1 - 2, x2 + 1, y1 - 2, 0, 0);
        xwinWithTwoPoints(2, x2 + 2, y1 - 1, x2 + 2, y2 + 1, 0, 0);
        xwinWithTwoPoints(2, x1 - 1, y2 + 2, x2 + 1, y2 + 2, 0, 0);
        xwinWithTwoPoints(2, x1 - 2, y1 - 1, x1 - 2, y2 + 1, 0, 0);
    }
    ctltab.defctl[L] = n - base;
}

}  // namespace zix::screen
