// A fresh structure file in a temporary folder for each test, and a way to
// read it back through the dump tool in a separate process.
#pragma once

#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "control/blocks.h"
#include "lists/layout/list_header.h"
#include "lists/layout/reflections.h"
#include "lists/liststore.h"
#include "lists/strfile.h"
#include "tests/common/scratch.h"

namespace zix::test {

// Stores a reflection list 6 in the compact form of another program: a
// 20-word header (form mark 0.0, record length 6, the four scales behind
// word 12 (word 10), the three-word group behind word 16 (word 11)), the
// records of six integers and the end mark 11111. Gives the list's first
// file address.
inline int storeCompactRefl6(const std::vector<std::array<int, 6>>& recs, const std::array<float, 4>& scales, int used) {
    namespace l6 = lists::l6;
    const int hl = 20, rl = 6, n = static_cast<int>(recs.size());
    std::vector<platform::Word> w(static_cast<size_t>(hl + rl * (n + 1)));
    const lists::WordView list(w);
    list.set(lists::head::kMarker, 11111.0);
    list.set(lists::head::kType, 6.0);
    list.set(lists::head::kTimes, 1.0);
    list.set(lists::head::kForm, 0.0);
    list.set(l6::kWorkWords, 7.0);
    list.set(l6::kRecordLength, rl);
    list.set(l6::kCount, static_cast<double>(n));
    list.set(l6::kUsed, static_cast<double>(used));
    list.set(l6::kHeaderLengthWord, 12.0);
    list.set(lists::RealWord{11}, 16.0);
    for (int i = 0; i < 4; ++i) list.set(lists::RealWord{13 + i}, scales[static_cast<size_t>(i)]);
    for (int r = 0; r < n; ++r)
        for (int j = 0; j < rl; ++j) list.set(lists::IntWord{hl + 1 + r * rl + j}, recs[static_cast<size_t>(r)][static_cast<size_t>(j)]);
    list.set(lists::IntWord{hl + 1 + n * rl}, 11111);
    int times, first, last, hdrlen, length;
    lists::lstall(static_cast<int>(w.size()), 6, times, first, last, hdrlen, length);
    lists::dskwrt(first, w, static_cast<int>(w.size()));
    lists::dirput(6, times, first, last, hl, length);
    lists::dskfls();
    return first;
}

// Stores a reflection list 6 as the refinement writes it: a 13-word header
// (4 work words, record length 7, the record count, largest indices 5, 6,
// 7), the 7-word records and a last record whose first word is endword.
inline void storeRefl6(const std::vector<std::array<platform::Word, 7>>& recs, int endword) {
    namespace l6 = lists::l6;
    const int hl = 13, rl = 7;
    std::vector<platform::Word> w(static_cast<size_t>(hl + rl * (recs.size() + 1)));
    const lists::WordView list(w);
    list.set(lists::head::kMarker, 11111.0);
    list.set(lists::head::kType, 6.0);
    list.set(lists::head::kTimes, 1.0);
    list.set(lists::head::kForm, -1.0);
    list.set(l6::kWorkWords, 4.0);
    list.set(l6::kRecordLength, rl);
    list.set(l6::kCount, static_cast<double>(recs.size()));
    for (int i = 0; i < 3; ++i) list.set(l6::kMaxIndex[i], 5.0 + i);
    int p = hl + 1;
    for (const auto& r : recs) {
        for (int j = 0; j < rl; ++j) list.word(p + j) = r[static_cast<size_t>(j)];
        p += rl;
    }
    list.at(p).set(l6::rec::kCode, endword);
    int times, first, last, hdrlen, length;
    lists::lstall(static_cast<int>(w.size()), 6, times, first, last, hdrlen, length);
    lists::dskwrt(first, w, static_cast<int>(w.size()));
    lists::dirput(6, times, first, last, hl, length);
    lists::dskfls();
}

class StructureFile : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = (dir_ / "t.bin").string();
        control::resetAllBlocks();
        reopen();
    }
    void TearDown() override {
        lists::closeStructureFile();
    }
    void reopen() {
        std::string title(80, ' ');
        int initialised = 0, status = 0;
        lists::openStructureFile(path_, false, title, initialised, status);
        ASSERT_EQ(status, 0);
        lists::lstclr();
    }
    // Runs the dump tool on the closed file; returns its output lines.
    std::vector<std::string> dump(const std::string& args) {
        lists::closeStructureFile();
        std::string cmd = std::string(ZIX_BIN_DIR) + "/zixdump " + path_ + " " + args + " 2>&1";
        std::vector<std::string> lines;
        if (FILE* p = popen(cmd.c_str(), "r")) {
            char buf[512];
            while (std::fgets(buf, sizeof buf, p)) {
                std::string s(buf);
                if (!s.empty() && s.back() == '\n') s.pop_back();
                lines.push_back(s);
            }
            pclose(p);
        }
        reopen();
        return lines;
    }
    // Word number -> "KIND VALUE" from a list dump.
    std::map<int, std::string> dumpWords(int type) {
        std::map<int, std::string> out;
        for (const std::string& s : dump(std::to_string(type))) {
            std::istringstream in(s);
            int w = 0;
            long long addr = 0;
            std::string kind, value;
            if (!(in >> w >> addr >> kind)) continue;
            std::getline(in, value);
            value.erase(0, value.find_first_not_of(' '));
            // The word's value only, without the explanation some lists add:
            // a text between quotes, else the first token.
            if (!value.empty() && value[0] == '\'') value = value.substr(0, value.find('\'', 1) + 1);
            else value = value.substr(0, value.find(' '));
            out[w] = kind + " " + value;
        }
        return out;
    }
    // Directory entries from the dump of the header: type -> (type word,
    // times, first, last, header length, length).
    std::map<int, std::array<int, 6>> dumpDirectory() {
        std::map<int, std::array<int, 6>> out;
        bool in = false;
        for (const std::string& s : dump("")) {
            if (s.find("type  word  times") != std::string::npos) {
                in = true;
                continue;
            }
            if (!in) continue;
            std::istringstream is(s);
            int t;
            std::array<int, 6> e{};
            if (!(is >> t >> e[0] >> e[1] >> e[2] >> e[3] >> e[4] >> e[5])) continue;
            out[t] = e;
        }
        return out;
    }
    // Header word n of the file (from the dump).
    int dumpHeaderWord(int n) {
        for (const std::string& s : dump("")) {
            std::istringstream is(s);
            int w = 0, addr = 0, v = 0;
            std::string kind;
            if (is >> w >> addr >> kind >> v && w == n && addr == 1599 + n && kind == "I") return v;
        }
        return -99999;
    }
    testing::ScratchDir scratch_{"zixtl_"};
    std::filesystem::path dir_ = scratch_.path();
    std::string path_;
};

}  // namespace zix::test
