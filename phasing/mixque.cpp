// The mixed phase-and-Fourier loop over the stored sets: behind the running
// command the job gets "%phase" with the next set's "numb" and, unless one
// follows already, "%fourier", until the stored sets are used up.
#include "phasing/mixque.h"

#include <string>
#include <vector>

#include "control/autocont.h"
#include "control/runctl.h"
#include "platform/format.h"

using zix::control::blankFollowingResults;
using zix::control::compactJob;
using zix::control::jobq;
using zix::control::keytab;
using zix::control::kNumKeys;
using zix::control::padded;
using zix::control::queueBehindRunning;
using zix::control::rerunwords;
using zix::control::setMixedSetNumber;
using zix::platform::formatText;

namespace zix::phasing {

// Commands kept up to the running one when the job is compacted.
constexpr int kKeptCommands = 5;

void mixque() {
    compactJob(kKeptCommands);
    blankFollowingResults();
    bool fourierFollows = false;
    for (int c = jobq.curpos + 1; c <= jobq.ncmd; ++c) {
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
