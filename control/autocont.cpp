// Automatic continuation: insertion of generated commands into the running
// job, and the two automatic re-runs of the phasing and Fourier recycling.
#include "control/autocont.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "control/blocks.h"
#include "control/dirline.h"
#include "control/msgout.h"
#include "control/plat.h"
#include "control/runctl.h"
#include "control/seams.h"
#include "control/section.h"
#include "control/stop.h"
#include "platform/format.h"
#include "platform/units.h"
#include "platform/word.h"

using zix::platform::formatText;
using zix::platform::readUnformattedRecord;
using zix::platform::closeUnit;
using zix::platform::rewindUnit;
using zix::platform::opnseq;
using zix::platform::writeUnformattedRecord;
using zix::platform::writeFormatted;
using zix::platform::Word;

namespace zix::control {

RerunWords rerunwords;
JobSave jobsave;

// Starting state of the re-run words and the saved job.
[[maybe_unused]] const bool kRerunResetRegistered = registerBlock<rerunwords>(BlockOwner::control);
[[maybe_unused]] const bool kSaveResetRegistered = registerBlock<jobsave>(BlockOwner::control);

namespace {

constexpr int kSaveUnit = kUnitScratch1;  // "jrel"
constexpr int kLine = JobQ::linelen;
constexpr int kUnknownCommandStop = 7777;
constexpr const char* kMoreDirectives =
    "(' more than 100 directives generated ',/,' reduce the number of reflections to modify')";

void abortOnIoError(const char* what, int ios) {
    runerror(formatText("(A,' on scratch file jrel, code =',I5)", {std::string(what), ios}));
}

// The question of a re-run in window mode; a batch run never waits and the
// answer is yes.
int askGoOn(const std::string& title, const std::string& question = "Go on ?") {
    return screenServices().askGoOn(title, question);
}

// What a phasing re-run is about to do, in the words of the lines it queues:
// "symb 9", "rand, maxt 200", "mixed", followed by the Fourier recycling when
// it is queued too.
std::string rerunQuestion(const std::vector<std::string>& dirs, int addfour) {
    std::string words;
    for (const std::string& d : dirs) {
        std::string w;
        for (char c : d) {
            if (c == ' ' && (w.empty() || w.back() == ' ')) continue;
            w += c;
        }
        while (!w.empty() && w.back() == ' ') w.pop_back();
        if (!words.empty()) words += ", ";
        words += w;
    }
    return "Go on ? The phasing is run again with the next strategy (" + words + ")" +
           (addfour == 1 ? ", followed by the Fourier recycling." : ".");
}

// The job as it stood before an insertion, to put back when the insertion
// cannot be completed (the saved rest would otherwise be lost).
struct JobCopy {
    int ncmd, dirptr, curpos;
    std::array<int, JobQ::maxcmd + 1> code, ndir;
    std::array<std::string, JobQ::maxdir + 1> dir;
};

JobCopy copyOfJob() {
    return JobCopy{jobq.ncmd, jobq.dirptr, jobq.curpos, jobq.code, jobq.ndir, jobq.dir};
}

void restoreJob(const JobCopy& c) {
    jobq.ncmd = c.ncmd;
    jobq.dirptr = c.dirptr;
    jobq.curpos = c.curpos;
    jobq.code = c.code;
    jobq.ndir = c.ndir;
    jobq.dir = c.dir;
    closeUnit(kSaveUnit);
    jobsave.saved = 0;
    jobsave.cmds = 0;
    jobsave.lines = 0;
}

// Inserts the generated lines (14 characters each) behind the running
// command. Returns false, with the job as it was, when any step fails.
bool insert(const std::vector<std::string>& lines) {
    closeUnit(kSaveUnit);
    const JobCopy before = copyOfJob();
    const int p = jobq.dirptr;
    int count = 0, ios = 0;
    jobsav(count, ios);
    if (ios < 0) return false;
    for (const std::string& l : lines) {
        int status = 0;
        jobadd(count, l, static_cast<int>(l.size()), static_cast<int>(l.size()), status);
        if (status < 0) {
            restoreJob(before);
            return false;
        }
    }
    jobrst(count, p);
    return true;
}

// The job's 200 commands would be exceeded: reported as the job reader does.
void reportTooManyCommands() {
    const std::string msg =
        formatText("(' More than ',I5,' commands used.',' Check input file or submit two jobs.')", {JobQ::maxcmd});
    reportError(msg);
}

std::string rerunLine(std::string_view s) { return padded(s, 14); }

void reportStrategiesUsedUp() {
    const std::string text = "No solution found: the automatic re-runs have tried every phasing strategy";
    reportError(text);
}

}  // namespace

void forgetQueuedStrategies() {
    jobsave.strategies.clear();
}

void jobsav(int& count, int& iostat) {
    count = 0;
    iostat = 0;
    int k = jobq.dirptr;
    int ios = 0;
    if (opnseq(kSaveUnit, "", 0, 0, 1, 2, ios) != 0) {
        writeFormatted(runctl.lstunit, "(' *** error ***  open error on scratch file jrel, code =',I5,',  channel =',I5)",
             {ios, kSaveUnit});
        iostat = -1;
        jobsave.saved = 0;
        return;
    }
    jobsave.saved = 1;
    jobsave.cmds = 0;
    jobsave.lines = 0;
    for (int j = jobq.curpos + 1; j <= JobQ::maxcmd; ++j) {
        const int code = jobq.code[static_cast<std::size_t>(j)];
        const int n = (code == 0 || code == cmdEnd) ? 0 : jobq.ndir[static_cast<std::size_t>(j)];
        const std::array<Word, 2> rec{Word::ofInt(code), Word::ofInt(n)};
        if ((ios = writeUnformattedRecord(kSaveUnit, std::span<const Word>(rec))) != 0) abortOnIoError("write error", ios);
        if (code != 0) ++jobsave.cmds;
        if (code == 0 || code == cmdEnd) break;
        for (int i = 0; i < n && k < JobQ::maxdir; ++i) {
            const std::string d = padded(jobq.dir[static_cast<std::size_t>(++k)], kLine);
            if ((ios = writeUnformattedRecord(kSaveUnit, d.data(), kLine)) != 0) abortOnIoError("write error", ios);
            ++jobsave.lines;
        }
    }
}

void jobadd(int& count, std::string_view line, int len, int used, int& status) {
    status = 0;
    std::string text(line);
    int n = 0;
    lnorm(text, len, n);
    const std::size_t u = static_cast<std::size_t>(std::clamp(used, 0, kLine));
    const std::string l80 = padded(std::string_view(text).substr(0, std::min(u, text.size())), kLine);

    if (l80[0] == kCmdMark) {
        // Generated commands are written by the program itself in lower
        // case; their keyword is compared exactly, on three characters.
        const std::string key = l80.substr(1, 3);
        int code = 0;
        for (int i = 1; i <= kNumKeys; ++i)
            if (keytab[static_cast<std::size_t>(i)].compare(0, 3, key) == 0) code = i;
        if (code == 0) stopcode(kUnknownCommandStop);
        // Room for this command and for the saved rest that jobrst puts
        // back behind it.
        if (jobq.curpos + 1 + jobsave.cmds > JobQ::maxcmd) {
            status = -1;
            reportTooManyCommands();
            return;
        }
        const auto pos = static_cast<std::size_t>(++jobq.curpos);
        jobq.code[pos] = code;
        jobq.ndir[pos] = 0;
        ++count;
        ++jobq.ncmd;
        return;
    }

    if (jobq.dirptr + 1 + jobsave.lines > JobQ::maxdir) {
        status = -1;
        writeFormatted(runctl.lstunit, kMoreDirectives, {});
        return;
    }
    jobq.dir[static_cast<std::size_t>(++jobq.dirptr)] = l80;
    jobq.ndir[static_cast<std::size_t>(jobq.curpos)] += 1;
}

void jobrst(int count, int dirptr) {
    int ios = rewindUnit(kSaveUnit);
    if (ios != 0) abortOnIoError("rewind error", ios);
    const int q = jobq.curpos;
    int pos = q;
    int d = jobq.dirptr;
    bool lost = false;
    for (;;) {
        std::array<Word, 2> rec{};
        ios = readUnformattedRecord(kSaveUnit, std::span<Word>(rec));
        if (ios == -1) break;  // the rest ended at the table's end without a closing record
        if (ios != 0) abortOnIoError("read error", ios);
        const int code = rec[0].i();
        const int n = rec[1].i();
        if (pos >= JobQ::maxcmd) {
            // jobadd keeps room for the saved rest: only the closing "no
            // command" record can be left over, unless the caller moved
            // the position; then the lost rest is reported, not dropped
            // silently.
            if (code != 0) reportTooManyCommands();
            break;
        }
        ++pos;
        jobq.code[static_cast<std::size_t>(pos)] = code;
        jobq.ndir[static_cast<std::size_t>(pos)] = n;
        if (code == 0 || code == cmdEnd) break;
        for (int i = 0; i < n; ++i) {
            std::vector<unsigned char> l;
            if ((ios = readUnformattedRecord(kSaveUnit, l)) != 0) abortOnIoError("read error", ios);
            if (d >= JobQ::maxdir) {  // jobadd keeps room; reached only as above
                if (!lost) writeFormatted(runctl.lstunit, kMoreDirectives, {});
                lost = true;
                continue;
            }
            jobq.dir[static_cast<std::size_t>(++d)] = padded(std::string(l.begin(), l.end()), kLine);
        }
    }
    jobq.curpos = q - count;
    jobq.dirptr = dirptr;
    closeUnit(kSaveUnit);
    jobsave.saved = 0;
    jobsave.cmds = 0;
    jobsave.lines = 0;
}

void rephase(int addfour, int& queued) {
    queued = 0;

    RerunWords& w = rerunwords;
    std::vector<std::string> dirs;
    int trials = w.trials, mixed = w.mixed;
    if (w.trials == 0 && w.mixed == 0) {
        if (w.symb == 5) {
            dirs = {formatText("(4hsymb,i10)", {9})};
        } else if (w.symb <= 9) {
            dirs = {rerunLine("rand"), formatText("(4hmaxt,i10)", {200})};
            trials = 200;
        }
    } else if (w.trials == 0) {
        dirs = {formatText("(4hsymb,i10)", {w.symb}), rerunLine("minfo 1.0")};
        mixed = 0;
    } else if (w.mixed == 0) {
        if (w.trials == 200) {
            dirs = {rerunLine("mixed")};
            trials = 300;
        }
    } else {
        if (w.trials == 300)
            dirs = {rerunLine("mixed")};
        else
            dirs = {rerunLine("rand"), formatText("(4hmaxt,i10)", {w.trials})};
        mixed = 0;
    }

    // The same strategy is never queued twice in one job: the chain of
    // re-runs of an unsolvable structure ends when the strategies are used up.
    std::string key;
    for (const std::string& d : dirs) key += d;
    if (dirs.empty() ||
        std::find(jobsave.strategies.begin(), jobsave.strategies.end(), key) != jobsave.strategies.end()) {
        reportStrategiesUsedUp();
        return;
    }
    if (askGoOn(" No solution found", rerunQuestion(dirs, addfour)) != 1) return;

    std::vector<std::string> lines{rerunLine("%phase")};
    lines.insert(lines.end(), dirs.begin(), dirs.end());
    if (addfour == 1) lines.push_back(rerunLine("%four"));
    if (!insert(lines)) return;
    jobsave.strategies.push_back(key);
    w.trials = trials;
    w.mixed = mixed;
    queued = 1;
}

void refour(double r, int set, int& queued) {
    queued = 0;
    if (runctl.radiation != 2 && askGoOn(formatText("(' R=',F7.2,'% is not satisfactory')", {r})) != 1) return;

    const RerunWords& w = rerunwords;
    if (w.numb != 0 && set == std::min(3, w.nsets + 1)) {
        queued = 1;
        runMixQueue();
        return;
    }
    if (insert({rerunLine("%fourier")})) queued = 1;
}

void compactJob(int kept) {
    if (jobq.curpos <= kept) return;
    const int d = jobq.ncmd - kept;
    if (d <= 0 || d >= jobq.curpos) return;
    int dropped = 0;
    for (int c = 1; c <= d; ++c) dropped += jobq.ndir[static_cast<size_t>(c)];
    for (int i = 1; i + dropped <= JobQ::maxdir; ++i) jobq.dir[static_cast<size_t>(i)] = jobq.dir[static_cast<size_t>(i + dropped)];
    for (int i = JobQ::maxdir - dropped + 1; i <= JobQ::maxdir; ++i) jobq.dir[static_cast<size_t>(i)].clear();
    jobq.dirptr -= dropped;
    for (int i = 1; i <= kept; ++i) {
        const size_t to = static_cast<size_t>(i), from = static_cast<size_t>(d + i);
        jobq.code[to] = jobq.code[from];
        jobq.ndir[to] = jobq.ndir[from];
        jobq.result[to] = jobq.result[from];
        jobq.result[from] = " ";
    }
    for (int i = kept + 1; i <= jobq.ncmd; ++i) {
        jobq.code[static_cast<size_t>(i)] = 0;
        jobq.ndir[static_cast<size_t>(i)] = 0;
    }
    jobq.ncmd -= d;
    jobq.curpos -= d;
}

void blankFollowingResults() {
    for (int c = jobq.curpos + 1; c <= jobq.ncmd; ++c) jobq.result[static_cast<size_t>(c)] = " ";
}

bool queueBehindRunning(const std::vector<std::string>& lines) { return insert(lines); }

bool queueBeforeRunning(const std::vector<std::string>& lines) {
    if (jobq.curpos < 1) return false;
    // Room for the new commands and lines beside the running command and
    // the rest behind it, counted before anything moves: a job without room
    // stays as it is and nothing is reported on the listing.
    int commands = jobq.curpos - 1, directives = commandLines().first - 1;
    for (int j = jobq.curpos; j <= JobQ::maxcmd; ++j) {
        const int code = jobq.code[static_cast<std::size_t>(j)];
        if (code == 0) break;
        ++commands;
        if (code == cmdEnd) break;
        directives += jobq.ndir[static_cast<std::size_t>(j)];
    }
    for (const std::string& l : lines) {
        const std::size_t at = l.find_first_not_of(" \t");
        if (at == std::string::npos) continue;
        if (l[at] == kCmdMark) ++commands;
        else ++directives;
    }
    if (commands > JobQ::maxcmd || directives > JobQ::maxdir) return false;
    const JobCopy before = copyOfJob();
    // The saved rest begins with the running command and its lines.
    jobq.dirptr = commandLines().first - 1;
    jobq.curpos -= 1;
    if (insert(lines)) return true;
    restoreJob(before);
    return false;
}

void setPhasingStrategy(int symb, int trials) {
    rerunwords.symb = symb;
    rerunwords.trials = trials;
}

void markSolutionFound() { rerunwords.mixed = 1; }

void setStoredSets(int nsets) { rerunwords.nsets = nsets; }

void setMixedSetNumber(int numb) { rerunwords.numb = numb; }

}  // namespace zix::control
