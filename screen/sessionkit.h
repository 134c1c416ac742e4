// The window-layer words that the model session changes between its
// dialogs: the main level and its frame states, the current window kind,
// the end of a level's controls, the menu hints, the drag and crosshair
// switches, and the colours a hard copy swaps for its picture.
#pragma once

#include "screen/levelwords.h"
#include "screen/window.h"

namespace zix::screen {

// Level 1 current, in window kind 1, with its no-border flag := noborder.
void selectMainLevel(int noborder);
// Level 1's window and inner rectangles := the whole window (no frame).
void mainLevelFillsWindow();
// The controls of the current level end at n; rel (relative) is its
// default control.
void endControls(int n, int rel);
// The menu-hint words.
void setMenuActions(const MenuAct& words);
// A press over the drawing area starts a reported drag (1) or not (0).
void enableDrag(int on);
// The press point of the drag in progress := (x, y).
void moveDragOrigin(int x, int y);
// The crosshair switch of the event fetch.
void setCrosshairSwitch(int on);
// Palette index of a colour role in a window kind (1..4).
void setRoleColour(int kind, int role, int colour);
// Drawing colour in use at position 1..15.
void setDrawingColour(int position, int colour);
// The current level takes the window and inner rectangles of level 1 and
// the no-border flag of the level below (a bar over the whole window).
void coverMainLevel();

}  // namespace zix::screen
