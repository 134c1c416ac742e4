// Compaction and syntax test of a space-group symbol, and its normalisation.
#include <cctype>
#include <cstring>
#include <string>

#include "crystal/spacegroup.h"

namespace zix::crystal {

namespace {

bool isLetter(char c) { return std::strchr("mabcnd", c) != nullptr && c != '\0'; }

// Syntax of the 16 compacted characters; true when acceptable.
bool symbolSyntaxOk(const char* s, int n) {
    // n = trimmed length (no trailing blanks).
    if (n < 3) return false;
    if (s[1] != ' ' || std::strchr("pabcifr", s[0]) == nullptr || s[0] == '\0') return false;
    int group = 0;
    // Per group: state 0 start, 1 after '-', 2 after the axis digit, 3 after
    // the screw digit, 4 after '/', 5 after the letter.
    int state = 0, items = 0, axis = 0;
    auto groupEndsOk = [&]() {
        // A group that ends after '-' or after '/' is incomplete.
        return state != 1 && state != 4 && state != 0;
    };
    for (int i = 1; i < n; ++i) {
        char c = s[i];
        if (c == ' ') {
            if (group > 0 && !groupEndsOk()) return false;
            ++group;
            if (group > 3) return false;
            state = 0;
            items = 0;
            axis = 0;
            continue;
        }
        if (isLetter(c)) {
            if (state != 0 && state != 4) return false;
            state = 5;
        } else if (c == '-') {
            if (state != 0) return false;
            state = 1;
            ++items;
        } else if (c >= '1' && c <= '6') {
            int d = c - '0';
            if (state == 0 || state == 1) {
                if (d == 5) return false;  // no five-fold axis
                axis = d;
                state = 2;
            } else if (state == 2) {
                // A screw: its digit (5 allowed, for 6 with screw 5) is below the axis order.
                if (d >= axis) return false;
                state = 3;
            } else {
                return false;
            }
            ++items;
            if (items > 2) return false;
        } else if (c == '/') {
            if (state != 2 && state != 3) return false;
            state = 4;
        } else {
            return false;
        }
    }
    return group >= 1 && groupEndsOk();
}

}  // namespace

bool compactedSymbolSyntaxOk(const char symbol[16]) {
    int n = 16;
    while (n > 0 && symbol[n - 1] == ' ') --n;
    for (int i = 0; i < n; ++i)
        if (symbol[i] == '\0') return false;
    // Compacted form only: no blank runs.
    for (int i = 1; i < n; ++i)
        if (symbol[i] == ' ' && symbol[i - 1] == ' ') return false;
    return symbolSyntaxOk(symbol, n);
}

void spgchk(std::string& text, int length, int& mode, int& status) {
    if (static_cast<int>(text.size()) < length) text.resize(length, ' ');
    std::string out;
    out.reserve(length);
    bool prevBlank = false;
    const int limit = mode != 0 ? 16 : length;
    bool cut = false;  // non-blank characters beyond the 16 kept
    for (int i = 0; i < length; ++i) {
        char c = text[i];
        if (static_cast<int>(out.size()) >= limit) {
            if (c != ' ') cut = true;
            if (c != ' ' || mode != 0) break;
            continue;
        }
        if (c == ' ') {
            if (!out.empty() && prevBlank) continue;
            if (out.empty() && prevBlank) continue;
            prevBlank = true;
        } else {
            prevBlank = false;
        }
        out.push_back(c);
    }
    if (mode == 0) {
        for (int i = 0; i < length; ++i) text[i] = i < static_cast<int>(out.size()) ? out[i] : ' ';
        int n = static_cast<int>(out.size());
        while (n > 0 && out[n - 1] == ' ') --n;
        mode = n;
        return;
    }
    if (static_cast<int>(text.size()) < 16) text.resize(16, ' ');
    for (int i = 0; i < 16; ++i) text[i] = i < static_cast<int>(out.size()) ? out[i] : ' ';
    int n = 16;
    while (n > 0 && text[n - 1] == ' ') --n;
    status = (!cut && symbolSyntaxOk(text.data(), n)) ? 0 : -1;
}

void spgnrm(char words[16]) {
    char t[17];
    for (int i = 0; i < 16; ++i) t[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(words[i])));
    t[16] = '\0';
    if (t[4] == '-' && t[5] == '3') {
        char u[16];
        std::memcpy(u, t, 4);
        u[4] = '3';
        std::memcpy(u + 5, t + 6, 10);
        u[15] = ' ';
        std::memcpy(t, u, 16);
    }
    std::memcpy(words, t, 16);
}

}  // namespace zix::crystal
