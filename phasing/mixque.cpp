// The mixed phase-and-Fourier loop over the stored sets: behind the running
// command the job gets "%phase" with the next set's "numb" and, unless one
// follows already, "%fourier", until the stored sets are used up.
#include "phasing/mixque.h"

#include <string>
#include <vector>

#include "control/autocont.h"
#include "control/runctl.h"
#include "platform/format.h"

using zix::control::JobQ;
using zix::control::jobq;
using zix::control::keytab;
using zix::control::kNumKeys;
using zix::control::padded;
using zix::control::queueBehindRunning;
using zix::control::rerunwords;
using zix::control::setMixedSetNumber;
using zix::platform::formatText;

namespace zix::phasing {

namespace {

constexpr int kKeptCommands = 5;

// Drops the commands before the last five (with their directive lines) when
// the running one stands beyond position 5; a job with more than four
// commands after the running one is left as it is.
void compactJob() {
    if (jobq.curpos <= kKeptCommands) return;
    const int d = jobq.ncmd - kKeptCommands;
    if (d <= 0 || d >= jobq.curpos) return;
    int dropped = 0;
    for (int c = 1; c <= d; ++c) dropped += jobq.ndir[static_cast<size_t>(c)];
    for (int i = 1; i + dropped <= JobQ::maxdir; ++i) jobq.dir[static_cast<size_t>(i)] = jobq.dir[static_cast<size_t>(i + dropped)];
    for (int i = JobQ::maxdir - dropped + 1; i <= JobQ::maxdir; ++i) jobq.dir[static_cast<size_t>(i)].clear();
    jobq.dirptr -= dropped;
    for (int i = 1; i <= kKeptCommands; ++i) {
        const size_t to = static_cast<size_t>(i), from = static_cast<size_t>(d + i);
        jobq.code[to] = jobq.code[from];
        jobq.ndir[to] = jobq.ndir[from];
        jobq.result[to] = jobq.result[from];
        jobq.result[from] = " ";
    }
    for (int i = kKeptCommands + 1; i <= jobq.ncmd; ++i) {
        jobq.code[static_cast<size_t>(i)] = 0;
        jobq.ndir[static_cast<size_t>(i)] = 0;
    }
    jobq.ncmd -= d;
    jobq.curpos -= d;
}

}  // namespace

void mixque() {
    compactJob();
    bool fourierFollows = false;
    for (int c = jobq.curpos + 1; c <= jobq.ncmd; ++c) {
        jobq.result[static_cast<size_t>(c)] = " ";
        const int code = jobq.code[static_cast<size_t>(c)];
        if (code > 0 && code <= kNumKeys && keytab[static_cast<size_t>(code)].compare(0, 3, "fou") == 0)
            fourierFollows = true;
    }
    const int numb = rerunwords.numb + 1;
    setMixedSetNumber(numb);
    if (numb > rerunwords.nsets) return;
    std::vector<std::string> lines = {padded("%phase", 14), formatText("(4hnumb,i10)", {numb})};
    if (!fourierFollows) lines.push_back(padded("%fourier", 14));
    queueBehindRunning(lines);
}

}  // namespace zix::phasing
