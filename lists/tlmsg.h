// Error reports of the typed list readers and writers.
//
// `tlfail` reports an error that the caller answers with a negative status
// (a capacity that would be exceeded, an argument out of range): the run goes
// on and the section decides. `tlfatal` reports an error that ends the run.
#pragma once

#include <string>

namespace zix {

void tlfail(const std::string& text);
[[noreturn]] void tlfatal(const std::string& text);

// "(I7,' is not a valid list type')" for type t.
std::string badtype(int t);

}  // namespace zix
