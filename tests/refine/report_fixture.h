// What the tests of the report files share: the lines of a data file and
// an operator from its rotation rows and translation.
#pragma once

#include <array>
#include <fstream>
#include <string>
#include <vector>

#include "refine/export_files.h"

namespace zix::refine::testing {

inline std::vector<std::string> readLines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

inline ExportOperator op(std::array<int, 9> r, std::array<double, 3> t) {
    ExportOperator o;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) o.rot[i][j] = r[static_cast<std::size_t>(3 * i + j)];
        o.t[i] = t[static_cast<std::size_t>(i)];
    }
    return o;
}

}  // namespace zix::refine::testing
