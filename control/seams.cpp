/*
 * Gives the run core one fixed set of calls into higher layers, whether or not those layers are
 * present. For each service group there is a batch table of plain functions and a seam that starts
 * out on that table. An install function swaps the table, and the forwarding functions look the
 * table up at the time of the call, so core code needs no test for a missing layer. The batch
 * functions do nothing or give a neutral answer, except the end text, which is really built here.
 */
#include "control/seams.h"

#include <algorithm>

#include "control/plat.h"
#include "control/runctl.h"
#include "platform/seam.h"

namespace zix::control {

namespace {

bool batchWindowLive() { return false; }
void batchMessageBox(const std::string&, const std::string&, int) {}
void batchProgress(std::string_view, int, int, int) {}
void batchEndWait(std::string& text, int len, int& n) { stampEndText(text, len, n); }
// Answers 1 (yes), so automatic re-runs carry on when nobody is there to be asked.
int batchGoOn(const std::string&, const std::string&) { return 1; }
void batchGraphics(int*, int*, int, int&, std::string_view, int, int, int) {}

// The entries are matched to the fields of ScreenServices by position, so a new service must be
// added at the same place in both.
const ScreenServices kBatchServices{batchWindowLive, batchMessageBox, batchProgress,
                                    batchEndWait,    batchGoOn,       batchGraphics};
platform::Seam<ScreenServices> g_screen{kBatchServices};

void batchClose() {}
const StructureServices kBatchStructure{batchClose};
platform::Seam<StructureServices> g_structure{kBatchStructure};

void batchMixQueue() {}
const PhasingServices kBatchPhasing{batchMixQueue};
platform::Seam<PhasingServices> g_phasing{kBatchPhasing};

int batchCheckLines(const std::vector<std::string>&, std::string&) { return 0; }
const RefinementServices kBatchRefinement{batchCheckLines};
platform::Seam<RefinementServices> g_refinement{kBatchRefinement};

void batchModelWindow(int) {}
void batchUnsetModelDisplay() {}
const ModelWindowServices kBatchModelWindow{batchModelWindow, batchUnsetModelDisplay};
platform::Seam<ModelWindowServices> g_modelWindow{kBatchModelWindow};

}  // namespace

void installScreenServices(const ScreenServices* services) { g_screen.install(services); }

const ScreenServices& screenServices() { return g_screen(); }

// With n = 9 and text "Run ended", the status becomes "At 12:34:56 Run ended" padded to 80, n
// becomes 21, and the first 21 characters of text are overwritten with it.
std::string stampEndText(std::string& text, int len, int& n) {
    std::string t(12, ' ');
    int tl = 0;
    timestr(t, 12, tl);
    // A negative n counts as 0 and an n beyond the text is cut to its size.
    const std::string head =
        text.substr(0, std::min<std::size_t>(text.size(), static_cast<std::size_t>(std::max(n, 0))));
    std::string status = padded(t + head, 80);
    n += 12;
    // Text is widened to len first, so that the longer stamped version has room; what still does
    // not fit is cut, though n counts it.
    if (static_cast<int>(text.size()) < len) text.resize(static_cast<std::size_t>(len), ' ');
    text.replace(0, std::min<std::size_t>(static_cast<std::size_t>(n), text.size()),
                 status.substr(0, std::min<std::size_t>(static_cast<std::size_t>(n), text.size())));
    return status;
}

void installStructureServices(const StructureServices* services) { g_structure.install(services); }

void closeStructure() { g_structure().close(); }

void installPhasingServices(const PhasingServices* services) { g_phasing.install(services); }

void runMixQueue() { g_phasing().mixQueue(); }

void installRefinementServices(const RefinementServices* services) { g_refinement.install(services); }

int checkRefinementLines(const std::vector<std::string>& lines, std::string& why) {
    // Cleared here because the batch check never touches why, and an old reason must not survive a
    // result of 0.
    why.clear();
    return g_refinement().checkLines(lines, why);
}

void installModelWindowServices(const ModelWindowServices* services) { g_modelWindow.install(services); }

void molwin(int mode) { g_modelWindow().molwin(mode); }

void unsetModelDisplay() { g_modelWindow().unsetModelDisplay(); }

}  // namespace zix::control
