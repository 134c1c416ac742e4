#include "lists/listlayout.h"

#include <cmath>
#include <cstdio>

#include "lists/layout/cell.h"
#include "lists/layout/content.h"
#include "lists/layout/normalized.h"
#include "lists/layout/phase_sets.h"
#include "lists/layout/pseudo.h"
#include "lists/layout/ranges.h"
#include "lists/layout/reflections.h"
#include "lists/layout/relations.h"
#include "lists/layout/symmetry.h"

namespace zix {

namespace {

// Word w of the list as a count stored as a real, or -1 when the list is
// too short or the value is not a sane count.
int realCount(std::span<const Word> list, int w) {
    if (w < 1 || w > static_cast<int>(list.size())) return -1;
    float v = list[w - 1].r();
    if (!(v >= 0.0f) || v > 1.0e7f) return -1;
    return static_cast<int>(v);
}

// Lists 5 and 35: header, overall values, 38-word atom records, then the
// optional bond table (a count and entries of integers).
WordKind atomListKind(int w, std::span<const Word> list) {
    if (w <= 36) return WordKind::Real;
    int off = realCount(list, 9);
    int len = realCount(list, 10);
    int n = realCount(list, 11);
    if (off < 0 || len <= 0 || n < 0) return WordKind::Real;
    int r = w - off - 1;  // 0-based position behind the header
    if (r < 0) return WordKind::Real;
    if (r < n * len) {
        int f = r % len + 1;
        if (f == 1 || (f >= 14 && f <= 17)) return WordKind::Text;
        return WordKind::Real;
    }
    float flag = list.size() >= 12 ? list[11].r() : 0.0f;
    return flag == 1.0f ? WordKind::Int : WordKind::Real;
}

// Lists 15, 30 and 32.
WordKind peakListKind(int w, std::span<const Word> list) {
    if (w <= 11 || w == 14 || (w >= 19 && w <= 30)) return WordKind::Real;
    if (w == 12 || w == 13 || w == 15 || (w >= 16 && w <= 18)) return WordKind::Int;
    int n = realCount(list, 8);
    if (n < 0) return WordKind::Real;
    int r = w - 31;
    if (r < 11 * n) {
        int f = r % 11 + 1;
        if (f <= 3) return WordKind::Int;
        if (f <= 9) return WordKind::Real;
        return WordKind::Text;
    }
    float flag = list.size() >= 10 ? list[9].r() : 0.0f;
    if (flag != 1.0f) return WordKind::Real;
    // Bond table: a count and that many triples.
    int base = 31 + 11 * n;
    if (base - 1 >= static_cast<int>(list.size())) return WordKind::Int;
    int c = list[base - 1].i();
    if (c >= 0 && w <= base + 3 * c) return WordKind::Int;
    return WordKind::Real;
}

}  // namespace

WordKind lstkind(int t, int w, std::span<const Word> list, int hdrlen) {
    if (w <= 5) return WordKind::Real;
    if (lists::inv::isRelationList(t, hdrlen)) return lists::inv::kind(w);
    switch (t) {
        case 1:
            return lists::l1::kind(w);
        case 2:
            return lists::l2::kind(w, lists::ConstWordView(list));
        case 3:
            return lists::l3::kind(w);
        case 5:
        case 35:
            return atomListKind(w, list);
        case 6:
            return lists::l6::kind(w, lists::ConstWordView(list), hdrlen);
        case 7:
            return lists::l7::kind(w);
        case 15:
        case 30:
        case 32:
            return peakListKind(w, list);
        case 16:
        case 17:
            return lists::sets::kind(w, lists::ConstWordView(list), hdrlen);
        case 18:
            return lists::l18::kind(w);
        case 19:
            return lists::l19::kind(w);
        default:
            return WordKind::Real;
    }
}

const char* kindtag(WordKind k) {
    switch (k) {
        case WordKind::Int: return "I";
        case WordKind::Text: return "T";
        default: return "R";
    }
}

std::string kindtext(Word v, WordKind k) {
    char buf[64];
    switch (k) {
        case WordKind::Int:
            std::snprintf(buf, sizeof buf, "%d", v.i());
            return buf;
        case WordKind::Text: {
            std::string s = "'";
            for (char c : v.text()) s += (c >= 32 && c < 127) ? c : '?';
            return s + "'";
        }
        default:
            std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v.r()));
            return buf;
    }
}

}  // namespace zix
