// Helpers of the run-control tests: a scratch directory, an instruction
// file on unit 5 and a listing on unit 6 that can be read back.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "control/blocks.h"
#include "control/runctl.h"
#include "lists/strfile.h"
#include "platform/units.h"

namespace zix::testing {

class ScratchDir {
public:
    ScratchDir() {
        static int serial = 0;
        path_ = std::filesystem::temp_directory_path() /
                ("zixctl_" + std::to_string(::getpid()) + "_" + std::to_string(++serial));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    std::string dir() const { return path_.string() + "/"; }
    void write(const std::string& name, const std::string& text) const {
        std::ofstream(file(name)) << text;
    }

private:
    std::filesystem::path path_;
};

inline std::string slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream ss(text);
    std::string l;
    while (std::getline(ss, l)) out.push_back(l);
    return out;
}

// A job read from a scratch directory: instruction file on unit 5, listing
// on unit 6, structure files beside them.
class JobFixture : public ::testing::Test {
protected:
    void SetUp() override {
        iocloseall();
        resetAllBlocks();
        runctl.wdir = dir.dir();
        setnames("struct");
        fnames.lst = namefield(dir.file("job.out"));
        int ios = 0;
        ASSERT_EQ(opnseq(kUnitListing, dir.file("job.out"), 80, 0, 3, 1, ios), 0);
    }
    void TearDown() override {
        sfclose();
        iocloseall();
    }
    // Puts the job on unit 5.
    void job(const std::string& text) {
        dir.write("job.zix", text);
        int ios = 0;
        ASSERT_EQ(opnseq(kUnitInput, dir.file("job.zix"), 80, 0, 2, 1, ios), 0);
        fnames.inp = namefield(dir.file("job.zix"));
    }
    std::string listing() {
        ioflush(kUnitListing);
        return slurp(dir.file("job.out"));
    }
    ScratchDir dir;
};

}  // namespace zix::testing
