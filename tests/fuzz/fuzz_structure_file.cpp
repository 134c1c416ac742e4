// Fuzz target: a structure file opened and every list fetched and read as
// the sections do.
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string file = zixfuzz::scratchFile("bin");
    // Inputs stand for the file from word 1600 on, so that the fuzzer works
    // on the header, the directory and the lists.
    std::vector<uint8_t> bytes(6400, 0);
    bytes.insert(bytes.end(), data, data + size);
    zixfuzz::writeFile(file, bytes.data(), bytes.size());
    zixfuzz::readEveryList(file);
    return 0;
}
