// Fourier recycling: the coefficients of every map of the Fourier section
// (the E-map of a set of phases, the maps of the recycling cycles), the
// recycling decision between two maps and the end of a run.
//
// The last-R cell of the run (runctl.lastr) holds R as a fraction whenever
// the recycling writes it (0.25 for 25 %).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "phasing/fourier_slab.h"
#include "phasing/interp.h"
#include "phasing/map_coefficients.h"
#include "phasing/recycling_end.h"

namespace zix::phasing {

// The words of one recycling run and of the job's re-runs.
struct RecyclingRun {
    int rec = 100;           // number of the last cycle of a run ("rec")
    int subCycle = 0;        // sub-cycle of the first phase, 1..5, then kept
    double fraction = 0.0;   // Sim fraction 0.2 x sub-cycle
    int state = 0;           // 0 first phase, 1 and up second phase, 2000 after the final interpretation
    double r = 1.0;          // current residual (fraction)
    double prevR = 9999.9;   // residual of the last accepted cycle
    double modelR = 1.0;     // residual of the atoms the run keeps in list 15
    int atomCount = 0;       // atoms of the previous cycle
    int mapExists = 0;       // a map has been transformed
    int rerunCount = 0;      // sets recycled in this job; -1 after "set"
    int editFlag = 0;        // the model session inserted a section
    int interCycle = 0;      // cycle of the intermediate interpretation
    double threshold = 0.0;  // observed-amplitude threshold of the run
    int setUsed = 0;         // the set of phases of the run
    int total = 0;           // N, records of list 7
    // R in per cent after cycle c (1..100); entry 101 the last c.
    std::array<double, 102> rtable{};
    // Best residual of electron data over the job's runs.
    double electronBestR = 100000.0;
    int electronBestSet = 0;
    int electronBestCode = 0;
    // The work arrays of the map in hand.
    std::vector<MapReflection> refl;
};
extern RecyclingRun rcyc;

// Directive values of the Fourier section that the coefficients read.
struct RecyclingDirectives {
    bool verbose = false;
    bool test = false;
    bool psej = false;
    double sigm = -1.0;
    double fomi = -1.0;
    double grid = kDefaultGridFineness;
    int set = 0;             // 0 none, a set, 1000 "kno", 1001 "tan"
    int printLevel = 0;
    int mapLimitsLevel = 100;
    bool printMap = false;
    std::array<double, 3> limits{1.0, 1.0, 1.0};
    double dmin = 0.6;       // "dmin": distance tolerance
    int fragmentAtoms = 0;   // atoms of a known fragment ("frag")
};
extern RecyclingDirectives rcdir;

// The coefficients of the last map and the map computed from them (the
// scratch records of the section, kept in core).
struct MapWork {
    std::vector<MapCoefficient> coefficients;
    MapGrid grid;
    double scale = 1.0;
    std::array<int, 3> maxIndex{};  // the largest indices met so far
    std::vector<std::int32_t> rows;  // ny x nz rows of nx values of the last map
};
extern MapWork mapwork;

// Records one cycle's R (per cent) under its cycle number c.
void recordCycleR(int c, double rpercent);

// Coefficients of one map. count: out after mode 1 (the reflections of
// the E-map), in for the recycling (the list-7 records to read). status:
// -1 error, 0 transform the coefficients, 1 a phase of the run ended, 9
// Break.
void recycl(int& count, int mode, int& status);

// Sim-weighted map of sub-cycle fraction rcyc.fraction: cut, coefficients
// and transform. status 9 on Break.
void simmap(int count, int& status);

// Prints the final peak list of a run with its codes (the output section
// of the map section installs it).
extern void (*finalListHook)(const PeakCodes& codes);

// What the map section does for the recycling's cycles.
struct MapSteps {
    // Transforms the coefficients in mapwork and searches the peaks of the
    // map (the peak table and list 15 filled); the interpretation fraction
    // of the search is given. Status 0, 9 on Break, -1 on an error.
    std::function<int(int cycle, double fraction)> transformAndSearch;
    // Peak search of the Sim map in mapwork.rows.
    std::function<int(double fraction)> searchSimMap;
    // Prints and interprets the peak list (the output section) in a mode.
    std::function<void(int mode, PeakCodes& codes)> outputSection;
    // Stores the peak table as list 15 with its bond table.
    std::function<void()> storePeaks;
    // Writes the map file from the last map.
    std::function<void()> writeMap;
};

// The recycling of a run after its E-map: the first phase (the first
// pass and the Sim sub-cycles), the second phase, the R summary and the
// end of the run. recCount: the "rec" value; count: the reflections of
// the E-map. status -1 on an error.
void recyclingRun(int recCount, int count, const MapSteps& steps, PeakCodes& codes, int& status);

// The R summary of a run: the best R and the rows of step A and step B.
// n: the rec value; interrupted: the run ended on Break.
double rSummary(int n, bool interrupted, int set);

// 1 when the Break button of the recycling was clicked, else 0.
int brkpol();

// End of a recycling run: accepts the structure (final interpretation,
// list 15, R into list 6) or queues the next set or a new phasing. done :=
// 0 after the final interpretation. status := -1 when no strategy is left
// for a structure whose residual stays above the limit.
void endrun(PeakCodes& codes, int& done, int& status);

}  // namespace zix::phasing
