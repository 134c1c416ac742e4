// Start-up from the command line.
//
// Argument 1 is the instruction file, or a structure name to which ".zix"
// is added; argument 2 the listing (blank: the base name + ".out"; "%test":
// the listing goes to standard output). The base name is taken from the
// last component of argument 1, and the listing and the structure's files
// are written beside the instruction file.
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "control/dirline.h"
#include "control/mainprg.h"
#include "control/runctl.h"
#include "platform/format.h"
#include "platform/units.h"
#include "screen/screen.h"

namespace zix {

namespace {

void openerror(int ios, const std::string& name) {
    wfmt(kUnitListing, "(' *** error ***  open error, code =',I5,' file is ',A)", {ios, name});
}

}  // namespace

bool samefile(const std::string& a, const std::string& b) {
    std::error_code ec;
    if (std::filesystem::exists(a, ec) && std::filesystem::exists(b, ec))
        return std::filesystem::equivalent(a, b, ec);
    const auto ca = std::filesystem::weakly_canonical(a, ec);
    const auto cb = std::filesystem::weakly_canonical(b, ec);
    return !ec && ca == cb;
}

void cmdline(std::string& arg1, int len1, std::string& arg2, int len2) {
    std::error_code ec;
    cfgnam.startdir = std::filesystem::current_path(ec).string();
    const auto& a = cfgnam.args;
    arg1.assign(static_cast<std::size_t>(len1), ' ');
    arg2.assign(static_cast<std::size_t>(len2), ' ');
    if (a.size() == 1 || a.size() == 2) {
        arg1 = a[0];
        if (a.size() == 2) arg2 = a[1];
    }
    if (runctl.platform == 1 && !a.empty() && a.size() <= 2) runctl.platform = -1;
}

void inpproc(int& status, int& shown) {
    status = 0;
    runctl.lstunit = kUnitListing;
    runctl.testmode = 0;
    // Until a listing file is open the listing unit is standard output.
    if (!isopen(kUnitListing)) ioattachstd(kUnitListing, true);

    std::string arg1, arg2;
    cmdline(arg1, 80, arg2, 80);
    arg1 = trimname(arg1);
    arg2 = trimname(arg2);

    if (arg1.empty()) {
        // Without arguments the start-up dialog would ask for the files; a
        // run without a window cannot ask.
        std::printf(" \n       Please supply the structure name\n                     or                \n"
                    "             the input file name \n \n");
        std::fflush(stdout);
        status = -1;
        return;
    }

    const std::size_t slash = arg1.rfind('/');
    runctl.wdir = slash == std::string::npos ? std::string() : arg1.substr(0, slash + 1);
    std::string file = slash == std::string::npos ? arg1 : arg1.substr(slash + 1);
    std::string base = file;
    const std::size_t dot = file.find('.');
    if (dot != std::string::npos) {
        base = file.substr(0, dot);
    } else {
        arg1 += ".zix";
    }

    int ios = 0;
    if (opnseq(kUnitInput, arg1, 80, 0, 2, 1, ios) != 0) {
        status = -2;
        openerror(ios, arg1);
        return;
    }
    std::string lower = arg2;
    locase(lower, static_cast<int>(lower.size()));
    if (lower.rfind("%test", 0) == 0) {
        runctl.testmode = 1;
        arg2.clear();
    } else if (arg2.empty()) {
        arg2 = runctl.wdir + base + ".out";
    }
    if (runctl.testmode == 0) {
        if (samefile(arg2, arg1)) {
            status = -1;
            openerror(EEXIST, arg2);
            return;
        }
        if (opnseq(kUnitListing, arg2, 80, 0, 3, 1, ios) != 0) {
            status = -1;
            openerror(ios, arg2);
            return;
        }
    }
    fnames.inp = namefield(arg1);
    fnames.lst = namefield(arg2);
    (void)shown;
}

}  // namespace zix
