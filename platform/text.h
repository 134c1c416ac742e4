// Trailing blanks of the program's fixed-length, blank-padded texts.
#pragma once

#include <string>
#include <string_view>

namespace zix::platform {

// Length of a text without its trailing blanks (and NULs).
int trimmedLength(std::string_view s);
// The text without its trailing blanks (and NULs).
std::string trimmed(std::string_view s);
// The text without its leading blanks and its trailing blanks (and NULs).
std::string stripped(std::string_view s);

}  // namespace zix::platform
