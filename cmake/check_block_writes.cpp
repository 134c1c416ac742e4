// Block-write checker. Every shared block has one owner folder; other
// folders write it only through the owner's functions. This tool reads the
// owner table of ARCHITECTURE.md (the rows of the table under "## Block
// owners" whose header starts "| block |": the blocks in backticks in the
// first column, the owner folder as the first word of the third), scans
// every source of the layer folders and names each write of a block outside
// its owner's folder with file and line, and each global that a header
// declares (`extern T name;`, not const) and the table does not list, and
// each name of the table that no header declares; then it fails.
//
// A write is: an assignment or compound assignment to the block or to any
// field or element of it; ++ or -- on it; a call of a mutating member of a
// standard container or string in it (push_back, clear, resize, emplace...,
// insert, erase, assign, fill, swap, ...); the block as the destination of
// std::fill, memset, std::copy and the like; and the binding of a non-const
// reference or pointer to it (`auto& q = block.x;`, `for (auto& e :
// block.x)`, `T* p = &block.x;`). Calls of the block's own members and of
// its call operator are the owner's functions and pass.
//
// The check does not see: a block passed to a function taking a non-const
// reference or pointer, writes through a reference or pointer that another
// routine returns, and a local that shadows a block name brought in with a
// using-declaration (which it takes for the block).
//
// A name counts as the block when it is qualified with the owner's
// namespace (`control::jobq`) or, unqualified, when the file brings it in
// with a using-declaration or a using-directive of the owner's namespace.
//
//   check_block_writes SOURCE_DIR ARCHITECTURE.md KNOWN_FILE [STAMP]
//
// KNOWN_FILE lists known writes still waiting for their owner function, one
// "path block" a line; see the file itself.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::vector<std::string> kLayers = {"platform", "control", "screen",   "lists", "crystal", "relations",
                                          "phasing",  "refine",  "model", "session", "program"};

struct Token {
    std::string text;
    int line = 0;
    bool ident = false;
};

bool identStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool identChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The tokens of a C++ source without comments, literals' contents and
// preprocessor lines (a literal becomes one token "\"" or "'").
std::vector<Token> tokenize(const std::string& s) {
    static const std::vector<std::string> puncts = {"<<=", ">>=", "->*", "::", "->", "++", "--", "+=", "-=", "*=",
                                                    "/=",  "%=",  "&=",  "|=", "^=", "==", "!=", "<=", ">=", "&&",
                                                    "||",  "<<",  ">>",  ".*"};
    std::vector<Token> out;
    int line = 1;
    bool lineStart = true;
    size_t i = 0;
    const size_t n = s.size();
    while (i < n) {
        const char c = s[i];
        if (c == '\n') {
            ++line;
            lineStart = true;
            ++i;
            continue;
        }
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        if (lineStart && c == '#') {  // preprocessor line, with continuations
            while (i < n && s[i] != '\n') {
                if (s[i] == '\\' && i + 1 < n && s[i + 1] == '\n') {
                    ++line;
                    i += 2;
                    continue;
                }
                ++i;
            }
            continue;
        }
        lineStart = false;
        if (c == '/' && i + 1 < n && s[i + 1] == '/') {
            while (i < n && s[i] != '\n') ++i;
            continue;
        }
        if (c == '/' && i + 1 < n && s[i + 1] == '*') {
            i += 2;
            while (i + 1 < n && !(s[i] == '*' && s[i + 1] == '/')) {
                if (s[i] == '\n') ++line;
                ++i;
            }
            i += 2;
            continue;
        }
        if (c == 'R' && i + 1 < n && s[i + 1] == '"') {  // raw string
            const size_t open = s.find('(', i + 2);
            const std::string delim = ")" + s.substr(i + 2, open - (i + 2)) + "\"";
            const size_t close = s.find(delim, open);
            for (size_t k = i; k < close + delim.size() && k < n; ++k)
                if (s[k] == '\n') ++line;
            out.push_back({"\"", line, false});
            i = close == std::string::npos ? n : close + delim.size();
            continue;
        }
        if (c == '"' || c == '\'') {
            // A digit separator (1'000) is not a literal.
            if (c == '\'' && i > 0 && std::isxdigit(static_cast<unsigned char>(s[i - 1])) && !out.empty() &&
                !out.back().ident && std::isdigit(static_cast<unsigned char>(out.back().text[0]))) {
                ++i;
                continue;
            }
            size_t k = i + 1;
            while (k < n && s[k] != c) {
                if (s[k] == '\\') ++k;
                ++k;
            }
            out.push_back({std::string(1, c), line, false});
            i = k + 1;
            continue;
        }
        if (identStart(c)) {
            size_t k = i;
            while (k < n && identChar(s[k])) ++k;
            out.push_back({s.substr(i, k - i), line, true});
            i = k;
            continue;
        }
        if (std::isdigit(static_cast<unsigned char>(c)) || (c == '.' && i + 1 < n && std::isdigit(static_cast<unsigned char>(s[i + 1])))) {
            size_t k = i;
            while (k < n && (identChar(s[k]) || s[k] == '.' || s[k] == '\'' ||
                             ((s[k] == '+' || s[k] == '-') && (s[k - 1] == 'e' || s[k - 1] == 'E'))))
                ++k;
            out.push_back({s.substr(i, k - i), line, false});
            i = k;
            continue;
        }
        bool matched = false;
        for (const std::string& p : puncts) {
            if (s.compare(i, p.size(), p) == 0) {
                out.push_back({p, line, false});
                i += p.size();
                matched = true;
                break;
            }
        }
        if (!matched) {
            out.push_back({std::string(1, c), line, false});
            ++i;
        }
    }
    return out;
}

struct Block {
    std::string owner;  // folder and namespace
};

// The block table of ARCHITECTURE.md: block name -> owner.
std::map<std::string, Block> readOwnerTable(const fs::path& doc, std::string& error) {
    std::map<std::string, Block> blocks;
    std::ifstream in(doc);
    if (!in) {
        error = "cannot read " + doc.string();
        return blocks;
    }
    std::string line;
    bool inSection = false, inTable = false, seenTable = false;
    while (std::getline(in, line)) {
        if (line.rfind("## ", 0) == 0) {
            inSection = line == "## Block owners";
            inTable = false;
            continue;
        }
        if (!inSection || (seenTable && !inTable)) continue;
        if (!inTable) {
            if (line.rfind("| block |", 0) == 0) inTable = seenTable = true;
            continue;
        }
        if (line.empty() || line[0] != '|') {
            inTable = false;
            continue;
        }
        // The cells, split at the bars that are not escaped (\|).
        std::vector<std::string> cells;
        std::string cell;
        for (size_t k = 1; k < line.size(); ++k) {
            if (line[k] == '|' && line[k - 1] != '\\') {
                cells.push_back(cell);
                cell.clear();
            } else {
                cell += line[k];
            }
        }
        if (cells.size() < 3 || cells[0].find("---") != std::string::npos) continue;
        std::string owner;
        std::stringstream os(cells[2]);
        os >> owner;
        if (std::find(kLayers.begin(), kLayers.end(), owner) == kLayers.end()) {
            error = "owner table: \"" + owner + "\" is no folder in: " + line;
            return blocks;
        }
        // Every name in backticks that is a plain identifier.
        const std::string& names = cells[0];
        size_t p = 0;
        while ((p = names.find('`', p)) != std::string::npos) {
            const size_t q = names.find('`', p + 1);
            if (q == std::string::npos) break;
            const std::string name = names.substr(p + 1, q - p - 1);
            p = q + 1;
            if (name.empty() || !identStart(name[0]) ||
                !std::all_of(name.begin(), name.end(), [](char c) { return identChar(c); }))
                continue;
            blocks[name] = Block{owner};
        }
    }
    if (blocks.empty()) error = "no block table found under \"## Block owners\" in " + doc.string();
    return blocks;
}

const std::set<std::string> kAssign = {"=", "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=", "<<=", ">>="};
const std::set<std::string> kMutators = {"push_back", "emplace_back", "emplace", "emplace_front", "emplace_hint",
                                         "push_front", "pop_back",    "pop_front", "insert",      "insert_or_assign",
                                         "try_emplace", "erase",      "clear",    "resize",       "assign",
                                         "fill",       "swap",        "append",   "replace",      "reserve",
                                         "shrink_to_fit", "merge",    "splice",   "remove",       "remove_if",
                                         "unique",     "sort",        "reverse",  "store",        "exchange",
                                         "fetch_add",  "fetch_sub",   "reset",    "release"};
// Element access that yields a reference into the block: followed as [].
const std::set<std::string> kAccess = {"at", "front", "back"};
// Free functions whose first argument is written.
const std::set<std::string> kFirstArgWritten = {"fill",     "fill_n",     "memset",   "memcpy",  "memmove",
                                                "iota",     "generate",   "generate_n", "sort",  "stable_sort",
                                                "reverse",  "rotate",     "shuffle",  "exchange", "getline"};

struct Finding {
    std::string file;
    int line;
    std::string block;  // name, or name.field
    std::string text;
};

class FileCheck {
public:
    FileCheck(const std::string& rel, const std::vector<Token>& t, const std::map<std::string, Block>& blocks)
        : rel_(rel), t_(t), blocks_(blocks) {
        folder_ = rel.substr(0, rel.find('/'));
        // Names and namespaces the file brings in.
        for (size_t i = 0; i + 1 < t_.size(); ++i) {
            if (t_[i].text != "using" && t_[i].text != "namespace") continue;
            if (t_[i].text == "using" && t_[i + 1].text == "namespace") continue;  // handled below
            size_t k = i + 1;
            std::vector<std::string> path;
            while (k < t_.size() && (t_[k].ident || t_[k].text == "::")) {
                if (t_[k].ident) path.push_back(t_[k].text);
                ++k;
            }
            if (path.empty()) continue;
            if (t_[i].text == "using") {
                if (path.size() >= 2) used_.insert(path.back() + "@" + path[path.size() - 2]);
            } else {
                // `namespace zix::X {` or `using namespace zix::X;`
                for (const std::string& p : path) openNs_.insert(p);
            }
        }
    }

    void run(std::vector<Finding>& out) {
        for (size_t i = 0; i < t_.size(); ++i) {
            if (!t_[i].ident) continue;
            auto b = blocks_.find(t_[i].text);
            if (b != blocks_.end()) {
                if (folder_ == b->second.owner) continue;
                size_t start = 0;
                if (!isBlockRef(i, b->second.owner, start)) continue;
                checkUse(start, i, b->first, out);
            }
            if (kFirstArgWritten.count(t_[i].text) || t_[i].text == "swap" || t_[i].text == "copy" ||
                t_[i].text == "copy_n" || t_[i].text == "copy_backward" || t_[i].text == "move" ||
                t_[i].text == "transform")
                checkAlgorithm(i, out);
        }
    }

private:
    const Token* at(size_t i) const { return i < t_.size() ? &t_[i] : nullptr; }
    bool is(size_t i, const char* s) const { return i < t_.size() && t_[i].text == s; }

    // Whether the identifier at i names the block of `owner`; `start` is the
    // first token of the (qualified) name.
    bool isBlockRef(size_t i, const std::string& owner, size_t& start) const {
        start = i;
        if (i > 0 && (is(i - 1, ".") || is(i - 1, "->"))) return false;
        if (i > 0 && is(i - 1, "::")) {
            if (i < 2 || t_[i - 2].text != owner) return false;
            start = i - 2;
            while (start >= 2 && is(start - 1, "::") && t_[start - 2].ident) start -= 2;
            if (start >= 1 && is(start - 1, "::")) start -= 1;
            return true;
        }
        // A declaration of a member or variable of that name (`int panel;`) is no use.
        static const std::set<std::string> exprKeywords = {"return", "else", "case", "do", "throw", "sizeof", "co_return"};
        if (i > 0 && t_[i - 1].ident && !exprKeywords.count(t_[i - 1].text)) return false;
        return used_.count(t_[i].text + "@" + owner) || openNs_.count(owner);
    }

    // Past the postfix chain (.field, ->field, [..], .at(..)) from the name at i.
    size_t chainEnd(size_t i, std::string& name, bool& mutatorCall) const {
        size_t k = i + 1;
        mutatorCall = false;
        for (;;) {
            if ((is(k, ".") || is(k, "->")) && at(k + 1) && t_[k + 1].ident) {
                const std::string& m = t_[k + 1].text;
                if (is(k + 2, "(")) {
                    if (kMutators.count(m)) {
                        mutatorCall = true;
                        name += "." + m + "()";
                        return k + 2;
                    }
                    if (kAccess.count(m)) {
                        k = skipBalanced(k + 2);
                        continue;
                    }
                    return k;  // a member of the block's own type: the owner's function
                }
                name += "." + m;
                k += 2;
                continue;
            }
            if (is(k, "[")) {
                k = skipBalanced(k);
                continue;
            }
            return k;
        }
    }

    // Index just past the bracket group that opens at k.
    size_t skipBalanced(size_t k) const {
        const std::string open = t_[k].text;
        const std::string close = open == "(" ? ")" : open == "[" ? "]" : "}";
        int depth = 0;
        for (; k < t_.size(); ++k) {
            if (t_[k].text == open) ++depth;
            else if (t_[k].text == close && --depth == 0) return k + 1;
        }
        return k;
    }

    // Whether the declaration that ends before token `amp` (a & or *) has no const.
    bool declNotConst(size_t amp) const {
        for (size_t k = amp; k-- > 0;) {
            const std::string& s = t_[k].text;
            if (s == ";" || s == "{" || s == "}" || s == "(" || s == ")" || s == ",") return true;
            if (s == "const" || s == "constexpr") return false;
        }
        return true;
    }

    void checkUse(size_t start, size_t i, const std::string& block, std::vector<Finding>& out) {
        std::string name = block;
        bool mutatorCall = false;
        const size_t end = chainEnd(i, name, mutatorCall);
        std::string what;
        if (mutatorCall) what = "calls " + name;
        else if (at(end) && kAssign.count(t_[end].text)) what = "assigns " + name;
        else if (is(end, "++") || is(end, "--") || (start > 0 && (is(start - 1, "++") || is(start - 1, "--"))))
            what = "steps " + name;
        else if (start >= 3 && is(start - 1, "=") && t_[start - 2].ident && (is(start - 3, "&") || is(start - 3, "&&")) &&
                 declNotConst(start - 3))
            what = "binds a non-const reference to " + name;
        else if (start >= 3 && is(start - 1, ":") && t_[start - 2].ident && (is(start - 3, "&") || is(start - 3, "&&")) &&
                 declNotConst(start - 3))
            what = "binds a non-const reference to " + name;
        else if (start >= 4 && is(start - 1, "&") && is(start - 2, "=") && t_[start - 3].ident && is(start - 4, "*") &&
                 declNotConst(start - 4))
            what = "takes a non-const pointer to " + name;
        if (what.empty()) return;
        out.push_back({rel_, t_[i].line, name, what});
    }

    // std::fill(block..., ), memset(&block, ...), std::copy(a, b, block...), swap(block, x) ...
    void checkAlgorithm(size_t i, std::vector<Finding>& out) {
        if (!is(i + 1, "(")) return;
        if (i > 0 && (is(i - 1, ".") || is(i - 1, "->"))) return;  // a member call, seen from its object
        // Arguments split at depth-0 commas.
        std::vector<size_t> args;
        size_t k = i + 2;
        args.push_back(k);
        int depth = 0;
        for (; k < t_.size(); ++k) {
            const std::string& s = t_[k].text;
            if (s == "(" || s == "[" || s == "{") ++depth;
            else if (s == ")" || s == "]" || s == "}") {
                if (depth == 0) break;
                --depth;
            } else if (s == "," && depth == 0)
                args.push_back(k + 1);
        }
        const std::string& f = t_[i].text;
        std::vector<size_t> written;
        if (f == "swap") {
            written = args;
        } else if (f == "copy" || f == "copy_n" || f == "copy_backward" || f == "move") {
            if (args.size() == 3) written.push_back(args[2]);
        } else if (f == "transform") {
            if (args.size() >= 4) written.push_back(args.back());
        } else if (f == "getline") {
            if (args.size() >= 2) written.push_back(args[1]);
        } else {
            written.push_back(args[0]);
        }
        for (size_t a : written) {
            size_t p = a;
            while (is(p, "&") || is(p, "*")) ++p;
            // Skip a qualification to the name itself.
            size_t q = p;
            while (at(q) && t_[q].ident && is(q + 1, "::")) q += 2;
            if (is(q, "::")) {
                ++q;
                while (at(q) && t_[q].ident && is(q + 1, "::")) q += 2;
            }
            if (!at(q) || !t_[q].ident) continue;
            auto b = blocks_.find(t_[q].text);
            if (b == blocks_.end() || folder_ == b->second.owner) continue;
            size_t start = 0;
            if (!isBlockRef(q, b->second.owner, start)) continue;
            std::string name = b->first;
            bool mutatorCall = false;
            const size_t end = chainEnd(q, name, mutatorCall);
            // The block's own accessors (store(i), x.view(i)) are the owner's
            // functions; begin(), end() and data() lead into the block.
            if (is(end, "(")) continue;
            if (is(end, ".") && !is(end + 1, "begin") && !is(end + 1, "end") && !is(end + 1, "data") &&
                !is(end + 1, "rbegin") && !is(end + 1, "rend"))
                continue;
            out.push_back({rel_, t_[q].line, name, "passes " + name + " to " + f + " to be written"});
        }
    }

    std::string rel_;
    const std::vector<Token>& t_;
    const std::map<std::string, Block>& blocks_;
    std::string folder_;
    std::set<std::string> used_;    // "name@namespace" from using-declarations
    std::set<std::string> openNs_;  // namespaces opened or used whole
};

// Globals a header declares (`extern T name;`, not const, no function)
// that the owner table does not list.
void findUnlisted(const std::string& rel, const std::vector<Token>& t, const std::map<std::string, Block>& blocks,
                  std::set<std::string>& declared, std::vector<std::string>& out) {
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i].text != "extern" || (i + 1 < t.size() && t[i + 1].text == "\"")) continue;
        size_t k = i + 1;
        bool constant = false, function = false;
        std::string name;
        int line = t[i].line;
        int depth = 0;  // template brackets
        for (; k < t.size() && t[k].text != ";"; ++k) {
            const std::string& s = t[k].text;
            if (s == "const" || s == "constexpr") constant = true;
            if (s == "(") function = true;
            if (s == "<") ++depth;
            if (s == ">") --depth;
            if (s == ">>") depth -= 2;
            if (s == "[" || s == "=" || s == "{") break;
            if (t[k].ident && depth == 0) name = s;
        }
        if (constant || function || name.empty()) continue;
        declared.insert(name);
        if (blocks.count(name)) continue;
        out.push_back(rel + ":" + std::to_string(line) + ": error: the global `" + name +
                      "` is missing from the owner table of ARCHITECTURE.md");
    }
}

// Known writes: "path block" a line ('#' starts a comment).
std::set<std::pair<std::string, std::string>> readKnown(const fs::path& file) {
    std::set<std::pair<std::string, std::string>> known;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        std::stringstream ss(line);
        std::string path, block;
        if (ss >> path >> block) known.insert({path, block});
    }
    return known;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::cerr << "usage: check_block_writes SOURCE_DIR ARCHITECTURE.md KNOWN_FILE [STAMP]\n";
        return 2;
    }
    const fs::path src = argv[1];
    std::string error;
    const auto blocks = readOwnerTable(argv[2], error);
    if (!error.empty()) {
        std::cerr << "Block-write check: " << error << "\n";
        return 1;
    }
    const auto known = readKnown(argv[3]);

    std::vector<std::string> files;
    for (const std::string& dir : kLayers) {
        if (!fs::exists(src / dir)) continue;
        for (const auto& e : fs::recursive_directory_iterator(src / dir)) {
            if (!e.is_regular_file()) continue;
            const std::string ext = e.path().extension().string();
            if (ext != ".cpp" && ext != ".h") continue;
            files.push_back(fs::relative(e.path(), src).generic_string());
        }
    }
    std::sort(files.begin(), files.end());

    std::vector<Finding> findings;
    std::vector<std::string> unlisted;
    std::set<std::string> declared;
    for (const std::string& rel : files) {
        std::ifstream in(src / rel, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        const std::vector<Token> toks = tokenize(ss.str());
        FileCheck(rel, toks, blocks).run(findings);
        if (rel.size() > 2 && rel.compare(rel.size() - 2, 2, ".h") == 0) findUnlisted(rel, toks, blocks, declared, unlisted);
    }

    std::set<std::pair<std::string, std::string>> knownUsed;
    // Rows of the table that name no global any more.
    for (const auto& [name, block] : blocks)
        if (!declared.count(name))
            unlisted.push_back("ARCHITECTURE.md: error: the owner table lists `" + name + "`, which no header declares");
    int failures = static_cast<int>(unlisted.size());
    for (const std::string& u : unlisted) std::cerr << u << "\n";
    for (const Finding& f : findings) {
        const std::string base = f.block.substr(0, f.block.find_first_of(".("));
        std::string field = f.block.substr(0, f.block.find('(') == std::string::npos ? f.block.size() : f.block.find('('));
        const size_t dot2 = field.find('.', field.find('.') + 1);
        if (field.find('.') != std::string::npos && dot2 != std::string::npos) field.erase(dot2);
        bool isKnown = false;
        for (const auto& key : {std::pair{f.file, base}, std::pair{f.file, field}}) {
            if (known.count(key)) {
                knownUsed.insert(key);
                isKnown = true;
            }
        }
        if (isKnown) continue;
        ++failures;
        std::cerr << f.file << ":" << f.line << ": error: " << f.text << " outside its owner's folder ("
                  << blocks.at(base).owner << "/); write it through the owner's functions\n";
    }
    for (const auto& k : known)
        if (!knownUsed.count(k))
            std::cerr << "Block-write check: the known write \"" << k.first << " " << k.second
                      << "\" is gone; remove it from the known list\n";
    if (failures > 0) {
        std::cerr << "Block-write check failed (" << failures << ")\n";
        return 1;
    }
    if (argc > 4) std::ofstream(argv[4]).put('\n');
    return 0;
}
