// Fuzz target: the job reader over a whole instruction file (commands,
// "%use" chains among a few files of the scratch folder, "%cancel" of lists
// of the prepared structure file), then the structure file opened as the
// job reader leaves it.
#include "job_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zixfuzz::JobBench& bench = zixfuzz::JobBench::get();
    static const bool useFiles = [&] {
        zixfuzz::putFile(bench.path("a.zix"), "%use b.zix\n%normal\n%return\n%invariants\n");
        zixfuzz::putFile(bench.path("b.zix"), "%use a.zix\n");
        zixfuzz::putFile(bench.path("c.zix"), "%cancel 16\n%history\n%return\n%phase\n");
        zixfuzz::putFile(bench.path("d.zix"), "%use c.zix\n%fourier\nrec 0\n%use d.zix\n");
        return true;
    }();
    (void)useFiles;
    bench.restore();
    bench.readJob(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
