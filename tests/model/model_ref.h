// The reference numbers of tools/model_ref.py and tools/model_load_ref.py:
// each line a tag and its words.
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

// The lines of tag `tag` in the reference file `name` of tests/model/data.
inline std::vector<RefLine> referenceLines(const std::string& name, const std::string& tag) {
    std::ifstream in(std::string(ZIX_SOURCE_DIR) + "/tests/model/data/" + name);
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

inline std::vector<RefLine> modelReference(const std::string& tag) { return referenceLines("model_ref.txt", tag); }

}  // namespace zix::testing
