// The window's main font: the "Define Window Fonts ..." dialog, the font
// request text of the window layer and the preset that selects the main
// font again.
#pragma once

#include <string>
#include <string_view>

namespace zix::screen {

// Widths the font dialog offers: the height follows as 2.5 times the width,
// and both stay positive numbers of at most two digits.
constexpr int kMinFontWidth = 1;
constexpr int kMaxFontWidth = 39;

// The window layer's request text for a face (its first `length`
// characters) and the two sizes; a size that is not positive is left out
// (a height that is not positive leaves out the height alone).
std::string fontRequest(std::string_view face, int length, int height, int width);

// Selects the font of fontRequest through the window layer (xwin op 32).
void fontspec(std::string_view face, int length, int height, int width);

// Selects the main font of the font lines again and takes its metrics.
void presetMainFont();

// Draws the font sample in a sunken box over the rectangle, cut from the
// right until it fits, in the font selected now.
void drawFontSample(int x1, int y1, int x2, int y2);

// The "Define Window Fonts ..." dialog over the rectangle: OK makes the
// chosen face and size the main font and writes it into the first font
// line of Korvane.cfg; Default takes the window's default font for this
// run; Cancel keeps the font as it was.
void fontdlg(int x1, int y1, int x2, int y2);

// The font line of Korvane.cfg, "(2i3,a)": height, width, face.
std::string fontLine(int height, int width, std::string_view face);

// Rewrites the main font line (line 5) of Korvane.cfg; every other line is
// kept as it stands. False (nothing written) when the file cannot be read
// or replaced.
bool writeMainFontLine(const std::string& path, int height, int width, std::string_view face);

}  // namespace zix::screen
