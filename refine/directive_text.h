// The directive lines of the running command as the geometry and hydrogen
// sections read them.
#pragma once

#include <string>
#include <vector>

namespace zix::refine {

// The running command's directive lines, normalised and lower case, marked
// as read; the line "end" is appended.
std::vector<std::string> directiveText();

}  // namespace zix::refine
