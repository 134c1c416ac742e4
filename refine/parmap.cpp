// The parameter map: its words, the builder over the cards and the atoms,
// and its listing.
#include "refine/parmap.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "control/dirline.h"
#include "lists/layout/list_header.h"
#include "lists/layout/parameter_map.h"
#include "refine/atomsel.h"

namespace zix::refine {

namespace l22 = lists::l22;

int parameterMapLength(int atoms) { return l22::length(atoms); }

void writeParameterMap(const ParameterMap& map, const lists::WordView& list) {
    list.set(lists::head::kMarker, 11111.0);
    list.set(lists::head::kType, 22.0);
    list.set(lists::head::kTimes, 1.0);
    list.set(lists::head::kSpare, 0.0);
    list.set(lists::head::kForm, -1.0);
    list.set(l22::kFirstEntry, l22::kHeaderLength);
    list.set(l22::kBlocks, map.blocks);
    list.set(l22::kEquivalences, map.equivalences ? 1.0 : 0.0);
    list.set(l22::kFactors, map.factors ? 1.0 : 0.0);
    list.set(l22::kScaleBlock, map.scaleBlock);
    list.set(l22::kOverallBBlock, map.overallBBlock);
    list.set(l22::kWordsPerAtom, l22::atom::kLength);
    list.set(l22::kWordsPerParam, l22::atom::kParamLength);
    for (int k = 0; k < l22::kSpare.count; ++k) list.set(l22::kSpare[k], 0.0);
    writeAtomEntries(map, list);
}

void writeAtomEntries(const ParameterMap& map, const lists::WordView& list) {
    for (int a = 1; a <= map.atomCount(); ++a) {
        const lists::WordView e = list.at(l22::atomWord(a));
        const AtomParams& at = map.atom(a);
        e.set(l22::atom::kCount, at.count);
        for (int s = 1; s <= kParamSlots; ++s) {
            const ParamEntry& p = at.slot(s);
            e.set(l22::atom::block(s), p.block);
            e.set(l22::atom::weight(s), p.weight);
            e.set(l22::atom::derivative(s), p.derivative);
            e.set(l22::atom::equivAtom(s), p.equivAtom);
            e.set(l22::atom::equivSlot(s), p.equivSlot);
        }
    }
}

ParameterMap readParameterMap(const lists::ConstWordView& list, int atoms) {
    ParameterMap map;
    map.blocks = list.count(l22::kBlocks);
    map.equivalences = list.get(l22::kEquivalences) != 0.0f;
    map.factors = list.get(l22::kFactors) != 0.0f;
    map.scaleBlock = list.count(l22::kScaleBlock);
    map.overallBBlock = list.count(l22::kOverallBBlock);
    const int off = list.count(l22::kFirstEntry);
    const int len = list.count(l22::kWordsPerAtom);
    if (off < l22::kHeaderLength || len < l22::atom::kLength) throw std::out_of_range("parameter map: damaged header");
    map.atoms.resize(static_cast<size_t>(std::max(atoms, 0)));
    for (int a = 1; a <= atoms; ++a) {
        const lists::ConstWordView e = list.at(off + 1 + len * (a - 1));
        AtomParams& at = map.atom(a);
        at.count = e.get(l22::atom::kCount);
        for (int s = 1; s <= kParamSlots; ++s) {
            ParamEntry& p = at.slot(s);
            p.block = e.get(l22::atom::block(s));
            p.weight = e.get(l22::atom::weight(s));
            p.derivative = e.get(l22::atom::derivative(s));
            p.equivAtom = e.get(l22::atom::equivAtom(s));
            p.equivSlot = e.get(l22::atom::equivSlot(s));
        }
    }
    return map;
}

// ------------------------------------------------------------ the builder

namespace {

// The /a/ types.
constexpr int kNoType = 0;

// Columns from..to (1-based, inclusive) of a card's text as a data line
// that begins at column 1.
std::string cardColumns(const CardRecord& card, int from, int to) {
    const std::string text = card.text();
    from = std::max(from, 1);
    to = std::min(to, kCardColumns);
    if (to < from) return std::string();
    return text.substr(static_cast<size_t>(from - 1), static_cast<size_t>(to - from + 1));
}

// The atom list of a card (words 2 and 3); empty when it names none.
std::string atomList(const CardRecord& card) {
    if (card.word(2) == 0) return std::string();
    return cardColumns(card, card.word(2), card.word(3));
}

std::vector<SelectableAtom> selectable(const std::vector<MapAtom>& atoms) {
    std::vector<SelectableAtom> out;
    out.reserve(atoms.size());
    for (const MapAtom& a : atoms) out.push_back({a.label, a.species});
    return out;
}

bool isDelimiter(char c) { return c == ' ' || c == ','; }

// The name of the item that starts at column `from` of line (up to the next
// "(", ")", blank or comma).
std::string itemName(std::string_view line, int from) {
    size_t i = static_cast<size_t>(std::max(from, 1) - 1);
    while (i < line.size() && isDelimiter(line[i])) ++i;
    std::string n;
    while (i < line.size() && !isDelimiter(line[i]) && line[i] != '(' && line[i] != ')') n += line[i++];
    return n;
}

// The slot that a parameter code of an "equi" card's second list names: the
// slots 1-10 themselves, "b[" slot 4; 0 for the codes that name no single
// slot of an atom ("sc", "bm", "x'", "ij", "ii").
int codeSlot(int code) {
    if (code >= 1 && code <= kParamSlots) return code;
    if (code == 13) return 4;
    return 0;
}

// Reads the first number of line from column `from` (after blanks, commas
// and parentheses); 0 when none is there or it is no number.
double firstNumber(std::string_view line, int from) {
    size_t i = static_cast<size_t>(std::max(from, 1) - 1);
    while (i < line.size() && (isDelimiter(line[i]) || line[i] == '(' || line[i] == ')')) ++i;
    size_t j = i;
    while (j < line.size() && !isDelimiter(line[j]) && line[j] != '(' && line[j] != ')') ++j;
    if (j == i) return 0.0;
    double v = 0.0;
    return control::directiveNumber(line.substr(i, j - i), v) ? v : 0.0;
}

// The atoms marked in a selection, in atom-list order (from 1).
std::vector<int> marked(const AtomSelection& sel) {
    std::vector<int> out;
    for (size_t i = 0; i < sel.selected.size(); ++i)
        if (sel.selected[i]) out.push_back(static_cast<int>(i) + 1);
    return out;
}

// A one-item selection that found no atom although its item names a label
// or a range (a species of the cell content may have no atom yet).
bool namesNoAtom(const AtomSelection& sel, std::string_view line, int from, const MapInput& in) {
    if (!marked(sel).empty() || in.atoms.empty()) return false;
    const std::string name = itemName(line, from);
    if (name.empty()) return false;
    return std::find(in.species.begin(), in.species.end(), name) == in.species.end();
}

// The root of the parameter that (a, s) follows, through any chain of
// followers; (a, s) itself when it is independent; (0, 0) for a loop.
std::pair<int, int> rootOf(const ParameterMap& map, int a, int s) {
    for (int step = 0; step <= map.atomCount() * kParamSlots; ++step) {
        const ParamEntry& e = map.entry(a, s);
        if (e.equivAtom <= 0) return {a, s};
        if (e.equivAtom > map.atomCount() || e.equivSlot < 1 || e.equivSlot > kParamSlots) return {0, 0};
        a = e.equivAtom;
        s = e.equivSlot;
    }
    return {0, 0};
}

// Every follower made to follow the root of its chain directly; a follower
// whose root is not refined, or whose chain is broken, is not refined
// either (it would otherwise take its derivative from nowhere).
void settleEquivalences(ParameterMap& map) {
    const int n = map.atomCount();
    for (int a = 1; a <= n; ++a)
        for (int s = 1; s <= kParamSlots; ++s) {
            ParamEntry& e = map.entry(a, s);
            if (e.equivAtom <= 0) continue;
            const auto [ra, rs] = rootOf(map, a, s);
            if (ra == 0 || (ra == a && rs == s)) {
                e.equivAtom = e.equivSlot = 0;
                e.block = 0;
                continue;
            }
            e.equivAtom = ra;
            e.equivSlot = rs;
            if (map.entry(ra, rs).block == 0) e.block = 0;
        }
}

}  // namespace

int setblk(ParameterMap& map, const MapInput& in, const CardRecord& card, int& p, int increment) {
    std::vector<int> atoms;
    if (card.word(2) == 0) {
        for (int a = 1; a <= map.atomCount(); ++a) atoms.push_back(a);
    } else {
        const AtomSelection sel = selatm(0, atomList(card), 1, selectable(in.atoms), in.species);
        if (sel.status != 0) return 1;
        atoms = marked(sel);
    }
    for (int a : atoms) {
        p += increment;
        AtomParams& at = map.atom(a);
        for (int s = 1; s <= 4; ++s)
            if (card.word(3 + s) != 0) at.slot(s).block = p;
        if (in.atoms[static_cast<size_t>(a - 1)].anisotropic)
            for (int s = 5; s <= 9; ++s)
                if (card.word(3 + s) != 0) at.slot(s).block = p;
        if (card.word(13) != 0) at.slot(10).block = p;
    }
    return 0;
}

bool eqvpar(ParameterMap& map, int p, int refAtom, int refSlot, int depAtom, int depSlot, EquivMode mode) {
    ParamEntry& r = map.entry(refAtom, refSlot);
    ParamEntry& d = map.entry(depAtom, depSlot);
    // A parameter that would follow itself is already where it should be.
    if (&r == &d) return true;
    const bool riding = mode == EquivMode::Riding;
    // A rider moves with its carrier: on a carrier parameter that is not
    // refined (a coordinate fixed by its site, say) the rider's stays put
    // too, and the carrier's is not set free by its riders.
    if (riding && r.block == 0) {
        d.block = 0;
        return true;
    }
    if (r.block == 0 && d.block == 0) {
        if (p == 0) return riding;
        r.block = d.block = p;
    } else {
        if (r.block == 0) r.block = d.block;
        if (d.block == 0) d.block = r.block;
        if (r.block != d.block) return riding;
    }
    const auto follows = [](const ParamEntry& e, int a, int s) { return e.equivAtom == a && e.equivSlot == s; };
    if (r.equivAtom > 0) {
        if (d.equivAtom > 0) return riding;
        // The dependent is the reference's own root: nothing to tie.
        if (follows(r, depAtom, depSlot)) return true;
        d.equivAtom = r.equivAtom;
        d.equivSlot = r.equivSlot;
    } else if (d.equivAtom > 0) {
        if (riding || follows(d, refAtom, refSlot)) return true;
        r.equivAtom = d.equivAtom;
        r.equivSlot = d.equivSlot;
    } else {
        d.equivAtom = refAtom;
        d.equivSlot = refSlot;
    }
    // The carrier's factor (y = -x or 2x on its site) is the rider's too.
    if (riding) d.weight = r.weight;
    return true;
}

MapResult mkl22(const MapInput& in) {
    MapResult result;
    ParameterMap& map = result.map;
    map.atoms.assign(in.atoms.size(), AtomParams{});
    const std::vector<SelectableAtom> atoms = selectable(in.atoms);
    int aType = kNoType, blockCount = 0, scaleBlock = 0, overallBBlock = 0;
    auto fail = [&](int error, int card) {
        result.error = error;
        result.card = card;
        return result;
    };
    const int cards = static_cast<int>(in.cards.cards.size());
    for (int number = 1; number <= cards; ++number) {
        const CardRecord& card = in.cards.cards[static_cast<size_t>(number - 1)];
        const int code = card.code();
        if (code == kEnd) break;
        if (code >= kDiag && code <= kBloc) aType = code;
        // The block of the ties: the current one, none under "diag".
        const int tieBlock = aType == kDiag ? 0 : blockCount;
        int p = 0;
        switch (code) {
            case kDiag:
                p = 0;
                if (setblk(map, in, card, p, 1) != 0) return fail(kAtomUnknown, number);
                blockCount = p;
                break;
            case kFull:
                p = 1;
                blockCount = 1;
                if (setblk(map, in, card, p, 0) != 0) return fail(kAtomUnknown, number);
                break;
            case kBloc:
                p = blockCount + 1;
                if (setblk(map, in, card, p, 0) != 0) return fail(kAtomUnknown, number);
                blockCount = p;
                break;
            case kPlus:
                p = blockCount;
                if (setblk(map, in, card, p, aType == kDiag ? 1 : 0) != 0) return fail(kAtomUnknown, number);
                blockCount = p;
                break;
            case kFix:
                p = 0;
                if (setblk(map, in, card, p, 0) != 0) return fail(kAtomUnknown, number);
                break;
            case kFact: {
                map.factors = true;
                const AtomSelection sel = selatm(0, atomList(card), 1, atoms, in.species);
                if (sel.status != 0) return fail(kAtomUnknown, number);
                const int slot = card.word(4);
                if (slot < 1 || slot > kParamSlots) return fail(kEquivalenceConflict, number);
                for (int a : marked(sel)) map.entry(a, slot).weight = card.word(5);
                break;
            }
            case kEqui: {
                map.equivalences = true;
                const int first = card.word(4);
                if (first < 1 || first > kParamSlots) return fail(kEquivalenceConflict, number);
                if (card.word(5) == 0) {
                    const int second = card.word(7);
                    if (second < 1 || second > kParamSlots) return fail(kEquivalenceConflict, number);
                    const AtomSelection sel = selatm(0, atomList(card), 1, atoms, in.species);
                    if (sel.status != 0) return fail(kAtomUnknown, number);
                    for (int a : marked(sel))
                        if (!eqvpar(map, tieBlock, a, first, a, second, EquivMode::Card))
                            return fail(kEquivalenceConflict, number);
                } else {
                    const int second = codeSlot(card.word(7));
                    if (second == 0) return fail(kEquivalenceConflict, number);
                    const std::vector<int> a = marked(selatm(1, atomList(card), 1, atoms, in.species));
                    if (a.empty()) return fail(kAtomUnknown, number);
                    const std::string other = cardColumns(card, card.word(5), card.word(6));
                    const std::vector<int> b = marked(selatm(1, other, 1, atoms, in.species));
                    if (b.empty()) return fail(kAtomUnknown, number);
                    if (!eqvpar(map, tieBlock, a.front(), first, b.front(), second, EquivMode::Card))
                        return fail(kEquivalenceConflict, number);
                }
                break;
            }
            case kRide: {
                map.equivalences = true;
                const std::string line = atomList(card);
                const AtomSelection carrierSel = selatm(1, line, 1, atoms, in.species);
                if (namesNoAtom(carrierSel, line, 1, in)) return fail(kAtomUnknown, number);
                const AtomSelection riderSel = selatm(1, line, carrierSel.cursor, atoms, in.species);
                if (namesNoAtom(riderSel, line, carrierSel.cursor, in)) return fail(kAtomUnknown, number);
                double reach = firstNumber(line, riderSel.cursor);
                if (reach < 0.1) reach = 1.2;
                const auto& g = in.metric;
                for (int c : marked(carrierSel))
                    for (int h : marked(riderSel)) {
                        if (c == h) continue;
                        const auto& u = in.atoms[static_cast<size_t>(c - 1)].xyz;
                        const auto& v = in.atoms[static_cast<size_t>(h - 1)].xyz;
                        const double dx = u[0] - v[0], dy = u[1] - v[1], dz = u[2] - v[2];
                        const double d2 = g[0] * dx * dx + g[4] * dy * dy + g[8] * dz * dz + 2.0 * g[1] * dx * dy +
                                          2.0 * g[2] * dx * dz + 2.0 * g[5] * dy * dz;
                        if (d2 > reach * reach) continue;
                        for (int k = 1; k <= 3; ++k) eqvpar(map, tieBlock, c, k, h, k, EquivMode::Riding);
                    }
                break;
            }
            default: break;
        }
        if (number == in.cards.scCard) scaleBlock = blockCount;
        if (number == in.cards.bmCard) overallBBlock = blockCount;
    }
    // Under "diag" the overall parameters get a block of their own.
    if (aType == kDiag) ++blockCount;
    map.blocks = blockCount;
    if (scaleBlock == 0 && (aType == kDiag || aType == kFull)) scaleBlock = blockCount;
    if (overallBBlock == 0 && aType == kDiag) overallBBlock = blockCount;
    map.scaleBlock = scaleBlock;
    map.overallBBlock = overallBBlock;
    if (overallBBlock != 0 && overallBBlock != scaleBlock) {
        result.error = kOverallBlocks;
        result.card = cards;
        return result;
    }
    settleEquivalences(map);
    return result;
}

}  // namespace zix::refine
