// Whole jobs inside a fuzz target's process, run as the program runs them: a
// scratch folder with its own copies of the support files (and its own
// Korvane.cfg), a structure file put back from a prepared copy before every
// input, the input written as an instruction file or as a file a job reads.
//
// The prepared structure file holds the shipped example solved and refined
// (data, normal, invariants, seminvariants, phase, fourier, two cycles of
// least squares), so that every section finds the lists it works on. It is
// made once per build folder by the first target that needs it (the test
// Fuzz.prepare does it before the fuzz tests) and then only copied.
//
// The files' syncs to the disk are off (setDurableSyncs): nothing in the
// scratch folder has to outlive a crash of the machine.
//
// Floating-point traps are enabled around a run as the program enables them,
// so that a trap is a crash the fuzzer reports; a stop of the run (an error
// reported, a job ended in error) is a normal outcome.
#pragma once

#include <fenv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "control/blocks.h"
#include "control/runctl.h"
#include "control/seams.h"
#include "control/stop.h"
#include "fuzz_common.h"
#include "lists/strfile.h"
#include "phasing/mixque.h"
#include "platform/units.h"
#include "program/mainprg.h"
#include "program/rdjob.h"
#include "refine/lsq_directives.h"
#include "screen/screen.h"
#include "screen/window.h"

namespace zixfuzz {

namespace fs = std::filesystem;

inline std::string slurpFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void putFile(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
}

// The job that makes the prepared structure file t.bin from the example.
inline std::string preparingJob() {
    return "%structure t\n%initialize\n%job fuzz\n%data\n"
           "cell 7.9754 10.7302 14.8455 90 101.547 90\nspac p 21/c\ncont c 60 h 60 n 4 o 8\n"
           "fosq\nrefl example.hkl\n%normal\n%invariants\n%seminvariants\n%phase\n%fourier\n"
           "%lsq\ncycl 2\n%end\n";
}

// A whole-job set-up: the scratch folder, its support files and the bytes
// of the prepared structure file.
class JobBench {
public:
    static JobBench& get() {
        static JobBench bench;
        return bench;
    }

    const std::string& dir() const { return dir_; }
    std::string path(const std::string& name) const { return dir_ + "/" + name; }

    // Puts the prepared structure file back and removes what a run leaves
    // beside it, so that every input starts from the same files.
    void restore() const {
        for (const auto& e : fs::directory_iterator(dir_)) {
            const std::string name = e.path().filename().string();
            if (name != "home" && name != "example.hkl" && !(name.size() == 5 && name.substr(1) == ".zix"))
                fs::remove_all(e.path());
        }
        putFile(path("t.bin"), prepared_);
    }

    // Runs the job text as the program runs an instruction file (start-up,
    // job reader, commands, run end).
    void runWholeJob(const std::string& job) const {
        putFile(path("job.zix"), job);
        run([] { zix::program::mainprg(); });
    }

    // Runs the start-up and the job reader only (commands read, the
    // structure file opened, cancelled lists deleted, the header written).
    void readJob(const std::string& job) const {
        putFile(path("job.zix"), job);
        run([] {
            zix::program::connectLayers();
            zix::screen::setWindowWanted(false);
            int status = 0, shown = 0;
            zix::program::inpproc(status, shown);
            if (status < 0) return;
            zix::control::setStructureNames("struct");
            zix::control::runctl.recblk = 512 / 6;
            std::string line(80, ' ');
            int linelen = 0, initd = 0, endfl = -1, menufl = 0;
            zix::program::rdjob(line, linelen, initd, endfl, menufl, status);
        });
    }

    // Runs fn as a run of the program in the scratch folder (the job
    // "job.zix", its listing "job.out").
    template <class Fn>
    void run(Fn fn) const {
        zix::platform::closeAllUnits();
        zix::control::resetAllBlocks();
        zix::control::clearInterrupt();
        zix::control::runctl.home = zix::control::fileNameField(dir_ + "/home/");
        zix::control::cfgnam.args = {path("job.zix"), path("job.out")};
        std::feclearexcept(FE_ALL_EXCEPT);
        feenableexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
        try {
            fn();
        } catch (const zix::control::RunStop&) {
        }
        fedisableexcept(FE_ALL_EXCEPT);
        std::feclearexcept(FE_ALL_EXCEPT);
        zix::control::closeAllFiles();
        // To see what a given input does: ZIX_FUZZ_LISTING=1 fuzz_<name> <input>.
        if (std::getenv("ZIX_FUZZ_LISTING")) std::fprintf(stderr, "%s\n", slurpFile(path("job.out")).c_str());
    }

private:
    JobBench() {
        ::setenv("ZIX97_THREADS", "1", 1);
        // The scratch folder is thrown away: its writes need not wait for
        // the disk (the order of the writes, the journal and its checks
        // stay as they are).
        zix::platform::setDurableSyncs(false);
        dir_ = scratchFile("job");
        fs::create_directories(dir_ + "/home");
        for (const char* f : {"Korvane.xen", "Korvane.spg", "Korvane.hlp", "Korvane.pal", "Korvane.cif"})
            fs::copy_file(std::string(ZIX_SOURCE_DIR) + "/data/" + f, dir_ + "/home/" + f,
                          fs::copy_options::overwrite_existing);
        fs::copy_file(std::string(ZIX_SOURCE_DIR) + "/examples/example.hkl", path("example.hkl"),
                      fs::copy_options::overwrite_existing);
        // Relative names of a job (reflections, fragments, "%use" files)
        // are the scratch folder's.
        fs::current_path(dir_);
        const std::string cached = std::string(ZIX_FUZZ_WORK_DIR) + "/prepared.bin";
        prepared_ = slurpFile(cached);
        if (prepared_.empty()) {
            ::unlink(path("t.bin").c_str());
            runWholeJob(preparingJob());
            prepared_ = slurpFile(path("t.bin"));
            if (slurpFile(path("job.out")).find("ZIX97 ends ok") == std::string::npos || prepared_.empty()) {
                std::fprintf(stderr, "fuzz set-up: the preparing job failed (listing %s)\n", path("job.out").c_str());
                std::abort();
            }
            // Written whole under another name, then renamed, so that a
            // target starting beside this one reads all or nothing.
            const std::string part = cached + "." + std::to_string(::getpid());
            putFile(part, prepared_);
            fs::rename(part, cached);
        }
    }

    ~JobBench() {
        std::error_code ec;
        fs::current_path("/", ec);
        fs::remove_all(dir_, ec);
    }

    std::string dir_;
    std::string prepared_;
};

// The directive lines of an input: its text up to a line "@@" (what
// follows is a file the job reads); lines beginning with "%" are left out,
// so that the input stays inside the one section under test.
inline void splitInput(const uint8_t* data, size_t size, std::string& directives, std::string& side) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const size_t at = text.find("\n@@\n");
    const std::string head = at == std::string::npos ? text : text.substr(0, at);
    side = at == std::string::npos ? std::string() : text.substr(at + 4);
    directives.clear();
    std::istringstream in(head);
    std::string line;
    while (std::getline(in, line))
        if (line.empty() || line[0] != '%') directives += line + "\n";
}

}  // namespace zixfuzz
