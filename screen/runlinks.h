// Run-control routines that the window layer calls.
#pragma once

#include <string>
#include <string_view>

namespace zix {

void getevt(int& kind, int& button, int& x, int& y, int& key, int first, int last, int base);
void timestr(std::string& text, int len, int& n);
[[noreturn]] void zixstop(int status, std::string_view text);

}  // namespace zix
