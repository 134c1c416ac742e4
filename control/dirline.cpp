/*
 * Turns fixed-length, blank-padded directive lines into words and numbers. A line has to go
 * through lnorm first, since nxword takes a word only from column 1; nxword then normalises the
 * rest again, so that words can be taken one after another until the remaining length comes back
 * as -1. directiveKeyword and dirnum both build on this pair, the first changing the caller's
 * line, the second working on a copy. No state is kept between calls.
 */
#include "control/dirline.h"

#include <cmath>
#include <cstdlib>

namespace zix::control {

namespace {

void padTo(std::string& s, int len) {
    if (len < 0) len = 0;
    if (static_cast<int>(s.size()) < len) s.resize(static_cast<std::size_t>(len), ' ');
}

}  // namespace

void lnorm(std::string& text, int len, int& n) {
    padTo(text, len);
    for (int i = 0; i < len; ++i)
        if (text[i] == '\t') text[i] = ' ';
    int b = 0;
    while (b < len && text[b] == ' ') ++b;
    if (b >= len) {
        n = -1;
        return;
    }
    // This scan needs no bound, because the test above has proved that a non-blank stands at b or
    // later. With len 8, "  ab c  " gives b = 2, e = 5 and n = 4.
    int e = len - 1;
    while (text[e] == ' ') --e;
    n = e - b + 1;
    if (b != 0) {
        for (int i = 0; i < n; ++i) text[i] = text[b + i];
        for (int i = n; i < len; ++i) text[i] = ' ';
    }
}

void nxword(std::string& text, int len, int& rem, std::string& word, int wlen, int& nw) {
    padTo(text, len);
    word.assign(static_cast<std::size_t>(wlen > 0 ? wlen : 0), ' ');
    int end = 0;
    while (end < len && text[end] != ' ') ++end;
    // Only the characters moved are blanked, so with wlen 80 a 45-character word comes out as 40
    // characters and its last 5 follow as the next word.
    int take = end;
    if (take > 40) take = 40;
    if (take > wlen) take = wlen;
    for (int i = 0; i < take; ++i) {
        word[i] = text[i];
        text[i] = ' ';
    }
    nw = take;
    lnorm(text, len, rem);
}

// Numbers before a bad word stay counted: "12 4x" ends with count = 1 and status = -1. reals is
// zeroed in full, whereas ints keeps its former values from index count on.
void dirnum(const std::string& text, int len, DirReals& reals, DirInts& ints, int& count,
            int& status) {
    count = 0;
    reals.fill(0.0);
    const int wl = len < 80 ? (len > 0 ? len : 0) : 80;
    std::string work = text.substr(0, std::min<std::size_t>(text.size(), wl));
    padTo(work, wl);
    // Leading blanks would otherwise read as an empty first word and hide
    // every number of the line.
    int sig = 0;
    lnorm(work, wl, sig);
    const int asked = status;
    while (true) {
        std::string word;
        int rem = 0, nw = 0;
        nxword(work, wl, rem, word, 80, nw);
        if (nw <= 0) return;  // line used up: status as given
        int start = 0;
        int sign = 1;
        if (word[0] == '-') {
            sign = -1;
            start = 1;
        }
        int point = nw;  // 0-based position of the first "." (nw when none)
        for (int i = 0; i < nw; ++i)
            if (word[i] == '.') {
                point = i;
                break;
            }
        // Power of ten of the first digit; every digit lowers it by one.
        int e = point - start - 1;
        // The value is accumulated as an integer mantissa and scaled once at
        // the end, so that 0.25 reads as exactly the nearest double to 0.25.
        long long mant = 0;
        int scale = 0;  // power of ten of the last digit taken into mant
        double fallback = 0.0;
        bool overflow = false;
        long long ival = 0;
        // For "-12.5", start is 1, point is 3 and e begins at 1; the digits leave mant = 125 and
        // scale = -1, so value is 125 / 10 = 12.5 and ival is 12. The sign is applied when they
        // are stored.
        for (int i = start; i < nw; ++i) {
            const char c = word[i];
            if (c == '.') continue;
            if (c < '0' || c > '9') {
                status = -1;
                return;
            }
            const int d = c - '0';
            // Below 10^17 one more digit still fits a 64-bit integer; past that the digit-by-digit
            // sum in fallback replaces mant.
            if (!overflow && mant < 100000000000000000LL) {
                mant = mant * 10 + d;
                scale = e;
            } else {
                overflow = true;
            }
            fallback += d * std::pow(10.0, e);
            if (e >= 0 && ival < 1000000000000LL) ival = ival * 10 + d;
            --e;
        }
        double value;
        if (overflow) {
            value = fallback;
        } else if (scale >= 0) {
            value = static_cast<double>(mant) * std::pow(10.0, scale);
        } else {
            value = static_cast<double>(mant) / std::pow(10.0, -scale);
        }
        if (!(value <= kLargestDirectiveNumber)) {
            status = -1;
            return;
        }
        if (count < 40) {
            reals[count] = sign * value;
            ints[count] = static_cast<int>(sign * (ival > 2147483647LL ? 2147483647LL : ival));
        }
        ++count;
        // Tested before asked: with 3 numbers asked for, "1 2 3" gives status 1, while "1 2 3 4"
        // gives 3.
        if (rem < 0) {
            status = 1;
            return;
        }
        if (asked > 0 && count == asked) {
            status = asked;
            return;
        }
        if (count >= 40) return;
    }
}

// Unlike dirnum this accepts a leading plus and an exponent, as in "+1.5e3" = 1500; value is left
// alone on failure.
bool directiveNumber(std::string_view field, double& value) {
    if (field.empty() || field.size() > 80) return false;
    // Decimal notation only: no "nan", "inf" or hexadecimal forms.
    if (field.find_first_not_of("0123456789+-.eE") != std::string_view::npos) return false;
    const std::string text(field);
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // The conversion must use up the whole field, otherwise "1-2" would pass as 1.
    if (end != text.c_str() + text.size() || !std::isfinite(v) || std::fabs(v) > kLargestDirectiveNumber) return false;
    value = v;
    return true;
}

// With len 80, "  TEMP 0.05" leaves "0.05" in the line, "temp" in word and 4 in both nw and rem. A
// blank line returns before these three are set.
bool directiveKeyword(std::string& line, int len, std::string& word, int& rem, int& nw) {
    int sig = 0;
    lnorm(line, len, sig);
    if (sig < 0) return false;
    nxword(line, len, rem, word, len, nw);
    locase(word, len);
    return true;
}

void locase(std::string& text, int len) {
    padTo(text, len);
    for (int i = 0; i < len; ++i)
        if (text[i] >= 'A' && text[i] <= 'Z') text[i] = static_cast<char>(text[i] - 'A' + 'a');
}

void upcase(std::string& text, int len) {
    padTo(text, len);
    for (int i = 0; i < len; ++i)
        if (text[i] >= 'a' && text[i] <= 'z') text[i] = static_cast<char>(text[i] - 'a' + 'A');
}

}  // namespace zix::control
