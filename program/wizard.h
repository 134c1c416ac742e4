// The new instruction-file wizard of an interactive start.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace zix::program {

// The keywords the command picker offers and their ticks at first.
inline constexpr std::array<const char*, 8> kWizardKeywords = {"normal", "seminvariants", "invariants", "phase",
                                                               "fourier", "menu", "end", "continue"};
inline constexpr std::array<int, 8> kWizardTicks = {1, 0, 1, 1, 1, 1, 1, 0};

// The answers of the wizard's six questions, in the order asked: title,
// cell, space group, content, reflection file, reflection format.
using WizardAnswers = std::array<std::string, 6>;

// The lines of the new instruction file for the structure name, the
// answers (each cut to its field length, up to its last non-blank) and the
// ticks of the eight keywords.
std::vector<std::string> wizardLines(const std::string& base, const WizardAnswers& answers,
                                     const std::array<int, 8>& ticks);

// Whether the instruction file can be opened for reading. When it exists
// but cannot be read (a folder, no permission) the open error is shown,
// status is -1 and the file is never offered to the wizard.
bool inputFileExists(const std::string& name, int& status);

// Offers to create the missing instruction file and writes it from the
// answers: status -1 when the user declines or cancels, or the file cannot
// be created; otherwise unchanged.
void newinp(const std::string& inp, int inplen, std::string& base, int baselen, int& status);

// One question: label and an edit field with the proposed text; on
// acceptance lines[line] := prefix + the edited text (at most fieldlen
// characters), the line is shown in the preview and line is raised.
// answer 1 accepted, otherwise not.
void askdir(const std::string& label, const std::string& prefix, const std::string& proposed, int prefixlen,
            int& line, std::vector<std::string>& lines, const std::array<int, 4>& box, int fieldlen, int& answer);

}  // namespace zix::program
