// The Fourier section: its directive settings, the words it keeps through
// a run, the E-map of a set of phases, the output section and the places
// where the recycling and the peak interpretation plug in.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "phasing/interp.h"
#include "phasing/map_section.h"
#include "phasing/recycle.h"

namespace zix::phasing {

// Settings of the "fourier" directives (reset at every command).
struct FourierSettings {
    bool verbose = false;
    int layout = 1;                          // 1 layy, 2 layx, 3 layz
    bool test = false;
    std::string fragmentFile;                // "frag"
    double fomi = -1.0;
    double sigm = -1.0;
    double dmin = 0.6;
    int peaks = 0;                           // "peak"
    int printLevel = 0;
    double dmax = 0.0;
    int projections = 0;
    bool psej = false;
    int set = 0;                             // "set" (1000 "kno", 1001 "tan")
    bool setRequested = false;
    int recycle = -100;                      // the recycling count, stored negated
    int level = 100;
    double grid = 0.33333334;
    std::array<double, 3> limits{1.0, 1.0, 1.0};
    bool printMap = false;
    double inte = 0.5;
};

// Words of the map sections kept through a run (block `fourwords`); the
// residuals, the sub-cycle and the re-run count are the recycling's (rcyc).
struct FourierWords {
    FourierSettings dir;
    int fragment = 0;              // -41 after "frag", else 0
    double fraction = 0.66;        // interpretation fraction of the peak search
    int step = 0;                  // recycling step word: 0, 1000, 2000
    bool mapComputed = false;
    int previousPeaks = 0;         // working count of the last peak search
    int keptPeaks = 0;             // peaks kept by the last search
    int pattersonType = 0;         // 1 E^2, 2 F^2, 3 F E; 0 no Patterson map
    int printLevel = 0;
    double overallB = 3.0;
};
extern FourierWords fourwords;

// Writes of the Fourier words from the recycling and the model window.
void setRecyclingStep(int step);
void setInterpretationFraction(double fraction);

// Reads the "fourier" directive lines into fourwords.dir; status -1 after
// a directive error (reported).
void fourdir(int& status);

// One map of the section from the coefficients in the map work records:
// the synthesis and the peak search with the storing of the peaks;
// afterMap (when given) runs between the two. The map file is left to the
// caller. status 0, -1 or 9.
PeakFindResult mapCycle(const MapCrystal& crystal, int cycle, int& status,
                        const std::function<void()>& afterMap = {});

// The output section: interpretation of the peaks, special positions,
// species codes and the report. codes holds one word per peak (from 1).
void outsec(PeakCodes& codes, int mode);

// The steps of the map section that the recycling runs on a crystal.
MapSteps recyclingSteps(const MapCrystal& crystal);

// Peak search of the map in the map work records and the storing of the
// peaks (the second half of mapCycle). status 0, -1 or 9.
PeakFindResult searchCycle(const MapCrystal& crystal, int cycle, int& status);

}  // namespace zix::phasing
