// Start-up of a run: the instruction and listing files.
//
// Argument 1 is the instruction file, or a structure name to which ".zix"
// is added; argument 2 the listing (blank: the base name + ".out"; "%test":
// the listing goes to standard output). The base name is taken from the
// last component of argument 1, and the listing and the structure's files
// are written beside the instruction file. Without arguments the files come
// from the start-up dialog, which needs the window.
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "control/dirline.h"
#include "control/plat.h"
#include "program/cfgfile.h"
#include "program/mainprg.h"
#include "program/startup.h"
#include "program/wizard.h"
#include "control/runctl.h"
#include "platform/format.h"
#include "platform/units.h"
#include "screen/screen.h"
#include "screen/startdlg.h"
#include "screen/window.h"

using zix::control::cfgnam;
using zix::control::drwend;
using zix::control::sameFile;
using zix::control::kUnitInput;
using zix::control::kUnitListing;
using zix::control::locase;
using zix::control::padded;
using zix::control::runctl;
using zix::control::setJobFiles;
using zix::control::setListingUnit;
using zix::control::setPlatform;
using zix::control::setRunTitle;
using zix::control::setStartDirectory;
using zix::control::setTestMode;
using zix::control::setWorkDirectory;
using zix::platform::attachStandardStream;
using zix::platform::isUnitOpen;
using zix::platform::opnseq;
using zix::platform::trimmedFileName;
using zix::platform::writeFormatted;
using zix::screen::beep;
using zix::screen::busycur;
using zix::screen::grfgeom;
using zix::screen::grfopen;

namespace zix::program {

namespace {

void reportOpenError(int ios, const std::string& name) {
    writeFormatted(runctl.lstunit, "(' *** error ***  open error, code =',I5,' file is ',A)", {ios, name});
}

// The directory part of a path ("" or ending in "/") as the work directory,
// and the base name: the last component up to its first ".".
void splitFileName(const std::string& path, std::string& base, bool& hasdot) {
    const std::size_t slash = path.rfind('/');
    setWorkDirectory(slash == std::string::npos ? std::string() : path.substr(0, slash + 1));
    const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = file.find('.');
    hasdot = dot != std::string::npos;
    base = hasdot ? file.substr(0, dot) : file;
}

}  // namespace

void cmdline(std::string& arg1, int len1, std::string& arg2, int len2) {
    std::error_code ec;
    setStartDirectory(std::filesystem::current_path(ec).string());
    initConfigFile();
    prefixSupportFileNames();
    const auto& a = cfgnam.args;
    arg1.assign(static_cast<std::size_t>(len1), ' ');
    arg2.assign(static_cast<std::size_t>(len2), ' ');
    // Long paths are kept whole: the fields grow rather than cut them.
    if (a.size() == 1 || a.size() == 2) {
        arg1 = a[0];
        if (a.size() == 2) arg2 = a[1];
    }
    if (runctl.platform == 1 && !a.empty() && a.size() <= 2) setPlatform(-1);
}

void opninp(const std::string& inp, int inplen, std::string& base, int baselen, int& status) {
    (void)inplen;
    (void)baselen;
    int ios = 0;
    const std::string name = trimmedFileName(inp);
    if (opnseq(kUnitInput, name, 80, 0, 2, 1, ios) == 0) {
        status = 0;
        return;
    }
    // Only a file that does not exist is offered to the wizard; one that
    // exists but cannot be read is never overwritten.
    status = 0;
    if (inputFileExists(name, status)) {
        status = -1;
        return;
    }
    if (status < 0) return;
    newinp(name, 80, base, 80, status);
    if (status < 0) return;
    status = opnseq(kUnitInput, name, 80, 0, 2, 1, ios) == 0 ? 0 : -1;
}

void inpproc(int& status, int& shown) {
    status = 0;
    setListingUnit(kUnitListing);
    setTestMode(0);
    // Until a listing file is open the listing unit is standard output.
    if (!isUnitOpen(kUnitListing)) attachStandardStream(kUnitListing, true);

    std::string arg1, arg2, base;
    cmdline(arg1, 80, arg2, 80);
    arg1 = trimmedFileName(arg1);
    arg2 = trimmedFileName(arg2);
    bool inpopen = false, lstopen = false;
    int ios = 0;

    if (!arg1.empty()) {
        bool hasdot = false;
        splitFileName(arg1, base, hasdot);
        if (!hasdot) arg1 += ".zix";
        if (opnseq(kUnitInput, arg1, 80, 0, 2, 1, ios) != 0) {
            status = -2;
            reportOpenError(ios, arg1);
            return;
        }
        inpopen = true;
        std::string lower = arg2;
        locase(lower, static_cast<int>(lower.size()));
        if (lower.rfind("%test", 0) == 0) {
            setTestMode(1);
            arg2.clear();
        } else if (arg2.empty()) {
            arg2 = runctl.wdir + base + ".out";
        }
        if (runctl.testmode == 0) {
            if (sameFile(arg2, arg1)) {
                // The listing would overwrite the instruction file.
                status = -1;
                reportOpenError(EEXIST, arg2);
                return;
            }
            if (opnseq(kUnitListing, arg2, 80, 0, 3, 1, ios) != 0) {
                status = -1;
                reportOpenError(ios, arg2);
                return;
            }
            lstopen = true;
        }
    } else {
        chksup(status);
        if (status < 0) return;
        if (grfgeom.open == 0) grfopen();
        if (grfgeom.wmode == 0) {
            std::printf(" \n       Please supply the structure name\n                     or                \n"
                        "             the input file name \n \n");
            std::fflush(stdout);
            status = -1;
            return;
        }
        setRunTitle(padded("Interactive input procedure", 80));
        busycur(0);
        while (true) {
            status = 0;
            if (shown == 0) {
                splash();
                busycur(0);
                screen::aboutBox(screen::waittime.msgtime);
                drwend();
                shown = 1;
            }
            int x = 160, answer = 0;
            cfgdlg(x, 60, base, arg1, arg2, answer);
            if (answer == 2) {
                status = -1;
                return;
            }
            base = withoutBlanks(base);
            if (base.empty()) {
                beep(100, 100);
                continue;
            }
            opninp(arg1, 80, base, 80, status);
            if (status < 0) continue;
            inpopen = true;
            busycur(1);
            break;
        }
        arg1 = trimmedFileName(arg1);
        arg2 = trimmedFileName(arg2);
        bool hasdot = false;
        splitFileName(arg1, base, hasdot);
    }

    if (runctl.testmode == 0 && !lstopen) {
        if (opnseq(kUnitListing, arg2, 80, 0, 3, 1, ios) != 0) {
            status = -1;
            reportOpenError(ios, arg2);
            return;
        }
    }
    if (!inpopen && opnseq(kUnitInput, arg1, 80, 0, 2, 1, ios) != 0) {
        status = -1;
        reportOpenError(ios, arg1);
        return;
    }
    setJobFiles(arg1, arg2);
    if (lstopen) cfgupd(arg1, static_cast<int>(arg1.size()), arg2, static_cast<int>(arg2.size()));
}

}  // namespace zix::program
