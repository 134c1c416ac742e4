/*
 * Holds the run-wide blocks and the small functions through which they are written. A job passes
 * through jobq in two phases: clearJob, queueCommand and queueDirectiveLine fill it, then
 * startJobRun rewinds the counters and nextCommand steps through the commands while setResultLine
 * files each one's result. File names are built from runctl.wdir at the moment of the call, so the
 * work directory has to be set before setStructureNames or besideJob. The constants and the sine
 * table stay zero until setConstants runs.
 */
#include "control/runctl.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "control/blocks.h"
#include "platform/text.h"

namespace zix::control {

RunCtl runctl;
JobQ jobq;
Fnames fnames;
Supfil supfil;
Cfgnam cfgnam;
Consts consts;
std::array<float, 450> sintab{};

// Starting state of the run words, the job, the file names and the constants.
[[maybe_unused]] const bool kResetRegistered = registerBlockReset(BlockOwner::control, [] {
    // Whole blocks are replaced by fresh defaults, which also empties the argument list and the
    // noted input files. jobq has its own registration below.
    runctl = RunCtl{};
    fnames = Fnames{};
    supfil = Supfil{};
    cfgnam = Cfgnam{};
    consts = Consts{};
    sintab.fill(0.0f);
});

// The job alone, for the tests that set up a job of their own.
[[maybe_unused]] const bool kJobResetRegistered = registerBlock<jobq>(BlockOwner::control);

// Positions must agree with CmdCode, so a word inserted in the middle would shift every later
// code. Codes 10, 21 and 33 to 35 hold blanks.
const std::array<std::string, kNumKeys + 1> keytab = {
    "",
    "normal        ", "seminvariants ", "invariants    ", "phase         ",
    "fourier       ", "menu          ", "end           ", "continue      ",
    "job           ", "              ", "cancel        ", "initialize    ",
    "one           ", "history       ", "%             ", "patterson     ",
    "quartets      ", "zubo          ", "use           ", "return        ",
    "              ", "structure     ", "data          ", "nowindow      ",
    "window        ", "save          ", "lsq           ", "update        ",
    "hydrogen      ", "geometry      ", "agreement     ", "weight        ",
    "              ", "              ", "              ",
};

const std::string& keyword(int code) {
    // A static empty string gives the returned reference something that outlives the call.
    static const std::string none;
    if (code < 1 || code > kNumKeys) return none;
    return keytab[static_cast<std::size_t>(code)];
}

void setStructureNames(const std::string& name) {
    std::string base;
    for (char c : name)
        if (c != ' ') base += c;
    // Blanks are gone before the cut, so the 30 characters kept are all non-blank.
    if (base.size() > 30) base.resize(30);
    runctl.strname = base;
    // The files of a structure are kept beside its instruction file.
    const std::string path = runctl.wdir + base;
    fnames.bin = fileNameField(path + ".bin");
    fnames.hkl = fileNameField(path + ".hkl");
    fnames.ins = fileNameField(path + ".ins");
    fnames.plt = fileNameField(path + ".plt");
    // This one carries the bare structure name, without directory or extension.
    fnames.name = fileNameField(base);
    fnames.bmp = fileNameField(path + ".bmp");
}

std::string padded(std::string_view s, std::size_t len) {
    std::string r(s.substr(0, std::min(s.size(), len)));
    r.resize(len, ' ');
    return r;
}

std::string fileNameField(std::string_view s) {
    std::string r(s);
    if (r.size() < 80) r.resize(80, ' ');
    return r;
}

std::string besideJob(std::string_view name) {
    if (name.empty() || name.front() == '/') return std::string(name);
    // Nothing is put between the two parts, so wdir must end in "/": "run/" and "a.hkl" give
    // "run/a.hkl".
    return runctl.wdir + std::string(name);
}

void noteJobInput(std::string_view path) {
    std::string p(path);
    // For an all-blank name the search returns npos, and adding 1 wraps it to 0; the whole string
    // is erased and nothing is noted.
    p.erase(p.find_last_not_of(' ') + 1);
    if (!p.empty()) fnames.inputs.push_back(p);
}

bool sameFile(const std::string& a, const std::string& b) {
    std::error_code ea, eb;
    // Two existing files are compared by identity, so different paths or links to one file count
    // as the same. Otherwise the normalised paths are compared, and an error there gives false.
    // Blanks padding a name would count as part of it.
    if (std::filesystem::exists(a, ea) && std::filesystem::exists(b, eb)) {
        std::error_code ec;
        return std::filesystem::equivalent(a, b, ec);
    }
    const auto ca = std::filesystem::weakly_canonical(a, ea);
    const auto cb = std::filesystem::weakly_canonical(b, eb);
    return !ea && !eb && ca == cb;
}

void setResultLine(std::string_view text) {
    // While curpos is still 0, before the first nextCommand, this writes the caption line.
    jobq.result[static_cast<std::size_t>(jobq.curpos)] = padded(text, 80);
}
void setPlanCaption(std::string_view text) { jobq.result[0] = padded(text, 80); }
void setRadiation(int radiation) { runctl.radiation = radiation; }
void setLastResidual(double r) { runctl.lastr = r; }
void setRestartWord(int word) { runctl.restart = word; }
void noteRunFailure(int position, std::string_view text) {
    if (runctl.failedStep >= 0) return;
    // A negative position is raised to 0, because -1 means that no failure has been noted and
    // would let a later one replace this.
    runctl.failedStep = std::max(position, 0);
    runctl.failedText = std::string(text);
}
void setReflectionUnit(int unit) { runctl.reflunit = unit; }
void setConfigPath(std::string_view path) { runctl.cfgpath = fileNameField(path); }
void markPaletteReadOnly() { supfil.palwrt = 0; }
void setTextEntry(int on) { runctl.dlgmode = on; }

void setProgramArguments(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) cfgnam.args.emplace_back(argv[i]);
}
void setProgramId(int id) { runctl.progid = id; }
// Resetting failedStep to -1 lets noteRunFailure record again. The title, directories and queued
// commands are left alone.
void startJobWords() {
    runctl.errorsReported = 0;
    runctl.failedStep = -1;
    runctl.failedText.clear();
    setSupportFileNames({"Korvane.xen", "Korvane.hlp", "Korvane.pal", "Korvane.spg", "Korvane.cif"});
    cfgnam.bstore = 2;
    runctl.dlgmode = 0;
    // Integer division drops the remainder: 512 / 6 gives 85.
    runctl.recblk = 512 / 6;
}
void setHomeDirectory(std::string_view path) { runctl.home = fileNameField(path); }
void setStartDirectory(const std::string& path) { cfgnam.startdir = path; }
void setConfigFile(const std::string& path) {
    cfgnam.cfgfile = path;
    setConfigPath(path);
}
std::array<std::string, 5> supportFileNames() { return {supfil.xen, supfil.hlp, supfil.pal, supfil.spg, supfil.cif}; }
void setSupportFileNames(const std::array<std::string, 5>& names) {
    supfil.xen = fileNameField(names[0]);
    supfil.hlp = fileNameField(names[1]);
    supfil.pal = fileNameField(names[2]);
    supfil.spg = fileNameField(names[3]);
    supfil.cif = fileNameField(names[4]);
}
void setPlatform(int platform) { runctl.platform = platform; }
void setListingUnit(int unit) { runctl.lstunit = unit; }
void setTestMode(int on) { runctl.testmode = on; }
void setWorkDirectory(const std::string& dir) { runctl.wdir = dir; }
void setRunTitle(std::string_view title) { runctl.title = title; }
void setOneFileRun() { runctl.onefl = 1; }
void setBackingStore(int request) { cfgnam.bstore = request; }
void setJobFiles(std::string_view inp, std::string_view lst) {
    fnames.inp = fileNameField(inp);
    fnames.lst = fileNameField(lst);
}
// setStructureNames writes this field too, so the later of the two calls decides the plot name.
void setPlotFile(std::string_view name) { fnames.plt = padded(name, 80); }
void setConstants() {
    consts.pi = 4.0 * std::atan(1.0);
    consts.twopi = 2.0 * consts.pi;
    consts.deg = 180.0 / consts.pi;
    consts.rad = 1.0 / consts.deg;
    // The table runs 90 degrees past a full turn, so the cosine of 359 is found at index 449. The
    // loop needs consts.rad, which is set just before it.
    for (int d = 0; d < 450; ++d) sintab[static_cast<std::size_t>(d)] = static_cast<float>(std::sin(d * consts.rad));
}
void clearHeaderWords() { runctl.hdrblk.fill(0); }
void noteCommandInHistory(int code) {
    // Word 20 is the count and words 21 to 99 hold the codes. The 79th command lands in word 99;
    // the 80th is counted but its code is not stored.
    int& count = runctl.hdrblk[20];
    count += 1;
    if (count <= 79) runctl.hdrblk[static_cast<std::size_t>(20 + count)] = code;
}
// The code itself stays in its word until the next command noted takes the same place: with the
// count going from 3 to 2, the next code overwrites word 23.
int dropHistoryCommand() { return runctl.hdrblk[20] -= 1; }

void clearJob() {
    jobq.ncmd = 0;
    jobq.dirptr = 0;
    jobq.curpos = 0;
    // Zeroing all codes leaves a 0 after the last queued command, which marks the end of the job.
    jobq.code.fill(0);
    jobq.ndir.fill(0);
    for (auto& r : jobq.result) r = std::string(JobQ::linelen, ' ');
    for (auto& d : jobq.dir) d = std::string(JobQ::linelen, ' ');
}
// The counter moves first, so the first command goes to element 1 and element 0 stays unused.
void queueCommand(int code) { jobq.code[static_cast<std::size_t>(++jobq.ncmd)] = code; }
void queueDirectiveLine(const std::string& line) {
    jobq.dir[static_cast<std::size_t>(++jobq.dirptr)] = line;
    // The line is credited to the command queued last, so a command must be queued ahead of its
    // directives.
    jobq.ndir[static_cast<std::size_t>(jobq.ncmd)] += 1;
}
// From here dirptr counts lines consumed instead of lines stored; the queued commands and texts
// are kept.
void startJobRun() {
    jobq.dirptr = 0;
    jobq.curpos = 0;
}
// The position is not checked against ncmd, so the caller has to recognise the end of the job.
int nextCommand() { return ++jobq.curpos; }
int compactDirectiveLine(int i) {
    std::string& s = jobq.dir[static_cast<std::size_t>(i)];
    std::string out;
    bool blank = false;
    for (char c : s) {
        if (c == ' ') {
            // The first blank of a run is kept and the rest are dropped, leading blanks included:
            // "a   b" becomes "a b", with a returned length of 3.
            if (!blank) out += c;
            blank = true;
        } else {
            out += c;
            blank = false;
        }
    }
    // Padding back to the old size keeps the line at its fixed width after the squeeze.
    s = padded(out, s.size());
    return platform::trimmedLength(out);
}

}  // namespace zix::control
