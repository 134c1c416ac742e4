/*
 * Finds whether a stored word is an integer, a real or text by passing its list type and position
 * to that type's layout, then prints it in that kind. The strict lookup may come back empty; the
 * lenient one wraps it and falls back to a real. Nothing is kept between calls, so the caller
 * supplies the list words and directory header length each time.
 */
#include "lists/listlayout.h"

#include <cmath>
#include <cstdio>

#include "lists/layout/atoms.h"
#include "lists/layout/cell.h"
#include "lists/layout/content.h"
#include "lists/layout/limits.h"
#include "lists/layout/list_header.h"
#include "lists/layout/normalized.h"
#include "lists/layout/peaks.h"
#include "lists/layout/phase_sets.h"
#include "lists/layout/pseudo.h"
#include "lists/layout/ranges.h"
#include "lists/layout/reflections.h"
#include "lists/layout/conditions.h"
#include "lists/layout/parameter_map.h"
#include "lists/layout/relations.h"
#include "lists/layout/symmetry.h"
#include "lists/layout/weighting.h"

using zix::platform::Word;

namespace zix::lists {

std::optional<WordKind> knownWordKind(int t, int w, std::span<const Word> list, int hdrlen) {
    const ConstWordView view(list);
    if (w <= head::kLength) return WordKind::Real;
    // Must precede the switch: type 12 takes the relationship layout only when hdrlen is 19, and
    // otherwise reaches case 12 below.
    if (inv::isRelationList(t, hdrlen)) return inv::kind(w);
    switch (t) {
        case 1: return l1::kind(w);
        case 2: return l2::kind(w, view);
        case 3: return l3::kind(w);
        case 4: return l4::kind(w);
        case 5:
        case 35: return l5::kind(w, view);
        case 6: return l6::kind(w, view, hdrlen);
        case 7: return l7::kind(w);
        case 12:
        case 36: return l12::kind(w);
        case 14: return l14::kind(w);
        case 15:
        case 30:
        case 32: return l15::kind(w, view);
        case 16:
        case 17: return sets::kind(w, view, hdrlen);
        case 18: return l18::kind(w);
        case 19: return l19::kind(w);
        case 22: return l22::kind(w);
        default: return std::nullopt;  // no layout of its own
    }
}

// Merges known reals with unknown words, so a check that refuses bad reals needs knownWordKind
// instead.
WordKind wordKindOf(int t, int w, std::span<const Word> list, int hdrlen) {
    return knownWordKind(t, w, list, hdrlen).value_or(WordKind::Real);
}

const char* wordKindTag(WordKind k) {
    switch (k) {
        case WordKind::Int: return "I";
        case WordKind::Text: return "T";
        default: return "R";
    }
}

std::string wordKindText(Word v, WordKind k) {
    char buf[64];
    switch (k) {
        case WordKind::Int:
            std::snprintf(buf, sizeof buf, "%d", v.i());
            return buf;
        case WordKind::Text: {
            std::string s = "'";
            // Bytes from 128 up fail one of the two tests whether char is signed or not.
            for (char c : v.text()) s += (c >= 32 && c < 127) ? c : '?';
            return s + "'";
        }
        default:
            // Nine significant digits tell any two finite single reals apart.
            std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v.r()));
            return buf;
    }
}

}  // namespace zix::lists
