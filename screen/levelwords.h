// Writes of other folders to the words of the current dialog level: the
// help word of the menu hints and the window kind whose colours it uses.
#pragma once

namespace zix::screen {

// The help word of menuact (1: "?" opens the help viewer).
void setMenuHelp(int help);
// The window kind whose role colours the current level draws with (1..4).
void setWindowKind(int kind);

}  // namespace zix::screen
