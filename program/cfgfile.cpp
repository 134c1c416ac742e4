/*
 * Settles where the program's home directory and Korvane.cfg are, keeps the first four lines of
 * that file up to date and checks that the support files can be opened. The paths are shared
 * through runctl, cfgnam and supfil, which are changed by the control setters. initConfigFile
 * comes first, because it sets the configuration path that cfgupd later reads and rewrites. chksup
 * puts the directories in front of the support file names itself before it tries them.
 */
#include "program/cfgfile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "control/runctl.h"
#include "control/section.h"
#include "platform/format.h"
#include "platform/text.h"
#include "platform/units.h"
#include "screen/window.h"

using zix::control::cfgnam;
using zix::control::kUnitAux;
using zix::control::kUnitPeaks;
using zix::control::reportError;
using zix::control::runctl;
using zix::control::setConfigFile;
using zix::control::setHomeDirectory;
using zix::control::setStartDirectory;
using zix::control::setSupportFileNames;
using zix::control::supportFileNames;
using zix::control::supfil;
using zix::platform::fileExists;
using zix::platform::formatText;
using zix::platform::closeUnit;
using zix::platform::createTextFile;
using zix::platform::opnseq;
using zix::platform::readTextLines;
using zix::platform::replaceTextFile;
using zix::platform::trimmed;
using zix::platform::trimmedFileName;
using zix::platform::writeFormatted;
using zix::screen::grfgeom;

namespace zix::program {

namespace {

// An empty path stays empty, so an unknown directory does not turn into the root "/".
std::string withTrailingSlash(std::string d) {
    if (!d.empty() && d.back() != '/') d += '/';
    return d;
}

// Creating a file in a directory needs both write and search permission on it; an empty name
// counts as not writable.
bool writable(const std::string& dir) { return !dir.empty() && ::access(dir.c_str(), W_OK | X_OK) == 0; }

void reportOpenError(int ios, const std::string& name) {
    writeFormatted(runctl.lstunit, "(' *** error ***  open error, code =',I5,' file is ',A)", {ios, name});
}

}  // namespace

std::string executableDirectory() {
    std::error_code ec;
    // On Linux this link points to the running program's file, whatever directory it was started
    // from. The error code form is used so that a failure gives "" and no exception.
    const auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || p.empty()) return std::string();
    return withTrailingSlash(p.parent_path().string());
}

// On failure the text is empty and the length 0; callers test for that.
void curdir(std::string& text, int& len) {
    std::error_code ec;
    text = std::filesystem::current_path(ec).string();
    if (ec) text.clear();
    len = static_cast<int>(text.size());
}

std::vector<std::string> defaultConfigLines(const std::string& home, const std::string& work) {
    return {home, work, "*.zix ", "      ", "  0  0*", "  0  0*"};
}

// The home directory is the one already set, else that of the executable, else the current one,
// and is stored with a closing slash. In a new file it is written without that slash, "/opt/zix/"
// as "/opt/zix", but a bare "/" is kept.
void initConfigFile() {
    std::string cwd;
    int n = 0;
    curdir(cwd, n);
    // A start directory set earlier is kept, since the current directory may have changed
    // meanwhile.
    if (cfgnam.startdir.empty()) setStartDirectory(cwd);
    std::string home = trimmedFileName(runctl.home);
    if (home.empty()) home = executableDirectory();
    if (home.empty()) home = withTrailingSlash(cwd);
    home = withTrailingSlash(home);
    setHomeDirectory(home);

    // Korvane.cfg beside the executable, or in the start-up directory when
    // the executable's directory cannot be written.
    std::string dir = home;
    // When neither directory can be written, the path stays in the home directory.
    if (!writable(home) && writable(cfgnam.startdir)) dir = withTrailingSlash(cfgnam.startdir);
    setConfigFile(dir + "Korvane.cfg");
    if (fileExists(cfgnam.cfgfile)) return;
    // Made whole beside it and then put in place: a run killed meanwhile
    // leaves no empty Korvane.cfg, and runs starting together never cut
    // the one another has made.
    createTextFile(cfgnam.cfgfile, defaultConfigLines(home.size() > 1 ? home.substr(0, home.size() - 1) : home, cwd));
}

void cfgupd(const std::string& inp, int inplen, const std::string& lst, int lstlen) {
    const std::string path = cfgnam.cfgfile;
    std::vector<std::string> old;
    // Every line is kept, however many there are and however long.
    if (!readTextLines(path, old)) {
        // errno can be 0 here, and the message would then show code 0; ENOENT takes its place.
        reportOpenError(errno != 0 ? errno : ENOENT, path);
        return;
    }
    while (old.size() < 4) old.emplace_back();

    std::string cwd;
    int n = 0;
    curdir(cwd, n);
    std::vector<std::string> out;
    // Platform value 1 keeps the old first line; any other value writes the start directory there.
    out.push_back(trimmed(runctl.platform == 1 ? old[0] : cfgnam.startdir));
    out.push_back(trimmed(cwd));
    // The length is raised to 0 before the cast, as a negative one would become a huge unsigned
    // number; it is then limited to the text, so 80 for a name of 10 characters takes 10.
    out.push_back(trimmed(inp.substr(0, std::min<std::size_t>(inp.size(), static_cast<std::size_t>(std::max(inplen, 0))))));
    out.push_back(trimmed(lst.substr(0, std::min<std::size_t>(lst.size(), static_cast<std::size_t>(std::max(lstlen, 0))))));
    for (std::size_t i = 4; i < old.size(); ++i) out.push_back(trimmed(old[i]));
    const int err = replaceTextFile(path, out);
    if (err != 0) writeFormatted(runctl.lstunit, "(' *** error ***  open error, code =',I5,', unit # ',I5)", {err, kUnitPeaks});
}

// Can be called repeatedly, as chksup does after cmdline: a name that has received its directory
// contains a "/" and is left alone the next time.
void prefixSupportFileNames() {
    // A blank home directory is the executable's (the same rule as at
    // start-up); a blank name is the standard one.
    if (trimmedFileName(runctl.home).empty()) setHomeDirectory(executableDirectory());
    const std::string home = trimmedFileName(runctl.home);
    static const char* const standard[5] = {"Korvane.xen", "Korvane.hlp", "Korvane.pal", "Korvane.spg", "Korvane.cif"};
    // The names are matched to the standard ones by position, so both arrays must keep the same
    // order.
    std::array<std::string, 5> names = supportFileNames();
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::string name = trimmedFileName(names[i]);
        if (name.empty()) name = standard[i];
        if (name.find('/') == std::string::npos) name = withTrailingSlash(home) + name;
        names[i] = name;
    }
    setSupportFileNames(names);
}

// Status is reset to 0 on entry, so a caller that holds an earlier failure must pass a separate
// variable.
void chksup(int& status) {
    status = 0;
    prefixSupportFileNames();
    const std::string* files[] = {&supfil.xen, &supfil.hlp, &supfil.pal, &supfil.spg, &supfil.cif};
    bool found[5] = {};
    for (int i = 0; i < 5; ++i) {
        int ios = 0;
        // The files are tried in turn on one unit, which is closed after each attempt so that the
        // next can use it.
        found[i] = opnseq(kUnitAux, trimmedFileName(*files[i]), 80, 0, 2, 1, ios) == 0;
        closeUnit(kUnitAux);
    }
    auto missing = [&](const std::string& name) {
        const std::string text = formatText(
            "(' File ',A,' does not exist. Check %PATH command',' or use %NOWINDOW command. ')", {name});
        reportError(text);
        status = -2;
    };
    // The first file is required in every mode. The other four are required only when wmode is 1;
    // otherwise a missing one gives a warning and leaves status as it is.
    if (!found[0]) missing(trimmedFileName(supfil.xen));
    for (int i = 1; i < 5; ++i) {
        if (found[i]) continue;
        const std::string name = trimmedFileName(*files[i]);
        if (grfgeom.wmode == 1)
            missing(name);
        else
            writeFormatted(runctl.lstunit,
                 "(/,/,' *** WARNING ***  File ',A,' does not exist.',/,'                  Check %PATH command. ')",
                 {name});
    }
    // This is a warning only and does not change status.
    if (supfil.palwrt == 0)
        writeFormatted(runctl.lstunit,
             "(/,/,' *** WARNING ***  File ',A,' is read-only.',/,18X,'It should be changed in read-write.')",
             {trimmedFileName(supfil.pal)});
}

}  // namespace zix::program
