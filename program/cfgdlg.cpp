// The start-up dialog and the file selection of an interactive start.
#include <unistd.h>

#include <cstdio>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "control/msgout.h"
#include "control/runctl.h"
#include "platform/text.h"
#include "platform/units.h"
#include "program/cfgfile.h"
#include "program/startup.h"
#include "program/wizard.h"
#include "screen/dlglevel.h"
#include "session/listsel.h"
#include "screen/startdlg.h"
#include "screen/screen.h"

namespace zix::program {

namespace {

void screenMessage(const std::string& text) {
    control::msgout(control::kMsgScreenOnly, text, static_cast<int>(text.size()), 1);
}

// While this is null, selinp shows the list dialog; once set, the hook is asked instead and gets
// the same names.
SelectionHook selectionHook = nullptr;

}  // namespace

void setSelectionHook(SelectionHook hook) { selectionHook = hook; }

// Only the first "." counts. Input "abc" gives abc.zix, base abc and listing abc.out; input
// "abc.ins" is kept, with the same base and listing. An output name without a "." gets ".out", so
// "res" becomes res.out while "res.lst" stays.
StartNames completeNames(const std::string& input, const std::string& output) {
    StartNames r;
    const std::size_t dot = input.find('.');
    if (dot == std::string::npos) {
        r.inp = input + ".zix";
        r.base = input;
    } else {
        r.inp = input;
        r.base = input.substr(0, dot);
    }
    const std::string out = output.empty() ? r.base : output;
    r.lst = out.find('.') == std::string::npos ? out + ".out" : out;
    return r;
}

// On entry, used above 0 means that name supplies the search pattern; on success it becomes the
// length of the chosen name. Status is 0 after a choice, 2222 when nothing matches and -1 for a
// failed listing or no choice. In the last three cases name comes back unchanged.
void selinp(const std::string& dir, int dirlen, std::string& name, int namelen, int& used, int& status) {
    (void)namelen;
    const std::string keep = name;
    status = 0;
    // The length is clamped at both ends: a negative dirlen gives an empty directory, and one
    // beyond the text takes the whole text.
    const std::string d = platform::trimmed(dir.substr(0, std::min<std::size_t>(dir.size(), std::max(dirlen, 0))));
    const std::string pattern = used > 0 ? selectionPattern(name) : "*.zix";
    std::vector<std::string> names;
    int st = 0;
    dirlist(d, pattern, names, st);
    if (st != 0) {
        status = -1;
        screenMessage("Error getting files: " + d + "/" + pattern);
        name = keep;
        return;
    }
    if (names.empty()) {
        status = 2222;
        screenMessage("Error getting files, no match found :  " + d + "/" + pattern);
        name = keep;
        return;
    }
    // The list is cut before it is shown, so the range check below works on the same names the
    // user saw.
    if (names.size() > 500) names.resize(500);
    int chosen = 0;
    // Both ways of choosing give a number counted from 1, and 0 stands for no choice.
    if (selectionHook) {
        selectionHook("Select input file", names, chosen);
    } else {
        // The list dialog of the model session, one name at a time.
        session::ListRequest request;
        request.x1 = 160;
        request.y1 = 60;
        request.y2 = screen::grfgeom.height - 60;
        request.title = "Select input file";
        request.kind = session::kListCaller;
        request.several = false;
        request.texts = names;
        const session::ListChoice choice = session::listsel(request);
        // Anything but a confirmed choice of exactly one name leaves chosen at 0, which the range
        // check turns into status -1.
        if (choice.result == 1 && choice.chosen.size() == 1) chosen = choice.chosen.front();
    }
    if (chosen < 1 || chosen > static_cast<int>(names.size())) {
        status = -1;
        name = keep;
        return;
    }
    name = names[static_cast<std::size_t>(chosen - 1)];
    used = static_cast<int>(name.size());
}

// Shows the form again and again until it is confirmed (answer 1) or cancelled (answer 2). The x
// passed in is replaced by a centred position, while y is used as given. inp and lst are set only
// on confirmation, but base is already set on any pass that gets beyond the directory change.
void cfgdlg(int& x, int y, std::string& base, std::string& inp, std::string& lst, int& answer) {
    using screen::grfgeom;
    // Set before the window test, so that without a window the caller sees a cancelled dialog.
    answer = 2;
    if (!screen::windowOpen()) return;
    screen::DialogLevel level(0, 0, grfgeom.width, grfgeom.height);
    const int width = grfgeom.width * 3 / 4;
    // The form takes three quarters of the window and is centred: a width of 1024 gives 768 for
    // the form and x = 128.
    x = (grfgeom.width - width) / 2;

    const std::string path = control::cfgnam.cfgfile;
    std::vector<std::string> old;
    std::array<std::string, 4> values;
    if (platform::readTextLines(path, old)) {
        // A file with fewer than four lines leaves the remaining fields blank.
        for (std::size_t i = 0; i < 4 && i < old.size(); ++i) values[i] = old[i];
    } else {
        std::string cwd;
        int n = 0;
        curdir(cwd, n);
        if (cwd.empty()) std::puts("Zuvevi");
        values[0] = values[1] = cwd;
    }
    const std::array<std::string, 4> labels = {"Zix97 HOME directory", "User working directory", "Input file name",
                                               "Output file name"};
    const std::array<int, 4> widths = {80, 80, 80, 80};
    const std::array<int, 4> kinds = {2, 2, 2, 2};
    const std::string title = "Define Zix97 input file name";
    for (;;) {
        int result = 0;
        // Text entry is switched on just for the form and off again before any result is handled,
        // so no branch below leaves it on.
        control::setTextEntry(1);
        screen::formdlg(x, y, x + width, title, static_cast<int>(title.size()), "", 0, 0, 2, 4, widths, labels, 22,
                        values, 80, kinds, 4, result);
        control::setTextEntry(0);
        // This result shows the form again without checking the fields, ahead of the test that
        // takes other values below 1 as a cancel.
        if (result == -12) continue;
        if (result == 2 || result < 1) {
            answer = 2;
            return;
        }
        for (auto& v : values) v = platform::stripped(v);
        // Home directory and output name may stay blank; the working directory and the input name
        // may not.
        if (values[1].empty() || values[2].empty()) {
            screen::beep(200, 200);
            continue;
        }
        // The directory is changed before the names are used, so relative file names in every
        // branch below refer to the working directory.
        if (::chdir(values[1].c_str()) != 0) {
            screenMessage("Illegal directory in: " + values[1]);
            continue;
        }
        const StartNames names = completeNames(values[2], values[3]);
        // The completed names go back into the fields, so the next round of the form shows "abc"
        // as abc.zix.
        values[2] = names.inp;
        values[3] = names.lst;
        base = names.base;
        if (result == 3) {
            int status = 0;
            if (!inputFileExists(names.inp, status)) {
                // A new file is made only when the old one is absent and the look-up itself
                // reported no error; a negative status from either step returns to the form.
                if (status == 0) newinp(names.inp, 80, base, 80, status);
                if (status < 0) continue;
            }
            // browseInputFile is handed no name, so the job files are set before it is called.
            control::setJobFiles(names.inp, names.lst);
            int r = 0;
            screen::browseInputFile(r);
            continue;
        }
        if (result == 4) {
            std::string name = values[2];
            int used = static_cast<int>(name.size()), status = 0;
            selinp(values[1], static_cast<int>(values[1].size()), name, 80, used, status);
            if (status == 0) {
                values[2] = name;
                const std::size_t dot = name.find('.');
                // The listing name follows the chosen file: both "test.zix" and "test" give
                // test.out, replacing what the output field held.
                values[3] = (dot == std::string::npos ? name + "." : name.substr(0, dot + 1)) + "out";
            }
            continue;
        }
        // OK: the home directory and the six lines of Korvane.cfg; the lines
        // after the sixth are kept.
        std::string home = values[0];
        if (!home.empty() && home.back() != '/') home += '/';
        control::setHomeDirectory(home);
        std::vector<std::string> lines(values.begin(), values.end());
        // The font lines stand as the font dialog wrote them; a file without
        // them gets the window's.
        const std::vector<std::string> fonts = screen::fontLines();
        // Each font line is decided by itself: with five old lines, the fifth is kept and the
        // sixth comes from fonts[1].
        for (std::size_t i = 4; i < 6; ++i) lines.push_back(i < old.size() ? old[i] : fonts[i - 4]);
        for (std::size_t i = 6; i < old.size(); ++i) lines.push_back(old[i]);
        // A failed write is only reported; the start still goes on with answer 1.
        if (platform::replaceTextFile(path, lines) != 0)
            screenMessage("Error writing file: " + path);
        inp = names.inp;
        lst = names.lst;
        answer = 1;
        return;
    }
}

}  // namespace zix::program
