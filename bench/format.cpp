// The FORMAT engine: listing lines written and reflection lines read, in
// memory and through a file unit.
#include "platform/format.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/units.h"
#include "tempdir.h"

using zix::platform::readFormattedFrom;
using zix::platform::formatRecords;
using zix::platform::closeUnit;
using zix::platform::rewindUnit;
using zix::platform::opnseq;
using zix::platform::readFormatted;
using zix::platform::writeFormatted;

namespace {

using namespace zix;

constexpr const char* kListingFmt = "(1x,3i4,2f8.2,f10.4)";
constexpr const char* kReflFmt = "(3i4,2f8.2)";
constexpr int kUnitOut = 36;
constexpr int kUnitIn = 34;

// A typical reflection listing line, into records in memory.
void BM_FormatWriteLine(benchmark::State& state) {
    std::vector<std::string> records;
    int n = 0;
    for (auto _ : state) {
        records.clear();
        const int h = n % 25 - 12, k = n % 17, l = n % 31 - 15;
        const double f = 0.37 * (n % 1000), s = 0.01 * (n % 300), e = 0.001 * (n % 4000);
        int st = formatRecords(kListingFmt, {h, k, l, f, s, e}, records);
        benchmark::DoNotOptimize(st);
        benchmark::DoNotOptimize(records.data());
        ++n;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FormatWriteLine);

// A longer line with text, reals in E form and a literal, as the section
// summaries print them.
void BM_FormatWriteMixedLine(benchmark::State& state) {
    std::vector<std::string> records;
    int n = 0;
    for (auto _ : state) {
        records.clear();
        int st = formatRecords("(' ',I4,')',3X,A6,I6,2X,3F8.3,E12.4,G12.4)",
                          {n % 1000, "C12   ", n, 0.125 * n, -0.5, 1.0 / (n + 1), 6.02e23 / (n + 1), 3.5 + n}, records);
        benchmark::DoNotOptimize(st);
        benchmark::DoNotOptimize(records.data());
        ++n;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FormatWriteMixedLine);

// Listing lines written to a file unit (includes the unit's buffered write).
void BM_FormatWriteToUnit(benchmark::State& state) {
    zixbench::TempDir dir("fmtout");
    int iostat = 0;
    opnseq(kUnitOut, dir.file("out.lis"), 0, 0, 0, 1, iostat);
    int n = 0;
    for (auto _ : state) {
        // Start a new file now and then so it never grows large.
        if ((n & 0xFFFF) == 0) rewindUnit(kUnitOut);
        const int h = n % 25 - 12, k = n % 17, l = n % 31 - 15;
        const double f = 0.37 * (n % 1000), s = 0.01 * (n % 300), e = 0.001 * (n % 4000);
        int st = writeFormatted(kUnitOut, kListingFmt, {h, k, l, f, s, e});
        benchmark::DoNotOptimize(st);
        ++n;
    }
    closeUnit(kUnitOut);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FormatWriteToUnit);

// One reflection line read from a text (an internal read).
void BM_FormatReadLine(benchmark::State& state) {
    std::vector<std::string> lines;
    for (int i = 0; i < 64; ++i) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%4d%4d%4d%8.2f%8.2f", i % 19 - 9, i % 7, i % 13, 12.5 * i, 0.25 * i + 1.0);
        lines.emplace_back(buf);
    }
    int h = 0, k = 0, l = 0;
    float f = 0, s = 0;
    size_t n = 0;
    for (auto _ : state) {
        int st = readFormattedFrom(kReflFmt, std::string_view(lines[n++ & 63]), {h, k, l, f, s});
        benchmark::DoNotOptimize(st);
        benchmark::DoNotOptimize(f);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FormatReadLine);

// A whole reflection file of range(0) lines read through a unit, as the data
// section reads one.
void BM_FormatReadReflectionFile(benchmark::State& state) {
    const int nlines = static_cast<int>(state.range(0));
    zixbench::TempDir dir("fmtin");
    const std::string path = dir.file("r.hkl");
    {
        std::FILE* fp = std::fopen(path.c_str(), "w");
        for (int i = 0; i < nlines; ++i)
            std::fprintf(fp, "%4d%4d%4d%8.2f%8.2f\n", i % 29 - 14, (i / 29) % 23, i / 667, 0.37 * (i % 2000),
                         0.5 + 0.01 * (i % 97));
        std::fclose(fp);
    }
    int iostat = 0;
    opnseq(kUnitIn, path, 0, 0, 2, 1, iostat);
    for (auto _ : state) {
        rewindUnit(kUnitIn);
        int h = 0, k = 0, l = 0, count = 0;
        float f = 0, s = 0;
        while (readFormatted(kUnitIn, kReflFmt, {h, k, l, f, s}) == 0) ++count;
        if (count != nlines) state.SkipWithError("short read");
        benchmark::DoNotOptimize(f);
    }
    closeUnit(kUnitIn);
    state.SetItemsProcessed(state.iterations() * nlines);
}
BENCHMARK(BM_FormatReadReflectionFile)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
