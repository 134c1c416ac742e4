// The Fourier section: its directives, the E-map of a set of phases, the
// map and search cycles and the output section, each on the run value the
// section entry creates (phasing/fourier_run.h).
#pragma once

#include "phasing/fourier_run.h"
#include "phasing/interp.h"
#include "phasing/map_section.h"

namespace zix::phasing {

// Reads the "fourier" directive lines into run.dir and run.interpret;
// status -1 after a directive error (reported).
void fourdir(FourierRun& run, int& status);

// One map of the run from the coefficients in run.map: the synthesis and
// the peak search with the storing of the peaks. The map file is left to
// the caller. status 0, -1 or 9.
PeakFindResult mapCycle(FourierRun& run, int cycle, int& status);

// Peak search of the map in run.map and the storing of the peaks (the
// second half of mapCycle). status 0, -1 or 9.
PeakFindResult searchCycle(FourierRun& run, int cycle, int& status);

// The output section: interpretation of the peaks, special positions,
// species codes and the report. codes holds one word per peak (from 1).
void outsec(FourierRun& run, PeakCodes& codes, int mode);

}  // namespace zix::phasing
