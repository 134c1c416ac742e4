// Fuzz target: the scattering-factor file read for a cell content.
#include "fuzz_common.h"
#include "lists/xenfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The process id in the name keeps targets running side by side from overwriting each other's
    // input.
    static const std::string file = zixfuzz::scratchFile("xen");
    zixfuzz::writeFile(file, data, size);
    zixfuzz::asRun([&] {
        std::vector<zix::lists::XenSpecies> records;
        int status = 0;
        // A stop during one radiation also skips those after it, because asRun catches it outside
        // this loop.
        for (int radiation : {zix::lists::XenXray, zix::lists::XenElectron, zix::lists::XenNeutron})
            zix::lists::readScatteringFactors(file, {"C ", "H ", "O "}, {12.0, 22.0, 11.0}, 1, radiation, records, true, status);
    }, {zix::control::BlockOwner::control});
    return 0;
}
