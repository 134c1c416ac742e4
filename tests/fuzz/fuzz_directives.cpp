// Fuzz target: directive lines through the keyword and number readers of
// both line readers (the instruction file's and the data lines').
#include "control/dirline.h"
#include "fuzz_common.h"
#include "lists/dataline.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    zixfuzz::asRun([&] {
        std::string line = text.substr(0, 80);
        line.resize(80, ' ');
        int n = 0;
        zix::control::lnorm(line, 80, n);
        std::string work = line, word;
        int rem = 0, nw = 0;
        for (int i = 0; i < 40 && zix::control::directiveKeyword(work, 80, word, rem, nw) && nw > 0 && rem >= 0; ++i) {
        }
        zix::control::DirReals reals{};
        zix::control::DirInts ints{};
        int count = 0, status = 0;
        zix::control::dirnum(line, 80, reals, ints, count, status);
        zix::lists::setDataLine(text.substr(0, 200));
        double values[12] = {};
        zix::lists::rdvals(values, 12);
        zix::lists::setDataLine(text.substr(0, 200));
        zix::lists::rdrls(values, 12);
    });
    return 0;
}
