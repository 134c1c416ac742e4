// The shipped example and the measured data sets as the whole-run
// benchmarks use them: where each set's reflections are, the data section
// of a job on it, and a run of the program in a folder.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

namespace zixbench {

struct DataSet {
    const char* name;
    const char* file;  // "@" + project path, else relative to the test-data folder
    const char* cell;
    const char* symbol;
    const char* content;
};

inline constexpr DataSet kDataSets[] = {
    {"example", "@examples/example.hkl", "7.9754 10.7302 14.8455 90 101.547 90", "p 21/c", "c 60 h 60 n 4 o 8"},
    {"sucrose", "sucrose_p21/sucrose.hkl", "7.716 8.664 10.812 90 102.98 90", "p 21", "c 24 h 44 o 22"},
    {"thpp", "thpp_p21n/thpp.hkl", "6.9196 14.5749 9.7248 90 90.637 90", "p 21/n", "c 40 h 40 f 8 n 16"},
    {"ru", "ru_p21c/05srv085.hkl", "14.264 12.143 19.665 90 99.335 90", "p 21/c", "c 156 h 188 n 4 o 4 p 8 ru 4"},
};

// The folder of the measured data sets (ZIX_TESTDATA in the environment
// overrides the one beside the project).
inline std::filesystem::path measuredDataDir() {
    const char* env = std::getenv("ZIX_TESTDATA");
    return env && *env ? env : ZIX_TESTDATA_DIR;
}

// The set of this name.
inline const DataSet& dataSet(const std::string& name) {
    for (const DataSet& s : kDataSets)
        if (name == s.name) return s;
    std::abort();
}

// The reflection file of a set; "" when it is absent.
inline std::string reflectionFile(const DataSet& s) {
    const std::string src = s.file[0] == '@' ? std::string(ZIX_SOURCE_DIR) + "/" + (s.file + 1)
                                             : (measuredDataDir() / s.file).string();
    return std::filesystem::is_regular_file(src) ? src : std::string();
}

// A job on a new structure file t of the set: its data section (with
// "fosq" when fsq), reading the reflections from src, then the commands
// `after` (each line ending in a newline) and "%end".
inline std::string dataJob(const DataSet& s, const std::string& src, bool fsq, const std::string& after) {
    std::ostringstream job;
    job << "%structure t\n%initialize\n%job " << s.name << "\n%data\ncell " << s.cell << "\nspac " << s.symbol
        << "\ncont " << s.content << "\n" << (fsq ? "fosq\n" : "") << "refl " << src << "\n" << after << "%end\n";
    return job.str();
}

// Runs the program on a job file in a folder, without a display, with its
// output in out.txt; threads, when given, sets ZIX97_THREADS. The status of
// the shell.
inline int runProgram(const std::filesystem::path& dir, const std::string& job, const std::string& threads = "") {
    const std::string cmd = "cd '" + dir.string() + "' && env -u DISPLAY -u WAYLAND_DISPLAY " +
                            (threads.empty() ? std::string() : "ZIX97_THREADS=" + threads + " ") + "'" +
                            std::string(ZIX_BIN_DIR) + "/zix97' " + job + " > out.txt 2>&1";
    return std::system(cmd.c_str());
}

}  // namespace zixbench
