// The model window in the run: its driver behind the run core's model-window
// seam, and the seam through which the driver runs the model session.
#pragma once

#include <array>

namespace zix::model {

// The model session that the driver runs once the model is loaded and
// fitted (session/ installs molmenu). m is the driver's 3x3 work matrix;
// ret comes in as the mode word (0, or 4 after a refinement that the session
// queued) and goes out as 1 refit, 2 reload, anything else end. Batch: the
// driver's picture stays and the session ends.
struct SessionServices {
    void (*molmenu)(std::array<double, 9>& m, int& ret);
};
void installSessionServices(const SessionServices* services);
// The model session of the installed table.
void molmenu(std::array<double, 9>& m, int& ret);

// The model window driver: mode 1 or 2 draws only, 3 or more runs the session.
void molwin(int mode);

// A new Fourier run: the model is no longer shown packed, nor its cell
// frame (the packing word and the frame flag of the view cleared).
void unsetModelDisplay();

// The display words that every pass of the program starts from: not packed,
// balls of covalent size, ellipsoids at probability 0.5.
void resetDisplayDefaults();

// Puts molwin into the run core's model-window seam (the program's start-up).
void connectModelWindow();

}  // namespace zix::model
