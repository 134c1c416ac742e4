// The condition-card reader: keyword and parameter tables, fields, records.
#include "refine/cards.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "platform/format.h"

using zix::platform::formatText;

namespace zix::refine {
namespace {

constexpr std::string_view kKeywords[9] = {"diag", "full", "bloc", "plus", "fix ", "fact", "equi", "ride", "end "};
constexpr std::string_view kParameters[16] = {"x ", "y ", "z ", "11", "12", "13", "22", "23",
                                              "33", "oc", "sc", "bm", "b[", "x'", "ij", "ii"};
constexpr int kScMark = 11;
constexpr int kBmMark = 12;

// The first n characters of a field, blank-padded.
std::string padded(std::string_view field, std::size_t n) {
    std::string s(field.substr(0, std::min(n, field.size())));
    s.resize(n, ' ');
    return s;
}

bool isDelimiter(char c) { return c == ' ' || c == ','; }

// A field of the card: its columns (1-based) and text; cursor is the column
// just after it (the delimiter that ends it, 81 at the end of the card).
struct Field {
    int start = 0;
    int cursor = 0;
    std::string text;
    bool found() const { return start > 0; }
};

Field nextField(const std::string& card, int from) {
    Field f;
    int c = from;
    while (c <= kCardColumns && isDelimiter(card[c - 1])) ++c;
    if (c > kCardColumns) {
        f.cursor = kCardColumns + 1;
        return f;
    }
    f.start = c;
    while (c <= kCardColumns && !isDelimiter(card[c - 1])) ++c;
    f.cursor = c;
    f.text = card.substr(f.start - 1, c - f.start);
    return f;
}

// Slots and marks named by a run of parameter codes.
struct ParameterRun {
    bool slot[11] = {};  // 1-10
    bool sc = false, bm = false;
    Field ender;         // the field that ended the run (not found: the line ended)
    int lastCode = 0;

    void set(int code) {
        lastCode = code;
        if (code <= 10) slot[code] = true;
        else if (code == kScMark) sc = true;
        else if (code == kBmMark) bm = true;
        else if (code == 13) slot[4] = true;
        else if (code == 14) slot[1] = slot[2] = slot[3] = true;
        else if (code == 15) for (int k = 4; k <= 9; ++k) slot[k] = true;
        else slot[4] = slot[7] = slot[9] = true;
    }
    // Clears and returns the lowest slot set, 0 when none is.
    int takeLowest() {
        for (int k = 1; k <= 10; ++k)
            if (slot[k]) {
                slot[k] = false;
                return k;
            }
        return 0;
    }
};

// Reads the code of `first` and every following field that is a code (at
// most sixteen in all); stops at the end of the card or at a field that is
// no code.
ParameterRun readParameters(const std::string& card, const Field& first) {
    ParameterRun run;
    run.set(parameterCode(first.text));
    int cursor = first.cursor;
    for (int k = 0; k < 15; ++k) {
        Field f = nextField(card, cursor);
        if (!f.found()) return run;
        int code = parameterCode(f.text);
        if (code == 0) {
            run.ender = f;
            return run;
        }
        run.set(code);
        cursor = f.cursor;
    }
    return run;
}

std::string message(std::string_view fmt, int number) { return formatText(fmt, {number}); }
std::string unknownParameter(int number, const std::string& field) {
    return formatText("(2X,'card ',I2,' error: ',A2,' unknown parameter')", {number, padded(field, 2)});
}
std::string wrongArgument(int number) { return message("(2X,'card ',I2,2X,'error: wrong argument')", number); }

}  // namespace

std::string CardRecord::text() const {
    std::string s(kCardColumns, ' ');
    for (int k = 0; k < kCardColumns; ++k) s[k] = static_cast<char>(words[kCardTextWord - 1 + k]);
    return s;
}

int parameterCode(std::string_view field) {
    if (field.empty()) return 0;
    // An atom label symbol(serial) is a name, even when its symbol reads as
    // a code (sc(1) is scandium 1, not the scale mark).
    if (field.size() > 2 && field[2] == '(') return 0;
    const std::string key = padded(field, 2);
    for (int k = 0; k < 16; ++k)
        if (key == kParameters[k]) return k + 1;
    return 0;
}

int cardKeyword(std::string_view field) {
    if (field.empty()) return 0;
    const std::string key = padded(field, 4);
    for (int k = 0; k < 9; ++k)
        if (key == kKeywords[k]) return k + 1;
    return 0;
}

CardRead readCard(CardList& list, int number, std::string_view line, int capacity) {
    std::string card(line.substr(0, std::min<std::size_t>(line.size(), kCardColumns)));
    card.resize(kCardColumns, ' ');
    for (char& c : card) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));

    const Field key = nextField(card, 1);
    if (!key.found()) return CardRead::NotCard;
    const int code = cardKeyword(key.text);
    if (code == 0) return CardRead::NotCard;
    if (code == kEnd) return CardRead::End;

    auto reject = [&](std::string text) {
        list.errors.push_back(std::move(text));
        return CardRead::Rejected;
    };
    if ((code == kDiag || code == kFull) && !list.cards.empty())
        return reject(message("(2X,'card,',I2,2X,'error: there are incompatible',' directives')", number));
    if (code >= kPlus && list.aType == 0)
        return reject(message("(2X,'card ',I2,2X,'error: ','the first directive must be /a/ type')", number));
    // The closing card must still find room behind this one.
    if (static_cast<int>(list.cards.size()) + 2 > capacity)
        return reject(message("(2X,'card ',I2,2X,'error: too many cards')", number));
    const int aType = code <= kBloc ? code : list.aType;

    CardRecord rec;
    rec.word(1) = code;
    for (int k = 0; k < kCardColumns; ++k) rec.word(kCardTextWord + k) = static_cast<unsigned char>(card[k]);
    auto allPositionalAndDisplacement = [&] {
        for (int s = 1; s <= 9; ++s) rec.word(3 + s) = 1;
    };
    auto store = [&] {
        if (code == kDiag) list.matrixKind = -1.0;
        if (code == kFull) list.matrixKind = 1.0;
        if (code == kBloc) list.matrixKind += 1.0;
        list.aType = aType;
        list.cards.push_back(rec);
        return CardRead::Stored;
    };
    // The "sc" and "bm" marks belong to one "bloc" card each.
    auto marksAllowed = [&](const ParameterRun& run) {
        const int here = static_cast<int>(list.cards.size()) + 1;
        if (run.sc) {
            if (list.scCard != 0 || aType != kBloc) return false;
        }
        if (run.bm) {
            if (list.bmCard != 0 || aType != kBloc) return false;
        }
        if (run.sc) list.scCard = here;
        if (run.bm) list.bmCard = here;
        return true;
    };
    auto rejectMark = [&](const ParameterRun& run) {
        return reject(unknownParameter(number, run.sc && (list.scCard != 0 || aType != kBloc) ? "sc" : "bm"));
    };

    rec.word(2) = key.cursor;
    rec.word(3) = kCardColumns;
    Field f = nextField(card, key.cursor);
    if (!f.found()) {
        if (code == kFact || code == kEqui || code == kRide) return reject(wrongArgument(number));
        rec.word(2) = rec.word(3) = 0;
        allPositionalAndDisplacement();
        return store();
    }
    if (parameterCode(f.text) == 0) {
        // The atom list: names up to the first parameter code.
        while (f.found() && parameterCode(f.text) == 0) {
            rec.word(3) = f.cursor;
            f = nextField(card, f.cursor);
        }
        if (!f.found()) {
            // A "fact" or "equi" card needs its parameters.
            if (code == kFact || code == kEqui) return reject(wrongArgument(number));
            allPositionalAndDisplacement();
            return store();
        }
    } else {
        rec.word(2) = rec.word(3) = 0;
    }

    ParameterRun run = readParameters(card, f);
    auto setFlags = [&] {
        for (int s = 1; s <= 10; ++s) rec.word(3 + s) = run.slot[s] ? 1 : 0;
    };
    if (!run.ender.found()) {
        // A factor card whose parameter code ends the line lacks its number.
        if (code == kFact) return reject(message("(2X,'card ',I2,2X,'error: paramemter ?')", number));
        if (code == kEqui) {
            const int first = run.takeLowest();
            const int second = run.takeLowest();
            if (first == 0 || second == 0) return reject(unknownParameter(number, f.text));
            rec.word(4) = first;
            rec.word(7) = second;
            return store();
        }
        setFlags();
        if (!marksAllowed(run)) return rejectMark(run);
        return store();
    }
    if (code != kFact && code != kEqui) return reject(unknownParameter(number, run.ender.text));
    const int first = run.takeLowest();
    if (first == 0) return reject(unknownParameter(number, f.text));
    setFlags();
    rec.word(4) = first;
    if (code == kFact) {
        const std::string& t = run.ender.text;
        char* end = nullptr;
        const double value = std::strtod(t.c_str(), &end);
        if (end != t.c_str() + t.size() || !std::isfinite(value) || std::fabs(value) > 2.0e6)
            return reject(message("(2X,'card ',I2,2X,'error: paramemter ?')", number));
        rec.word(5) = static_cast<int>(std::trunc(value * 1000.0));
        return store();
    }
    // "equi" with a second atom list and its parameter.
    rec.word(5) = run.ender.start - 1;
    Field g = run.ender;
    Field last = g;
    while (g.found() && parameterCode(g.text) == 0) {
        rec.word(6) = g.cursor;
        last = g;
        g = nextField(card, g.cursor);
    }
    if (!g.found()) return reject(unknownParameter(number, last.text));
    rec.word(7) = parameterCode(g.text);
    for (int w = 8; w <= 13; ++w) rec.word(w) = 0;
    return store();
}

bool closeCards(CardList& list, std::string_view text, int capacity) {
    if (static_cast<int>(list.cards.size()) + 1 > capacity) {
        list.errors.push_back(message("(2X,'card ',I2,2X,'error: too many cards')", capacity + 1));
        return false;
    }
    CardRecord rec;
    rec.word(1) = kEnd;
    std::string card(text.substr(0, std::min<std::size_t>(text.size(), kCardColumns)));
    card.resize(kCardColumns, ' ');
    for (int k = 0; k < kCardColumns; ++k)
        rec.word(kCardTextWord + k) = std::tolower(static_cast<unsigned char>(card[k]));
    list.cards.push_back(rec);
    return true;
}

CardList readCardImages(const std::vector<std::string>& images, int capacity) {
    CardList list;
    std::string last = "end";
    for (std::size_t i = 0; i < images.size(); ++i) {
        last = images[i];
        if (readCard(list, static_cast<int>(i) + 1, images[i], capacity) == CardRead::End) break;
    }
    closeCards(list, last, capacity);
    return list;
}

}  // namespace zix::refine
