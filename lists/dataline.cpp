// Free-format line reader: see dataline.h.
#include "lists/dataline.h"


#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstddef>
#include <span>

#include "control/blocks.h"
#include "control/msgout.h"
#include "control/section.h"
#include "platform/format.h"
#include "platform/units.h"

using zix::control::BlockOwner;
using zix::control::msgout;
using zix::control::registerBlockReset;
using zix::platform::formatText;
using zix::platform::FRef;
using zix::platform::readFormatted;
using zix::platform::Word;

namespace zix::lists {

// The line holds NUL characters, not blanks, until rdline or setDataLine fills it.
TokChr tokchr;

// Starting state of the character classes.
[[maybe_unused]] const bool kResetRegistered = registerBlockReset(BlockOwner::lists, [] {
    // A reset also drops the current line and puts cursor and linlen back to 1 and 80.
    tokchr = TokChr{};
});

namespace {


// The count decides how much of a class applies; the sets have no terminating NUL.
bool inset(char c, const char* set, int n) {
    for (int i = 0; i < n; ++i)
        if (set[i] == c) return true;
    return false;
}

char chr(int pos) { return tokchr.line[static_cast<size_t>(pos - 1)]; }

// Bounds every scan to the 80 cells whatever linlen holds; with linlen 0 all searches find
// nothing.
int lastPosition() { return std::clamp(tokchr.linlen, 0, 80); }

}  // namespace

// linlen is not changed, so a shorter scan length set earlier also applies to the new text.
void setDataLine(const std::string& text) {
    tokchr.line.fill(' ');
    std::copy_n(text.begin(), std::min<size_t>(text.size(), 80), tokchr.line.begin());
    tokchr.cursor = 1;
}

int skpset(int pos, const char* set, int n) {
    if (pos < 1 || pos > lastPosition()) return -1;
    for (int p = pos; p <= lastPosition(); ++p)
        if (!inset(chr(p), set, n)) return p;
    return -1;
}

int fndset(int pos, const char* set, int n) {
    if (pos < 1 || pos > lastPosition()) return -1;
    for (int p = pos; p <= lastPosition(); ++p)
        if (inset(chr(p), set, n)) return p;
    return -1;
}

void pckfld(const char* chars, std::string& words, int n) {
    // The clamp protects against counts beyond one line. Three characters "ABC" become "ABC " with
    // a blank, filling two words.
    n = std::clamp(n, 0, 80);
    words.assign(chars, static_cast<size_t>(n));
    if (n % 2 != 0) words.push_back(' ');
}

// In "  C1, 5" from cursor 1 with blank and comma, the field starts at 3, ends before 5, has
// length 2 and leaves the cursor at 5. The next call skips that delimiter itself. On -1 the field,
// length and cursor are unchanged.
int getfld(std::string& field, int& length, const char* set, int n) {
    int first = skpset(tokchr.cursor, set, n);
    if (first < 0) return -1;
    int end = fndset(first, set, n);
    // A field that reaches the end of the line puts the cursor one past it, so the next call
    // returns -1.
    if (end < 0) end = lastPosition() + 1;
    length = end - first;
    pckfld(tokchr.line.data() + (first - 1), field, length);
    tokchr.cursor = end;
    return 0;
}

int nxtfld(std::string& field, int& length) {
    // Only the first two delimiters are used, so "*" and "#" remain ordinary field characters.
    return getfld(field, length, tokchr.delims.data(), 2);
}

int rdint() {
    static const char skip[4] = {'(', ')', ' ', ','};
    int p = skpset(tokchr.cursor, skip, 4);
    if (p < 0) {
        tokchr.cursor = lastPosition() + 1;
        return 0;
    }
    int sign = 1;
    if (chr(p) == '+' || chr(p) == '-') {
        if (chr(p) == '-') sign = -1;
        ++p;
    }
    long long v = 0;
    while (p <= lastPosition() && chr(p) >= '0' && chr(p) <= '9') {
        // Further digits are passed over once v has reached 10^9, so it stays below 10^10 and
        // cannot overflow before the final clamp.
        if (v < 1000000000LL) v = v * 10 + (chr(p) - '0');
        ++p;
    }
    if (p <= lastPosition() && chr(p) == '.') {
        ++p;
        while (p <= lastPosition() && chr(p) >= '0' && chr(p) <= '9') ++p;
    }
    // The fraction is dropped, so "-2.7" gives -2. A letter at the start gives 0 and the cursor
    // stays on it.
    tokchr.cursor = p;
    return static_cast<int>(std::clamp<long long>(sign * v, -2147483647LL, 2147483647LL));
}

namespace {
constexpr double kLargestNumber = 1.0e15;
}  // namespace

int cnvnum(double& value) {
    int p = tokchr.cursor;
    value = 0.0;
    if (p < 1 || p > lastPosition()) return 1;
    char c = chr(p);
    if (!(c == '+' || c == '-' || c == '.' || (c >= '0' && c <= '9'))) return 1;
    // Collect sign, digits and one point; the decimal text is converted
    // exactly (correctly rounded) once the number ends.
    char buf[88];
    int nb = 0;
    buf[nb++] = '0';  // so that "-", "+" and "." alone read as 0
    bool point = false;
    int result = 0;
    if (c == '+' || c == '-') {
        // The sign takes the place of the leading zero and a new zero follows: "-.5" is converted
        // as "-0.5".
        if (c == '-') buf[0] = '-', buf[nb++] = '0';
        ++p;
    }
    for (; p <= lastPosition(); ++p) {
        c = chr(p);
        if (c >= '0' && c <= '9') {
            buf[nb++] = c;
        } else if (c == '.' && !point) {
            point = true;
            buf[nb++] = c;
        } else if (c == ' ') {
            break;
        } else {
            result = -1;
            break;
        }
    }
    buf[nb] = '\0';
    value = std::strtod(buf, nullptr);
    // The cursor rests on the character that ended the number; for "1.2.3" that is the second
    // point, with value 1.2 and result -1.
    tokchr.cursor = p;
    // No number a line may hold comes near this; a larger one would only
    // overflow the arithmetic that uses it.
    if (std::abs(value) > kLargestNumber) {
        value = 0.0;
        return -1;
    }
    return result;
}

int rdnums(double* values, int n) {
    static const char skip[2] = {' ', ','};
    for (int i = 0; i < n; ++i) {
        int p = skpset(tokchr.cursor, skip, 2);
        if (p < 0) return -1;
        tokchr.cursor = p;
        if (cnvnum(values[i]) != 0) {
            // Moves past the rest of the bad text, so that the next read does not meet it again.
            int q = fndset(tokchr.cursor, skip, 2);
            tokchr.cursor = q < 0 ? lastPosition() + 1 : q;
            return 1;
        }
    }
    return 0;
}

int rdvals(double* values, int n) {
    // Cleared first, so numbers missing at the end of a line read as 0: "3 4" with n = 3 gives 3,
    // 4, 0 and returns 0.
    std::fill(values, values + std::max(n, 0), 0.0);
    int st = rdnums(values, n);
    return st == 0 ? 1 : st == -1 ? 0 : -1;
}

int rdrls(double* values, int n) {
    std::fill(values, values + std::max(n, 0), 0.0);
    int st = rdnums(values, n);
    return st == 0 ? 0 : st == -1 ? 1 : -1;
}

// The first match wins. Entries may be longer than the n words compared; with stride 3 the third
// entry starts at word 6 of the table.
int fndnam(int n, const Word* name, const Word* table, int count, int stride) {
    for (int k = 0; k < count; ++k) {
        const Word* e = table + static_cast<std::ptrdiff_t>(k) * stride;
        bool same = true;
        for (int w = 0; w < n && same; ++w) same = e[w] == name[w];
        if (same) return k + 1;
    }
    return -1;
}

int rdline(int unit) {
    std::array<std::string, 80> chars;
    chars.fill(" ");
    int st = readFormatted(unit, "(80A1)", {FRef(std::span<std::string>(chars))});
    // Blanked before the status is tested, so a failed read leaves no text of the previous record
    // behind. The cursor is then not moved.
    tokchr.line.fill(' ');
    if (st > 0) {
        // Not fatal: the error code is the message status.
        std::string text = formatText("(' Read error ',I5,' on channel ',I2)", {st, unit});
        msgout(st, text, static_cast<int>(text.size()), 1);
        return -1;
    }
    if (st != 0) return -1;
    for (size_t k = 0; k < 80; ++k) tokchr.line[k] = chars[k].empty() ? ' ' : chars[k][0];
    tokchr.cursor = 1;
    return 0;
}

}  // namespace zix::lists
