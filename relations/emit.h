// Formatted listing records collected in a list of texts, for computations
// that hand their report to the section that prints it.
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/format.h"

namespace zix::relations {

inline void emit(std::vector<std::string>& out, std::string_view fmt, std::span<const platform::FVal> items) {
    std::vector<std::string> recs;
    platform::formatRecords(fmt, items, recs);
    out.insert(out.end(), recs.begin(), recs.end());
}
inline void emit(std::vector<std::string>& out, std::string_view fmt, std::initializer_list<platform::FVal> items) {
    emit(out, fmt, std::span<const platform::FVal>(items.begin(), items.size()));
}

}  // namespace zix::relations
