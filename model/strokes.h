// The stroke font of the model window's labels and the label texts: the
// segments of a text in pixels, the display form of a label and the check
// of a typed label.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zix::model {

// The characters of the stroke font, in table order.
inline constexpr std::string_view kStrokeCharacters =
    " ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz/'-+.:?()0123456789";

// One stroke in font units (x 0..5, y -2..4, y up).
struct Stroke {
    int x1, y1, x2, y2;
};
// The strokes of a character (empty for a blank or a character the font
// does not have).
std::span<const Stroke> glyphStrokes(char c);

// A line in pixels.
struct PixelSegment {
    int x1, y1, x2, y2;
};
// The segments of text(1:length), trailing blanks dropped, drawn with the
// base line at y from x on at scale (sx, sy): a blank takes no room, any
// other character advances by 7 font units whether the font has it or not.
std::vector<PixelSegment> strokeSegments(std::string_view text, int length, int x, int y, double sx, double sy);

// The label without its parentheses: the kept characters and their count.
std::string lblstr(std::string_view in, int& length);

// The check of a typed atom label against the species symbols (two
// characters each, upper case): C12 becomes C(12) when C is a species;
// a label already in the parenthesised form is taken as it stands. ok false:
// out is the input in lower case with its first letter upper case.
struct CheckedLabel {
    std::string out;
    int length = 0;
    bool ok = true;
};
CheckedLabel checkLabel(std::string_view in, int length, std::span<const std::string> symbols);

// lblchk: the checked label into out (8 characters) and length; status 0,
// or -1 after the message "illegal label:" with the input.
void lblchk(std::string_view in, int& length, std::string& out, int& status);

}  // namespace zix::model
