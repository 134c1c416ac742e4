/*
 * Loads a small ball model from a text file and draws it over the whole window. The reader hands
 * back the atoms together with a status, and drawing goes ahead only on status 0. With any other
 * status the atoms read so far are dropped and the status picks the wording of a screen message.
 * Both ways out after the window check end with busycur(0).
 */
#include "program/splash.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "control/msgout.h"
#include "control/runctl.h"
#include "model/startpic.h"
#include "model/store.h"
#include "platform/format.h"
#include "platform/text.h"
#include "program/startup.h"
#include "screen/screen.h"

namespace zix::program {

std::vector<model::BallAtom> readStartupModel(const std::string& path, int& status) {
    std::vector<model::BallAtom> atoms;
    std::ifstream in(path);
    if (!in) {
        // A failed open must not leave status at 0, so -1 steps in when errno was not set. splash
        // compares with 6416 to choose the missing-file text.
        status = errno == ENOENT ? 6416 : (errno != 0 ? errno : -1);
        return atoms;
    }
    status = 0;
    std::string line;
    int n = 0;
    if (!std::getline(in, line) || !(std::istringstream(line) >> n) || n < 0 || n > model::kMaxEntries) {
        status = -1;
        return atoms;
    }
    for (int i = 0; i < n; ++i) {
        model::BallAtom a;
        if (!std::getline(in, line)) break;
        std::istringstream s(line);
        if (!(s >> a.label >> a.x >> a.y >> a.z >> a.bondrad >> a.disprad >> a.colour)) {
            status = -1;
            break;
        }
        if (a.label.size() > 8) a.label.resize(8);
        atoms.push_back(a);
    }
    // A file that ends early leaves the loop with status still 0, and only this count shows it: 3
    // announced but two lines present gives -1, with the two atoms still returned.
    if (static_cast<int>(atoms.size()) != n) status = -1;
    return atoms;
}

void splash() {
    using screen::grfgeom;
    if (!screen::windowOpen()) return;
    screen::setclip(0, 0, grfgeom.width, grfgeom.height);
    const std::string home = platform::trimmed(control::runctl.home);
    const std::string name = home + "Korvane.zeo";
    int ios = 0;
    const std::vector<model::BallAtom> atoms = readStartupModel(name, ios);
    if (ios != 0) {
        const std::string text = ios == 6416 ? platform::formatText("(' File not found, file is: ',A)", {name})
                                             : platform::formatText("(' Open error, code =',I5,' file is ',A)", {ios, name});
        control::msgout(control::kMsgScreenOnly, text, static_cast<int>(text.size()), 1);
        screen::busycur(0);
        return;
    }
    model::showBallModel(atoms);
    screen::busycur(0);
}

}  // namespace zix::program
