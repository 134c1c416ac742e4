// The model-update directives on the in-memory model.
#include "refine/update_model.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "control/dirline.h"
#include "refine/atomsel.h"
#include "platform/text.h"

using zix::platform::Word;
using zix::platform::stripped;

namespace zix::refine {

namespace l5 = lists::l5;
namespace at = lists::l5::atom;

namespace {

// Upper bound on the species numbers in use: speciesIndex looks at no more than this many names,
// and a relabelling edit takes a species number from 1 up to it.
constexpr int kMaxSpecies = 8;
// "matr" refuses a matrix whose determinant is smaller than this: a change
// of axes or a symmetry operation has a determinant of order one.
constexpr double kSingularDeterminant = 1e-6;
// The values of an atom edit that takes none.
constexpr std::array<double, 6> kNoValues{};

// The cast to unsigned char is needed because tolower has undefined behaviour for a negative char,
// which a byte above 127 can be.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Cuts or fills to exactly n characters, so that short and long texts compare alike: with n = 4,
// "add" becomes "add " and "species" becomes "spec".
std::string pad(std::string_view s, std::size_t n) {
    std::string out(s.substr(0, std::min(s.size(), n)));
    out.resize(n, ' ');
    return out;
}

// A directive is known by the first four letters of its word.
std::string directiveKey(std::string_view word) { return pad(word, 4); }

// Tabs are not delimiters here; for directive lines normalised() has turned them into blanks
// beforehand.
bool isDelimiter(char c) { return c == ' ' || c == ','; }

// A directive line: left-justified, tabs as blanks, lower case.
std::string normalised(std::string_view raw) {
    // Lower case first, since directive keys, species symbols and stored labels are compared as
    // lower-case text.
    std::string s = lower(raw);
    for (char& c : s)
        if (c == '\t') c = ' ';
    // A line of blanks alone has no first character and gives an empty string, which run() later
    // rejects because it holds no key.
    const auto b = s.find_first_not_of(' ');
    return b == std::string::npos ? std::string() : s.substr(b);
}

// Fields of a line separated by blanks or commas.
struct Fields {
    std::string line;
    // Index from 0 of the next unread character. After a field it rests on the delimiter or stop
    // that ended it, so the next read has to skip first.
    std::size_t pos = 0;
    void skip() {
        while (pos < line.size() && isDelimiter(line[pos])) ++pos;
    }
    // The next field ended by a blank, a comma or one of `stops`.
    std::optional<std::string> next(std::string_view stops = "") {
        skip();
        if (pos >= line.size()) return std::nullopt;
        // When a stop character stands right at the reader the field comes back empty, which
        // differs from nullopt: nullopt means that the line is used up.
        std::string f;
        while (pos < line.size() && !isDelimiter(line[pos]) && stops.find(line[pos]) == std::string_view::npos)
            f += line[pos++];
        return f;
    }
    // 0 a number read, 1 no field, -1 a field that is no number.
    int number(double& v) {
        // The field is consumed even when it is no number. A caller that wants to read it again as
        // text must keep pos beforehand, as add() does.
        auto f = next();
        if (!f) return 1;
        return control::directiveNumber(*f, v) ? 0 : -1;
    }
    // Column (1-based) of the reader.
    int column() const { return static_cast<int>(pos) + 1; }
};

// The signed integer at the reader, brackets, blanks and commas skipped
// (0 when there is none).
int readIntField(Fields& f) {
    // Lets a serial be written with or without brackets: once the symbol of "c(12) 0.1" is read
    // the reader stands on "(", this loop passes it, and 12 is returned with the reader behind the
    // ")".
    while (f.pos < f.line.size() && (isDelimiter(f.line[f.pos]) || f.line[f.pos] == '(' || f.line[f.pos] == ')'))
        ++f.pos;
    auto field = f.next("()");
    if (!field) return 0;
    while (f.pos < f.line.size() && f.line[f.pos] == ')') ++f.pos;
    // atoi gives 0 for text that does not start with a number, so such a word is used up and
    // counts as serial 0.
    return std::atoi(field->c_str());
}

// Takes at most two characters and strips the blank that pads a one-letter symbol, so "c "
// compares equal to "c".
std::string symbolOf(const AtomRecord& r) { return stripped(atomView(r).get(at::kSymbol).substr(0, 2)); }

// The flag lives in the atom record itself, so a selection travels with the atom when records are
// copied or reordered. Switching off writes an empty Word, because isSelected tests the raw bits.
void setSelected(AtomRecord& r, bool on) {
    if (on) atomView(r).set(at::kSelected, 1.0);
    else atomView(r).word(at::kSelected.word) = Word{};
}

void clearSelection(UpdateModel& m) {
    for (AtomRecord& r : m.atoms) setSelected(r, false);
}

// Keeps the order of model.atoms, one entry per atom. readItems and editBond rely on this when
// they use the selection's index i for atom i.
std::vector<SelectableAtom> selectable(const UpdateModel& m) {
    std::vector<SelectableAtom> out;
    out.reserve(m.atoms.size());
    for (const AtomRecord& r : m.atoms) out.push_back({stripped(atomLabel(r)), lower(symbolOf(r))});
    return out;
}

// Carries the atom count and the bond flag from the vectors into the header words. Call it after a
// change to the number of atoms or to bondTable, or the header disagrees with the model.
void syncHeader(UpdateModel& m) {
    lists::WordView h(m.header);
    h.set(l5::kAtomCount, static_cast<double>(m.atoms.size()));
    h.set(l5::kBondFlag, m.bondTable ? 1.0 : 0.0);
}

// The label a symbol and a serial number make: c(12), or c alone for 0.
std::string builtLabel(const std::string& symbol, int serial) {
    // pos counts columns from 1 and names the next free one, so the finished label is the first
    // pos - 1 characters of the buffer.
    std::string buffer;
    int pos = 1;
    crystal::apname(pos, pad(symbol, 2), buffer);
    crystal::apnum(pos, serial, buffer);
    return stripped(buffer.substr(0, std::min<std::size_t>(buffer.size(), static_cast<std::size_t>(pos - 1))));
}

// The card's atom-list column ranges (1-based, inclusive): the first list
// and, on an "equi" card, the second.
std::vector<std::pair<int, int>> atomListColumns(const CardRecord& c) {
    std::vector<std::pair<int, int>> out;
    // Unset, reversed or overlong ranges are dropped here. Callers subtract 1 from the first
    // column to get an offset, which would wrap round for a column of 0.
    auto valid = [](int a, int b) { return a >= 1 && b >= a && b <= kCardColumns; };
    if (valid(c.word(2), c.word(3))) out.emplace_back(c.word(2), c.word(3));
    if (c.code() == kEqui && valid(c.word(5), c.word(6))) out.emplace_back(c.word(5), c.word(6));
    return out;
}

struct TextField {
    std::size_t begin = 0, end = 0;  // [begin, end) in the text
};

// Returns positions instead of copies of the names, so that relabelCards can replace one name and
// keep the text around it.
std::vector<TextField> textFields(const std::string& t) {
    std::vector<TextField> out;
    std::size_t i = 0;
    while (i < t.size()) {
        while (i < t.size() && isDelimiter(t[i])) ++i;
        if (i >= t.size()) break;
        std::size_t b = i;
        while (i < t.size() && !isDelimiter(t[i])) ++i;
        out.push_back({b, i});
    }
    return out;
}

// Writes one character per card word, starting at column from (counted from 1). Columns behind the
// text keep their old content, so a caller that shortens a list must pad it to the full width.
void setCardText(CardRecord& c, int from, const std::string& text) {
    for (std::size_t k = 0; k < text.size(); ++k)
        c.word(kCardTextWord + from - 1 + static_cast<int>(k)) = static_cast<unsigned char>(text[k]);
}

// Compares eight blank-padded characters, so trailing blanks do not matter: "c1" and "c1      "
// are the same label. Case does matter.
bool sameLabel(std::string_view a, std::string_view b) { return pad(a, 8) == pad(b, 8); }

// Removes the "fix", "fact", "equi" and "ride" cards whose first atom list
// names the label; true when one went.
bool dropCardsOfAtom(std::vector<CardRecord>& cards, std::string_view label) {
    bool any = false;
    // Erasing a card shifts the ones behind it and leaves the reference c naming another card, so
    // the scan starts afresh after each removal and ends with a pass that finds nothing.
    for (bool again = true; again;) {
        again = false;
        for (std::size_t k = 0; k < cards.size() && !again; ++k) {
            const CardRecord& c = cards[k];
            if (c.code() <= kPlus || c.code() >= kEnd) continue;
            const auto lists = atomListColumns(c);
            if (lists.empty()) continue;
            // Columns count from 1 and include both ends: 5 to 12 becomes offset 4 and length 8.
            const std::string t = c.text().substr(lists[0].first - 1, lists[0].second - lists[0].first + 1);
            for (const TextField& f : textFields(t))
                if (sameLabel(t.substr(f.begin, f.end - f.begin), stripped(label))) {
                    cards.erase(cards.begin() + static_cast<long>(k));
                    again = any = true;
                    break;
                }
        }
    }
    return any;
}

// Gives the species number from 1, or 0 for a symbol not found. The comparison is exact, so the
// symbol must come stripped and in the same case as the list.
int speciesIndex(const std::vector<std::string>& species, const std::string& symbol) {
    const int n = std::min<int>(static_cast<int>(species.size()), kMaxSpecies);
    for (int s = 0; s < n; ++s)
        if (stripped(species[static_cast<std::size_t>(s)]) == symbol) return s + 1;
    return 0;
}

}  // namespace

// The view writes straight into the record. It must not be used after model.atoms grows or is
// replaced, since the record it points to may then be gone.
lists::WordView atomView(AtomRecord& r) { return lists::WordView(std::span<Word>(r)); }
lists::ConstWordView atomView(const AtomRecord& r) { return lists::ConstWordView(std::span<const Word>(r)); }

// The result is always eight characters, padded with blanks; strip it before comparing it with an
// unpadded label.
std::string atomLabel(const AtomRecord& r) { return pad(at::label(atomView(r)), 8); }

void setAtomLabel(AtomRecord& r, std::string_view label) { at::setLabel(atomView(r), lower(label)); }

// The last of the six displacement terms decides, so there is no separate flag: clearing it makes
// an atom isotropic, and writing a positive value makes it anisotropic.
bool isAnisotropic(const AtomRecord& r) { return atomView(r).get(at::kParams[8]) > 0.0f; }
// Word numbers count from 1, hence the - 1. The mask drops the sign bit, so that a negative zero
// also counts as not selected.
bool isSelected(const AtomRecord& r) { return (r[at::kSelected.word - 1].bits & 0x7fffffffu) != 0; }

int labelSerial(std::string_view label) {
    std::string l = pad(label, 8);
    const auto open = l.find('(');
    std::string rest;
    if (open != std::string::npos) {
        // Blanks out the symbol and both brackets to leave the digits. For "c(12)" n is 2, so one
        // symbol character goes; for "fe(3)" n is 3 and two go. The min with open stops the loop
        // from running before the start when the bracket comes first.
        const std::size_t n = open + 1;  // 1-based position of "("
        const std::size_t symbolLength = n == 2 ? 1 : 2;
        for (std::size_t k = 0; k < std::min(symbolLength, open); ++k) l[open - 1 - k] = ' ';
        l[open] = ' ';
        const auto close = l.find(')');
        if (close != std::string::npos) l[close] = ' ';
        rest = l;
    } else {
        // Without a bracket the first two columns count as the symbol, so "fe12" gives 12.
        rest = l.substr(2);
    }
    rest = stripped(rest);
    std::string digits;
    // Reads at most four characters and ends at the first that is no digit: "12a" gives 12, and
    // text without a leading digit gives 0.
    for (char c : rest.substr(0, std::min<std::size_t>(rest.size(), 4))) {
        if (!std::isdigit(static_cast<unsigned char>(c))) break;
        digits += c;
    }
    return digits.empty() ? 0 : std::atoi(digits.c_str());
}

bool relabelCards(std::vector<CardRecord>& cards, std::string_view oldLabel, std::string_view newLabel) {
    const std::string oldName = stripped(oldLabel);
    std::string newName = stripped(newLabel);
    // A blank would split the new name into two fields of the card's list, so the name ends at the
    // first one.
    if (const auto blank = newName.find(' '); blank != std::string::npos) newName.resize(blank);
    // Equal names must stop here: the replaced name would match again on the next pass and the
    // scan would never end. An empty new name goes on, and means that the atom is taken out of the
    // lists.
    if (oldName.empty() || sameLabel(oldName, newName)) return false;
    bool any = false;
    for (bool again = true; again;) {
        again = false;
        for (std::size_t k = 0; k < cards.size() && !again; ++k) {
            CardRecord& c = cards[k];
            // Takes in cards from code 1 upwards, a wider test than the one in dropCardsOfAtom,
            // and looks at both lists of an "equi" card.
            if (c.code() < 1 || c.code() >= kEnd) continue;
            for (const auto& [from, to] : atomListColumns(c)) {
                const std::string t = c.text().substr(static_cast<std::size_t>(from - 1), static_cast<std::size_t>(to - from + 1));
                const auto fields = textFields(t);
                for (const TextField& f : fields) {
                    if (!sameLabel(t.substr(f.begin, f.end - f.begin), oldName)) continue;
                    if (newName.empty() && fields.size() == 1) {
                        // The card named only this atom: it goes.
                        cards.erase(cards.begin() + static_cast<long>(k));
                    } else {
                        // With an empty new name this leaves blanks in the list. The result is
                        // padded or cut to the old width so that the columns outside the range
                        // stay put: "c(1) c2" with c(1) renamed to c1 becomes "c1 c2  ".
                        std::string edited = t.substr(0, f.begin) + newName + t.substr(f.end);
                        setCardText(c, from, pad(edited, t.size()));
                    }
                    again = any = true;
                    break;
                }
                if (again) break;
            }
        }
    }
    return any;
}

// Translates a numeric mode to an edit. A number not listed falls through to a relabelling edit,
// not to an error.
AtomEdit atomEditOfMode(int mode) {
    switch (mode) {
        case 1: return AtomEdit::append;
        case 2: return AtomEdit::markDeleted;
        case 3: return AtomEdit::makeIsotropic;
        case 4:
        case 5: return AtomEdit::nothing;
        case 6: return AtomEdit::move;
        case 7: return AtomEdit::displacement;
        case 100: return AtomEdit::removeMarked;
        default: return AtomEdit::relabel;
    }
}

// atom counts from 1; append and removeMarked ignore it. The six values depend on the edit: append
// and relabel take x, y, z, height, occupancy and B, move uses the first three, displacement takes
// six terms, and makeIsotropic reads the last as B. An atom out of range is silently ignored.
void atmedt(UpdateModel& model, std::vector<CardRecord>& cards, ModelStore& store, const UpdateContext& context,
            int atom, AtomEdit edit, std::string_view label, int species, const std::array<double, 6>& values) {
    const int n = static_cast<int>(model.atoms.size());
    auto speciesSymbol = [&](int s) {
        return s >= 1 && s <= static_cast<int>(context.species.size()) ? context.species[static_cast<std::size_t>(s - 1)]
                                                                        : std::string();
    };
    if (edit == AtomEdit::append) {
        AtomRecord r{};
        lists::WordView v = atomView(r);
        setAtomLabel(r, "");
        v.set(at::kSymbol, pad(speciesSymbol(species), 2));
        // The serial word is derived from the label, "c(12)" giving 12, so that the two agree from
        // the start.
        v.set(at::kSerial, labelSerial(lower(label)));
        setAtomLabel(r, label);
        v.set(at::kX, values[0]);
        v.set(at::kY, values[1]);
        v.set(at::kZ, values[2]);
        v.set(at::kB, values[5]);
        v.set(at::kOccupancy, values[4]);
        v.set(at::kHeight, values[3]);
        model.atoms.push_back(r);
        syncHeader(model);
        return;
    }
    if (edit == AtomEdit::removeMarked) {
        // Remove the marked atoms; the bond table follows their new numbers.
        std::vector<int> newIndex(static_cast<std::size_t>(n) + 1, 0);
        // The unmarked atoms are copied in order and newIndex keeps their new numbers, with 0 for
        // a removed one. With atom 2 of four marked, old numbers 1 to 4 map to 1, 0, 2 and 3.
        std::vector<AtomRecord> kept;
        for (int i = 1; i <= n; ++i) {
            const AtomRecord& r = model.atoms[static_cast<std::size_t>(i - 1)];
            // The mark is the sign of the serial. signbit is used instead of a test for below zero
            // because an atom with serial 0 is marked as -0, which is not less than 0.
            if (std::signbit(atomView(r).get(at::kSerial))) continue;
            kept.push_back(r);
            newIndex[static_cast<std::size_t>(i)] = static_cast<int>(kept.size());
        }
        std::vector<crystal::BondTriple> bonds;
        for (const crystal::BondTriple& b : model.bonds) {
            // The sign of a bond's atom number carries information of its own, so it is set aside
            // for the lookup and put back afterwards: with atom 2 gone, the bond 1, -4 becomes 1,
            // -3.
            const int a1 = std::abs(b.first), a2 = std::abs(b.second);
            if (a1 < 1 || a1 > n || a2 < 1 || a2 > n) continue;
            const int m1 = newIndex[static_cast<std::size_t>(a1)], m2 = newIndex[static_cast<std::size_t>(a2)];
            // A bond goes when either of its atoms has gone.
            if (m1 == 0 || m2 == 0) continue;
            bonds.push_back({b.first < 0 ? -m1 : m1, b.second < 0 ? -m2 : m2, b.code});
        }
        model.atoms = std::move(kept);
        model.bonds = std::move(bonds);
        // The table counts as present with 1 to 9998 bonds. Outside that range the bonds are
        // cleared too, so that the flag and the list agree.
        model.bondTable = !model.bonds.empty() && model.bonds.size() <= 9998;
        if (!model.bondTable) model.bonds.clear();
        syncHeader(model);
        return;
    }
    if (atom < 1 || atom > n) return;
    AtomRecord& r = model.atoms[static_cast<std::size_t>(atom - 1)];
    lists::WordView v = atomView(r);
    // Taken before any change, because the cards still name the atom by this label.
    const std::string oldLabel = atomLabel(r);
    switch (edit) {
        case AtomEdit::markDeleted: {
            setAtomLabel(r, "+ + + + ");
            // The record stays in place until removeMarked runs, so atom numbers held by the
            // caller remain valid between the two steps. Mark an atom once: a second mark would
            // turn the sign back.
            v.set(at::kSerial, -static_cast<double>(v.get(at::kSerial)));
            // The empty new label takes the atom out of the cards' lists, and a card that named
            // nothing else is erased. The cards go to the store only when one has changed.
            if (relabelCards(cards, oldLabel, "")) store.storeCards(cards);
            return;
        }
        case AtomEdit::makeIsotropic: {
            const double b = values[5];
            // The value is cut to a whole number for this test, so a B between -1 and 1 counts as
            // not given. An isotropic atom then keeps its B, and an anisotropic one gets the
            // equivalent B.
            if (static_cast<int>(b) != 0) {
                v.set(at::kB, b);
            } else if (isAnisotropic(r)) {
                // The equivalent B is 4/3 of the sum of the six terms weighted with the metric: a
                // sum of 3.0 gives B = 4.0. It has to be formed before the terms are cleared
                // below.
                double s = 0.0;
                for (int k = 0; k < 6; ++k) s += context.metric[static_cast<std::size_t>(k)] * v.get(at::kParams[3 + k]);
                v.set(at::kB, 4.0 / 3.0 * s);
            }
            // Starts at index 4 and leaves index 3 alone. Clearing index 8 is what makes
            // isAnisotropic false.
            for (int k = 4; k <= 8; ++k) v.set(at::kParams[k], 0.0);
            if (dropCardsOfAtom(cards, oldLabel)) store.storeCards(cards);
            return;
        }
        case AtomEdit::nothing:
            return;
        case AtomEdit::move:
            v.set(at::kX, values[0]);
            v.set(at::kY, values[1]);
            v.set(at::kZ, values[2]);
            return;
        case AtomEdit::displacement:
            // The sixth value goes to the word that isAnisotropic tests, so the atom counts as
            // anisotropic only if that value is positive.
            for (int k = 0; k < 6; ++k) v.set(at::kParams[3 + k], values[static_cast<std::size_t>(k)]);
            return;
        // Both have returned before the switch; they stand here so that it names each edit.
        case AtomEdit::append:
        case AtomEdit::removeMarked:
        case AtomEdit::relabel: {
            const std::string oldSymbol = v.get(at::kSymbol);
            const float oldSerial = v.get(at::kSerial);
            // A species number out of range, or one without a symbol, keeps the present symbol. In
            // the same way a blank label below keeps both label and serial.
            if (species >= 1 && species <= kMaxSpecies && !speciesSymbol(species).empty())
                v.set(at::kSymbol, pad(speciesSymbol(species), 2));
            if (!stripped(label).empty()) {
                setAtomLabel(r, label);
                v.set(at::kSerial, labelSerial(lower(label)));
            }
            v.set(at::kX, values[0]);
            v.set(at::kY, values[1]);
            v.set(at::kZ, values[2]);
            // Height, occupancy and B are replaced only by values above these small limits, so 0
            // means "leave as it is". The coordinates have no such rule: a caller must pass the
            // current ones to keep them.
            if (values[3] > 0.0001) v.set(at::kHeight, values[3]);
            if (values[4] > 0.0001) v.set(at::kOccupancy, values[4]);
            if (values[5] > 0.01) v.set(at::kB, values[5]);
            if (v.get(at::kSymbol) != oldSymbol || v.get(at::kSerial) != oldSerial)
                if (relabelCards(cards, oldLabel, atomLabel(r))) store.storeCards(cards);
            return;
        }
    }
}

// Orders the atoms by species and serial and renumbers the bonds to match. It works on copies and
// returns -1, with the model unchanged, when a bond names an atom that does not exist.
int atmsrt(UpdateModel& model, const std::vector<std::string>& species) {
    const int nsp = static_cast<int>(species.size());
    struct Keyed {
        double key;
        int old;  // position before the sort, from 1
    };
    std::vector<Keyed> keys;
    double largest = 0.0;
    for (const AtomRecord& r : model.atoms) largest = std::max<double>(largest, atomView(r).get(at::kSerial));
    // Raised to a power of ten above the largest serial, so that the ranges of two species cannot
    // overlap.
    double scale = 10.0;
    while (scale <= largest) scale *= 10.0;
    for (std::size_t i = 0; i < model.atoms.size(); ++i) {
        const AtomRecord& r = model.atoms[i];
        const int s = speciesIndex(species, lower(symbolOf(r)));
        // With three species and a largest serial of 25, scale is 100: species 1 with serial 5
        // gets 205, species 3 with serial 25 gets 25, and an unknown symbol gets 300 plus its
        // serial. The last species thus comes first and unknown ones come last.
        keys.push_back({(nsp - s) * scale + atomView(r).get(at::kSerial), static_cast<int>(i) + 1});
    }
    // Stable, so atoms with equal keys keep their order.
    std::stable_sort(keys.begin(), keys.end(), [](const Keyed& a, const Keyed& b) { return a.key < b.key; });
    std::vector<int> newIndex(model.atoms.size() + 1, 0);
    // Turns the sorted list round into a table from old number to new, which the bonds need.
    for (std::size_t j = 0; j < keys.size(); ++j) newIndex[static_cast<std::size_t>(keys[j].old)] = static_cast<int>(j) + 1;
    std::vector<crystal::BondTriple> bonds = model.bonds;
    for (crystal::BondTriple& b : bonds) {
        for (int* a : {&b.first, &b.second}) {
            const int m = std::abs(*a);
            if (m < 1 || m > static_cast<int>(model.atoms.size())) return -1;
            *a = *a < 0 ? -newIndex[static_cast<std::size_t>(m)] : newIndex[static_cast<std::size_t>(m)];
        }
        // Renumbering can reverse a pair, as when 3, 5 turns into 7, 2. It is put back with the
        // smaller number first, the form editBond looks for.
        if (b.first > b.second) std::swap(b.first, b.second);
    }
    std::stable_sort(bonds.begin(), bonds.end(), [](const crystal::BondTriple& a, const crystal::BondTriple& b) {
        return a.first != b.first ? a.first < b.first : a.second < b.second;
    });
    std::vector<AtomRecord> sorted;
    for (const Keyed& k : keys) sorted.push_back(model.atoms[static_cast<std::size_t>(k.old - 1)]);
    model.atoms = std::move(sorted);
    model.bonds = std::move(bonds);
    syncHeader(model);
    return 0;
}

namespace {

// The interpreter of one run of directive lines.
class Interpreter {
public:
    // Keeps references, so the model, cards, context and store must outlive the interpreter.
    Interpreter(UpdateModel& m, std::vector<CardRecord>& c, const UpdateContext& x, ModelStore& s)
        : model_(m), cards_(c), context_(x), store_(s) {}

    UpdateRun run(const std::vector<std::string>& lines) {
        UpdateRun out;
        int counter = 0;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const std::string& raw = lines[i];
            ++counter;
            // Tested on the raw line, so a line that starts with these three letters in column 1
            // closes the run whatever follows. An indented or upper-case "end" is found through
            // the directive table instead.
            if (raw.compare(0, 3, "end") == 0) return closing(out, counter);
            fields_ = Fields{normalised(raw), 0};
            auto key = fields_.next();
            // A blank line has no key and counts as an error, not as a line to skip.
            if (!key) return fail(out, raw);
            const std::string k = directiveKey(*key);
            Result r = directive(k, counter, out);
            if (r == Result::Error) return fail(out, raw);
            if (r == Result::Report) {
                // Returns without closing: the model is not stored and the selection is not
                // cleared. nextLine is the index from 0 of the line after the report.
                out.report = stripped(k);
                out.reportLine = raw;
                out.nextLine = static_cast<int>(i) + 1;
                return out;
            }
            if (r == Result::Close) return closing(out, counter);
        }
        return closing(out, counter);
    }

private:
    enum class Result { Ok, Error, Report, Close };

    // Ends the run without storing the model. Directives that came before the failing line keep
    // their effect on the model in memory.
    UpdateRun& fail(UpdateRun& out, const std::string& line) {
        out.status = -1;
        out.errorLine = line;
        return out;
    }

    UpdateRun& closing(UpdateRun& out, int counter) {
        // With no more than one line counted nothing is cleared or stored, and closed is not set.
        if (counter <= 1) return out;
        clearSelection(model_);
        syncHeader(model_);
        store_.storeModel(model_);
        out.closed = true;
        return out;
    }

    // The atoms a directive acts on: the pending selection of "atom", or
    // the items of the line (mode 0 every item, mode 1 one item). False
    // when an item names no atom (mode 0).
    bool select(int mode, bool keepPending = false) {
        // A pending selection takes precedence and nothing is read from the line, so the reader
        // stays where it was. After "atom c1" the line "seri 12" therefore finds 12 as its number,
        // while without it the line would be "seri c1 12".
        if (pending_) {
            if (!keepPending) pending_ = false;
            return true;
        }
        return readItems(mode);
    }

    bool readItems(int mode) {
        const auto atoms = selectable(model_);
        AtomSelection s = selatm(mode, fields_.line, fields_.column(), atoms, speciesSymbols());
        // The cursor counts columns from 1 and pos from 0. Moving the reader on lets the directive
        // go on with the fields behind the atoms.
        fields_.pos = static_cast<std::size_t>(std::max(0, s.cursor - 1));
        if (mode == 0 && s.status != 0) return false;
        // Writes the flag of every atom, so the new selection replaces the old one instead of
        // adding to it.
        for (std::size_t i = 0; i < model_.atoms.size(); ++i) setSelected(model_.atoms[i], s.selected[i] != 0);
        return true;
    }

    std::vector<std::string> speciesSymbols() const {
        std::vector<std::string> out;
        for (const std::string& s : context_.species) out.push_back(stripped(s));
        return out;
    }

    // Atom numbers count from 1 and come in ascending order. The list is a copy, so a caller may
    // change flags and labels while it loops over it.
    std::vector<int> selectedAtoms() const {
        std::vector<int> out;
        for (std::size_t i = 0; i < model_.atoms.size(); ++i)
            if (isSelected(model_.atoms[i])) out.push_back(static_cast<int>(i) + 1);
        return out;
    }

    AtomRecord& atom(int i) { return model_.atoms[static_cast<std::size_t>(i - 1)]; }

    Result noSavedCopy(int type, UpdateRun& out) {
        out.listing.push_back(" *** error ***  no saved copy (list " + std::to_string(type) + ") in the structure file");
        return Result::Error;
    }

    // A label longer than an atom's eight characters is refused, named on
    // the listing.
    static bool labelFits(const std::string& label, UpdateRun& out) {
        // A label word holds two characters, hence the factor 2.
        if (label.size() <= 2 * static_cast<std::size_t>(at::kLabel.count)) return true;
        out.listing.push_back(" error : the label " + label + " is longer than 8 characters!");
        return false;
    }

    // The same for the label symbol(serial); the label's number holds five
    // digits at most, so that a larger serial would not fit either.
    static bool labelFits(const std::string& symbol, int serial, UpdateRun& out) {
        std::string label = builtLabel(symbol, serial);
        // Widened before taking the absolute value, since the most negative int has no positive
        // counterpart in an int.
        const long long digits = std::llabs(static_cast<long long>(serial));
        // The label is written out in full for the length test: "c" with serial 123456 makes
        // "c(123456)", nine characters, and is refused.
        if (digits >= 100000) label = label.substr(0, label.find('(')) + "(" + std::to_string(digits) + ")";
        return labelFits(label, out);
    }

    // The label symbol(serial) in an atom, relabelling the cards that name it.
    void relabel(int i, const std::string& symbol, int serial) {
        // Changes the label and the cards but not the symbol and serial words; the caller sets
        // those. The old label is read first because the cards are searched for it.
        const std::string old = atomLabel(atom(i));
        setAtomLabel(atom(i), std::string(8, ' '));
        setAtomLabel(atom(i), builtLabel(symbol, serial));
        if (relabelCards(cards_, old, atomLabel(atom(i)))) store_.storeCards(cards_);
    }

    // A directive's handler: its key, the line counter ("save" takes its
    // line back) and the run's result for the messages.
    using Handler = Result (Interpreter::*)(const std::string& k, int& counter, UpdateRun& out);

    // A key (four characters, blank-padded) and its handler.
    struct Keyword {
        std::string_view key;
        Handler handle;
    };

    // The directives of an update run, each known by the first four
    // letters of its word.
    static std::span<const Keyword> keywords() {
        // Static storage keeps the table alive behind the returned span. Entries are cut to four
        // characters when compared, so "species" answers to "spec".
        static constexpr Keyword table[] = {
            {"rest", &Interpreter::restoreCopy},  {"conn", &Interpreter::restoreCopy},
            {"save", &Interpreter::saveCopy},     {"anis", &Interpreter::makeAnisotropic},
            {"isot", &Interpreter::makeIsotropic}, {"dele", &Interpreter::deleteAtoms},
            {"add ", &Interpreter::addAtom},      {"matr", &Interpreter::transformAtoms},
            {"mole", &Interpreter::ignore},       {"atom", &Interpreter::selectAtoms},
            {"bmed", &Interpreter::setOverall},   {"scal", &Interpreter::setOverall},
            {"nobo", &Interpreter::editBond},     {"bond", &Interpreter::editBond},
            {"species", &Interpreter::editAtomWord}, {"seri", &Interpreter::editAtomWord},
            {"heig", &Interpreter::editAtomWord}, {"pare", &Interpreter::editParentheses},
            {"nopa", &Interpreter::editParentheses}, {"orie", &Interpreter::setOrientation},
            {"geom", &Interpreter::report},       {"weig", &Interpreter::report},
            {"agre", &Interpreter::report},       {"pub5", &Interpreter::report},
            {"pub6", &Interpreter::report},       {"cif ", &Interpreter::report},
            {"tabl", &Interpreter::report},       {"sort", &Interpreter::report},
            {"end ", &Interpreter::close},
        };
        return table;
    }

    Result directive(const std::string& k, int& counter, UpdateRun& out) {
        for (const Keyword& w : keywords())
            if (k == directiveKey(w.key)) return (this->*w.handle)(k, counter, out);
        return Result::Error;
    }

    // "rest 5" ("conn") and "rest 12": the saved copy of the atoms or the cards.
    Result restoreCopy(const std::string& k, int&, UpdateRun& out) {
        // "conn" takes no number and does the same as "rest 5".
        const int n = k == "conn" ? 5 : readIntField(fields_);
        if (n != 5 && n != 12) return Result::Error;  // only the atoms and the cards are kept
        // Without a saved copy there is nothing to restore: the
        // directive fails and the model stays as it is.
        if (n == 5) {
            if (!store_.restoreModel()) return noSavedCopy(35, out);
            // The restoring happens inside the store, so the model in memory has to be fetched
            // again.
            model_ = store_.fetchModel();
        } else if (n == 12) {
            if (!store_.restoreCards()) return noSavedCopy(36, out);
            cards_ = store_.fetchCards();
        }
        return Result::Ok;
    }

    // "save 5" and "save 12": keeps a copy of the atoms or the cards.
    Result saveCopy(const std::string&, int& counter, UpdateRun&) {
        // A "save" does not count as work on the model: for "save 5" and "end" the counter goes 1,
        // 0, 1, and closing() stores nothing.
        --counter;
        const int n = readIntField(fields_);
        if (n != 5 && n != 12) return Result::Error;  // only the atoms and the cards are kept
        if (n == 5) {
            store_.saveModel(model_);
            model_ = store_.fetchModel();
        } else if (n == 12) {
            // Takes no argument, so the copy is made from the cards the store holds. That is why a
            // change to cards_ is followed by storeCards.
            store_.saveCards();
        }
        return Result::Ok;
    }

    // "anis": the selected isotropic atoms become anisotropic with their B.
    Result makeAnisotropic(const std::string&, int&, UpdateRun&) {
        if (!select(0)) return Result::Error;
        for (int i : selectedAtoms()) {
            lists::WordView v = atomView(atom(i));
            if (isAnisotropic(atom(i))) continue;
            const double b = v.get(at::kB);
            // Spreads B over the six terms: B = 2.0 with a coefficient of 0.01 gives 0.02. An atom
            // whose B is 0 gets zero terms and so still counts as isotropic.
            for (int j = 0; j < 6; ++j) v.set(at::kParams[3 + j], b * context_.sCoeff[static_cast<std::size_t>(j)]);
        }
        clearSelection(model_);
        return Result::Ok;
    }

    // "isot": the selected atoms become isotropic.
    Result makeIsotropic(const std::string&, int&, UpdateRun&) {
        if (!select(0)) return Result::Error;
        // No B is handed over, so atmedt works it out from the displacement terms.
        for (int i : selectedAtoms()) atmedt(model_, cards_, store_, context_, i, AtomEdit::makeIsotropic, atomLabel(atom(i)), 0, kNoValues);
        clearSelection(model_);
        return Result::Ok;
    }

    // "dele": removes the selected atoms.
    Result deleteAtoms(const std::string&, int&, UpdateRun&) {
        if (!select(0, true)) return Result::Error;
        const std::vector<int> marked = selectedAtoms();
        // Marking leaves the numbers in the list valid. A single removeMarked afterwards closes
        // the gaps; removing atoms one by one would shift the numbers still to come.
        for (int i : marked) atmedt(model_, cards_, store_, context_, i, AtomEdit::markDeleted, atomLabel(atom(i)), 0, kNoValues);
        clearSelection(model_);
        atmedt(model_, cards_, store_, context_, 0, AtomEdit::removeMarked, "", 0, kNoValues);
        return Result::Ok;
    }

    // "add": a new atom.
    Result addAtom(const std::string&, int&, UpdateRun& out) { return add(out); }

    // "matr": a 3x3 matrix and a translation applied to the selected atoms.
    Result transformAtoms(const std::string&, int&, UpdateRun& out) {
        // The line holds twelve numbers and no atoms: nine for the matrix and three for the
        // translation. The atoms are those flagged by an earlier "atom"; with none flagged the
        // directive succeeds and changes nothing.
        std::array<double, 12> v{};
        for (double& x : v)
            if (fields_.number(x) != 0) return Result::Error;
        const crystal::Mat3 m{v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]};
        // A singular matrix flattens the atoms onto a plane and leaves
        // an anisotropic atom a displacement that is no ellipsoid.
        if (!(std::fabs(crystal::det3(m)) >= kSingularDeterminant)) {
            out.listing.push_back(" error : the matrix is singular!");
            return clearAnd(Result::Error);
        }
        // Every selected atom is transformed first, so that a result
        // a word cannot hold refuses the directive with no atom changed.
        std::vector<std::pair<int, std::array<double, 9>>> moved;
        for (int i : selectedAtoms()) {
            lists::WordView a = atomView(atom(i));
            const crystal::Vec3 x{a.get(at::kX), a.get(at::kY), a.get(at::kZ)};
            const crystal::Vec3 y = crystal::rowmv3(m, x);
            // The matrix acts first and the translation is added after it: with -1 on the diagonal
            // and a translation of 1, x = 0.2 becomes 0.8.
            std::array<double, 9> p{y[0] + v[9], y[1] + v[10], y[2] + v[11]};
            for (int j = 0; j < 6; ++j) p[static_cast<std::size_t>(3 + j)] = a.get(at::kParams[3 + j]);
            if (isAnisotropic(atom(i))) {
                std::array<double, 6> b{};
                for (int j = 0; j < 6; ++j) b[static_cast<std::size_t>(j)] = p[static_cast<std::size_t>(3 + j)];
                b = crystal::anitrf(m, b);
                for (int j = 0; j < 6; ++j) p[static_cast<std::size_t>(3 + j)] = b[static_cast<std::size_t>(j)];
            }
            // The model's words are floats while this sum is in double, hence the float limit. The
            // negated test also catches a value that is not a number.
            for (double w : p)
                if (!(std::fabs(w) <= std::numeric_limits<float>::max())) {
                    out.listing.push_back(" error : transformed atom out of range!");
                    return clearAnd(Result::Error);
                }
            moved.emplace_back(i, p);
        }
        for (const auto& [i, p] : moved) {
            lists::WordView a = atomView(atom(i));
            a.set(at::kX, p[0]);
            a.set(at::kY, p[1]);
            a.set(at::kZ, p[2]);
            if (isAnisotropic(atom(i)))
                for (int j = 0; j < 6; ++j) a.set(at::kParams[3 + j], p[static_cast<std::size_t>(3 + j)]);
        }
        clearSelection(model_);
        return Result::Ok;
    }

    // "mole": accepted, nothing to do.
    Result ignore(const std::string&, int&, UpdateRun&) { return Result::Ok; }

    // "atom": the atoms the next directive acts on.
    Result selectAtoms(const std::string&, int&, UpdateRun&) {
        // Reads the line even when a selection is already pending, so a second "atom" replaces the
        // first.
        if (!readItems(0)) return Result::Error;
        pending_ = true;
        return Result::Ok;
    }

    // "bmed" and "scal": the overall B or scale, the default without a number.
    Result setOverall(const std::string& k, int&, UpdateRun&) {
        double v = 0.0;
        // A field that is no number is treated like a missing one, and the default applies.
        const bool given = fields_.number(v) == 0;
        lists::WordView h(model_.header);
        if (k == "bmed") h.set(l5::kOverallB, given ? v : context_.defaultB);
        else h.set(l5::kScale, given ? v : context_.defaultScale);
        return Result::Ok;
    }

    // "nobo" and "bond": removes or adds the bond between two atoms.
    Result editBond(const std::string& k, int&, UpdateRun&) {
        if (!pending_) {
            const auto atoms = selectable(model_);
            AtomSelection first = selatm(1, fields_.line, fields_.column(), atoms, speciesSymbols());
            // Starts where the first search stopped, so the line names its two atoms one after the
            // other. Neither status is looked at; the count of two below is the check.
            AtomSelection second = selatm(1, fields_.line, first.cursor, atoms, speciesSymbols());
            for (std::size_t i = 0; i < model_.atoms.size(); ++i)
                setSelected(model_.atoms[i], first.selected[i] || second.selected[i]);
        }
        pending_ = false;
        const std::vector<int> two = selectedAtoms();
        clearSelection(model_);
        // Naming the same atom twice leaves one flag set, so that line is refused as well. The two
        // numbers are ascending, which suits bonds stored with the smaller number first.
        if (two.size() != 2) return Result::Error;
        // Without a bond table a valid pair is accepted and has no effect.
        if (!model_.bondTable) return Result::Ok;
        if (k == "nobo") {
            for (crystal::BondTriple& b : model_.bonds)
                if (std::abs(b.first) == two[0] && std::abs(b.second) == two[1]) {
                    // The bond stays in the list and is marked by its code. A pair that is not in
                    // the table is no error.
                    b.code = -1;
                    break;
                }
        } else {
            // Finds the first bond that sorts after the new pair, so the insertion keeps the table
            // in order: 1, 4 goes in front of 1, 5 in the list 1, 2; 1, 5; 3, 4.
            auto at = std::find_if(model_.bonds.begin(), model_.bonds.end(), [&](const crystal::BondTriple& b) {
                return std::abs(b.first) > two[0] || (std::abs(b.first) == two[0] && std::abs(b.second) > two[1]);
            });
            model_.bonds.insert(at, crystal::BondTriple{two[0], two[1], 1});
        }
        return Result::Ok;
    }

    // "species" (every selected atom), "seri" and "heig" (the first): a new
    // species symbol, serial number or peak height.
    Result editAtomWord(const std::string& k, int&, UpdateRun& out) {
        const bool species = k == directiveKey("species");
        // The result needs no test, because readItems reports failure only in mode 0.
        select(1);
        double value = 0.0;
        std::string symbol;
        if (species) {
            auto f = fields_.next();
            if (!f) return clearAnd(Result::Error);
            symbol = f->substr(0, std::min<std::size_t>(f->size(), 2));
        } else if (fields_.number(value) != 0) {
            return clearAnd(Result::Error);
        }
        const std::vector<int> sel = selectedAtoms();
        // The new labels are checked before any atom changes.
        for (int i : sel) {
            // The serial is stored as a float, so it is rounded instead of cut when a new species
            // symbol has to carry it over.
            const int serial = static_cast<int>(species ? std::lround(atomView(atom(i)).get(at::kSerial)) : value);
            if (species || k == "seri")
                if (!labelFits(species ? symbol : symbolOf(atom(i)), serial, out))
                    return clearAnd(Result::Error);
            // The other two keywords change just the first selected atom, so just its label is
            // checked.
            if (!species) break;
        }
        for (int i : sel) {
            lists::WordView v = atomView(atom(i));
            if (species) {
                v.set(at::kSymbol, pad(symbol, 2));
                relabel(i, symbol, static_cast<int>(std::lround(v.get(at::kSerial))));
            } else if (k == "seri") {
                // Word and label are both changed, so that the serial and the text stay in step.
                v.set(at::kSerial, value);
                relabel(i, symbolOf(atom(i)), static_cast<int>(value));
                break;
            } else {
                v.set(at::kHeight, value);
                break;
            }
        }
        return clearAnd(Result::Ok);
    }

    // "pare" and "nopa": puts the serial of the selected labels in
    // parentheses or takes them away.
    Result editParentheses(const std::string& k, int&, UpdateRun&) {
        select(1);
        for (int i : selectedAtoms()) {
            const std::string label = atomLabel(atom(i));
            const std::string edited = k == "pare" ? parenthesised(label) : unparenthesised(label);
            // Labels that stay the same are passed over, which saves a search of the cards. Only
            // the text changes here; the symbol and serial words are left alone.
            if (edited != stripped(label)) {
                setAtomLabel(atom(i), edited);
                if (relabelCards(cards_, label, edited)) store_.storeCards(cards_);
            }
        }
        return clearAnd(Result::Ok);
    }

    // "orie": the nine words of the view orientation.
    Result setOrientation(const std::string&, int&, UpdateRun&) {
        lists::WordView h(model_.header);
        for (int j = 0; j < 9; ++j) {
            double v = 0.0;
            if (fields_.number(v) != 0) return Result::Error;
            h.set(l5::kView[j], v);
        }
        return Result::Ok;
    }

    // A report directive ends the run and names the report.
    Result report(const std::string&, int&, UpdateRun&) { return Result::Report; }

    // "end": closes the run.
    Result close(const std::string&, int&, UpdateRun&) { return Result::Close; }

    // Lets a directive drop its selection on the way out, so that the flags do not reach the next
    // one.
    Result clearAnd(Result r) {
        clearSelection(model_);
        return r;
    }

    // c12 -> c(12), c1 -> c(1), c123 -> c(12); c1a and ca unchanged.
    static std::string parenthesised(const std::string& label) {
        const std::string t = stripped(label);
        const std::size_t len = t.size();
        std::size_t p = 0;
        while (p < len && !std::isdigit(static_cast<unsigned char>(t[p]))) ++p;
        // p is the index of the first digit, 1 for "c12". Without a digit there is nothing to
        // enclose.
        if (p >= len) return t;
        if (p + 1 == len) return stripped(pad(t.substr(0, p) + "(" + t[p] + ")", 8));
        if (std::isdigit(static_cast<unsigned char>(t[p + 1])))
            return stripped(pad(t.substr(0, p) + "(" + t.substr(p, 2) + ")", 8));
        return t;
    }

    // c(12) -> c12.
    static std::string unparenthesised(const std::string& label) {
        const std::string t = stripped(label);
        const auto open = t.find('(');
        if (open == std::string::npos) return t;
        // Both brackets are needed, in this order; otherwise the label is returned as it is.
        const auto close = t.find(')', open + 1);
        if (close == std::string::npos) return t;
        return t.substr(0, open) + t.substr(open + 1, close - open - 1);
    }

    Result add(UpdateRun& out) {
        // Stops at a bracket as well, so "c(12)" and "c 12" both give the symbol c and leave 12
        // for the serial.
        auto symbol = fields_.next("()");
        if (!symbol) return Result::Error;
        const int s = speciesIndex(context_.species, *symbol);
        if (s == 0) {
            out.listing.push_back(" error : species not present!");
            return Result::Error;
        }
        const int serial = readIntField(fields_);
        std::array<double, 3> x{};
        for (double& v : x)
            if (fields_.number(v) != 0) return Result::Error;
        // B and occupancy may be left out: the overall B of the header and a full occupancy stand
        // in for them.
        double b = lists::ConstWordView(std::span<const Word>(model_.header)).get(l5::kOverallB), occ = 1.0;
        for (double* v : {&b, &occ}) {
            const std::size_t save = fields_.pos;
            const int r = fields_.number(*v);
            // The end of the line stops the reading, and what has not been read keeps its default.
            if (r == 1) break;
            if (r == -1) {
                // A field that begins like a number is a bad number; any
                // other field is the label.
                fields_.pos = save;
                // Moves to the first character of the field just put back. It exists, since a
                // field was read from there, so the index below stays inside the line.
                fields_.skip();
                if (std::string_view("0123456789+-.").find(fields_.line[fields_.pos]) != std::string_view::npos)
                    return Result::Error;
                break;
            }
        }
        // An atom the structure factors cannot use: a negative B makes its
        // temperature factor grow without bound, and an occupancy of 0 or
        // below leaves nothing to scatter (its derivative divides by it).
        if (!(b >= 0.0)) {
            out.listing.push_back(" error : B must not be negative!");
            return Result::Error;
        }
        if (!(occ > 0.0 && occ <= 1.0)) {
            out.listing.push_back(" error : occupancy must lie above 0 and not above 1!");
            return Result::Error;
        }
        // Used when the line gives no label of its own; a last field on the line takes its place.
        std::string label = builtLabel(*symbol, serial);
        if (auto f = fields_.next()) {
            label = *f;
            if (!labelFits(label, out)) return Result::Error;
        } else if (!labelFits(*symbol, serial, out)) {
            return Result::Error;
        }
        // The order is x, y, z, height, occupancy, B, with height 0 for a new atom. atmedt takes
        // the serial from the label, so for a label such as "xa" it is 0 whatever number followed
        // the symbol.
        atmedt(model_, cards_, store_, context_, 0, AtomEdit::append, label, s, {x[0], x[1], x[2], 0.0, occ, b});
        return Result::Ok;
    }

    UpdateModel& model_;
    std::vector<CardRecord>& cards_;
    const UpdateContext& context_;
    ModelStore& store_;
    // Replaced for each line before its handler runs; handlers and selection share its position.
    Fields fields_;
    // Set by "atom" and used up by select() or editBond(): while it is true, the flags in the
    // records are the selection and no atoms are read from the line.
    bool pending_ = false;
};

}  // namespace

UpdateRun upddir(const std::vector<std::string>& lines, UpdateModel& model, std::vector<CardRecord>& cards,
                 const UpdateContext& context, ModelStore& store) {
    // Each call builds a new interpreter, so a selection left pending when a report ends one run
    // is not pending in the next.
    return Interpreter(model, cards, context, store).run(lines);
}

}  // namespace zix::refine
