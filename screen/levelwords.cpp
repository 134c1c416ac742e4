/*
 * Stores each value as given; callers keep it in range.
 */
#include "screen/levelwords.h"

#include "screen/window.h"

namespace zix::screen {

void setMenuHelp(int help) { menuact.help = help; }

void setWindowKind(int kind) { dlglev.curkind = kind; }

}  // namespace zix::screen
