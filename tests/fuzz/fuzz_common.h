// Shared set-up of the fuzz targets: a run's blocks in their first state, the
// listing thrown away, a stop of the run caught instead of ending the process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <string>
#include <unistd.h>

#include "control/blocks.h"
#include "control/runctl.h"
#include "control/stop.h"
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

}  // namespace zixfuzz
