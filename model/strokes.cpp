/*
 * Turns label text into line segments for drawing and checks labels that were typed in. For
 * drawing, strokeSegments cuts the text to its length, finds the strokes of each character in a
 * fixed table and scales them to pixels. For checking, lblchk gathers the species symbols from the
 * shared cell contents, lets checkLabel decide from its arguments alone, and turns a refusal into
 * a message and a status. The species list must therefore be filled before lblchk is called.
 */
#include "model/strokes.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "control/msgout.h"
#include "lists/crystal_lists.h"

namespace zix::model {

namespace {

// Each character's strokes (at most six), in the order of kStrokeCharacters.
// Capitals and digits span y 0..4, lower case has an x-height of 3 with
// ascenders to 4 and descenders to -2.
struct Glyph {
    char c;
    // Slots beyond the listed strokes are zero-filled by the aggregate initialisation.
    std::array<Stroke, 6> s;
    // The number of slots in use. It has to match the row, because a zero-filled slot looks like a
    // real dot at the origin.
    int n;
};

// A stroke whose two ends coincide is a dot, such as {1, 4, 1, 4} over the 'i', so zero-length
// segments carry meaning and must not be filtered out.
constexpr Glyph kGlyphs[] = {
    {'A', {{{0, 4, 4, 4}, {0, 2, 4, 2}, {0, 4, 0, 0}, {4, 4, 4, 0}}}, 4},
    {'B', {{{0, 4, 0, 0}, {0, 4, 3, 4}, {3, 4, 3, 2}, {0, 2, 4, 2}, {4, 2, 4, 0}, {0, 0, 4, 0}}}, 6},
    {'C', {{{0, 4, 4, 4}, {0, 4, 0, 0}, {0, 0, 4, 0}}}, 3},
    {'D', {{{0, 4, 0, 0}, {0, 4, 3, 4}, {3, 4, 4, 3}, {4, 3, 4, 1}, {4, 1, 3, 0}, {3, 0, 0, 0}}}, 6},
    {'E', {{{0, 4, 4, 4}, {0, 4, 0, 0}, {0, 2, 3, 2}, {0, 0, 4, 0}}}, 4},
    {'F', {{{0, 4, 4, 4}, {0, 4, 0, 0}, {0, 2, 3, 2}}}, 3},
    {'G', {{{0, 4, 4, 4}, {0, 4, 0, 0}, {0, 0, 4, 0}, {4, 0, 4, 2}, {4, 2, 2, 2}}}, 5},
    {'H', {{{0, 4, 0, 0}, {0, 2, 4, 2}, {4, 4, 4, 0}}}, 3},
    {'I', {{{2, 4, 2, 0}, {1, 4, 3, 4}, {1, 0, 3, 0}}}, 3},
    {'J', {{{4, 4, 4, 0}, {4, 0, 0, 0}, {0, 0, 0, 1}}}, 3},
    {'K', {{{0, 4, 0, 0}, {0, 2, 4, 4}, {0, 2, 4, 0}}}, 3},
    {'L', {{{0, 4, 0, 0}, {0, 0, 4, 0}}}, 2},
    {'M', {{{0, 0, 0, 4}, {0, 4, 2, 2}, {2, 2, 4, 4}, {4, 4, 4, 0}}}, 4},
    {'N', {{{0, 0, 0, 4}, {0, 4, 4, 0}, {4, 0, 4, 4}}}, 3},
    {'O', {{{0, 4, 4, 4}, {0, 4, 0, 0}, {0, 0, 4, 0}, {4, 4, 4, 0}}}, 4},
    {'P', {{{0, 0, 0, 4}, {0, 4, 4, 4}, {4, 4, 4, 2}, {4, 2, 0, 2}}}, 4},
    {'Q', {{{0, 4, 4, 4}, {0, 4, 0, 0}, {0, 0, 4, 0}, {4, 4, 4, 0}, {2, 1, 4, -1}}}, 5},
    {'R', {{{0, 0, 0, 4}, {0, 4, 4, 4}, {4, 4, 4, 2}, {4, 2, 0, 2}, {0, 2, 4, 0}}}, 5},
    {'S', {{{4, 4, 0, 4}, {0, 4, 0, 2}, {0, 2, 4, 2}, {4, 2, 4, 0}, {4, 0, 0, 0}}}, 5},
    {'T', {{{0, 4, 4, 4}, {2, 4, 2, 0}}}, 2},
    {'U', {{{0, 4, 0, 0}, {0, 0, 4, 0}, {4, 0, 4, 4}}}, 3},
    {'V', {{{0, 4, 2, 0}, {2, 0, 4, 4}}}, 2},
    {'W', {{{0, 4, 1, 0}, {1, 0, 2, 2}, {2, 2, 3, 0}, {3, 0, 4, 4}}}, 4},
    {'X', {{{0, 4, 4, 0}, {0, 0, 4, 4}}}, 2},
    {'Y', {{{0, 4, 2, 2}, {4, 4, 2, 2}, {2, 2, 2, 0}}}, 3},
    {'Z', {{{0, 4, 4, 4}, {4, 4, 0, 0}, {0, 0, 4, 0}}}, 3},
    {'a', {{{0, 3, 2, 3}, {2, 3, 2, 0}, {0, 1, 2, 1}, {0, 1, 0, 0}, {0, 0, 2, 0}}}, 5},
    {'b', {{{0, 4, 0, 0}, {0, 0, 2, 0}, {2, 0, 2, 3}, {2, 3, 0, 3}}}, 4},
    {'c', {{{2, 3, 0, 3}, {0, 3, 0, 0}, {0, 0, 2, 0}}}, 3},
    {'d', {{{2, 4, 2, 0}, {2, 0, 0, 0}, {0, 0, 0, 3}, {0, 3, 2, 3}}}, 4},
    {'e', {{{0, 2, 2, 2}, {2, 2, 2, 3}, {2, 3, 0, 3}, {0, 3, 0, 0}, {0, 0, 2, 0}}}, 5},
    {'f', {{{1, 0, 1, 4}, {1, 4, 2, 4}, {0, 2, 2, 2}}}, 3},
    {'g', {{{2, 3, 0, 3}, {0, 3, 0, 1}, {0, 1, 2, 1}, {2, 3, 2, -2}, {2, -2, 0, -2}}}, 5},
    {'h', {{{0, 4, 0, 0}, {0, 3, 2, 3}, {2, 3, 2, 0}}}, 3},
    {'i', {{{1, 3, 1, 0}, {1, 4, 1, 4}}}, 2},
    {'j', {{{1, 3, 1, -2}, {1, -2, 0, -2}, {1, 4, 1, 4}}}, 3},
    {'k', {{{0, 4, 0, 0}, {0, 1, 2, 3}, {0, 1, 2, 0}}}, 3},
    {'l', {{{1, 4, 1, 0}}}, 1},
    {'m', {{{0, 3, 0, 0}, {0, 3, 4, 3}, {2, 3, 2, 0}, {4, 3, 4, 0}}}, 4},
    {'n', {{{0, 3, 0, 0}, {0, 3, 2, 3}, {2, 3, 2, 0}}}, 3},
    {'o', {{{0, 3, 2, 3}, {2, 3, 2, 0}, {2, 0, 0, 0}, {0, 0, 0, 3}}}, 4},
    {'p', {{{0, 3, 0, -2}, {0, 3, 2, 3}, {2, 3, 2, 0}, {2, 0, 0, 0}}}, 4},
    {'q', {{{2, 3, 2, -2}, {2, 3, 0, 3}, {0, 3, 0, 0}, {0, 0, 2, 0}}}, 4},
    {'r', {{{0, 3, 0, 0}, {0, 2, 1, 3}, {1, 3, 2, 3}}}, 3},
    {'s', {{{2, 3, 0, 3}, {0, 3, 0, 2}, {0, 2, 2, 1}, {2, 1, 2, 0}, {2, 0, 0, 0}}}, 5},
    {'t', {{{1, 4, 1, 0}, {0, 3, 2, 3}, {1, 0, 2, 0}}}, 3},
    {'u', {{{0, 3, 0, 0}, {0, 0, 2, 0}, {2, 0, 2, 3}}}, 3},
    {'v', {{{0, 3, 1, 0}, {1, 0, 2, 3}}}, 2},
    {'w', {{{0, 3, 1, 0}, {1, 0, 2, 2}, {2, 2, 3, 0}, {3, 0, 4, 3}}}, 4},
    {'x', {{{0, 3, 2, 0}, {0, 0, 2, 3}}}, 2},
    {'y', {{{0, 3, 1, 0}, {2, 3, 0, -2}}}, 2},
    {'z', {{{0, 3, 2, 3}, {2, 3, 0, 0}, {0, 0, 2, 0}}}, 3},
    {'/', {{{0, 0, 4, 4}}}, 1},
    {'\'', {{{1, 4, 1, 3}}}, 1},
    {'-', {{{0, 2, 3, 2}}}, 1},
    {'+', {{{0, 2, 4, 2}, {2, 4, 2, 0}}}, 2},
    {'.', {{{0, 0, 0, 0}}}, 1},
    {':', {{{1, 3, 1, 3}, {1, 1, 1, 1}}}, 2},
    {'?', {{{0, 4, 4, 4}, {4, 4, 4, 2}, {4, 2, 2, 2}, {2, 2, 2, 1}, {2, 0, 2, 0}}}, 5},
    {'(', {{{0, 4, 2, 4}, {0, 4, 0, 0}, {0, 0, 2, 0}}}, 3},
    {')', {{{0, 4, 2, 4}, {2, 4, 2, 0}, {2, 0, 0, 0}}}, 3},
    {'0', {{{0, 4, 4, 4}, {4, 4, 4, 0}, {4, 0, 0, 0}, {0, 0, 0, 4}, {0, 0, 4, 4}}}, 5},
    {'1', {{{2, 4, 2, 0}, {1, 0, 3, 0}, {1, 3, 2, 4}}}, 3},
    {'2', {{{0, 4, 4, 4}, {4, 4, 4, 2}, {4, 2, 0, 2}, {0, 2, 0, 0}, {0, 0, 4, 0}}}, 5},
    {'3', {{{0, 4, 4, 4}, {4, 4, 4, 0}, {4, 0, 0, 0}, {1, 2, 4, 2}}}, 4},
    {'4', {{{0, 4, 0, 2}, {0, 2, 4, 2}, {3, 4, 3, 0}}}, 3},
    {'5', {{{4, 4, 0, 4}, {0, 4, 0, 2}, {0, 2, 4, 2}, {4, 2, 4, 0}, {4, 0, 0, 0}}}, 5},
    {'6', {{{4, 4, 0, 4}, {0, 4, 0, 0}, {0, 0, 4, 0}, {4, 0, 4, 2}, {4, 2, 0, 2}}}, 5},
    {'7', {{{0, 4, 4, 4}, {4, 4, 1, 0}}}, 2},
    {'8', {{{0, 4, 4, 4}, {4, 4, 4, 0}, {4, 0, 0, 0}, {0, 0, 0, 4}, {0, 2, 4, 2}}}, 5},
    {'9', {{{4, 2, 0, 2}, {0, 2, 0, 4}, {0, 4, 4, 4}, {4, 4, 4, 0}, {4, 0, 0, 0}}}, 5},
};

// The length is clamped to 0..size, so a negative one gives an empty string and one that is too
// large gives the whole text. Blanks are then taken off the end: "C1  " with length 3 gives "C1".
std::string trimmedHead(std::string_view text, int length) {
    std::string_view t = text.substr(0, static_cast<size_t>(std::clamp<int>(length, 0, static_cast<int>(text.size()))));
    while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
    return std::string(t);
}

// A plain range test does not depend on the locale and accepts negative char values, which
// std::isdigit does not.
bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// Finds the row by a linear search with exact case. The span points into the constant table, so it
// stays valid for the whole run, and it covers the row's used strokes without the zero-filled
// rest.
std::span<const Stroke> glyphStrokes(char c) {
    for (const Glyph& g : kGlyphs)
        if (g.c == c) return {g.s.data(), static_cast<size_t>(g.n)};
    return {};
}

// The pen position starts at x and moves on after each non-blank character. Font y points up and
// pixel y points down, hence the subtraction: with y 100 and sy 2, a stroke end at height 4 lands
// on pixel row 92.
std::vector<PixelSegment> strokeSegments(std::string_view text, int length, int x, int y, double sx, double sy) {
    std::vector<PixelSegment> out;
    double px = x;
    for (char c : trimmedHead(text, length)) {
        // Skipping here also bypasses the advance below, which is why a blank inside the text
        // leaves no gap.
        if (c == ' ') continue;
        for (const Stroke& s : glyphStrokes(c))
            out.push_back({static_cast<int>(s.x1 * sx + px), static_cast<int>(y - s.y1 * sy),
                           static_cast<int>(s.x2 * sx + px), static_cast<int>(y - s.y2 * sy)});
        // Truncating after every character starts the next one on a whole pixel. From x 10 with sx
        // 1.5 the starts are 10, 20 and 30, whereas an untruncated sum would reach 31 at the
        // third.
        px = std::trunc(px + 7.0 * sx);
    }
    return out;
}

// The length is read as the count of characters to scan and overwritten with the count kept:
// "C(12)" with 5 gives "C12" and 3.
std::string lblstr(std::string_view in, int& length) {
    std::string out;
    const size_t n = static_cast<size_t>(std::clamp<int>(length, 0, static_cast<int>(in.size())));
    for (size_t i = 0; i < n; ++i)
        if (in[i] != '(' && in[i] != ')') out.push_back(in[i]);
    length = static_cast<int>(out.size());
    return out;
}

// Trailing blanks count as characters here, so "C12 " with length 4 fails the digit test. The
// caller has to pass the length without padding.
CheckedLabel checkLabel(std::string_view in, int length, std::span<const std::string> symbols) {
    CheckedLabel r;
    const std::string text(in.substr(0, static_cast<size_t>(std::clamp<int>(length, 0, static_cast<int>(in.size())))));
    // A parenthesis in second or third place is enough to accept the label. Neither the symbol nor
    // the rest is examined, and the text is cut to 8 characters.
    if ((text.size() > 1 && text[1] == '(') || (text.size() > 2 && text[2] == '(')) {
        r.out = text.substr(0, 8);
        r.length = static_cast<int>(r.out.size());
        return r;
    }
    // The symbol ends before the first digit: one character when the second
    // is a digit, else two.
    const size_t pos = text.size() > 1 && isDigit(text[1]) ? 1 : 2;
    // At least one character must follow the symbol. Without this test a bare "C" would give
    // substr a start past the end, which throws.
    if (text.size() > pos) {
        const std::string symbol = text.substr(0, pos);
        const std::string digits = text.substr(pos);
        const bool allDigits = std::all_of(digits.begin(), digits.end(), isDigit);
        bool known = false;
        for (const std::string& s : symbols) {
            // The symbols may be padded to two characters, so "C " has to be trimmed before it can
            // equal the "C" cut from the label. The comparison is exact, case included.
            std::string sym = s.substr(0, std::min<size_t>(s.size(), 2));
            while (!sym.empty() && sym.back() == ' ') sym.pop_back();
            if (!sym.empty() && sym == symbol) known = true;
        }
        // The parentheses add two characters and a label holds 8, so six typed characters are the
        // limit: "C12345" becomes "C(12345)", while "C123456" is refused.
        if (allDigits && known && text.size() + 2 <= 8) {
            r.out = symbol + "(" + digits + ")";
            r.length = static_cast<int>(r.out.size());
            return r;
        }
    }
    // A refused label still gives a usable text, for instance "FOO" becomes "Foo". The casts to
    // unsigned char are needed because toupper and tolower are undefined for negative values other
    // than EOF.
    r.ok = false;
    r.out = text.substr(0, 8);
    for (size_t i = 0; i < r.out.size(); ++i)
        r.out[i] = static_cast<char>(i == 0 ? std::toupper(static_cast<unsigned char>(r.out[i]))
                                            : std::tolower(static_cast<unsigned char>(r.out[i])));
    r.length = static_cast<int>(r.out.size());
    return r;
}

void lblchk(std::string_view in, int& length, std::string& out, int& status) {
    std::vector<std::string> symbols;
    // The species table is read from index 1, and the bound by kMaxSpecies keeps a larger count
    // from running past it.
    for (int k = 1; k <= std::min(lists::celcon.nsp, lists::CellContent::kMaxSpecies); ++k)
        symbols.push_back(lists::celcon.sym[k]);
    const CheckedLabel r = checkLabel(in, length, symbols);
    status = 0;
    if (!r.ok) {
        // The message is built from the input as typed, so it must come before length is replaced
        // below.
        const std::string text = "illegal label:" + trimmedHead(in, length);
        control::msgout(-1, text, static_cast<int>(text.size()), 1);
        status = -1;
    }
    out = r.out;
    // The checked text has at most 8 characters, so this pads with blanks and never cuts. The
    // length returned excludes the padding.
    out.resize(8, ' ');
    length = r.length;
}

}  // namespace zix::model
