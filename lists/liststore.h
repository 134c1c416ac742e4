// The list store: lists in core and their passage to and from the
// structure file.
//
// A list is a run of four-byte words stored under a list type (1..39). Every
// stored list opens with a five-word header of reals:
//   1 11111.0 (the list marker), 2 the type, 3 times stored (the version),
//   4 0.0, 5 -1.0 (1.0 in lists 3 and 5).
//
// Lists are built in and fetched into `store`, 30000 words indexed from 1.
// Each list routine starts at the store's base index, so a list fetched into
// the store is valid only until the next list call.
//
// File space: a list is rewritten in place when it is not longer than its
// last stored length, else appended at the end of the file; the version
// counts up at every store; space is never reclaimed.
#pragma once

#include <array>
#include <span>
#include <string>

#include "lists/strfile.h"
#include "platform/word.h"

namespace zix {

inline constexpr int kStoreWords = 30000;
inline constexpr int kListMarker = 11111;
inline constexpr int kListHeaderLen = 5;

// `store`: the in-core list store, indexed from 1.
struct ListStore {
    std::array<Word, kStoreWords> w{};
    Word& operator()(int i) { return w.at(static_cast<size_t>(i - 1)); }
    // The words from index i (from 1) to the end of the store.
    std::span<Word> from(int i) { return std::span<Word>(w).subspan(static_cast<size_t>(i - 1)); }
};
extern ListStore store;

// `lsttab`: the lists fetched in this job (type, times stored, first and
// last index). Types above 39 may be registered (in-core tables).
inline constexpr int kLstTabSize = 100;
struct ListTable {
    int count = 0;
    std::array<std::array<int, 4>, kLstTabSize> e{};
};
extern ListTable lsttab;

// The name a fetch prints for a missing list, or "" for the types whose
// message reads "Garbage".
std::string lstnam(int t);

void lsthdr(int t);
void lststo(int t, int n);
void lstall(int n, int t, int& times, int& first, int& last, int& hdrlen, int& length);
void lstget(int t, int& times, int& first, int& last);
void lstrd(int t, int& times, int index, int& count);
void lstreg(int t, int times, int first, int last);
void lstclr();

}  // namespace zix
