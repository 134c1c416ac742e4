// Fuzz target: reflection records read by the FORMAT engine, with the
// default record format and with a format given by the input's first line.
#include "fuzz_common.h"
#include "platform/format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    zixfuzz::asRun([&] {
        const auto nl = text.find('\n');
        const std::string first = text.substr(0, nl);
        const std::string rest = nl == std::string::npos ? std::string() : text.substr(nl + 1);
        int h = 0, k = 0, l = 0;
        double f = 0, s = 0, p = 0;
        for (const std::string& fmt : {std::string("(3i4,2f8.2)"), std::string("(3i4,3f8.2)"), first})
            for (const std::string& rec : {first, rest})
                (void)zix::platform::readFormattedFrom(fmt, rec, {h, k, l, f, s, p});
    });
    return 0;
}
