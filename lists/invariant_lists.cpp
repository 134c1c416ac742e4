/*
 * Converts invariant-list items between named fields and packed integer words, and turns an item
 * into one line of text. The item types build most words through RelWord, whose pack and unpack
 * mirror each other, so a layout change must touch both directions.
 */
#include "lists/invariant_lists.h"

#include <cstdio>

#include "lists/layout/relations.h"

using zix::platform::Word;

namespace zix::lists {

RelWord RelWord::unpack(int w) {
    RelWord r;
    // Without the flag the largest word is 4095*131072 + 4095*32 + 31 = 2^29 - 1, so this
    // comparison alone detects it; it must come off before A is divided out.
    if (w >= kGroupFlag) {
        r.group = true;
        w -= kGroupFlag;
    }
    r.a = w / 131072 - 2048;
    r.b = (w / 32) % 4096 - 2048;
    r.c = w % 32 - 1;
    return r;
}

// Nothing is range-checked: a field outside its range carries into its neighbour.
int RelWord::pack() const { return (a + 2048) * 131072 + (b + 2048) * 32 + (c + 1) + (group ? kGroupFlag : 0); }

std::array<int, 3> TripletItem::pack() const {
    // The reference phase is split across words 1 and 3: 200 is stored as 13 and 5, and unpack
    // restores 15*13 + 5.
    return {RelWord{i, sj, reference / 15}.pack(), RelWord{m3, nprime, shift}.pack(),
            (32 * op2 + op3) * 131072 + (n + 2048) * 32 + (reference % 15 + 1)};
}

TripletItem TripletItem::unpack(const int* w) {
    const RelWord a = RelWord::unpack(w[0]), b = RelWord::unpack(w[1]);
    TripletItem t;
    t.i = a.a;
    t.sj = a.b;
    t.m3 = b.a;
    t.nprime = b.b;
    t.shift = b.c;
    const int ops = w[2] / 131072;
    t.op2 = ops / 32;
    t.op3 = ops % 32;
    t.n = (w[2] / 32) % 4096 - 2048;
    t.reference = 15 * a.c + (w[2] % 32 - 1);
    return t;
}

std::array<int, 2> PsiZeroItem::pack() const {
    return {RelWord{sj, m3, shift, first}.pack(), RelWord{weak, sj, shift}.pack()};
}

PsiZeroItem PsiZeroItem::unpack(const int* w) {
    const RelWord a = RelWord::unpack(w[0]), b = RelWord::unpack(w[1]);
    // Word 2 repeats sj and shift; only weak is read from it.
    return {b.a, a.a, a.b, a.c, a.group};
}

std::array<int, 3> QuartetItem::pack() const {
    return {RelWord{p[0], p[1], -1}.pack(), RelWord{p[2], p[3], -1}.pack(), RelWord{1024, n, shift}.pack()};
}

QuartetItem QuartetItem::unpack(const int* w) {
    const RelWord a = RelWord::unpack(w[0]), b = RelWord::unpack(w[1]), c = RelWord::unpack(w[2]);
    QuartetItem q;
    q.p[0] = a.a;
    q.p[1] = a.b;
    q.p[2] = b.a;
    q.p[3] = b.b;
    q.n = c.b;
    q.shift = c.c;
    return q;
}

std::string invariantItemText(int t, int w, std::span<const Word> list) {
    int words = 0, spacing = 0;
    if (t == 12 || t == 24 || t > 21 || !inv::itemShape(t, words, spacing)) return "";
    const int first = inv::kHeaderLength + 1;
    // Only an item's first word gets text, and an item cut off by the list's end gets none. Word
    // numbers start at 1, hence the w - 1 below.
    if (w < first || (w - first) % words != 0 || w + words - 1 > static_cast<int>(list.size())) return "";
    int v[3] = {};
    for (int k = 0; k < words; ++k) v[k] = list[static_cast<size_t>(w - 1 + k)].i();
    char buf[160];
    if (t == 9) {
        const PsiZeroItem p = PsiZeroItem::unpack(v);
        std::snprintf(buf, sizeof buf, "psi-zero: weak %d, strong %d %d, shift %d%s", p.weak, p.sj, p.m3, p.shift,
                      p.first ? ", first of its weak reflection" : "");
    } else if (t == 20 || t == 21) {
        const QuartetItem q = QuartetItem::unpack(v);
        std::snprintf(buf, sizeof buf, "quartet %d %d %d %d, g %.2f, shift %d", q.p[0], q.p[1], q.p[2], q.p[3],
                      q.n * 0.01, q.shift);
    } else {
        const TripletItem r = TripletItem::unpack(v);
        std::snprintf(buf, sizeof buf, "triplet %d %d %d, operators %d %d, G %.2f, |G'| %.2f, shift %d, reference %d",
                      r.i, r.sj, r.m3, r.op2, r.op3, r.n * 0.01, r.nprime * 0.01, r.shift, r.reference);
    }
    return buf;
}

}  // namespace zix::lists
