/*
 * Formats the message for an invalid list type, the number right-aligned in seven columns.
 */
#include "lists/tlmsg.h"

#include <cstdio>

namespace zix::lists {

std::string invalidListTypeText(int t) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%7d is not a valid list type", t);
    return buf;
}

}  // namespace zix::lists
