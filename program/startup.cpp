/*
 * Lists the files of a directory that fit a wildcard pattern, in sorted order, and derives such a
 * pattern from a file name. The listing sends each entry through a recursive matcher that ignores
 * case, then sorts what passed in place. The order treats a short text as if it were filled up
 * with blanks. No state is kept between calls.
 */
#include "program/startup.h"

#include <dirent.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>


namespace zix::program {

namespace {

char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Wildcard match without regard to the case of letters.
bool matches(const char* p, const char* s) {
    for (; *p; ++p, ++s) {
        if (*p == '*') {
            while (p[1] == '*') ++p;
            if (!p[1]) return true;
            // Tries the rest of the pattern at each remaining position. For "*.zix" and "a.ZIX" it
            // fails at "a" and fits at ".ZIX". The rest is not empty here, so running out of text
            // means no match.
            for (; *s; ++s)
                if (matches(p + 1, s)) return true;
            return false;
        }
        if (!*s) return false;
        if (*p != '?' && lower(*p) != lower(*s)) return false;
    }
    return *s == '\0';
}

// a < b comparing blank-padded texts.
bool paddedLess(const std::string& a, const std::string& b) {
    const std::size_t n = std::max(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char ca = i < a.size() ? static_cast<unsigned char>(a[i]) : ' ';
        const unsigned char cb = i < b.size() ? static_cast<unsigned char>(b[i]) : ' ';
        if (ca != cb) return ca < cb;
    }
    return false;
}

}  // namespace


void namsort(std::vector<std::string>& t) {
    const std::size_t n = t.size();
    if (n < 2) return;
    std::size_t gap = 1;
    while (gap * 2 < n) gap *= 2;
    for (; gap >= 1; gap /= 2) {
        for (std::size_t i = 0; i + gap < n; ++i) {
            for (std::size_t j = i; ; j -= gap) {
                if (!paddedLess(t[j + gap], t[j])) break;
                std::swap(t[j], t[j + gap]);
                // j is unsigned, so the loop must stop before j -= gap would wrap below zero.
                if (j < gap) break;
            }
        }
    }
}

void dirlist(const std::string& dir, const std::string& pattern, std::vector<std::string>& names, int& status) {
    status = 0;
    names.clear();
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d) {
        status = -1;
        return;
    }
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        if (e->d_type == DT_DIR) continue;
        if (matches(pattern.c_str(), name.c_str())) names.push_back(name);
    }
    ::closedir(d);
    namsort(names);
}

std::string selectionPattern(const std::string& name) {
    std::string n = name;
    // For a name of blanks only, npos becomes -1 as a long, so the new length is 0.
    n.resize(static_cast<std::size_t>(std::max<long>(0, static_cast<long>(n.find_last_not_of(' ')) + 1)));
    if (n.empty()) return "*.zix";
    if (n.find_first_of("*?") != std::string::npos) return n;
    const std::size_t dot = n.find('.');
    // "run.a.b" gives "*.a.b", and a name without a dot gives "*", which fits every file.
    return "*" + (dot == std::string::npos ? std::string() : n.substr(dot));
}

std::string withoutBlanks(const std::string& s) {
    std::string r;
    for (char c : s)
        if (c != ' ') r += c;
    return r;
}

}  // namespace zix::program
