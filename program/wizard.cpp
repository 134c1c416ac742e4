/*
 * Creates a missing instruction file by asking the user for its contents. After a yes to the
 * opening question, six text questions fill a growing preview, then a picker sets the keyword
 * ticks. A cancel at any stage ends with status -1 before anything is written. The file itself is
 * built afresh from the stored answers and ticks, not from the preview lines. The preview area is
 * shared state: newinp must place it before the first question is asked, because askdir draws into
 * it.
 */
#include "program/wizard.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <string>
#include <vector>

#include "control/msgout.h"
#include "control/runctl.h"
#include "platform/format.h"
#include "platform/text.h"
#include "platform/units.h"
#include "screen/dlglevel.h"
#include "screen/screen.h"
#include "screen/startdlg.h"

namespace zix::program {

namespace {


// The cut comes before the trim, so blanks that end up last because of the cut are removed too.
std::string cut(const std::string& s, std::size_t n) {
    return platform::trimmed(s.substr(0, std::min(s.size(), n)));
}

// Reports to both the listing unit and the screen with the same text.
void openError(int ios, const std::string& name) {
    const std::string text = platform::formatText("(' *** error ***  open error, code =',I5,' file is ',A)", {ios, name});
    platform::writeFormatted(control::runctl.lstunit, "(A)", {text});
    control::msgout(control::kMsgScreenOnly, text, static_cast<int>(text.size()), 1);
}

// The preview box of the lines written so far.
std::array<int, 4> previewBox{};

}  // namespace

// The prefixes and field lengths here repeat those of the question table in newinp; change both
// together, or the file will differ from the preview the user saw.
std::vector<std::string> wizardLines(const std::string& base, const WizardAnswers& a, const std::array<int, 8>& ticks) {
    const std::string b = platform::trimmed(base);
    std::vector<std::string> l = {"%Window", "%Structure " + b, "%Initialize", "%Job " + cut(a[0], 70), "%Data",
                                  "  Cell       " + cut(a[1], 67), "  SpaceGroup " + cut(a[2], 20),
                                  "  Content    " + cut(a[3], 67), "  Reflexions " + cut(a[4], 67),
                                  "  Format     " + cut(a[5], 67)};
    // Keywords follow in table order, whatever order they were ticked in. The starting ticks give
    // %normal, %invariants, %phase, %fourier, %menu and %end.
    for (std::size_t k = 0; k < ticks.size(); ++k)
        if (ticks[k]) l.push_back(std::string("%") + kWizardKeywords[k]);
    return l;
}

// False has two meanings, told apart by status: 0 when stat finds nothing under the name, -1 when
// something is there but is not a readable regular file.
bool inputFileExists(const std::string& name, int& status) {
    status = 0;
    struct stat st {};
    if (::stat(name.c_str(), &st) != 0) return false;
    std::ifstream in(name);
    // The file type is tested as well as the stream, since opening a directory for reading can
    // succeed on some platforms.
    if (S_ISREG(st.st_mode) && in) return true;
    openError(S_ISDIR(st.st_mode) ? EISDIR : (errno != 0 ? errno : EACCES), name);
    status = -1;
    return false;
}

void askdir(const std::string& label, const std::string& prefix, const std::string& proposed, int prefixlen,
            int& line, std::vector<std::string>& lines, const std::array<int, 4>& box, int fieldlen, int& answer) {
    screen::questionField(box, label);
    std::string text = proposed;
    screen::edfield(box, text, fieldlen, answer);
    // Leaving here keeps both lines and line as they were, so a refused question leaves no trace
    // in the preview.
    if (answer != 1) return;
    std::string p = prefix.substr(0, std::min<std::size_t>(prefix.size(), static_cast<std::size_t>(std::max(prefixlen, 0))));
    // The prefix is brought to exactly prefixlen characters, filled with blanks if short, so the
    // answer begins at a known column.
    p.resize(static_cast<std::size_t>(std::max(prefixlen, 0)), ' ');
    if (static_cast<std::size_t>(line) >= lines.size()) lines.resize(static_cast<std::size_t>(line) + 1);
    lines[static_cast<std::size_t>(line)] = p + cut(text, static_cast<std::size_t>(fieldlen));
    screen::previewLines(previewBox, std::vector<std::string>(lines.begin(), lines.begin() + line + 1));
    // After acceptance the new text sits at line - 1, which is where newinp picks it up.
    ++line;
}

void newinp(const std::string& inp, int inplen, std::string& base, int baselen, int& status) {
    using screen::grfgeom;
    const std::string name = cut(inp, static_cast<std::size_t>(std::max(inplen, 0)));
    const std::string b = cut(base, static_cast<std::size_t>(std::max(baselen, 0)));
    if (!screen::windowOpen()) {
        status = -1;
        return;
    }
    const std::string text = "File " + name + " does not exist: do you want create it ?";
    int lines = 0, style = 4, yes = 0;
    const int x1 = (grfgeom.width - 350) / 2;
    screen::msgboxat(x1, 100, x1 + 350, lines, "W A R N I N G ...", 17, text, static_cast<int>(text.size()), style, yes);
    if (yes != 1) {
        status = -1;
        return;
    }
    WizardAnswers answers;
    std::array<int, 8> ticks = kWizardTicks;
    // A return inside the lambda leaves only the lambda, so this flag carries a cancel out to the
    // code after runScreen.
    bool done = true;
    screen::runScreen([&] {
        const int x2 = grfgeom.width - 70, y2 = grfgeom.height - 2 * screen::ctltab.lineh;
        screen::DialogLevel level(70, 100, x2, y2);
        int n = 0;
        const std::string title = "Creating file: " + name;
        screen::dlgframe(70, 100, x2, y2, title, static_cast<int>(title.size()), 0, n);
        const int lh = screen::ctltab.lineh, b2 = screen::dlglev.border[level.level()];
        // The field is wide enough for 70 characters plus 8, but stops 20 short of the right edge
        // of the dialog. The preview takes the space from 20 below the field to 10 above the
        // bottom border.
        const std::array<int, 4> box = {90, 100 + b2 + screen::dlglev.titleh[level.level()] + 30,
                                        std::min(x2 - 20, 90 + 70 * std::max(1, static_cast<int>(screen::fontmet.charw)) + 8), 0};
        const std::array<int, 4> field = {box[0], box[1], box[2], box[1] + lh};
        previewBox = {90, field[3] + 20, x2 - 20, y2 - b2 - 10};
        std::vector<std::string> out = {"%Window", "%Structure " + b, "%Initialize"};
        screen::previewLines(previewBox, out);
        struct Question {
            const char* label;
            const char* prefix;
            std::string proposed;
            int len;
        };
        // The prefixes of the last five questions are 13 characters long, so a full answer of 67
        // makes a line of 80.
        const Question qs[6] = {{"Enter a Title ", "%Job ", "", 70},
                                {"Enter Cell Parameters: a b c alpha beta & gamma", "  Cell       ", "", 67},
                                {"Enter Space Group Symbol (e.g.: p 21 21 2)", "  SpaceGroup ", "", 20},
                                {"Enter Unit Cell Content (e.g.: c 20 n 8 o 6)", "  Content    ", "", 67},
                                {"Enter Reflexions File Name", "  Reflexions ", b + ".hkl", 67},
                                {"Enter Run-Time Format for Reflexions", "  Format     ", "(3I4,2F8.2)", 67}};
        // Index of the next free line in out, after the three fixed ones. The title goes to 3,
        // %Data to 4 and the remaining answers to 5 through 9.
        int line = 3;
        for (int q = 0; q < 6; ++q) {
            int answer = 0;
            const std::string prefix = qs[q].prefix;
            askdir(qs[q].label, prefix, qs[q].proposed, static_cast<int>(prefix.size()), line, out, field, qs[q].len,
                   answer);
            if (answer != 1) {
                done = false;
                return;
            }
            // Must run before %Data is added below, while line - 1 still points at the answer. An
            // empty answer is fine: the line is then just the prefix and substr yields an empty
            // text.
            answers[static_cast<std::size_t>(q)] = out[static_cast<std::size_t>(line - 1)].substr(prefix.size());
            if (q == 0) {
                out.push_back("%Data");
                ++line;
                screen::previewLines(previewBox, out);
            }
        }
        std::vector<std::string> keys(kWizardKeywords.begin(), kWizardKeywords.end());
        std::vector<int> t(ticks.begin(), ticks.end());
        // The picker comes back until "end" or "continue" is ticked, with a beep for each refused
        // try. The ticks in t live outside the loop, so they are carried from one try to the next.
        for (;;) {
            int answer = 0;
            screen::cmdpick({340, 60, 560, std::min(grfgeom.height - 1, previewBox[3] + 2 * lh)}, keys, 14, 8, t, answer);
            if (answer != 1) {
                done = false;
                return;
            }
            if (t[6] || t[7]) break;
            screen::beep(100, 500);
        }
        std::copy(t.begin(), t.end(), ticks.begin());
    });
    if (!done) {
        status = -1;
        return;
    }
    const std::vector<std::string> lines_ = wizardLines(b, answers, ticks);
    // Success leaves status untouched, so the caller has to set it beforehand.
    if (const int err = platform::createTextFile(name, lines_); err != 0) {
        screen::beep(100, 500);
        status = -1;
        openError(err, name);
    }
}

}  // namespace zix::program
