// The structure file and the list store: a large list stored and fetched,
// and the normalized reflections (list 7) streamed record by record.
#include <benchmark/benchmark.h>

#include <array>
#include <string>

#include "control/runctl.h"
#include "lists/liststore.h"
#include "lists/refl_lists.h"
#include "lists/strfile.h"
#include "platform/units.h"
#include "tempdir.h"

using zix::control::kUnitListing;
using zix::control::runctl;
using zix::lists::dskfls;
using zix::lists::packReflection;
using zix::lists::ListControl;
using zix::lists::ListTable;
using zix::lists::lstctl;
using zix::lists::lsthdr;
using zix::lists::lstrd;
using zix::lists::lststo;
using zix::lists::lsttab;
using zix::lists::newl7;
using zix::lists::nxtl7;
using zix::lists::opnl7;
using zix::lists::ReflRun;
using zix::lists::rflrun;
using zix::lists::closeStructureFile;
using zix::lists::openStructureFile;
using zix::lists::store;
using zix::lists::wrl7;
using zix::platform::closeUnit;
using zix::platform::opnseq;
using zix::platform::Word;

namespace {

using namespace zix;

// A fresh structure file and listing in a folder of this process for one
// benchmark; everything is closed and removed when it goes.
class OpenFile {
public:
    // The listing unit is opened and made current before the structure file. The list control and
    // table are global, so they are cleared here; otherwise entries left by the previous benchmark
    // would describe another file.
    explicit OpenFile(const std::string& tag) : dir_(tag) {
        int iostat = 0;
        opnseq(kUnitListing, dir_.file("b.out"), 0, 0, 0, 1, iostat);
        runctl.lstunit = kUnitListing;
        lstctl = ListControl{};
        lsttab = ListTable{};
        // Nine letters and 71 blanks make the title 80 characters long.
        std::string title = "benchmark" + std::string(71, ' ');
        int initialised = 0;
        openStructureFile(dir_.file("b.bin"), true, title, initialised, status_);
    }
    // Both files are closed in this body, before the members are destroyed, so the folder goes
    // only once nothing in it is open.
    ~OpenFile() {
        closeStructureFile();
        closeUnit(kUnitListing);
    }
    bool ok() const { return status_ == 0; }

private:
    zixbench::TempDir dir_;
    int status_ = 0;
};

// Builds a list of n words in the store: the header, then words 6..n.
void buildList(int t, int n) {
    // The list is built from store word 1. Odd words are integers and even words reals, so both
    // kinds occur: in list 12, word 7 is 12007 and word 6 is 3.0. The contents do not change
    // afterwards.
    lstctl.strnxt = 1;
    lsthdr(t);
    for (int k = 6; k <= n; ++k) store(k) = (k & 1) ? Word::ofInt(1000 * t + k) : Word::ofReal(0.5 * k);
}

void BM_ListStore(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    OpenFile file("lststo");
    if (!file.ok()) return state.SkipWithError("structure file not opened");
    buildList(12, n);
    for (auto _ : state) {
        // Rewritten in place after the first store: the steady state of a job.
        lstctl.strnxt = 1;
        // The list is still in the store from buildList, so only the storing is timed, not the
        // filling.
        lststo(12, n);
    }
    // A word counts as four bytes: 20,000 words make 80,000 bytes per iteration.
    state.SetBytesProcessed(state.iterations() * n * 4);
}
BENCHMARK(BM_ListStore)->Arg(20000)->Unit(benchmark::kMicrosecond);

void BM_ListFetch(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    OpenFile file("lstrd");
    if (!file.ok()) return state.SkipWithError("structure file not opened");
    buildList(12, n);
    lststo(12, n);
    for (auto _ : state) {
        // Both variables start from zero in each iteration, so every fetch is asked for in the
        // same way. The length that comes back is compared with n, which stops the run if the list
        // was not fetched whole.
        int times = 0, count = 0;
        lstrd(12, times, 1, count);
        if (count != n) return state.SkipWithError("wrong length fetched");
        benchmark::DoNotOptimize(store(n));
    }
    state.SetBytesProcessed(state.iterations() * n * 4);
}
BENCHMARK(BM_ListFetch)->Arg(20000)->Unit(benchmark::kMicrosecond);

// Makes record i without random numbers. The index h runs fastest, then k, then l: i = 1300 gives
// (9, 0, 1), since 1300 = 1271 + 29. The indices repeat only after 41 x 31 x 25 = 31,775 records,
// more than the 20,000 used. The fourth word packs two numbers, the lower in its low 15 bits: for
// i = 1300 it is 300 x 32768 + 300 = 9,830,700.
std::array<Word, 6> record(int i) {
    const int h = i % 41 - 20, k = (i / 41) % 31, l = (i / 1271) % 25;
    return {Word::ofInt(packReflection(1, h, k, l)), Word::ofReal(0.1f + 0.0003f * (i % 10000)),
            Word::ofReal(1.5f * (i % 777)),   Word::ofInt((i % 500) * 32768 + i % 1000),
            Word::ofInt(32 * (i % 360) + 1),  Word::ofReal(0.5f)};
}

// newl7, then every record through wrl7 and the final flush.
void BM_List7Write(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    OpenFile file("l7w");
    if (!file.ok()) return state.SkipWithError("structure file not opened");
    // The run state of list 7 is global too and is not reset by OpenFile.
    rflrun = ReflRun{};
    for (auto _ : state) {
        // Each iteration makes the list anew, so every pass writes the same n records from the
        // beginning.
        newl7(n, 0, 12345);
        int count, nref, nzro, p25, p26;
        opnl7(count, nref, nzro, p25, p26);
        for (int i = 0; i < n; ++i)
            if (wrl7(record(i)) != 0) return state.SkipWithError("list 7 full");
        // Inside the timed loop, so that records still held in the buffer are counted as written.
        dskfls();
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_List7Write)->Arg(20000)->Unit(benchmark::kMillisecond);

// opnl7, then every record through nxtl7.
void BM_List7Read(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    OpenFile file("l7r");
    if (!file.ok()) return state.SkipWithError("structure file not opened");
    rflrun = ReflRun{};
    // The list is written once, untimed; the loop below only reads.
    newl7(n, 0, 12345);
    int count, nref, nzro, p25, p26;
    opnl7(count, nref, nzro, p25, p26);
    for (int i = 0; i < n; ++i) wrl7(record(i));
    dskfls();
    std::array<Word, 9> r;
    for (auto _ : state) {
        // Opening the list again puts the reader back at the first record, and count tells how
        // many records to expect.
        opnl7(count, nref, nzro, p25, p26);
        for (int i = 0; i < count; ++i)
            if (nxtl7(r) != 0) return state.SkipWithError("list 7 ended early");
        benchmark::DoNotOptimize(r);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_List7Read)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace
