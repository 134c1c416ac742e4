// The "zubo" link section: lists 1, 2, 3 and 6 of the companion graphical
// program become list 7.
#pragma once

namespace zix::crystal {

// Entry of the "zubo" command.
void lnksec(int& status);
// Directive lines of the command ("know" only).
void lnkdir(int& status);
// Checks lists 1, 2, 3 and 6 and writes list 6 into the scratch file.
void lnkchk(int& status);

}  // namespace zix::crystal
