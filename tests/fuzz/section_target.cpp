// Fuzz target of one section's directive reader (the command is
// zixfuzz::kSectionCommand, which each target defines in a small source of
// its own, so that this file is compiled once for all of them): the input's
// lines are the command's directives in a job on the prepared structure
// file; what follows a line "@@" becomes the file zixfuzz::kSectionSideFile
// (a fragment file for the Fourier section), when the target names one.
#include "job_harness.h"

namespace zixfuzz {
extern const char* const kSectionCommand;
extern const char* const kSectionSideFile;
}  // namespace zixfuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zixfuzz::JobBench& bench = zixfuzz::JobBench::get();
    std::string directives, side;
    zixfuzz::splitInput(data, size, directives, side);
    bench.restore();
    const std::string sideFile = zixfuzz::kSectionSideFile;
    if (!sideFile.empty()) zixfuzz::putFile(bench.path(sideFile), side);
    // "%one": no automatic new runs of phasing or recycling, so that an
    // input stays one section long.
    bench.runWholeJob("%structure t\n%one\n%" + std::string(zixfuzz::kSectionCommand) + "\n" + directives + "%end\n");
    return 0;
}
