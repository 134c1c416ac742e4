// One run of the Fourier section as a value: its directive settings, the
// map in hand, the words of the recycling and of the peak interpretation.
// The section entry creates it and hands it by reference to the recycling,
// the map and search cycles and the output section; the Patterson section
// runs its map through the same steps with a value of its own. Only the
// words that span the job (re-run count, best electron result, the two
// directive words the next banner reads) live in the block `fourjob`.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "phasing/interp.h"
#include "phasing/map_coefficients.h"
#include "phasing/map_section.h"

namespace zix::phasing {

// Settings of the "fourier" (and "patterson") directives. The run may refine
// two of them: grid becomes the fineness the last map used, fomi the
// amplitude threshold of the triplet estimation.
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
    double grid = kDefaultGridFineness;
    std::array<double, 3> limits{1.0, 1.0, 1.0};
    bool printMap = false;
    double inte = 0.5;
};

// The words of one recycling run.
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
    int editFlag = 0;        // the model session inserted a section
    int interCycle = 0;      // cycle of the intermediate interpretation
    double threshold = 0.0;  // observed-amplitude threshold of the run
    int setUsed = 0;         // the set of phases of the run
    int total = 0;           // N, records of list 7
    int fragment = 0;        // -41 from a fragment file until the next peak search, else 0
    // R in per cent after cycle c (1..100); entry 101 the last c.
    std::array<double, 102> rtable{};
    // The work arrays of the map in hand.
    std::vector<MapReflection> refl;
};

// Records one cycle's R (per cent) under its cycle number c (1..100).
void recordCycleR(RecyclingRun& run, int c, double rpercent);

// Everything one Fourier run carries from its directives to its last map.
struct FourierRun {
    FourierSettings dir;
    InterpretDirectives interpret;  // "dmax", "radi", "coor" of the peak interpretation
    FixedAtoms fixed;               // atoms the interpretation may not move
    MapCrystal crystal;             // crystal tables of the peak search
    MapWork map;                    // coefficients and rows of the last map
    MapPrint print;                 // the printed map, switched off once it is out
    RecyclingRun recycling;
    int fragment = 0;               // -41 after "frag", else 0
    double fraction = 0.66;         // interpretation fraction of the peak search
    int step = 0;                   // recycling step word of the output section: 0, 1000, 2000
    int previousPeaks = 0;          // working count of the last peak search
    int pattersonType = 0;          // 1 E^2, 2 F^2, 3 F E; 0 no Patterson map
    int printLevel = 0;             // print level of the output section
    double overallB = 3.0;          // B column of the stored peaks
};

// The printed map the settings ask for.
MapPrint mapPrintOf(const FourierSettings& dir);

// Words of the Fourier runs that span the job (block `fourjob`).
struct FourierJobWords {
    int rerunCount = 0;  // sets recycled in this job; -1 after "set"
    // Best residual of electron data over the job's runs, its set (negative
    // when it came from cycle 5 or 6) and that cycle.
    double electronBestR = 100000.0;
    int electronBestSet = 0;
    int electronBestCode = 0;
    // "verb" and "set" of the last Fourier or Patterson command: the banner
    // of the next Fourier command is written by them.
    bool verbose = false;
    bool setRequested = false;
};
extern FourierJobWords fourjob;

// Writes of fourjob.
void setRerunCount(int count);
void keepElectronBest(double r, int set, int code);
void keepBannerWords(const FourierSettings& dir);

}  // namespace zix::phasing
