// A small reader of the CIF files the program writes: the tokens of a
// data block, and the block as its single items and its loops.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace zix::refine::testing {

// The tokens of a CIF: quoted values without their quotes, text fields as
// one token; comments dropped. Tokens that were quoted are marked.
struct CifToken {
    std::string text;
    bool quoted = false;
};

inline std::vector<CifToken> cifTokens(const std::vector<std::string>& lines, std::string& error) {
    std::vector<CifToken> out;
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const std::string& l = lines[n];
        if (!l.empty() && l[0] == ';') {
            std::string field = l.substr(1);
            while (++n < lines.size() && (lines[n].empty() || lines[n][0] != ';')) field += "\n" + lines[n];
            if (n >= lines.size()) error = "unterminated text field";
            out.push_back({field, true});
            continue;
        }
        std::size_t i = 0;
        while (i < l.size()) {
            if (l[i] == ' ' || l[i] == '\t') {
                ++i;
                continue;
            }
            if (l[i] == '#') break;
            if (l[i] == '\'' || l[i] == '"') {
                const char q = l[i];
                std::size_t j = i + 1;
                while (j < l.size() && !(l[j] == q && (j + 1 == l.size() || l[j + 1] == ' ' || l[j + 1] == '\t'))) ++j;
                if (j >= l.size()) {
                    error = "unterminated quote on line " + std::to_string(n + 1) + ": " + l;
                    return out;
                }
                out.push_back({l.substr(i + 1, j - i - 1), true});
                i = j + 1;
                continue;
            }
            std::size_t j = i;
            while (j < l.size() && l[j] != ' ' && l[j] != '\t') ++j;
            out.push_back({l.substr(i, j - i), false});
            i = j;
        }
    }
    return out;
}

// One data block: its name, the single items and the loops (names and
// rows of values as written).
struct CifBlock {
    std::string name;
    std::map<std::string, std::string> items;
    struct Loop {
        std::vector<std::string> names;
        std::vector<std::vector<std::string>> rows;
    };
    std::vector<Loop> loops;
    // The loop that holds the data name (nullptr when none does).
    const Loop* loopOf(const std::string& dataName) const {
        for (const Loop& l : loops)
            for (const std::string& n : l.names)
                if (n == dataName) return &l;
        return nullptr;
    }
};

// The first data block of the lines (error set when they do not parse).
inline CifBlock readCifBlock(const std::vector<std::string>& lines, std::string& error) {
    const std::vector<CifToken> t = cifTokens(lines, error);
    CifBlock b;
    auto isName = [&](std::size_t k) { return k < t.size() && !t[k].quoted && t[k].text.rfind('_', 0) == 0; };
    auto isValue = [&](std::size_t k) {
        return k < t.size() && (t[k].quoted || (t[k].text.rfind('_', 0) != 0 && t[k].text != "loop_" &&
                                                 t[k].text.rfind("data_", 0) != 0));
    };
    std::size_t i = 0;
    while (i < t.size() && error.empty()) {
        if (!t[i].quoted && t[i].text.rfind("data_", 0) == 0) {
            if (!b.name.empty()) break;
            b.name = t[i++].text.substr(5);
        } else if (!t[i].quoted && t[i].text == "loop_") {
            CifBlock::Loop l;
            ++i;
            while (isName(i)) l.names.push_back(t[i++].text);
            std::vector<std::string> row;
            while (isValue(i)) {
                row.push_back(t[i++].text);
                if (row.size() == l.names.size()) l.rows.push_back(std::move(row)), row.clear();
            }
            if (l.names.empty() || !row.empty()) error = "broken loop";
            b.loops.push_back(std::move(l));
        } else if (isName(i) && isValue(i + 1)) {
            b.items[t[i].text] = t[i + 1].text;
            i += 2;
        } else {
            error = "unexpected token " + t[i].text;
        }
    }
    return b;
}

}  // namespace zix::refine::testing
