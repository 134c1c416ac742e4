// The job words of the Fourier runs and the small helpers of the run value.
#include "phasing/fourier_run.h"

#include "control/blocks.h"

using zix::control::BlockOwner;
using zix::control::registerBlockReset;

namespace zix::phasing {

FourierJobWords fourjob;

namespace {

// Initialising this constant does the registration during program start-up. The callback assigns a
// fresh value, so the job words return to their declared defaults.
[[maybe_unused]] const bool kResetRegistered =
    registerBlockReset(BlockOwner::phasing, [] { fourjob = FourierJobWords{}; });

}  // namespace

void setRerunCount(int count) { fourjob.rerunCount = count; }

void keepElectronBest(double r, int set, int code) {
    fourjob.electronBestR = r;
    fourjob.electronBestSet = set;
    fourjob.electronBestCode = code;
}

void keepBannerWords(const FourierSettings& dir) {
    fourjob.verbose = dir.verbose;
    fourjob.setRequested = dir.setRequested;
}

void recordCycleR(RecyclingRun& run, int c, double rpercent) {
    // Entry 101 holds the last cycle number, so c = 101 would overwrite it. A number outside
    // 1..100 changes nothing, not even the last cycle.
    if (c < 1 || c > 100) return;
    run.rtable[static_cast<size_t>(c)] = rpercent;
    run.rtable[101] = c;
}

MapPrint mapPrintOf(const FourierSettings& dir) { return {dir.printMap, dir.layout, dir.limits, dir.level}; }

}  // namespace zix::phasing
