// The job reader.
//
// The instruction file is read line by line (unit 5, or unit 41 inside a
// "use" file). Read-time commands act at once; every other command is
// queued in jobq with the directive lines that follow it.
#include "program/rdjob.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "control/autocont.h"
#include "control/dirline.h"
#include "control/msgout.h"
#include "program/jobhdr.h"
#include "control/runctl.h"
#include "control/section.h"
#include "lists/liststore.h"
#include "lists/strfile.h"
#include "platform/format.h"
#include "platform/units.h"
#include "screen/screen.h"

using zix::control::forgetQueuedStrategies;
using zix::control::besideJob;
using zix::control::cfgnam;
using zix::control::cmdCancel;
using zix::control::cmdContinue;
using zix::control::cmdEnd;
using zix::control::cmdInit;
using zix::control::cmdJob;
using zix::control::cmdMenu;
using zix::control::cmdNowindow;
using zix::control::cmdOne;
using zix::control::cmdPatterson;
using zix::control::cmdReturn;
using zix::control::cmdSave;
using zix::control::cmdSeminv;
using zix::control::cmdStructure;
using zix::control::cmdUse;
using zix::control::cmdWindow;
using zix::control::consts;
using zix::control::DirInts;
using zix::control::dirnum;
using zix::control::DirReals;
using zix::control::fnames;
using zix::control::noteJobInput;
using zix::control::sameFile;
using zix::control::JobQ;
using zix::control::jobq;
using zix::control::kCmdMark;
using zix::control::kCommentMark;
using zix::control::keytab;
using zix::control::kNumKeys;
using zix::control::kUnitAux;
using zix::control::kUnitInput;
using zix::control::lnorm;
using zix::control::locase;
using zix::control::nxword;
using zix::control::padded;
using zix::control::reportError;
using zix::control::runctl;
using zix::control::setStructureNames;
using zix::control::sintab;
using zix::lists::lstclr;
using zix::lists::openStructureFile;
using zix::platform::fileExists;
using zix::platform::formatText;
using zix::platform::closeUnit;
using zix::platform::ioLongLine;
using zix::platform::kMaxLineLength;
using zix::platform::opnseq;
using zix::platform::rdline;
using zix::platform::trimmedFileName;
using zix::platform::writeFormatted;
using zix::screen::busycur;
using zix::screen::grfgeom;
using zix::screen::grfopen;

namespace zix::program {

namespace {

constexpr int kLen = 80;

// Reader state kept between lines of one job.
struct ReaderState {
    int unit = kUnitInput;
    // Lines read so far from the instruction file and from the "use" file.
    int inputLine = 0;
    int useLine = 0;
    int lastcode = 2;
    int reflfl = 0;
    int scatfl = 0;
    int initfl = 0;
    std::vector<int> cancel;
    std::string reflname;
    // The "use" files read one after the other since the instruction file
    // was left: a file met again would be read forever.
    std::vector<std::string> useChain;
};

constexpr std::size_t kMaxUseChain = 8;

// The name under which a file is met again, whatever path reaches it.
std::string fileIdentity(const std::string& name) {
    std::error_code ec;
    const auto p = std::filesystem::weakly_canonical(name, ec);
    return ec ? name : p.string();
}

void setConstants() {
    consts.pi = 4.0 * std::atan(1.0);
    consts.twopi = 2.0 * consts.pi;
    consts.deg = 180.0 / consts.pi;
    consts.rad = 1.0 / consts.deg;
    for (int d = 0; d < 450; ++d) sintab[static_cast<std::size_t>(d)] = static_cast<float>(std::sin(d * consts.rad));
}

// The job reader's failures end the job with status -2.
void failRead(int& status, std::string_view text) {
    status = -2;
    reportError(text);
}

// Whether a line holds text beyond column 80 that is not a comment (tabs
// count as blanks).
bool beyondLineLimit(const std::string& raw) {
    const std::size_t end = std::min(raw.find('!'), raw.size());
    for (std::size_t i = kLen; i < end; ++i)
        if (raw[i] != ' ' && raw[i] != '\t' && raw[i] != '\r') return true;
    return false;
}

// The rest of a command line after its keyword word, normalised.
std::string argument(const std::string& line, int& n) {
    std::string rest = padded(std::string_view(line).substr(1), kLen);
    std::string word;
    int nw = 0;
    lnorm(rest, kLen, n);
    nxword(rest, kLen, n, word, 40, nw);
    return rest;
}

}  // namespace

int commandCode(const std::string& line) {
    std::string key = padded(std::string_view(line).substr(std::min<std::size_t>(1, line.size())), 4);
    locase(key, 4);
    if (key == "umro") key = "menu";
    // A line holding only the command mark names no command: it would match
    // the blank entries of the table.
    if (key.find_first_not_of(' ') == std::string::npos) return 0;
    int code = 0;
    for (int i = 1; i <= kNumKeys; ++i)
        if (keytab[static_cast<std::size_t>(i)].compare(0, 4, key) == 0) code = i;
    return code;
}

void rdjob(std::string& line, int& linelen, int& initd, int& endfl, int& menufl, int& status) {
    initd = 0;
    ReaderState rs;

    // Set-up.
    setConstants();
    runctl.title.clear();
    for (int i = 0; i < 10; ++i) runctl.title += " Zix 97 ";
    menufl = 0;
    status = 0;
    jobq.ncmd = 0;
    jobq.dirptr = 0;
    jobq.curpos = 0;
    forgetQueuedStrategies();
    jobq.code.fill(0);
    jobq.ndir.fill(0);
    for (auto& r : jobq.result) r = std::string(kLen, ' ');
    for (auto& d : jobq.dir) d = std::string(kLen, ' ');

    auto fail = [&](int unitToClose) {
        status = -2;
        if (unitToClose != 0) closeUnit(unitToClose);
    };

    bool ended = false;
    while (!ended) {
        std::string raw;
        const int ios = rdline(rs.unit, raw);
        if (ios == ioLongLine) {
            failRead(status, formatText("(' An instruction line is longer than ',I5,' characters')",
                                    {static_cast<int>(kMaxLineLength)}));
            fail(rs.unit);
            if (rs.unit != kUnitInput) closeUnit(kUnitInput);
            return;
        }
        if (ios != 0) {
            writeFormatted(runctl.lstunit, "(' no   %end or %continue   command specified')", {});
            fail(rs.unit);
            if (rs.unit != kUnitInput) closeUnit(kUnitInput);
            return;
        }
        int& lineNo = rs.unit == kUnitInput ? rs.inputLine : rs.useLine;
        ++lineNo;
        if (int n80 = 0; beyondLineLimit(raw)) {
            // What lies beyond column 80 would be dropped without a word.
            std::string beyond = raw.substr(kLen, std::min(raw.find('!'), raw.size()) - kLen);
            lnorm(beyond, static_cast<int>(beyond.size()), n80);
            beyond.resize(static_cast<std::size_t>(std::min(n80, 40)));
            failRead(status, formatText("(' Line ',I5,' of ',A,' goes on beyond column ',I2,': ',A)",
                                        {lineNo, rs.unit == kUnitInput ? std::string("the instruction file")
                                                                       : std::string("the %USE file"),
                                         kLen, beyond}));
            fail(rs.unit);
            if (rs.unit != kUnitInput) closeUnit(kUnitInput);
            return;
        }
        line = padded(raw, kLen);
        const std::size_t bang = line.find('!');
        if (bang != std::string::npos) std::fill(line.begin() + static_cast<long>(bang), line.end(), ' ');
        int n = 0;
        lnorm(line, kLen, n);
        linelen = n;
        if (n < 0) continue;
        if (line[0] == kCommentMark) continue;

        if (line[0] == kCmdMark) {
            if (line[1] == kCmdMark) {
                endfl += 1;
                break;
            }
            int code = commandCode(line);
            if (rs.lastcode == cmdPatterson) code = cmdEnd;
            if (code == 0) {
                std::string text = formatText("(' Error in command ',A)", {line.substr(0, static_cast<std::size_t>(n))});
                failRead(status, text);
                fail(rs.unit);
                return;
            }
            int an = 0;
            std::string arg = argument(line, an);
            switch (code) {
                case cmdCancel: {
                    DirReals r{};
                    DirInts iv{};
                    int cnt = 0, st = 1;
                    dirnum(arg, kLen, r, iv, cnt, st);
                    if (cnt > 0) rs.cancel.push_back(iv[0]);
                    continue;
                }
                case cmdUse: {
                    const std::string name = besideJob(trimmedFileName(arg));
                    int ios2 = 0;
                    // A file that is not there is reported without touching
                    // the "use" file being read, so reading goes on in it.
                    if (name.empty() || !fileExists(name)) {
                        ios2 = 2;  // no such file
                    } else if (std::find(rs.useChain.begin(), rs.useChain.end(), fileIdentity(name)) !=
                               rs.useChain.end()) {
                        failRead(status, formatText("(' The file ',A,' is used again in one chain of %USE commands')", {name}));
                        continue;
                    } else if (rs.useChain.size() >= kMaxUseChain) {
                        failRead(status, formatText("(' More than ',I2,' %USE files in one chain; file is ',A)",
                                                {static_cast<int>(kMaxUseChain), name}));
                        continue;
                    } else if (opnseq(kUnitAux, name, kLen, 0, 2, 1, ios2) == 0) {
                        noteJobInput(name);
                        rs.unit = kUnitAux;
                        rs.useLine = 0;
                        rs.useChain.push_back(fileIdentity(name));
                        continue;
                    }
                    failRead(status, formatText("(' Open error, code =',I5,' file is ',A)", {ios2, name}));
                    continue;
                }
                case cmdReturn:
                    if (rs.unit == kUnitInput) {
                        failRead(status, formatText("(' %RETURN command out of sequence')", {}));
                        fail(rs.unit);
                        return;
                    }
                    closeUnit(kUnitAux);
                    rs.unit = kUnitInput;
                    rs.useLine = 0;
                    rs.useChain.clear();
                    continue;
                case cmdNowindow:
                    continue;
                case cmdWindow: {
                    DirReals r{};
                    DirInts iv{};
                    int cnt = 0, st = 0;
                    dirnum(arg, kLen, r, iv, cnt, st);
                    if (cnt == 2) {
                        int w = std::max(iv[0], grfgeom.width);
                        int h = std::max(iv[1], grfgeom.height);
                        if (grfgeom.open == 1) {
                            w = std::clamp(w, grfgeom.startw, std::max(grfgeom.startw, grfgeom.scrw));
                            h = std::clamp(h, grfgeom.starth, std::max(grfgeom.starth, grfgeom.scrh));
                            screen::setWindowSize(w, h);
                            busycur(1);
                            grfopen();
                        } else {
                            screen::setWindowSize(w, h);
                        }
                    }
                    screen::setWindowWanted(true);
                    continue;
                }
                case cmdSave:
                    cfgnam.bstore = 0;
                    continue;
                case cmdContinue: {
                    int c = rs.lastcode + 1;
                    if (c == 2) c = 3;
                    if (c == 24) c = 1;
                    for (int k = c; k <= cmdEnd; ++k) {
                        if (k == cmdSeminv) continue;
                        if (jobq.ncmd >= JobQ::maxcmd) {
                            failRead(status, formatText("(' More than ',I5,' commands used.',' Check input file or submit two jobs.')",
                                                    {JobQ::maxcmd}));
                            fail(rs.unit);
                            return;
                        }
                        jobq.code[static_cast<std::size_t>(++jobq.ncmd)] = k;
                        rs.lastcode = k;
                        if (k == cmdMenu) menufl = 1;
                    }
                    ended = true;
                    continue;
                }
                case cmdJob: {
                    std::string t(kLen, ' ');
                    const int start = std::max(1, (80 - an) / 2);
                    if (an > 0) t.replace(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(an), arg.substr(0, static_cast<std::size_t>(an)));
                    runctl.title = padded(t, kLen);
                    continue;
                }
                case cmdOne:
                    runctl.onefl = 1;
                    continue;
                case cmdStructure: {
                    if (an < 0) {
                        writeFormatted(runctl.lstunit, "(' No structure name specified ')", {});
                        fail(rs.unit);
                        return;
                    }
                    std::string work = arg, word;
                    int rem = 0, nw = 0;
                    nxword(work, kLen, rem, word, 40, nw);
                    setStructureNames(word.substr(0, static_cast<std::size_t>(nw)));
                    continue;
                }
                case cmdInit:
                    rs.initfl = 1;
                    continue;
                default:
                    break;
            }
            // Queued command.
            if (jobq.ncmd >= JobQ::maxcmd) {
                failRead(status, formatText("(' More than ',I5,' commands used.',' Check input file or submit two jobs.')",
                                        {JobQ::maxcmd}));
                fail(rs.unit);
                return;
            }
            jobq.code[static_cast<std::size_t>(++jobq.ncmd)] = code;
            rs.lastcode = code;
            if (code == cmdMenu) menufl = 1;
            if (code == cmdEnd) ended = true;
            continue;
        }

        // Directive line.
        if (jobq.ncmd == 0) {
            failRead(status, formatText("(' No command specified for directive ',A)", {line.substr(0, static_cast<std::size_t>(n))}));
            fail(rs.unit);
            return;
        }
        if (jobq.dirptr >= JobQ::maxdir) {
            failRead(status, formatText("(' more than 100 directives used ',/,' check for missing  %end or %continue')", {}));
            fail(rs.unit);
            return;
        }
        jobq.dir[static_cast<std::size_t>(++jobq.dirptr)] = line;
        jobq.ndir[static_cast<std::size_t>(jobq.ncmd)] += 1;
        std::string key = line.substr(0, 4);
        locase(key, 4);
        if (key == "scha" || key == "mold" || key == "molp") {
            std::string rest = line;
            std::string word;
            int rem = 0, nw = 0;
            nxword(rest, kLen, rem, word, 40, nw);
            if (rem > 0) fnames.plt = padded(rest.substr(0, static_cast<std::size_t>(rem)), kLen);
        } else if (key == "refl") {
            rs.reflfl = 1;
            std::string rest = line;
            std::string word;
            int rem = 0, nw = 0;
            nxword(rest, kLen, rem, word, 40, nw);
            // The name is listed whole, as the data section reads it.
            rs.reflname = rest.substr(0, std::min(rest.find(' '), static_cast<std::size_t>(kLen)));
            std::string lw = padded(rs.reflname, 4);
            locase(lw, 4);
            if (lw == "foll") {
                runctl.reflunit = kUnitInput;
                rs.reflname = "card reader";
            } else {
                noteJobInput(besideJob(trimmedFileName(rs.reflname)));
            }
        } else if (key == "cont") {
            rs.scatfl = 1;
        }
    }

    // End of the reading.
    endfl += 1;
    if (runctl.ifmode == 0) runctl.hdrblk.fill(0);

    // The structure file: opened, initialised when asked or new, directory loaded.
    {
        int st = 0;
        if (runctl.testmode == 0 && sameFile(trimmedFileName(fnames.bin), trimmedFileName(fnames.lst))) {
            // The listing would overwrite the structure file.
            failRead(status, formatText("(' Error ',I5,'  opening file ',A)", {EEXIST, trimmedFileName(fnames.bin)}));
            return;
        }
        std::string title = runctl.title;
        openStructureFile(fnames.bin, rs.initfl != 0, title, initd, st);
        if (st < 0) {
            status = -2;
            return;
        }
        runctl.title = padded(title, kLen);
        lstclr();
    }

    for (int t : rs.cancel)
        if (t > 0) dellst(t);

    JobHeaderInput hin;
    hin.reflfl = rs.reflfl;
    hin.scatfl = rs.scatfl;
    hin.reflname = rs.reflname;
    hin.menufl = menufl;
    hin.initd = initd;
    writeJobHeader(hin, status);
    if (status < 0) {
        closeUnit(rs.unit);
        return;
    }
}

}  // namespace zix::program
