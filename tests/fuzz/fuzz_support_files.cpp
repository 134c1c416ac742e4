// Fuzz target: the files the program reads beside its executable. The input
// is Korvane.cfg, then after a line "@@" Korvane.pal, then after another
// Korvane.cif (the report template); a job that starts up (the
// configuration read and rewritten) and writes the report from the template
// runs with them, and the palette file is loaded as a window's start-up
// loads it.
#include "job_harness.h"
#include "screen/palette.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zixfuzz::JobBench& bench = zixfuzz::JobBench::get();
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string part[3];
    size_t from = 0;
    for (int i = 0; i < 3; ++i) {
        const size_t at = i < 2 ? text.find("\n@@\n", from) : std::string::npos;
        part[i] = text.substr(from, at == std::string::npos ? std::string::npos : at - from);
        if (at == std::string::npos) break;
        from = at + 4;
    }
    bench.restore();
    zixfuzz::putFile(bench.path("home/Korvane.cfg"), part[0]);
    zixfuzz::putFile(bench.path("home/Korvane.pal"), part[1]);
    zixfuzz::putFile(bench.path("home/Korvane.cif"), part[2]);
    bench.runWholeJob("%structure t\n%update\ncif\n%end\n");
    bench.run([] {
        std::string arg1, arg2;
        zix::program::cmdline(arg1, 80, arg2, 80);
        int status = 0;
        zix::screen::palread(status);
    });
    return 0;
}
