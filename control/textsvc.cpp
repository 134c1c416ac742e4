// Text routines for fixed-length blank-padded text, and the clock.
#include <algorithm>
#include <chrono>
#include <ctime>

#include "control/textsvc.h"

#include "control/runctl.h"
#include "platform/units.h"

using zix::platform::writeLine;

namespace zix::control {

namespace {

// Blank-pads or cuts s to exactly n characters.
void fitTo(std::string& s, int n) { s.resize(n > 0 ? static_cast<size_t>(n) : 0, ' '); }

// Tabs become blanks and the text moves to column 1 (blank-padded).
void normalise(std::string& t, int len) {
    int n = std::min<int>(len, static_cast<int>(t.size()));
    // Tabs are replaced first because the search for the first character below skips blanks only.
    for (int i = 0; i < n; ++i)
        if (t[i] == '\t') t[i] = ' ';
    int first = 0;
    while (first < n && t[first] == ' ') ++first;
    if (first == 0) return;
    // Each character is read from the right of where it is written, so the shift works in place: "
    // ab" becomes "ab  ".
    for (int i = 0; i < n; ++i) t[i] = (i + first < n) ? t[i + first] : ' ';
}

}  // namespace

// Trailing NUL characters are dropped like blanks, and len may exceed the size of the text.
int lentrim(std::string_view text, int len) {
    int n = std::min<int>(len, static_cast<int>(text.size()));
    while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\0')) --n;
    return n;
}

// Unlike normalise it leaves tabs alone, so a leading tab stops the move.
void ladjust(std::string& text, int len) {
    int n = std::min<int>(len, static_cast<int>(text.size()));
    int first = 0;
    while (first < n && text[first] == ' ') ++first;
    if (first == 0 || first == n) return;
    for (int i = 0; i < n; ++i) text[i] = (i + first < n) ? text[i + first] : ' ';
}

// pos counts from 1. In "the quick fox", position 7 lies inside "quick"; the search stops at the
// blank in position 4 and pos becomes 3, the end of "the". From that blank itself pos also becomes
// 3.
void wrapbk(std::string_view text, int len, int& pos) {
    int n = std::min<int>(len, static_cast<int>(text.size()));
    if (pos < 1) {
        pos = 0;
        return;
    }
    if (pos > n) pos = n;
    if (text[pos - 1] == ' ') {
        pos -= 1;
        return;
    }
    int p = pos - 1;
    while (p >= 1 && text[p - 1] != ' ') --p;
    // p is the position of the blank before the word (0 when there is none)
    pos = p >= 1 ? p - 1 : 0;
}

// The caller's text is changed: it is moved left and loses its minus sign. After the sign it must
// hold digits and points only, since each other character is used as c - '0'. Blank text gives
// zero.
double rdreal(std::string& text, int len) {
    int n = std::min<int>(len, static_cast<int>(text.size()));
    normalise(text, n);
    double sign = 1.0;
    if (n > 0 && text[0] == '-') {
        text[0] = ' ';
        normalise(text, n);
        sign = -1.0;
    }
    int last = lentrim(text, n);
    int i = 0;
    while (i < last && text[i] == ' ') ++i;
    double value = 0.0;
    bool fraction = false;
    double weight = 1.0;
    for (; i < last; ++i) {
        char c = text[i];
        if (c == '.') {
            fraction = true;
            continue;
        }
        double d = static_cast<double>(c - '0');
        if (!fraction) {
            value = 10.0 * value + d;
        } else {
            // For "12.5" the whole part builds up as 1, then 12; the 5 is then added with weight
            // 0.1.
            weight *= 0.1;
            value += weight * d;
        }
    }
    return sign * value;
}

int hsecs() {
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t t = system_clock::to_time_t(now);
    std::tm tmv{};
    localtime_r(&t, &tmv);
    // Milliseconds are cut to hundredths: 34 min 56.789 s gives (2040 + 56) * 100 + 78 = 209678.
    // The value starts again at 0 each hour, which matters when two readings are subtracted.
    int hund = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000) / 10;
    return (60 * tmv.tm_min + tmv.tm_sec) * 100 + hund;
}

void ctrtext(int status, int width, std::string& out, int outlen, std::string_view text,
             int textlen) {
    fitTo(out, outlen);
    // The output is cleared before text is read, so text must not be a view of out.
    std::fill(out.begin(), out.end(), ' ');
    int n = lentrim(text, textlen);
    // Width 20 and 5 characters give start 7, leaving 7 blanks on the left and 8 on the right.
    int start = (width - n) / 2;  // 0-based column of position (width - n) / 2 + 1
    if (start < 0) start = 0;
    for (int i = 0; i < n && start + i < outlen; ++i) out[start + i] = text[i];
    if (status != 2222) {
        // The width is limited to outlen, the characters out really has.
        int w = std::clamp(width, 0, outlen);
        writeLine(runctl.lstunit, "  *" + out.substr(0, static_cast<size_t>(w)) + "*");
    }
}

}  // namespace zix::control
