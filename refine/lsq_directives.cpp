/*
 * Turns directive lines into a key with checked arguments, and tests a whole list of such lines
 * without applying them. lsqKeyword picks the key, and readLsqDirective uses it to decide which
 * arguments are allowed. It only fills its result, which lsqset later copies into the control
 * words. checkLsqLines sends lines through the same reader, except inside a run of condition
 * cards, where the card reader sees them first.
 */
#include "refine/lsq_directives.h"

#include <algorithm>
#include <iterator>

#include "control/seams.h"
#include "refine/cards.h"

using zix::control::DirectiveLine;
using zix::control::installRefinementServices;
using zix::control::RefinementServices;
using zix::control::splitDirectiveLine;

namespace zix::refine {
namespace {

// The keywords behind "iso", four letters each, in the order they are tested.
constexpr const char* kPacked = "defafulldiagblocnumbhydrprinanomrefiscaldampcyclverbcutocalcweig";
// Entry k belongs to the four letters at offset 4k of kPacked, so both must change together:
// "numb" at offset 16 is entry 4.
constexpr LsqKey kPackedKeys[] = {LsqKey::Cards, LsqKey::Cards, LsqKey::Cards, LsqKey::Cards, LsqKey::Numb,
                                  LsqKey::Hydr,  LsqKey::Prin,  LsqKey::Anom,  LsqKey::Refi,  LsqKey::Scal,
                                  LsqKey::Damp,  LsqKey::Cycl,  LsqKey::Verb,  LsqKey::Cuto,  LsqKey::Calc,
                                  LsqKey::Weig};

}  // namespace

LsqKey lsqKeyword(const std::string& word) {
    std::string w = word.substr(0, std::min<size_t>(4, word.size()));
    // Padding lets shorter words be compared at full width; "isotropic" is cut to "isot", which
    // the three-letter test accepts.
    w.resize(4, ' ');
    if (w.compare(0, 3, "end") == 0) return LsqKey::End;
    if (w == "anom") return LsqKey::Anom;
    if (w == "anis") return LsqKey::Anis;
    if (w.compare(0, 3, "iso") == 0) return LsqKey::Iso;
    const std::string packed(kPacked);
    // Stepping by whole keywords keeps letters that straddle two of them, such as "lldi", from
    // matching.
    for (size_t k = 0; k < std::size(kPackedKeys); ++k)
        if (packed.compare(4 * k, 4, w) == 0) return kPackedKeys[k];
    return LsqKey::Unknown;
}

// An unknown keyword leaves error false, so callers must test the key as well.
LsqDirective readLsqDirective(const DirectiveLine& line) {
    LsqDirective d;
    d.key = lsqKeyword(line.word);
    const bool numbers = line.numbersRead();
    switch (d.key) {
        // A bare "anom" keeps the default 0 (on), and "off" matches as "of".
        case LsqKey::Anom: {
            // No word, or a word compared on two letters with "on" and "of".
            if (line.rem < 0) break;
            const std::string two = line.rest.substr(0, 2);
            if (two == "on") d.anomalous = 0;
            else if (two == "of") d.anomalous = -1;
            else d.error = true;
            break;
        }
        case LsqKey::Numb:
        case LsqKey::Damp:
        case LsqKey::Cycl:
        case LsqKey::Verb:
        case LsqKey::Cuto:
            // The count is tested first because element 0 is read below.
            if (!numbers || line.count != 1) {
                d.error = true;
                break;
            }
            d.value = line.reals[0];
            d.ivalue = line.ints[0];
            break;
        case LsqKey::Hydr:
        case LsqKey::Prin:
        case LsqKey::Refi:
        case LsqKey::Scal:
        case LsqKey::Calc:
            if (!numbers || line.count != 0) d.error = true;
            break;
        case LsqKey::Weig: {
            if (!numbers || line.count < 1) {
                d.error = true;
                break;
            }
            d.scheme = line.ints[0];
            if (line.count == 1) break;
            d.count = line.ints[1];
            // The scheme and p come before the p values: "weig 2 3" needs three more numbers, five
            // in all, read from index 2.
            if (d.count < 0 || line.count < d.count + 2) {
                d.error = true;
                break;
            }
            for (int k = 0; k < d.count; ++k) d.params.push_back(static_cast<float>(line.reals[static_cast<size_t>(k + 2)]));
            break;
        }
        // "anis" and "iso" pass unchecked here; lsqset resolves their atom names from the rest of
        // the line.
        default:
            break;
    }
    return d;
}

int checkLsqLines(const std::vector<std::string>& lines, std::string& why) {
    // Cards run from their keyword line to "end" or to the first line that
    // is no card, which is read as a directive again.
    constexpr int kAnyCapacity = 100000;
    CardList cards;
    const auto readOne = [&](const std::string& line) {
        const size_t errors = cards.errors.size();
        const CardRead r = readCard(cards, static_cast<int>(cards.cards.size()) + 1, line, kAnyCapacity);
        // Errors accumulate over the calls, so only one added by this card may serve as the
        // reason.
        if (r == CardRead::Rejected)
            why = cards.errors.size() > errors ? cards.errors.back() : "condition card left out";
        return r;
    };
    bool inCards = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        const int number = static_cast<int>(i) + 1;
        DirectiveLine d;
        if (!splitDirectiveLine(lines[i], d)) continue;
        if (inCards) {
            const CardRead r = readOne(lines[i]);
            if (r == CardRead::Rejected) return number;
            if (r == CardRead::End) inCards = false;
            // A line that is no card falls through to the directive reader; a card or the closing
            // "end" is used up.
            if (r != CardRead::NotCard) continue;
            inCards = false;
        }
        const LsqDirective dir = readLsqDirective(d);
        if (dir.key == LsqKey::Unknown) {
            why = "unknown directive";
            return number;
        }
        if (dir.error) {
            why = "wrong arguments";
            return number;
        }
        // "defa" opens no run, so the line after it is read as a directive.
        if (dir.key == LsqKey::Cards && d.key() != "defa") {
            inCards = true;
            if (readOne(lines[i]) == CardRead::Rejected) return number;
        }
    }
    return 0;
}

void installLsqLinesCheck() {
    // Static, because its address is handed over and must outlive this call.
    static const RefinementServices kRefinement{&checkLsqLines};
    installRefinementServices(&kRefinement);
}

std::array<double, 6> anisotropicFromB(double b, const std::array<double, 6>& c) {
    std::array<double, 6> out{};
    for (size_t k = 0; k < 6; ++k) out[k] = b * c[k];
    return out;
}

}  // namespace zix::refine
