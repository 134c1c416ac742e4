// Seams of the run core: the services of higher layers that the core calls,
// installed by those layers. Until a layer installs its part the core runs
// as a batch run without it: no window, no structure file to close, no
// mixed-set queue.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zix::control {

// What the run core needs from the window layer (screen/ installs it).
struct ScreenServices {
    // True when drawing reaches a window (window mode with the window open).
    bool (*windowLive)();
    // The message of msgout in a message box; style 9 notice, 0 otherwise.
    void (*messageBox)(const std::string& title, const std::string& text, int style);
    // Status text and progress bar at the foot of the window (stprog).
    void (*progress)(std::string_view text, int len, int done, int total);
    // End display of the run (finwait).
    void (*endWait)(std::string& text, int len, int& n);
    // The question of the automatic re-runs ("Go on ?" or what is about to
    // be done) under its title: 1 yes, 2 no.
    int (*askGoOn)(const std::string& title, const std::string& question);
    // The drawing routine that grcmd passes its arguments to (xwin).
    void (*graphics)(int* x, int* y, int count, int& op, std::string_view text, int textlen, int colour1,
                     int colour2);
};

// Installs the window layer's services (null: the batch ones again).
void installScreenServices(const ScreenServices* services);
// The services in force: the installed table, or the batch one.
const ScreenServices& screenServices();

// The batch end text of finwait: puts "At hh:mm:ss " in front of the first
// n characters of text (n grows by 12; text is replaced by the result) and
// returns the 80-character status text.
std::string stampEndText(std::string& text, int len, int& n);

// The structure file, closed when the run stops (lists/ installs it when it
// opens the file). Batch: nothing to close.
struct StructureServices {
    void (*close)();
};
void installStructureServices(const StructureServices* services);
// The stop routine calls it before closing the units.
void closeStructure();

// The phase section's mixed phase-and-Fourier loop (phasing/ installs it at
// start-up). Batch: the queue stays as it is.
struct PhasingServices {
    // Rewrites the job queue for the next turn of the loop (the Fourier re-run calls it).
    void (*mixQueue)();
};
void installPhasingServices(const PhasingServices* services);
void runMixQueue();

// The check of edited refinement directive lines before they go into the
// job (refine/ installs it at start-up): the number (from 1) of the first
// line the refinement would stop on, with the reason in why; 0 when every
// line is good. Batch: always 0.
using RefinementLinesCheck = int (*)(const std::vector<std::string>& lines, std::string& why);
struct RefinementServices {
    RefinementLinesCheck checkLines;
};
void installRefinementServices(const RefinementServices* services);
int checkRefinementLines(const std::vector<std::string>& lines, std::string& why);

// The model window (model/ installs it at start-up): the Fourier recycling
// shows its progress there (draw only) and the menu section hands over to
// the model session. Batch: nothing is drawn and no session runs.
struct ModelWindowServices {
    // The model window driver: mode 1 or 2 draws only, 3 or more runs the session.
    void (*molwin)(int mode);
    // A new Fourier run: the model is no longer shown packed, nor its cell frame.
    void (*unsetModelDisplay)();
};
void installModelWindowServices(const ModelWindowServices* services);
// The model window driver of the installed table.
void molwin(int mode);
// The display reset of the installed table (the Fourier section).
void unsetModelDisplay();

}  // namespace zix::control
