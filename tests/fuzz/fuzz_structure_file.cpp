// Fuzz target: a structure file opened and every list fetched and read as
// the sections do.
#include "fuzz_common.h"
#include "lists/liststore.h"
#include "lists/refl_lists.h"
#include "lists/strfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string file = zixfuzz::scratchFile("bin");
    // Inputs stand for the file from word 1600 on, so that the fuzzer works
    // on the header, the directory and the lists.
    std::vector<uint8_t> bytes(6400, 0);
    bytes.insert(bytes.end(), data, data + size);
    zixfuzz::writeFile(file, bytes.data(), bytes.size());
    zixfuzz::asRun([&] {
        std::string title(80, ' ');
        int initialised = 0, status = 0;
        zix::lists::openStructureFile(file, false, title, initialised, status);
        if (status < 0) return;
        for (int t = 1; t <= 39; ++t)
            if (zix::lists::listPresent(t)) zix::lists::fetchList(t);
        if (zix::lists::listPresent(7)) {
            int count = 0, nref = 0, nzro = 0, p25 = 0, p26 = 0;
            zix::lists::opnl7(count, nref, nzro, p25, p26);
            std::vector<zix::platform::Word> rec(16);
            for (int i = 0; i < 100000 && zix::lists::nxtl7(rec) == 0; ++i) {
            }
        }
    });
    return 0;
}
