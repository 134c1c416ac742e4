// Fuzz target of one section's directive reader (the command is
// ZIX_FUZZ_COMMAND): the input's lines are the command's directives in a
// job on the prepared structure file; what follows a line "@@" becomes the
// file ZIX_FUZZ_SIDE_FILE (a fragment file for the Fourier section), when
// the target names one.
#include "job_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zixfuzz::JobBench& bench = zixfuzz::JobBench::get();
    std::string directives, side;
    zixfuzz::splitInput(data, size, directives, side);
    bench.restore();
    const std::string sideFile = ZIX_FUZZ_SIDE_FILE;
    if (!sideFile.empty()) zixfuzz::putFile(bench.path(sideFile), side);
    // "%one": no automatic new runs of phasing or recycling, so that an
    // input stays one section long.
    bench.runWholeJob("%structure t\n%one\n%" ZIX_FUZZ_COMMAND "\n" + directives + "%end\n");
    return 0;
}
