// The atom selector.
#include "refine/atomsel.h"

#include <cctype>

namespace zix::refine {
namespace {

// Blanks and commas count alike, so "c1,c2" and "c1 c2" read the same.
bool isDelimiter(char c) { return c == ' ' || c == ','; }
bool endsName(char c) { return isDelimiter(c) || c == '(' || c == ')'; }

// The name padded to whole two-character words.
std::string words(const std::string& name) { return name.size() % 2 ? name + ' ' : name; }

// An odd name gains a blank that must match too: "c12" becomes "c12 " and fails against "c123",
// while "c1" stays as it is and fits "c12". The label is padded as well, or "c12" would not match
// its own name.
bool matches(const std::string& label, const std::string& name) {
    const std::string w = words(name);
    std::string l = label;
    if (l.size() < w.size()) l.resize(w.size(), ' ');
    return l.compare(0, w.size(), w) == 0;
}

// The atom a label names: the one that carries it exactly, else the first
// whose label begins with it; -1 when none.
int findLabel(const std::vector<SelectableAtom>& atoms, const std::string& name, int from) {
    // The exact pass covers the whole list before the prefix pass starts, so a "c1" standing after
    // "c12" is still the one found.
    for (int i = from; i < static_cast<int>(atoms.size()); ++i)
        if (atoms[i].label == name) return i;
    for (int i = from; i < static_cast<int>(atoms.size()); ++i)
        if (matches(atoms[i].label, name)) return i;
    return -1;
}

// A cursor over one line. Its methods share pos, and even atEnd moves it past delimiters.
struct Reader {
    std::string_view line;
    int pos;  // 0-based
    void skip() {
        while (pos < static_cast<int>(line.size()) && isDelimiter(line[pos])) ++pos;
    }
    bool atEnd() {
        skip();
        return pos >= static_cast<int>(line.size());
    }
    // Stops before a parenthesis without passing it, so the result is empty when one stands at the
    // cursor.
    std::string name() {
        skip();
        std::string n;
        while (pos < static_cast<int>(line.size()) && !endsName(line[pos]))
            n += static_cast<char>(std::tolower(static_cast<unsigned char>(line[pos++])));
        return n;
    }
    // A name with its number in parentheses: c(012) is c(12), the letters
    // (two at most) and the number. Empty when a stray ")" stands there,
    // which is passed over.
    std::string item() {
        std::string n = name();
        if (pos >= static_cast<int>(line.size())) return n;
        if (line[pos] == ')' && n.empty()) {
            ++pos;
            return n;
        }
        if (line[pos] != '(') return n;
        ++pos;
        std::string digits;
        while (pos < static_cast<int>(line.size()) && line[pos] != ')') digits += line[pos++];
        if (pos < static_cast<int>(line.size())) ++pos;
        // For "c(012)" the zero is dropped and "12" remains, giving "c(12)". Empty parentheses, or
        // zeros alone, give "c(0)". Without a closing parenthesis the rest of the line is taken.
        std::size_t k = 0;
        while (k < digits.size() && (digits[k] == ' ' || digits[k] == '0')) ++k;
        std::string number;
        while (k < digits.size() && std::isdigit(static_cast<unsigned char>(digits[k]))) number += digits[k++];
        return n.substr(0, 2) + "(" + (number.empty() ? "0" : number) + ")";
    }
};

}  // namespace

int selone(const std::string& first, const std::string& second, bool named, ItemKind kind,
           const std::vector<SelectableAtom>& atoms, std::vector<char>& selected) {
    // New places get 0 and earlier marks stay, so successive items add up.
    selected.resize(atoms.size(), 0);
    if (!named) {
        for (char& s : selected) s = 1;
        return 0;
    }
    // A species succeeds even when no atom carries it, unlike a label.
    if (kind == ItemKind::Species) {
        for (std::size_t i = 0; i < atoms.size(); ++i)
            if (atoms[i].species == first) selected[i] = 1;
        return 0;
    }
    const int a = findLabel(atoms, first, 0);
    if (a < 0) return 1;
    if (kind == ItemKind::Label) {
        selected[a] = 1;
        return 0;
    }
    // The search starts at the first atom, so a range runs forward; an end label found only before
    // it gives 1, with nothing marked.
    const int b = findLabel(atoms, second, a);
    if (b < 0) return 1;
    for (int i = a; i <= b; ++i) selected[i] = 1;
    return 0;
}

AtomSelection selatm(int mode, std::string_view line, int from, const std::vector<SelectableAtom>& atoms,
                     const std::vector<std::string>& species) {
    AtomSelection out;
    out.selected.assign(atoms.size(), 0);
    // Columns count from 1 outside and from 0 in the reader; the cursor is converted back on
    // return.
    Reader r{line, from - 1};
    const std::string firstLabel = atoms.empty() ? "" : atoms.front().label;
    const std::string lastLabel = atoms.empty() ? "" : atoms.back().label;
    if (r.atEnd()) {
        selone("", "", false, ItemKind::Label, atoms, out.selected);
        out.cursor = r.pos + 1;
        return out;
    }
    while (!r.atEnd()) {
        std::string first = r.item();
        if (first.empty()) {
            // A stray ")" begins no item: the list names no atom there (the
            // reader has passed it, so a caller's cursor moves on).
            if (mode == 0) out.status = 1;
            break;
        }
        bool failed = false;
        ItemKind kind = ItemKind::Label;
        // "un" needs a name before it. "fi" and "la" are replaced by labels and then looked up
        // like others, so with duplicate labels the first carrier is found.
        if (first == "un") failed = true;
        else if (first == "fi") first = firstLabel;
        else if (first == "la") first = lastLabel;
        else
            for (const std::string& s : species)
                if (first == s) kind = ItemKind::Species;
        std::string second;
        // Looks one word ahead for "un"; if another word stands there, the position is restored so
        // that it is read as the next item.
        const int save = r.pos;
        if (!failed && r.name() == "un") {
            kind = ItemKind::Range;
            // A range left open, as in "c3 un", runs to the last atom.
            second = r.atEnd() ? lastLabel : r.item();
            if (second == "un" || second.empty()) failed = true;
            else if (second == "fi") second = firstLabel;
            else if (second == "la") second = lastLabel;
        } else if (!failed) {
            r.pos = save;
        }
        const int result = failed ? 1 : selone(first, second, true, kind, atoms, out.selected);
        // Leaves before the result is looked at, so in mode 1 a name that fits no atom shows as an
        // absence of marks, not in status.
        if (mode == 1) break;
        if (result != 0) {
            out.status = 1;
            break;
        }
    }
    out.cursor = r.pos + 1;
    return out;
}

}  // namespace zix::refine
