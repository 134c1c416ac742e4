#include "control/runctl.h"

#include <filesystem>
#include <system_error>

#include "control/blocks.h"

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
    runctl = RunCtl{};
    jobq = JobQ{};
    fnames = Fnames{};
    supfil = Supfil{};
    cfgnam = Cfgnam{};
    consts = Consts{};
    sintab.fill(0.0f);
});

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
    static const std::string none;
    if (code < 1 || code > kNumKeys) return none;
    return keytab[static_cast<std::size_t>(code)];
}

void setStructureNames(const std::string& name) {
    std::string base;
    for (char c : name)
        if (c != ' ') base += c;
    if (base.size() > 30) base.resize(30);
    runctl.strname = base;
    // The files of a structure are kept beside its instruction file.
    const std::string path = runctl.wdir + base;
    fnames.bin = fileNameField(path + ".bin");
    fnames.hkl = fileNameField(path + ".hkl");
    fnames.ins = fileNameField(path + ".ins");
    fnames.plt = fileNameField(path + ".plt");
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
    return runctl.wdir + std::string(name);
}

void noteJobInput(std::string_view path) {
    std::string p(path);
    p.erase(p.find_last_not_of(' ') + 1);
    if (!p.empty()) fnames.inputs.push_back(p);
}

bool sameFile(const std::string& a, const std::string& b) {
    std::error_code ea, eb;
    if (std::filesystem::exists(a, ea) && std::filesystem::exists(b, eb)) {
        std::error_code ec;
        return std::filesystem::equivalent(a, b, ec);
    }
    const auto ca = std::filesystem::weakly_canonical(a, ea);
    const auto cb = std::filesystem::weakly_canonical(b, eb);
    return !ea && !eb && ca == cb;
}

void setResultLine(std::string_view text) {
    jobq.result[static_cast<std::size_t>(jobq.curpos)] = padded(text, 80);
}
void setPlanCaption(std::string_view text) { jobq.result[0] = padded(text, 80); }
void setRadiation(int radiation) { runctl.radiation = radiation; }
void setLastResidual(double r) { runctl.lastr = r; }
void setReflectionUnit(int unit) { runctl.reflunit = unit; }
void setConfigPath(std::string_view path) { runctl.cfgpath = fileNameField(path); }
void markPaletteReadOnly() { supfil.palwrt = 0; }
void setTextEntry(int on) { runctl.dlgmode = on; }

}  // namespace zix::control
