/*
 * Joins the running command's name and the caller's text into one message, boxes it on the
 * listing, shows it in a live window and, when it is fatal, ends the run. msgout does the
 * reporting; endFatal, reached from msgout or fatalMessage, writes the end text and stops. Both
 * hold runctl.xhperm at 0 while they work and then put the old value back. stprog uses the same
 * window services to show progress.
 */
#include "control/msgout.h"

#include <algorithm>
#include <string>

#include "control/dirline.h"
#include "control/runctl.h"
#include "control/seams.h"
#include "control/stop.h"
#include "control/textsvc.h"
#include "platform/format.h"
#include "platform/text.h"

using zix::platform::trimmedLength;
using zix::platform::writeFormatted;

namespace zix::control {

namespace {

constexpr int kBoxWidth = 50;
constexpr int kMaxMessage = 320;

const char* messageTitle(int kind) {
    if (kind == 1) return " >>>>>>> ERROR <<<<<<< ";
    if (kind == 9) return " INFO....";
    return " >>>>>> WARNING <<<<<< ";
}

void writeBoxLine(int status, std::string_view piece) {
    std::string out;
    ctrtext(status, kBoxWidth, out, 80, piece, static_cast<int>(piece.size()));
}

// The end of a run after a fatal message: the end display, the end text
// on the listing and the stop with the given exit status.
[[noreturn]] void endFatal(int exitStatus) {
    const ScreenServices& screen = screenServices();
    const int savedperm = runctl.xhperm;
    runctl.xhperm = 0;
    // msgout notes a failure only for kind 1, so this call covers fatal messages of the other
    // kinds.
    noteRunFailure(jobq.curpos, "");
    std::string endtext = padded(" ZIX97 ends in error", 80);
    int shown = 20;
    screen.endWait(endtext, 80, shown);
    writeFormatted(runctl.lstunit, "(//,1h ,a)", {endtext.substr(0, static_cast<std::size_t>(shown))});
    runctl.xhperm = savedperm;
    zixstop(exitStatus, " Error");
}

}  // namespace

std::string messageHeading() {
    std::string head;
    const int pos = jobq.curpos;
    // A position outside 1 to ncmd or a blank keyword falls back to the fixed name, so head is not
    // empty when its first letter is replaced below.
    if (pos >= 1 && pos <= jobq.ncmd && keyword(jobq.code[pos]).size() > 0 &&
        trimmedLength(keyword(jobq.code[pos])) > 0) {
        head = keyword(jobq.code[pos]);
    } else {
        head = "main program";
    }
    head.resize(static_cast<std::size_t>(trimmedLength(head)));
    locase(head, static_cast<int>(head.size()));
    std::string first = head.substr(0, 1);
    upcase(first, 1);
    head[0] = first[0];
    return head + " module: ";
}

void msgout(int status, std::string_view text, int len, int kind) {
    // No crosshair over the message.
    const int savedperm = runctl.xhperm;
    runctl.xhperm = 0;

    std::string head = messageHeading();
    // The blank after the colon is cut off too, so a text has to bring its own: " Bad cell" gives
    // "Phase module: Bad cell".
    head.resize(static_cast<std::size_t>(trimmedLength(head)));
    const std::size_t tl = std::min<std::size_t>(text.size(), len > 0 ? static_cast<std::size_t>(len) : 0);
    std::string full = head + std::string(text.substr(0, tl));
    if (full.size() > kMaxMessage) full.resize(kMaxMessage);
    const std::string title = messageTitle(kind);

    if (status != kMsgScreenOnly) {
        if (kind == 1) {
            ++runctl.errorsReported;
            noteRunFailure(jobq.curpos, text.substr(0, tl));
        }
        const std::string stars(kBoxWidth, '*');
        writeFormatted(runctl.lstunit, "(a)", {std::string(80, ' ')});
        writeFormatted(runctl.lstunit, "(2X,'*',A,'*')", {stars});
        writeBoxLine(status, title);
        // Word-wrap the message into centred pieces of at most 50 columns;
        // a piece after the first begins with the blank it was cut at.
        const int last = trimmedLength(full);
        int i = 0;
        while (i < last) {
            if (last - i <= kBoxWidth) {
                writeBoxLine(status, std::string_view(full).substr(i, last - i));
                break;
            }
            int cut = -1;
            // The search stops short of i, where the blank of the previous cut stands, so each
            // turn moves forward. A 70-character message with blanks at 45 and 52 gives the pieces
            // 0 to 44 and 45 to 69.
            for (int j = i + kBoxWidth - 1; j > i; --j)
                if (full[j] == ' ') {
                    cut = j;
                    break;
                }
            if (cut < 0) break;  // no blank to cut at: the box ends here
            writeBoxLine(status, std::string_view(full).substr(i, cut - i));
            i = cut;
        }
        writeFormatted(runctl.lstunit, "(2X,'*',A,'*')", {stars});
    }

    const ScreenServices& screen = screenServices();
    // The window gets the message unwrapped; errors and warnings are both passed as 0 and differ
    // by their title only.
    if (screen.windowLive()) screen.messageBox(padded(title, 80), padded(full, kMaxMessage), kind == 9 ? 9 : 0);

    runctl.xhperm = savedperm;
    if (status == kMsgFatal) endFatal(exitFatal);
}

void fatalMessage(std::string_view text, int exitStatus) {
    // Status 0 lets msgout return, so that the run ends with the caller's exit status and not with
    // exitFatal.
    msgout(0, text, static_cast<int>(text.size()), 1);
    endFatal(exitStatus);
}

// The interrupt check stands before the window test, so that it is also made in runs without a
// window.
void stprog(std::string_view text, int len, int done, int total) {
    // Long steps report here often: a good place to honour Ctrl-C.
    checkInterrupt();
    const ScreenServices& screen = screenServices();
    if (screen.windowLive()) screen.progress(text, len, done, total);
}

}  // namespace zix::control
