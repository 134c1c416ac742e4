// The model session: the button-menu loop that "%menu" opens over the
// model in window mode, and the dialogs whose whole work lives in it.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace zix::session {

// Puts molmenu into the model window's session hook and the hard copy
// into the event wait's Ctrl-P (the program's start-up).
void connectSession();

// The session over the loaded model: m the driver's 3x3 work matrix; mode
// in 0 (or 4 after a refinement queued from here), out 1 refit, 2 reload,
// anything else the end of the session.
void molmenu(std::array<double, 9>& m, int& mode);

// The Restart dialog: queues "%fourier" with the chosen set (and cycles)
// in front of the running "%menu"; mode 0 when it did, 4 when the session
// goes on.
void ManRestart(int& mode);

// A picture file name that does not exist yet: the name itself when free,
// else the stem cut to 6 characters with 01..99 in front of the extension;
// when all 99 exist, the name itself (the caller asks before overwriting).
std::string freefn(const std::string& name);

// The hard copy of the model window into a BMP file; answer: the answer
// of the overwrite question (0 when none was asked).
void hardcopy(int& answer);

}  // namespace zix::session
