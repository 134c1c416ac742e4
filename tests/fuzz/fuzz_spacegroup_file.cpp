// Fuzz target: the space-group data base read as the data section reads it,
// for a few symbols.
#include "control/runctl.h"
#include "crystal/spgfile.h"
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string file = zixfuzz::scratchFile("spg");
    zixfuzz::writeFile(file, data, size);
    zixfuzz::asRun([&] {
        zix::control::supfil.spg = file;
        for (const char* sym : {"p 21/c          ", "p 1             ", "p -1            "}) {
            double words[zix::crystal::kSpgWords];
            int count = 0, status = 0;
            zix::crystal::spgfnd(sym, words, count, zix::crystal::kSpgUnit, status, 1);
        }
    }, {zix::control::BlockOwner::control});
    return 0;
}
