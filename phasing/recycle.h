// Fourier recycling: the coefficients of every map of the Fourier section
// (the E-map of a set of phases, the maps of the recycling cycles), the
// recycling decision between two maps and the end of a run.
//
// The last-R cell of the run (runctl.lastr) holds R as a fraction whenever
// the recycling writes it (0.25 for 25 %).
#pragma once

#include "phasing/fourier_run.h"
#include "phasing/interp.h"

namespace zix::phasing {

// Coefficients of one map of the run into run.map. count: out after mode
// 1 (the reflections of the E-map), in for the recycling (the list-7
// records to read). status: -1 error, 0 transform the coefficients, 1 a
// phase of the run ended, 9 Break.
void recycl(FourierRun& run, int& count, int mode, int& status);

// Sim-weighted map of the run's sub-cycle fraction: cut, coefficients and
// transform. status 9 on Break.
void simmap(FourierRun& run, int count, int& status);

// The recycling of a run after its E-map: the first phase (the first
// pass and the Sim sub-cycles), the second phase, the R summary and the
// end of the run. Each cycle's map goes through the map and search cycles
// and the output section of the Fourier section, and out as the map file.
// recCount: the "rec" value; count: the reflections of the E-map. status
// -1 on an error.
void recyclingRun(FourierRun& run, int recCount, int count, PeakCodes& codes, int& status);

// The R summary of a run: the best R and the rows of step A and step B.
// n: the rec value; interrupted: the run ended on Break.
double rSummary(const RecyclingRun& run, int n, bool interrupted, int set);

// End of a recycling run: accepts the structure (final interpretation,
// list 15, R into list 6, the final peak list) or queues the next set or a
// new phasing. done := 0 after the final interpretation. status := -1 when no strategy is left
// for a structure whose residual stays above the limit.
void endrun(FourierRun& run, PeakCodes& codes, int& done, int& status);

}  // namespace zix::phasing
