// The least-squares section's own control and results words.
//
// `lsqrun` holds the refinement's control words (the list loaders' words of
// the same control block stay in lists/workstore.h as `lsqctl`): the mode
// flags, the cycle state and the damping. The set-up of the "lsq" command
// puts their defaults in place at every entry and its directives change
// them; the structure-factor pass and the shift step read and move the
// cycle state. `lsqres` holds what a pass and a shift step found: the R, wR
// and goodness-of-fit rows by threshold level, the shift/e.s.d. figures and
// the R-fraction cell.
//
// Owner: refine. Other folders read these words; only refine writes them.
#pragma once

#include <array>

namespace zix::refine {

inline constexpr int kLevels = 7;  // threshold levels n*sigma(Fo), n = 0 .. 6

struct LsqRun {
    int refine = 0;          // 0: the passes refine the mapped parameters; -1: nothing is refined
    int scalePass = -1;      // 0: the coming pass computes the overall scale only
    int anomalous = 0;       // 0: anomalous dispersion used; -1: not
    int bijvoet = 0;         // 1: anomalous and not centrosymmetric (Friedel mates, Hamilton test)
    int print = -1;          // 0: one listing line per reflection in every pass
    int cyclesLeft = 20;     // refinement cycles still to run
    int convergence = 1;     // 1: the refinement also ends at convergence
    int verbosity = 0;       // -1 silent .. 3 with the parameter map
    float dampCoord = 1.0f;  // damping factor of the coordinate (and overall) shifts
    float dampOther = 1.0f;  // damping factor of the other shifts
    int cutoffFlag = 0;      // 1 when "cuto" was given
    float cutoff = 0.0f;     // its n: Fo < n*sigma(Fo) is flagged as not used
    int numb = 1;            // the "numb" value (kept, not used)
    int passCount = 0;       // structure-factor passes completed in this section
    int savedRefine = 0;     // the refine flag before a negative scale forced a scale pass
    int components = 1;      // derivative words per parameter: (2 - c)(a + 2)
    float prevM = 0.0f;      // minimisation function of the previous pass
    float prevR = 0.0f;      // R(F)% (level 1) of the previous refinement pass
    int diverged = 0;        // 1 when a refinement pass found the refinement diverging
    float bequivAlarm = 99999.0f;  // B(equiv) alarm threshold (run state, also read by the model session)
};
extern LsqRun lsqrun;

struct LsqRes {
    std::array<float, kLevels> r{};     // R(F)% by level
    std::array<float, kLevels> wr{};    // wR% by level
    std::array<float, kLevels> goof{};  // goodness of fit by level
    float minimisation = 0.0f;          // M of the last pass
    int used = 0;                       // N: reflections used by the last pass
    int refined = 0;                    // P: refined parameters of the layout
    float maxShiftRatio = 0.0f;         // largest |shift/e.s.d.| of the last shift step
    float meanShiftRatio = 0.0f;        // mean |shift/e.s.d.| of the last shift step
    float rFraction = 0.0f;             // R(F) of the last least-squares pass as a fraction
    // Constants that the sections using them set before use.
    float pi = 0.0f, twoPiSq = 0.0f, twoPi = 0.0f, degPerRad = 0.0f;
};
extern LsqRes lsqres;

// The defaults of the control words (what the set-up puts in place first).
void resetLsqRun();

}  // namespace zix::refine
