#include "refine/lsq_directives.h"

#include <algorithm>
#include <iterator>

namespace zix::refine {
namespace {

// The keywords behind "iso", four letters each, in the order they are tested.
constexpr const char* kPacked = "defafulldiagblocnumbhydrprinanomrefiscaldampcyclverbcutocalcweig";
constexpr LsqKey kPackedKeys[] = {LsqKey::Cards, LsqKey::Cards, LsqKey::Cards, LsqKey::Cards, LsqKey::Numb,
                                  LsqKey::Hydr,  LsqKey::Prin,  LsqKey::Anom,  LsqKey::Refi,  LsqKey::Scal,
                                  LsqKey::Damp,  LsqKey::Cycl,  LsqKey::Verb,  LsqKey::Cuto,  LsqKey::Calc,
                                  LsqKey::Weig};

}  // namespace

LsqKey lsqKeyword(const std::string& word) {
    std::string w = word.substr(0, std::min<size_t>(4, word.size()));
    w.resize(4, ' ');
    if (w.compare(0, 3, "end") == 0) return LsqKey::End;
    if (w == "anom") return LsqKey::Anom;
    if (w == "anis") return LsqKey::Anis;
    if (w.compare(0, 3, "iso") == 0) return LsqKey::Iso;
    const std::string packed(kPacked);
    for (size_t k = 0; k < std::size(kPackedKeys); ++k)
        if (packed.compare(4 * k, 4, w) == 0) return kPackedKeys[k];
    return LsqKey::Unknown;
}

LsqDirective readLsqDirective(const DirectiveLine& line) {
    LsqDirective d;
    d.key = lsqKeyword(line.word);
    const bool numbers = line.numbersRead();
    switch (d.key) {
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
            if (d.count < 0 || line.count < d.count + 2) {
                d.error = true;
                break;
            }
            for (int k = 0; k < d.count; ++k) d.params.push_back(static_cast<float>(line.reals[static_cast<size_t>(k + 2)]));
            break;
        }
        default:
            break;
    }
    return d;
}

std::array<double, 6> anisotropicFromB(double b, const std::array<double, 6>& c) {
    std::array<double, 6> out{};
    for (size_t k = 0; k < 6; ++k) out[k] = b * c[k];
    return out;
}

}  // namespace zix::refine
