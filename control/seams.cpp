#include "control/seams.h"

#include <algorithm>
#include <atomic>

#include "control/plat.h"
#include "control/runctl.h"

namespace zix::control {

namespace {

bool batchWindowLive() { return false; }
void batchMessageBox(const std::string&, const std::string&, int) {}
void batchProgress(std::string_view, int, int, int) {}
void batchEndWait(std::string& text, int len, int& n) { stampEndText(text, len, n); }
int batchGoOn(const std::string&) { return 1; }
void batchGraphics(int*, int*, int, int&, std::string_view, int, int, int) {}

const ScreenServices kBatchServices{batchWindowLive, batchMessageBox, batchProgress,
                                    batchEndWait,    batchGoOn,       batchGraphics};

// Pointers, so that an installation seen by another thread is whole.
std::atomic<const ScreenServices*> g_screen{&kBatchServices};
std::atomic<void (*)()> g_structureClose{nullptr};
std::atomic<void (*)()> g_mixQueue{nullptr};

}  // namespace

void installScreenServices(const ScreenServices* services) {
    g_screen.store(services != nullptr ? services : &kBatchServices);
}

const ScreenServices& screenServices() { return *g_screen.load(); }

std::string stampEndText(std::string& text, int len, int& n) {
    std::string t(12, ' ');
    int tl = 0;
    timestr(t, 12, tl);
    const std::string head =
        text.substr(0, std::min<std::size_t>(text.size(), static_cast<std::size_t>(std::max(n, 0))));
    std::string status = padded(t + head, 80);
    n += 12;
    if (static_cast<int>(text.size()) < len) text.resize(static_cast<std::size_t>(len), ' ');
    text.replace(0, std::min<std::size_t>(static_cast<std::size_t>(n), text.size()),
                 status.substr(0, std::min<std::size_t>(static_cast<std::size_t>(n), text.size())));
    return status;
}

void installStructureClose(void (*close)()) { g_structureClose.store(close); }

void closeStructure() {
    if (auto close = g_structureClose.load()) close();
}

void installMixQueue(void (*queue)()) { g_mixQueue.store(queue); }

void runMixQueue() {
    if (auto queue = g_mixQueue.load()) queue();
}

namespace {
std::atomic<RefinementLinesCheck> g_refinementCheck{nullptr};
}  // namespace

void installRefinementLinesCheck(RefinementLinesCheck check) { g_refinementCheck.store(check); }

int checkRefinementLines(const std::vector<std::string>& lines, std::string& why) {
    why.clear();
    auto check = g_refinementCheck.load();
    return check ? check(lines, why) : 0;
}

}  // namespace zix::control
