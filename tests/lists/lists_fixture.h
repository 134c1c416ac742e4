// Shared set-up of the structure-file tests: a fresh directory per test, the
// listing on a file, clean list-layer state, and raw access to the bytes of
// the structure file that bypasses the block layer.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "control/blocks.h"
#include "control/runctl.h"
#include "control/stop.h"
#include "lists/liststore.h"
#include "lists/strfile.h"
#include "platform/units.h"
#include "platform/word.h"
#include "tests/common/listing.h"

namespace zixtest {

namespace fs = std::filesystem;
using zix::platform::Word;

inline std::vector<unsigned char> slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

inline void spit(const fs::path& p, const std::vector<unsigned char>& b) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// Word w of a file image (little-endian), or a marker when past the end.
inline zix::platform::Word rawword(const std::vector<unsigned char>& b, int w) {
    size_t at = static_cast<size_t>(w) * 4;
    if (at + 4 > b.size()) return zix::platform::Word{0xDEADBEEFu};
    return zix::platform::wordFromBytes(b.data() + at);
}

inline void setraw(std::vector<unsigned char>& b, int w, zix::platform::Word v) {
    zix::platform::wordToBytes(v, b.data() + static_cast<size_t>(w) * 4);
}

using zix::testing::boxed;

class ListsTest : public ::testing::Test {
protected:
    fs::path dir;
    fs::path bin;
    fs::path lis;

    void SetUp() override {
        static std::atomic<int> serial{0};
        dir = fs::path(::testing::TempDir()) /
              ("zixlists_" + std::to_string(::getpid()) + "_" + std::to_string(serial++));
        fs::remove_all(dir);
        fs::create_directories(dir);
        bin = dir / "t1.bin";
        lis = dir / "t1.out";
        resetstate();
        int iostat = 0;
        ASSERT_EQ(zix::platform::opnseq(zix::control::kUnitListing, lis.string(), 0, 0, 0, 1, iostat), 0);
        zix::control::runctl.lstunit = zix::control::kUnitListing;
    }

    void TearDown() override {
        zix::lists::closeStructureFile();
        zix::platform::closeUnit(zix::control::kUnitListing);
        fs::remove_all(dir);
    }

    static void resetstate() {
        zix::control::resetBlocks(zix::control::BlockOwner::lists);
    }

    std::string listing() {
        zix::platform::flushUnit(zix::control::kUnitListing);
        std::ifstream in(lis);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Opens the structure file as a job does; returns the status.
    int open(bool initialise, std::string title = std::string(80, ' '), int* init = nullptr) {
        int initialised = 0, status = 0;
        zix::lists::openStructureFile(bin.string(), initialise, title, initialised, status);
        if (init) *init = initialised;
        lasttitle = title;
        return status;
    }
    std::string lasttitle;

    // Closes and reopens the file with all in-core state cleared.
    void reopen() {
        zix::lists::closeStructureFile();
        resetstate();
        ASSERT_EQ(open(false), 0);
    }

    // Builds a list of n words in the store (header, then words 6..n made by
    // fill(k)) and stores it as type t.
    template <class F>
    void storelist(int t, int n, F fill) {
        zix::lists::lstctl.strnxt = 1;
        zix::lists::lsthdr(t);
        for (int k = 6; k <= n; ++k) zix::lists::store(k) = fill(k);
        zix::lists::lststo(t, n);
    }
    void storelist(int t, int n) {
        storelist(t, n, [t](int k) { return zix::platform::Word::ofInt(1000 * t + k); });
    }

    struct Entry {
        int times = 0, first = -1, last = 0, hdrlen = 0, length = 0;
    };
    static Entry entry(int t) {
        Entry e;
        zix::lists::dirget(t, e.times, e.first, e.last, e.hdrlen, e.length);
        return e;
    }
    static int nextfree() {
        int a = 0;
        zix::lists::getfre(a);
        return a;
    }
};

}  // namespace zixtest
