/*
 * Turns the directive lines of one phasing command into a filled set of option values, or into an
 * error text at the first line it cannot accept. Each line passes a check that its numbers were
 * read, then a keyword chain that tests counts and ranges before a value is stored. Some rules
 * depend on several directives at once, so they are applied after the loop, where the order of the
 * lines no longer matters. On an error the returned values are only partly filled, so a caller
 * must look at the status first.
 */
#include "phasing/phadir.h"

#include <algorithm>
#include <cstdlib>

#include "control/section.h"
#include "platform/format.h"
#include "platform/text.h"

using zix::control::DirectiveLine;
using zix::control::DirInts;
using zix::control::DirReals;
using zix::platform::formatText;
using zix::platform::trimmed;

namespace zix::phasing {

namespace {

// The keyword of the restricted ("special") symbols taken first: like every
// keyword it is known by its first four letters.
const std::string kSpecialKey = std::string("special").substr(0, 4);

}  // namespace

// Three defaults depend on the arguments and are set before any line is read: minf, half of nr as
// the random count (nr = 301 gives 150), and the fixe value handed in, which survives unless a
// line replaces it.
PhadirResult phadir(const std::vector<DirectiveLine>& lines, int nr, bool electron, bool partial, int fixe) {
    PhadirResult out;
    PhaseDirectives& d = out.values;
    d.minf = electron ? 2.0 : 0.95;
    d.randomCount = nr / 2;
    d.fixe = fixe;
    auto inRange = [nr](int r) { return r >= 1 && r <= nr; };
    for (const DirectiveLine& line : lines) {
        const std::string copy = trimmed(line.text);
        const DirReals& rv = line.reals;
        const DirInts& iv = line.ints;
        const int count = line.count;
        // Unreadable numbers skip the whole keyword chain, so such a line gets the general
        // directive error even when its keyword is unknown.
        bool bad = !line.numbersRead();
        const std::string key = line.key();
        // Three-letter keywords are compared with the word itself, so a longer word that starts
        // with "set", "all" or "las" is accepted too.
        const std::string key3 = line.word.substr(0, 3);
        if (!bad) {
            if (key == "fixe") {
                // Reflections 1..n are held fixed: n lies within the list.
                bad = count != 1 || iv[0] < 0 || iv[0] > nr;
                if (!bad) d.fixe = iv[0];
            } else if (key == "seed") {
                bad = count != 1;
                if (!bad) d.seed = iv[0];
            } else if (key == "nops") {
                d.psiZero = 0;
            } else if (key == "nneg") {
                d.nnegFlag = 0;
            } else if (key == "nngq") {
                d.nngqFlag = 0;
            } else if (key == "nore") {
                d.noreFlag = 0;
            } else if (key == "test") {
                d.testFlag = 0;
            } else if (key == "mixe") {
                // Clears numb, so "numb 3" followed by "mixe" leaves numb at 0. In the other order
                // both stay set.
                d.mixe = 1;
                d.numb = 0;
            } else if (key == "numb") {
                bad = count != 1;
                if (!bad) d.numb = iv[0];
            } else if (key3 == "set") {
                bad = count != 1;
                if (!bad) d.setTrial = iv[0];
            } else if (key == "maxt") {
                bad = count < 1;
                if (!bad) d.maxt = iv[0];
            } else if (key == "rand") {
                bad = count > 1;
                if (!bad) {
                    d.random = 1;
                    if (count == 1 && iv[0] > 0) d.randomCount = iv[0];
                    // The upper bound applies to a given count and to the default alike: with nr =
                    // 100, "rand" gives 50 and "rand 98" gives 96.
                    d.randomCount = std::min(d.randomCount, nr - 4);
                }
            } else if (key == "orig") {
                bad = count == 0 || count % 2 != 0;
                for (int k = 0; !bad && k < count; k += 2) {
                    int r = iv[static_cast<size_t>(k)];
                    // The table has three fixed places and norigin runs on over several "orig"
                    // lines, so room is tested before each write.
                    if (!inRange(r) || d.norigin >= kMaxOrigin) {
                        bad = true;
                        break;
                    }
                    d.origR[static_cast<size_t>(d.norigin)] = r;
                    d.origPhi[static_cast<size_t>(d.norigin)] = iv[static_cast<size_t>(k + 1)];
                    ++d.norigin;
                    d.origFlag = 1;
                }
            } else if (key == "phas") {
                // Capacity is tested for the whole line before anything is stored: with 198 known
                // phases, a line of nine numbers would make 201 and is refused.
                bad = count == 0 || count % 3 != 0 || d.nphas + count / 3 > kMaxKnown;
                for (int k = 0; !bad && k < count; k += 3) {
                    int r = iv[static_cast<size_t>(k)];
                    if (!inRange(r)) {
                        bad = true;
                        break;
                    }
                    d.phasR.push_back(r);
                    d.phasPhi.push_back(iv[static_cast<size_t>(k + 1)]);
                    d.phasW.push_back(rv[static_cast<size_t>(k + 2)]);
                    ++d.nphas;
                }
            } else if (key == "perm") {
                bad = count < 1 || count > kMaxPerm;
                for (int k = 0; !bad && k < count; ++k) {
                    if (!inRange(iv[static_cast<size_t>(k)])) bad = true;
                    else d.perm.push_back(iv[static_cast<size_t>(k)]);
                }
            } else if (key == "list") {
                bad = count != 1;
                if (!bad) d.list = iv[0];
            } else if (key == "symb") {
                bad = count != 1 || iv[0] < 0 || iv[0] > 12;
                if (!bad) d.symb = iv[0];
            } else if (key == "twop") {
                bad = count != 1;
                if (!bad) d.twop = rv[0];
            } else if (key == "onep") {
                bad = count != 1 || rv[0] < 0;
                if (!bad) d.onep = iv[0];
            } else if (key == "prin") {
                bad = count != 1;
                if (!bad) d.printLevel = iv[0];
            } else if (key == "enan") {
                // Zero means no reflection. A negative number passes as long as its size is a
                // valid reflection number.
                bad = count != 1 || (iv[0] != 0 && !inRange(std::abs(iv[0])));
                if (!bad) d.enan = iv[0];
            } else if (key == kSpecialKey) {  // restricted-phase symbols taken first
                bad = count != 1 || iv[0] < 0 || iv[0] > 12;
                if (!bad) d.specialSymbols = iv[0];
            } else if (key == "tria") {
                bad = count < 1;
                // Numbers past the twentieth on a line are ignored without an error, whereas an
                // overlong "perm" line is refused.
                for (int k = 0; !bad && k < count && k < kMaxTrialList; ++k) d.trials.push_back(iv[static_cast<size_t>(k)]);
            } else if (key == "minf") {
                // The second value counts sets: at least one.
                bad = count < 1 || count > 2 || (count == 2 && iv[1] < 1);
                if (!bad) {
                    d.minf = rv[0];
                    if (count == 2) d.nsets = iv[1];
                }
            } else if (key == "tabl") {
                bad = count != 0;
                if (!bad) d.tabl = 1;
            } else if (key3 == "all") {
                bad = count != 0;
                if (!bad) d.printAll = 1;
            } else if (key3 == "las") {
                bad = count != 0;
                if (!bad) d.las = 1;
            } else {
                out.status = -1;
                out.message = formatText("(' Wrong directive in PHASE modulus:   ',A)", {copy});
                return out;
            }
        }
        if (bad) {
            out.status = -1;
            out.message = formatText("(22h Error in directive : ,a)", {copy});
            return out;
        }
    }
    if (!d.trials.empty()) d.triaFlag = 1;
    // Done after the loop so that "onep" and "phas" lines lose their effect in random mode
    // wherever they stand relative to "rand".
    if (d.random) {
        if (partial) {
            out.status = -1;
            out.message = formatText("(' RANDOM & PARTIAL directives are not compatible.')", {});
            return out;
        }
        d.onep = 0;
        d.nphas = 0;
        d.phasR.clear();
        d.phasPhi.clear();
        d.phasW.clear();
    }
    return out;
}

}  // namespace zix::phasing
