// Dialog pieces of an interactive start: the one-line answer field and the
// command picker of the new instruction-file wizard, and the browser on the
// instruction file.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace zix::screen {

// Edits text (textlen characters) in a one-line field in the box (x1, y1,
// x2, y2) until Enter (answer 1, only with a non-blank text; a blank one
// beeps and editing goes on) or Esc (answer 2).
void edfield(const std::array<int, 4>& box, std::string& text, int textlen, int& answer);

// The "Define commands.." dialog over the box: one check box per keyword
// (keylen characters, at most 10); a click toggles its tick. answer 1 with
// the ticks, 2 with the ticks as they came.
void cmdpick(const std::array<int, 4>& box, const std::vector<std::string>& keywords, int keylen, int count,
             std::vector<int>& ticks, int& answer);

// The label of a question above its one-line field in the box (the
// question before it is cleared).
void questionField(const std::array<int, 4>& box, const std::string& label);

// The last lines that fit into the preview box, each cut to its width.
void previewLines(const std::array<int, 4>& box, const std::vector<std::string>& lines);

// The two font lines of Korvane.cfg as the window uses them.
std::vector<std::string> fontLines();

// The lines of the About box's text for a text column `width` pixels wide
// (at most 79 characters a line), broken before blanks.
std::vector<std::string> aboutLines(const std::string& text, int width);

// The About box over the middle of the window with its OK button; it
// closes on OK, Enter, Ctrl-L or, when timeout is positive, after that many
// hundredths of a second. Other keys and clicks beep.
void aboutBox(int timeout);

// The browser on the instruction file, edited, with the menu hints off
// (put back afterwards).
void browseInputFile(int& result);

// Sets the x of the plot origin; returns the one it had.
double setPlotOriginX(double x);

}  // namespace zix::screen
