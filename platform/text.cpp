#include "platform/text.h"

namespace zix::platform {

int trimmedLength(std::string_view s) {
    int n = static_cast<int>(s.size());
    while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\0')) --n;
    return n;
}

std::string trimmed(std::string_view s) { return std::string(s.substr(0, static_cast<std::size_t>(trimmedLength(s)))); }

}  // namespace zix::platform
