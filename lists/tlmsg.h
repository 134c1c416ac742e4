// Message texts shared by the list readers and writers.
#pragma once

#include <string>

namespace zix::lists {

// "(I7,' is not a valid list type')" for type t.
std::string invalidListTypeText(int t);

}  // namespace zix::lists
