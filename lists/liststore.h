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

#include "lists/layout/list_header.h"
#include "lists/layout/words.h"
#include "lists/strfile.h"
#include "platform/word.h"

namespace zix::lists {

inline constexpr int kStoreWords = 30000;
inline constexpr int kListMarker = 11111;
inline constexpr int kListHeaderLen = lists::head::kLength;

// `store`: the in-core list store, indexed from 1.
struct ListStore {
    std::array<platform::Word, kStoreWords> w{};
    platform::Word& operator()(int i) { return w.at(static_cast<size_t>(i - 1)); }
    // The words from index i (from 1) to the end of the store.
    std::span<platform::Word> from(int i) { return std::span<platform::Word>(w).subspan(static_cast<size_t>(i - 1)); }
    // The list or record whose word 1 stands at index i.
    lists::WordView view(int i) { return lists::WordView(from(i)); }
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
std::string missingListName(int t);

// Writes the five-word header of a list of type t at the store's next-free index.
void lsthdr(int t);
// Stores the n words from the store's next-free index (header first) as list t.
void lststo(int t, int n);
// Finds file space for n words of list t: new version, first and last word, header length, length.
void lstall(int n, int t, int& times, int& first, int& last, int& hdrlen, int& length);
// Fetches list t into the store at its next-free index: version, first and last store index.
void lstget(int t, int& times, int& first, int& last);
// Reads list t into the store at index: version, and the words read (negated for the header only).
void lstrd(int t, int& times, int index, int& count);
// Records a range of the store as the fetched list t.
void lstreg(int t, int times, int first, int last);
// Empties the table of fetched lists.
void lstclr();

// The store indices (lstctl) as the sections move them: the next list
// starts at the store's base again (what was fetched is released), or at
// `index`; the base back at word 1 before a command.
void releaseStore();
void setStoreNext(int index);
void resetStoreBase();

// A list fetched into the store: its version and the store indices of its
// first and last word.
struct FetchedList {
    int times = 0, first = 0, last = 0;
    int length() const { return last - first + 1; }
    // The fetched list, word 1 at `first`.
    lists::WordView view() const { return store.view(first); }
};
// Fetches list t into the store from the base index (the next-free index is
// reset to the base first); a missing list ends the run.
FetchedList fetchList(int t);
// Reports list t as damaged on disk (a word that cannot be what its layout
// says); the run ends.
void listGarbage(int t);
// Whether list t is stored.
bool listPresent(int t);

}  // namespace zix::lists
