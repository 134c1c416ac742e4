#include "lists/tlmsg.h"

#include <cstdio>
#include <stdexcept>

#include "control/msgout.h"

namespace zix {

namespace {
constexpr int kFatal = 1111;
constexpr int kOrdinary = 0;
constexpr int kError = 1;
}  // namespace

void tlfail(const std::string& text) { msgout(kOrdinary, text, static_cast<int>(text.size()), kError); }

void tlfatal(const std::string& text) {
    msgout(kFatal, text, static_cast<int>(text.size()), kError);
    // msgout does not return for a fatal status.
    throw std::logic_error(text);
}

std::string badtype(int t) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%7d is not a valid list type", t);
    return buf;
}

}  // namespace zix
