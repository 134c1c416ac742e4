// The reference numbers of tools/model_ref.py: each line a tag and its
// words.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace zix::testing {

struct RefLine {
    std::string tag;
    std::vector<std::string> words;
    double num(size_t i) const { return std::stod(words.at(i)); }
};

inline std::vector<RefLine> modelReference(const std::string& tag) {
    std::ifstream in(std::string(ZIX_SOURCE_DIR) + "/tests/model/data/model_ref.txt");
    std::vector<RefLine> out;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        RefLine r;
        s >> r.tag;
        if (r.tag != tag) continue;
        for (std::string w; s >> w;) r.words.push_back(w);
        out.push_back(r);
    }
    return out;
}

}  // namespace zix::testing
