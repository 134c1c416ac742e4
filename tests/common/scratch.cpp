/*
 * Makes a uniquely named scratch folder, removes it with its object, and reads files back whole or
 * as lines.
 */
#include "tests/common/scratch.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace zix::testing {

ScratchDir::ScratchDir(const std::string& prefix, const std::filesystem::path& parent) {
    static std::atomic<int> serial{0};
    path_ = parent / (prefix + std::to_string(::getpid()) + "_" + std::to_string(++serial));
    // A process number can come round again, so a folder kept by an earlier run may bear this
    // name; its files must not mix with the new ones.
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
}

ScratchDir::~ScratchDir() {
    // ZIX_KEEP keeps the folder for a look after the run.
    if (std::getenv("ZIX_KEEP")) return;
    std::error_code ec;
    // The error code form reports a failed removal in ec; an exception leaving a destructor would
    // end the test program.
    std::filesystem::remove_all(path_, ec);
}

void ScratchDir::write(const std::string& name, const std::string& text) const { std::ofstream(file(name)) << text; }

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream ss(text);
    std::string l;
    while (std::getline(ss, l)) out.push_back(l);
    return out;
}

}  // namespace zix::testing
