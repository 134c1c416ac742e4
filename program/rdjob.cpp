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
using zix::control::clearHeaderWords;
using zix::control::clearJob;
using zix::control::queueCommand;
using zix::control::queueDirectiveLine;
using zix::control::setBackingStore;
using zix::control::setConstants;
using zix::control::setOneFileRun;
using zix::control::setPlotFile;
using zix::control::setReflectionUnit;
using zix::control::setRunTitle;
using zix::control::setStructureNames;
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

// What the reader does after a line.
enum class LineOutcome { Next, EndOfJob, Stop };

// Ends the reading with status -2 and closes the unit being read.
void abandonRead(int& status, int unit) {
    status = -2;
    if (unit != 0) closeUnit(unit);
}

// Empties the job queue and sets the constants and the default title.
void startJob() {
    setConstants();
    std::string title;
    for (int i = 0; i < 10; ++i) title += " Zix 97 ";
    setRunTitle(title);
    clearJob();
    forgetQueuedStrategies();
}

// Reads the next line, blank-padded to 80 with its comment blanked; Stop
// (the units closed) when there is none or it is too long.
LineOutcome readJobLine(ReaderState& rs, std::string& line, int& status) {
    std::string raw;
    const int ios = rdline(rs.unit, raw);
    if (ios == ioLongLine) {
        failRead(status, formatText("(' An instruction line is longer than ',I5,' characters')",
                                {static_cast<int>(kMaxLineLength)}));
        abandonRead(status, rs.unit);
        if (rs.unit != kUnitInput) closeUnit(kUnitInput);
        return LineOutcome::Stop;
    }
    if (ios != 0) {
        writeFormatted(runctl.lstunit, "(' no   %end or %continue   command specified')", {});
        abandonRead(status, rs.unit);
        if (rs.unit != kUnitInput) closeUnit(kUnitInput);
        return LineOutcome::Stop;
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
        abandonRead(status, rs.unit);
        if (rs.unit != kUnitInput) closeUnit(kUnitInput);
        return LineOutcome::Stop;
    }
    line = padded(raw, kLen);
    const std::size_t bang = line.find('!');
    if (bang != std::string::npos) std::fill(line.begin() + static_cast<long>(bang), line.end(), ' ');
    return LineOutcome::Next;
}

// Puts a command in the queue; Stop when the queue is full.
LineOutcome queueJobCommand(int code, ReaderState& rs, int& menufl, int& status) {
    if (jobq.ncmd >= JobQ::maxcmd) {
        failRead(status, formatText("(' More than ',I5,' commands used.',' Check input file or submit two jobs.')",
                                {JobQ::maxcmd}));
        abandonRead(status, rs.unit);
        return LineOutcome::Stop;
    }
    queueCommand(code);
    rs.lastcode = code;
    if (code == cmdMenu) menufl = 1;
    return LineOutcome::Next;
}

// "%use": reading goes on in the named file; a file missing, met again in
// the chain or beyond the chain's length is reported and reading goes on.
void useFile(const std::string& arg, ReaderState& rs, int& status) {
    const std::string name = besideJob(trimmedFileName(arg));
    int ios = 0;
    // A file that is not there is reported without touching
    // the "use" file being read, so reading goes on in it.
    if (name.empty() || !fileExists(name)) {
        ios = 2;  // no such file
    } else if (std::find(rs.useChain.begin(), rs.useChain.end(), fileIdentity(name)) != rs.useChain.end()) {
        failRead(status, formatText("(' The file ',A,' is used again in one chain of %USE commands')", {name}));
        return;
    } else if (rs.useChain.size() >= kMaxUseChain) {
        failRead(status, formatText("(' More than ',I2,' %USE files in one chain; file is ',A)",
                                {static_cast<int>(kMaxUseChain), name}));
        return;
    } else if (opnseq(kUnitAux, name, kLen, 0, 2, 1, ios) == 0) {
        noteJobInput(name);
        rs.unit = kUnitAux;
        rs.useLine = 0;
        rs.useChain.push_back(fileIdentity(name));
        return;
    }
    failRead(status, formatText("(' Open error, code =',I5,' file is ',A)", {ios, name}));
}

// "%window": the window wanted, at the size given (and redrawn when open).
void windowCommand(const std::string& arg) {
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
}

// "%continue": queues every command after the last one up to the end.
LineOutcome continueCommand(ReaderState& rs, int& menufl, int& status) {
    int c = rs.lastcode + 1;
    if (c == 2) c = 3;
    if (c == 24) c = 1;
    for (int k = c; k <= cmdEnd; ++k) {
        if (k == cmdSeminv) continue;
        if (queueJobCommand(k, rs, menufl, status) == LineOutcome::Stop) return LineOutcome::Stop;
    }
    return LineOutcome::EndOfJob;
}

// "%job": the title, centred.
void jobTitle(const std::string& arg, int an) {
    std::string t(kLen, ' ');
    const int start = std::max(1, (80 - an) / 2);
    if (an > 0) t.replace(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(an), arg.substr(0, static_cast<std::size_t>(an)));
    setRunTitle(padded(t, kLen));
}

// A command line (`n` its significant length): a read-time command acts at
// once, any other is queued.
LineOutcome readCommandLine(const std::string& line, int n, ReaderState& rs, int& menufl, int& endfl, int& status) {
    if (line[1] == kCmdMark) {
        endfl += 1;
        return LineOutcome::EndOfJob;
    }
    int code = commandCode(line);
    if (rs.lastcode == cmdPatterson) code = cmdEnd;
    if (code == 0) {
        failRead(status, formatText("(' Error in command ',A)", {line.substr(0, static_cast<std::size_t>(n))}));
        abandonRead(status, rs.unit);
        return LineOutcome::Stop;
    }
    int an = 0;
    const std::string arg = argument(line, an);
    switch (code) {
        case cmdCancel: {
            DirReals r{};
            DirInts iv{};
            int cnt = 0, st = 1;
            dirnum(arg, kLen, r, iv, cnt, st);
            if (cnt > 0) rs.cancel.push_back(iv[0]);
            return LineOutcome::Next;
        }
        case cmdUse:
            useFile(arg, rs, status);
            return LineOutcome::Next;
        case cmdReturn:
            if (rs.unit == kUnitInput) {
                failRead(status, formatText("(' %RETURN command out of sequence')", {}));
                abandonRead(status, rs.unit);
                return LineOutcome::Stop;
            }
            closeUnit(kUnitAux);
            rs.unit = kUnitInput;
            rs.useLine = 0;
            rs.useChain.clear();
            return LineOutcome::Next;
        case cmdNowindow:
            return LineOutcome::Next;
        case cmdWindow:
            windowCommand(arg);
            return LineOutcome::Next;
        case cmdSave:
            setBackingStore(0);
            return LineOutcome::Next;
        case cmdContinue:
            return continueCommand(rs, menufl, status);
        case cmdJob:
            jobTitle(arg, an);
            return LineOutcome::Next;
        case cmdOne:
            setOneFileRun();
            return LineOutcome::Next;
        case cmdStructure: {
            if (an < 0) {
                writeFormatted(runctl.lstunit, "(' No structure name specified ')", {});
                abandonRead(status, rs.unit);
                return LineOutcome::Stop;
            }
            std::string work = arg, word;
            int rem = 0, nw = 0;
            nxword(work, kLen, rem, word, 40, nw);
            setStructureNames(word.substr(0, static_cast<std::size_t>(nw)));
            return LineOutcome::Next;
        }
        case cmdInit:
            rs.initfl = 1;
            return LineOutcome::Next;
        default:
            break;
    }
    if (queueJobCommand(code, rs, menufl, status) == LineOutcome::Stop) return LineOutcome::Stop;
    return code == cmdEnd ? LineOutcome::EndOfJob : LineOutcome::Next;
}

// The file words a directive names for the job header: the plot file, the
// reflection file, whether the content is given.
void noteDirectiveFiles(const std::string& line, ReaderState& rs) {
    std::string key = line.substr(0, 4);
    locase(key, 4);
    if (key == "scha" || key == "mold" || key == "molp") {
        std::string rest = line;
        std::string word;
        int rem = 0, nw = 0;
        nxword(rest, kLen, rem, word, 40, nw);
        if (rem > 0) setPlotFile(rest.substr(0, static_cast<std::size_t>(rem)));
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
            setReflectionUnit(kUnitInput);
            rs.reflname = "card reader";
        } else {
            noteJobInput(besideJob(trimmedFileName(rs.reflname)));
        }
    } else if (key == "cont") {
        rs.scatfl = 1;
    }
}

// A directive line: queued under the last command.
LineOutcome queueDirective(const std::string& line, int n, ReaderState& rs, int& status) {
    if (jobq.ncmd == 0) {
        failRead(status, formatText("(' No command specified for directive ',A)", {line.substr(0, static_cast<std::size_t>(n))}));
        abandonRead(status, rs.unit);
        return LineOutcome::Stop;
    }
    if (jobq.dirptr >= JobQ::maxdir) {
        failRead(status, formatText("(' more than 100 directives used ',/,' check for missing  %end or %continue')", {}));
        abandonRead(status, rs.unit);
        return LineOutcome::Stop;
    }
    queueDirectiveLine(line);
    noteDirectiveFiles(line, rs);
    return LineOutcome::Next;
}

// Opens the structure file (initialised when asked or new) and loads its
// directory; false with status -2 on failure.
bool openJobStructureFile(const ReaderState& rs, int& initd, int& status) {
    int st = 0;
    if (runctl.testmode == 0 && sameFile(trimmedFileName(fnames.bin), trimmedFileName(fnames.lst))) {
        // The listing would overwrite the structure file.
        failRead(status, formatText("(' Error ',I5,'  opening file ',A)", {EEXIST, trimmedFileName(fnames.bin)}));
        return false;
    }
    std::string title = runctl.title;
    openStructureFile(fnames.bin, rs.initfl != 0, title, initd, st);
    if (st < 0) {
        status = -2;
        return false;
    }
    setRunTitle(padded(title, kLen));
    lstclr();
    return true;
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
    startJob();
    menufl = 0;
    status = 0;

    // The lines up to the end of the job.
    LineOutcome outcome = LineOutcome::Next;
    while (outcome == LineOutcome::Next) {
        if (readJobLine(rs, line, status) == LineOutcome::Stop) return;
        int n = 0;
        lnorm(line, kLen, n);
        linelen = n;
        if (n < 0 || line[0] == kCommentMark) continue;
        if (line[0] == kCmdMark)
            outcome = readCommandLine(line, n, rs, menufl, endfl, status);
        else
            outcome = queueDirective(line, n, rs, status);
        if (outcome == LineOutcome::Stop) return;
    }

    // End of the reading.
    endfl += 1;
    if (runctl.ifmode == 0) clearHeaderWords();

    // The structure file: opened, initialised when asked or new, directory loaded.
    if (!openJobStructureFile(rs, initd, status)) return;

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
