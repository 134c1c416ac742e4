// The output section: the peaks of the last search interpreted as atoms,
// moved onto their special positions, given their species codes and
// reported with the restrictions of the special positions.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "control/runctl.h"
#include "control/section.h"
#include "crystal/speclib.h"
#include "lists/crystal_lists.h"
#include "lists/peak_list.h"
#include "phasing/fourier_section.h"
#include "phasing/interp.h"
#include "platform/format.h"

using zix::control::listing;
using zix::control::listingWithTitle;
using zix::control::setLastResidual;
using zix::crystal::clearRestrictionLine;
using zix::crystal::fltorg;
using zix::crystal::rstlin;
using zix::crystal::sitnam;
using zix::crystal::sitsym;
using zix::crystal::spcini;
using zix::lists::celcon;
using zix::lists::kMaxPeaks;
using zix::lists::pklab;
using zix::lists::pktab;
using zix::platform::formatText;

namespace zix::phasing {

namespace {

// Five characters from a label "El(12)": the element in 1-2 (first
// letter upper case), the number right-aligned in 3-5.
std::string peakName(const std::string& label) {
    // "FE(12)" becomes "Fe 12" and "C(3)" becomes "C   3". A label without a bracket gives its
    // first two characters and a blank number.
    std::string element, number;
    const size_t open = label.find('(');
    if (open == std::string::npos) {
        element = label.substr(0, std::min<size_t>(2, label.size()));
    } else {
        element = label.substr(0, open);
        const size_t close = label.find(')', open);
        number = label.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
    }
    element.erase(std::remove(element.begin(), element.end(), ' '), element.end());
    number.erase(std::remove(number.begin(), number.end(), ' '), number.end());
    element = element.substr(0, std::min<size_t>(2, element.size()));
    for (char& c : element) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (!element.empty()) element[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(element[0])));
    element.resize(2, ' ');
    // The cut to three characters keeps 3 - number.size() from wrapping round in the unsigned
    // arithmetic below.
    number = number.substr(0, std::min<size_t>(3, number.size()));
    return element + std::string(3 - number.size(), ' ') + number;
}

// The site of a peak: multiplicity (codes[9]) and special position.
struct Site {
    int site[144] = {};
    double result[11] = {};
    int codes[10] = {};
};

// Only the coordinates of the peak are handed over, with the other atom entries 0. On return the
// first three values of result hold the position that outsec stores back.
Site siteOf(int i, int mode, const std::string& name, int serial) {
    Site s;
    const auto u = static_cast<size_t>(i);
    const double atom[11] = {pktab.x[u], pktab.y[u], pktab.z[u], 0, 0, 0, 0, 0, 0, 0, 0};
    sitsym(s.site, atom, s.result, s.codes, name, serial, 0, mode);
    return s;
}

}  // namespace

// Settles the peak codes, then goes over the peaks twice: first to set occupancies and move peaks
// onto special positions, then to turn codes into species numbers and list the atoms. It changes
// the shared peak table, the recycling residual and, when recycle is 0, the print level of the
// run.
void outsec(FourierRun& run, PeakCodes& result, int mode) {
    RecyclingRun& rcyc = run.recycling;
    const int npk = std::min(pktab.npk, kMaxPeaks);
    if (run.dir.recycle == 0) run.printLevel = 3;
    const int print = run.printLevel;
    const int n = celcon.nsp;

    auto interpret = [&](int m) {
        result.fill(0);
        pkint(result, m, print, run.interpret, run.fixed);
    };
    if (run.step == 0) {
        interpret(mode);
        // Keeps the first peak even if it was to be neglected: code 100 becomes species n in the
        // loop below, with fragment 0.
        if (result[1] == kNeglectedPeak) result[1] = 100;
    } else if (run.step == 1000) {
        interpret(run.dir.verbose ? 3 : 2);
    } else if (mode != 5 && run.step != 2000) {
        // Gives all peaks the first species that is not hydrogen. Codes count species backwards:
        // with n = 3 and no hydrogen, 301 turns into species 1; with hydrogen first, 201 turns
        // into species 2.
        const int v = n - (celcon.atnum[1] == 1 ? 1 : 0);
        for (int i = 1; i <= npk; ++i) result[static_cast<size_t>(i)] = 100 * v + 1;
    }

    // With recycle at 100 or -100 the residual of the earlier pass is put back; otherwise the
    // present one is saved for such a later call. Step 1000 always saves.
    if (std::abs(run.dir.recycle) == 100 && run.step != 1000) {
        rcyc.r = rcyc.prevR;
    } else {
        rcyc.prevR = rcyc.r;
    }
    setLastResidual(rcyc.r);

    spcini();
    if (print > 1) {
        listingWithTitle("(/,/,' ',78('+'),/,/,26X,'***   Output section  ***',/,/,2X,20A4,/,/)");
        if (100.0 * rcyc.r > 0.0) listing("(/,' Final residual value =',F7.2,'% ',4I4,/,/,/)", {100.0 * rcyc.r, 0, 0, 0, 0});
        fltorg();
    }

    bool special = false;
    for (int i = 1; i <= npk; ++i) {
        const Site s = siteOf(i, 2, std::string(8, ' '), i);
        if (s.codes[9] > 1) {
            // A peak on a special position is shared by symmetry, so multiplicity 2 gives
            // occupancy 0.5. This loop comes first so that the listing below shows the new
            // occupancies and coordinates.
            lists::setPeakOccupancy(i, static_cast<float>(1.0 / s.codes[9]));
            lists::setPeakSite(i, static_cast<float>(s.result[0]), static_cast<float>(s.result[1]),
                            static_cast<float>(s.result[2]));
            special = true;
        }
    }
    if (print > 1) listing("(/,' Serial   Atom  Height',5X,'x',7X,'y',7X,'z',2X,'     Occ.   B[iso] Frag',/) ");

    std::vector<std::string> restrictions;
    for (int i = 1; i <= npk; ++i) {
        const auto u = static_cast<size_t>(i);
        const std::string name = peakName(pklab.lab[u]);
        int r = result[u];
        int sign = 1, fragment = 0;
        if (r < 0) {
            sign = -1;
            r = -r;
            // A negative code beyond the last species marks a neglected peak. Its result and
            // stored code become 0 while k becomes n + 1, which selects the listing line without B
            // and fragment.
            if (r / 100 > n) {
                r = 0;
                sign = 0;
            }
        } else {
            fragment = r % 100;
        }
        // Turns the backward count into the species number. With n = 4, code 302 gives species 2,
        // fragment 2 and stored code 202; -302 gives -2 and -200, as a negative code loses its
        // fragment.
        const int k = n - r / 100 + 1;
        result[u] = sign * k;
        lists::setPeakCode(i, sign * (100 * k + fragment));

        // The restriction text is a shared buffer, so it is cleared for each peak before the site
        // analysis; otherwise text of the peak before could remain in it.
        clearRestrictionLine();
        const Site s = siteOf(i, print > 1 ? 3 : 2, name, i);
        if (s.codes[9] > 1) {
            int key = 0;
            sitnam(s.site, s.codes, 0, key);
            lists::setPeakSite(i, static_cast<float>(s.result[0]), static_cast<float>(s.result[1]),
                            static_cast<float>(s.result[2]));
            std::string line(rstlin.text, sizeof rstlin.text);
            const std::string head = formatText("(' ',I4,')',3X,A6)", {i, " " + name});
            line.replace(0, head.size(), head);
            // The lines are held back because the atom table is still being written; they follow
            // it under their own heading.
            restrictions.push_back(line.substr(0, 70));
        }
        if (print > 1) {
            const int height = static_cast<int>(pktab.height[u] + 0.5f);
            if (k <= n)
                listing("(' ',I4,')',3X,A6,I6,2X,3F8.3,F8.3,F8.2,I4)",
                        {i, " " + name, height, pktab.x[u], pktab.y[u], pktab.z[u], pktab.occ[u], pktab.b[u], fragment});
            else
                listing("(' ',I4,')',3X,A6,I6,2X,3F8.3,F8.3,8X,'    ')",
                        {i, " " + name, height, pktab.x[u], pktab.y[u], pktab.z[u], pktab.occ[u]});
        }
    }
    if (special && print > 1) {
        listing("(/,31X,'Restrictions  on',/,' Serial   Atom        ','L.Sq. shifts & Thermal Parameters        Site',/,21X,'X   Y   Z  11  22   33   23   13   12',/)");
        for (const std::string& line : restrictions) listing("(A)", {line});
    }
}

}  // namespace zix::phasing
