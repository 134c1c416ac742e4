// Shared set-up of the fuzz targets: a run's blocks in their first state, the
// listing thrown away, a stop of the run caught instead of ending the process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <string>
#include <unistd.h>

#include <vector>

#include "control/blocks.h"
#include "control/runctl.h"
#include "control/stop.h"
#include "lists/liststore.h"
#include "lists/refl_lists.h"
#include "lists/strfile.h"
#include "platform/units.h"

namespace zixfuzz {

// A scratch file of this process for inputs that readers take from a file.
inline std::string scratchFile(const char* tag) {
    return "/tmp/zixfuzz_" + std::to_string(::getpid()) + "_" + tag;
}

inline void writeFile(const std::string& name, const uint8_t* data, size_t size) {
    std::ofstream(name, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                   static_cast<std::streamsize>(size));
}

// Runs fn as the program would, with its listing on /dev/null; a stop of the
// run (an error the program reports and ends on) is a normal outcome. The
// blocks of the given owners (all blocks when none is given) start in their
// first state: a target that reads only a support file resets only the run
// words, which keeps the work store's third of a million words from being
// cleared for every input.
template <class Fn>
void asRun(Fn fn, std::initializer_list<zix::control::BlockOwner> owners = {}) {
    if (owners.size() == 0) zix::control::resetAllBlocks();
    for (zix::control::BlockOwner o : owners) zix::control::resetBlocks(o);
    int iostat = 0;
    zix::platform::opnseq(zix::control::kUnitListing, "/dev/null", 9, 0, 0, 1, iostat);
    zix::control::runctl.lstunit = zix::control::kUnitListing;
    try {
        fn();
    } catch (const zix::control::RunStop&) {
    }
    zix::control::closeAllFiles();
}

// Opens the structure file and reads every list in it as the sections do
// (list 7 record by record).
inline void readEveryList(const std::string& file) {
    asRun([&] {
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
}

}  // namespace zixfuzz
