#include "program/mainprg.h"

#include <cerrno>
#include <cstdlib>
#include <string>

#include "control/plat.h"
#include "program/rdjob.h"
#include "control/runctl.h"
#include "control/seams.h"
#include "control/stop.h"
#include "lists/strfile.h"
#include "model/window.h"
#include "session/session.h"
#include "phasing/mixque.h"
#include "platform/display.h"
#include "platform/format.h"
#include "platform/units.h"
#include "refine/lsq_directives.h"
#include "screen/enddisp.h"
#include "screen/screen.h"

using zix::control::drwend;
using zix::control::exitError;
using zix::control::exitOk;
using zix::control::fnames;
using zix::control::installPhasingServices;
using zix::control::jobq;
using zix::control::noteRunFailure;
using zix::control::PhasingServices;
using zix::control::padded;
using zix::control::runctl;
using zix::control::setPlatform;
using zix::control::setProgramId;
using zix::control::setStructureNames;
using zix::control::startJobWords;
using zix::control::zixstop;
using zix::lists::closeStructureFile;
using zix::phasing::mixque;
using zix::platform::trimmedFileName;
using zix::platform::windowFactoryInstalled;
using zix::platform::writeFormatted;
using zix::screen::busycur;
using zix::screen::connectScreen;
using zix::screen::finwait;
using zix::screen::grfgeom;
using zix::screen::grfopen;
using zix::screen::grftitle;

namespace zix::program {

namespace {

// A real window can be had only through the window factory that the
// executable installs (the SDL backend), and only on a display.
bool displayWanted() {
    return windowFactoryInstalled() && platform::displayNamed();
}

}  // namespace

// The higher layers' services in the lower ones' seams.
void connectLayers() {
    connectScreen();
    static const PhasingServices kPhasing{&mixque};
    installPhasingServices(&kPhasing);
    refine::installLsqLinesCheck();
    model::connectModelWindow();
    session::connectSession();
}

void mainprg() {
    connectLayers();
    setProgramId(11);
    // A window is wanted when there is a display to show it on; the window
    // layer still falls back to a batch run (window mode 0) when it cannot
    // open one. Without a display the run is a batch run from the start, so
    // that nothing ever waits for a click.
    screen::setWindowWanted(displayWanted());
    int shown = 0;
    int status = 0;
    bool firstpass = true;
    while (true) {
        startJobWords();
        screen::keepStartSize();
        screen::offerAllMenuActions();
        model::resetDisplayDefaults();

        inpproc(status, shown);
        if (status < 0) break;

        int endfl = -1;
        setStructureNames(firstpass ? std::string("struct") : trimmedFileName(fnames.name));
        firstpass = false;

        std::string line(80, ' ');
        int linelen = 0, initd = 0, menufl = 0;
        rdjob(line, linelen, initd, endfl, menufl, status);
        if (status < 0) {
            // Only an interactive start can ask for other files; a start
            // from the command line would read the same files again.
            if (grfgeom.wmode == 1 && grfgeom.open == 1 && runctl.platform == 1) continue;
            break;
        }
        if (grfgeom.wmode == 1 && grfgeom.open == 0) {
            grfopen();
            if (runctl.platform < 0) setPlatform(1);
            drwend();
            busycur(1);
        }
        status = 0;
        grftitle();
        runjob(endfl, status);
        break;
    }

    // Run end. A job whose listing holds an ERROR message never ends ok.
    if (status >= 0 && runctl.errorsReported > 0) status = -1;
    if (status < 0) noteRunFailure(jobq.curpos, "");
    std::string text = padded(status < 0 ? " ZIX97 ends in error" : " ZIX97 ends ok      ", 80);
    int n = 20;
    if (status != -2) finwait(text, 80, n);
    closeStructureFile();
    writeFormatted(runctl.lstunit, "(/,/,' ',A)", {text.substr(0, static_cast<std::size_t>(n))});
    if (status < 0) zixstop(exitError, "ERROR");
    zixstop(exitOk, "OK");
}

}  // namespace zix::program
