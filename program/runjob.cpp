// The dispatcher: runs the queued commands one after the other and keeps
// the command history of the run in hdrblk (word 20 the count, words 21 to
// 99 the codes of the first 79 commands).
#include <exception>
#include <string>

#include "control/msgout.h"
#include "program/rdjob.h"
#include "control/runctl.h"
#include "control/section.h"
#include "control/stop.h"
#include "crystal/datsec.h"
#include "crystal/lnksec.h"
#include "lists/liststore.h"
#include "lists/strfile.h"
#include "phasing/entries.h"
#include "platform/format.h"
#include "platform/text.h"
#include "platform/units.h"
#include "refine/entries.h"
#include "relations/entries.h"
#include "relations/normal.h"
#include "screen/enddisp.h"

using zix::control::checkInterrupt;
using zix::control::dropHistoryCommand;
using zix::control::cmdAgreement;
using zix::control::cmdData;
using zix::control::cmdEnd;
using zix::control::cmdFourier;
using zix::control::cmdGeometry;
using zix::control::cmdHistory;
using zix::control::cmdHydrogen;
using zix::control::cmdInvar;
using zix::control::cmdLsq;
using zix::control::cmdMenu;
using zix::control::cmdPatterson;
using zix::control::cmdPercent;
using zix::control::cmdPhase;
using zix::control::cmdQuartets;
using zix::control::cmdSeminv;
using zix::control::cmdUpdate;
using zix::control::cmdWeight;
using zix::control::cmdZubo;
using zix::control::JobQ;
using zix::control::jobq;
using zix::control::kCmdMark;
using zix::control::keyword;
using zix::control::nextCommand;
using zix::control::noteCommandInHistory;
using zix::control::reportError;
using zix::control::runctl;
using zix::control::sectionBanner;
using zix::control::setResultLine;
using zix::control::startJobRun;
using zix::crystal::datsec;
using zix::crystal::lnksec;
using zix::lists::beginSectionWrites;
using zix::lists::commitSectionWrites;
using zix::lists::deleteListFromDirectory;
using zix::lists::resetStoreBase;
using zix::lists::rollbackSectionWrites;
using zix::phasing::fourier;
using zix::phasing::patterson;
using zix::phasing::phase;
using zix::platform::formatText;
using zix::platform::trimmedLength;
using zix::platform::writeFormatted;
using zix::refine::agreement;
using zix::refine::geometry;
using zix::refine::hydrogen;
using zix::refine::lsq;
using zix::refine::menu;
using zix::refine::update;
using zix::refine::weight;
using zix::relations::invar;
using zix::relations::normal;
using zix::relations::seminv;
using zix::screen::jobplan;

namespace zix::program {

namespace {

// The lists a command writes reach the structure file together when it ends
// ok; a command that fails leaves the file as it was before it. A stop that
// unwinds through here leaves the decision to the closing of the file.
class CommandWrites {
public:
    // Opens the write section as the guard is made. The guard keeps a reference to the status, so
    // its destructor judges the value the command left behind, not the one at the start.
    explicit CommandWrites(int& status) : status_(status) { beginSectionWrites(); }
    ~CommandWrites() {
        // During unwinding the status says nothing reliable about the command, so neither commit
        // nor rollback is done here.
        if (std::uncaught_exceptions() == 0) finish();
    }
    // A copy would finish the same section a second time.
    CommandWrites(const CommandWrites&) = delete;
    CommandWrites& operator=(const CommandWrites&) = delete;

private:
    void finish() {
        if (status_ < 0) {
            // The note is listed only when the rollback returns true.
            if (rollbackSectionWrites())
                writeFormatted(runctl.lstunit, "(/,' The structure file is left as it was before this command',/)", {});
        } else if (commitSectionWrites() != 0) {
            // A failed commit turns a command that ended ok into a failure. The destructor runs
            // after the last status test in the loop body of runjob, so it is the loop condition
            // there that catches this value.
            status_ = -1;
        }
    }
    int& status_;
};

}  // namespace

// Takes one queued command per pass, each inside its own CommandWrites section. On return a
// negative status means a command or its commit failed; endfl becomes -1 only at an end command or
// after the weight command.
void runjob(int& endfl, int& status) {
    startJobRun();
    status = 0;
    while (status >= 0) {
        // Done before the guard exists, so no write section of this loop is open here.
        checkInterrupt();
        resetStoreBase();
        // The reader may fill the queue up to maxcmd, and then no slot is left for a closing zero
        // code; this test keeps the index in range.
        if (jobq.curpos >= JobQ::maxcmd) return;
        const int pos = nextCommand();
        const int code = jobq.code[static_cast<std::size_t>(pos)];
        // Code 0 marks the end of the queue; commandCode gives 0 for an unknown word and the
        // reader refuses it.
        if (code == 0) return;

        // Noted before the command runs, so a failing command is noted too, and a history command
        // is already noted when history() starts.
        noteCommandInHistory(code);

        jobplan();

        // Every way out of the switch passes through this destructor, so the early returns below
        // also commit or roll back.
        CommandWrites writes(status);
        switch (code) {
            case cmdSeminv: seminv(status); break;
            case cmdInvar: invar(status); break;
            case cmdPhase: phase(status); break;
            case cmdFourier: fourier(status); break;
            case cmdMenu: menu(status); break;
            case cmdEnd:
            case cmdPercent:
                endfl = -1;
                return;
            case cmdHistory: history(); break;
            case cmdPatterson: patterson(status); break;
            // Needs its own case, since the default would run normal.
            case cmdQuartets: break;
            case cmdZubo: lnksec(status); break;
            case cmdData: datsec(status); break;
            case cmdLsq:
                lsq(status);
                // A lastr of 523 gives 5.23 and the text "R =    5.23%".
                if (status >= 0) setResultLine(formatText("(4hR = ,f7.2,1h%)", {runctl.lastr * 0.01}));
                break;
            case cmdUpdate: update(status); break;
            case cmdHydrogen: hydrogen(status); break;
            case cmdGeometry: geometry(status); break;
            case cmdAgreement: agreement(status); break;
            // Ends the job whether it succeeds or fails; commands queued after it are not run.
            case cmdWeight:
                weight(status);
                endfl = -1;
                return;
            case 8: case 9: case 10: case 11: case 12: case 13: case 19: case 20: case 21:
            case 22: case 24: case 25: case 26: {
                // Set before the return so that the guard rolls back.
                status = -1;
                const std::string& key = keyword(code);
                const std::string text = formatText("(' Wrong command code = ',I5,' for ',A,' command')",
                                                  {code, key.substr(0, static_cast<std::size_t>(trimmedLength(key)))});
                reportError(text);
                return;
            }
            // Any code without a case above runs normal, so a new command needs its own case to
            // avoid that.
            default:
                normal(status);
                break;
        }
        if (status < 0) return;
    }
}

void history() {
    const int lu = runctl.lstunit;
    sectionBanner(
        "(/,/,/,A1,120('+'),/,/,' ZIX97 : History of the structure      ',68X,'Release  97.01',/,/,20X,20A4,/,' ',120('+'),/)");
    // Takes the count from the call that drops the history command runjob has just noted.
    const int count = dropHistoryCommand();
    if (count <= 0) {
        writeFormatted(lu, "(/,10X,' The structure has no story',/)", {});
        return;
    }
    writeFormatted(lu, "(/,10X,' List of commands issued in the past',/)", {});
    // The count can exceed the stored codes: with 85 commands, 79 are listed and the last read is
    // word 99; with 3, words 21 to 23 are read.
    const int n = count < 79 ? count : 79;
    for (int i = 1; i <= n; ++i)
        writeFormatted(lu, "(11X,A1,A14)", {std::string(1, kCmdMark), keyword(runctl.hdrblk[static_cast<std::size_t>(20 + i)])});
}

// The reader calls this for cancelled lists once the structure file is open and before runjob
// starts, so outside any CommandWrites section.
void dellst(int t) { deleteListFromDirectory(t); }

}  // namespace zix::program
