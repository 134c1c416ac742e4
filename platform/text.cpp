/*
 * Cuts the padding off blank-padded texts: trimmedLength finds where the text ends, and the other
 * two copy what stands before it.
 */
#include "platform/text.h"

namespace zix::platform {

int trimmedLength(std::string_view s) {
    int n = static_cast<int>(s.size());
    while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\0')) --n;
    return n;
}

std::string trimmed(std::string_view s) { return std::string(s.substr(0, static_cast<std::size_t>(trimmedLength(s)))); }

std::string stripped(std::string_view s) {
    const std::string_view t = s.substr(0, static_cast<std::size_t>(trimmedLength(s)));
    // An all-blank text has no first character and gives an empty string.
    const std::size_t b = t.find_first_not_of(' ');
    return b == std::string_view::npos ? std::string() : std::string(t.substr(b));
}

}  // namespace zix::platform
