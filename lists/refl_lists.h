// Reflection and relationship lists, read and written record by record.
//
// Lists 6 (reflections of the refinement), 7 (normalized reflections), 16
// and 17 (sets of phases) and the relationship lists are far larger than the
// 30000-word list store. Their directory entries carry a header length, so a
// fetch through the list store reads only the header; the routines here move
// the records straight between the file and a one-record slot in `store`
// just past the header.
//
// Packed reflection code (the first word of every record of lists 6 and 7):
//   n*2097152 + (h+64)*16384 + (k+64)*128 + (l+64),  -64 <= h, k, l <= 63,
// n a flag field (1 for a normal record). A sequential list ends with a
// record whose first word is the integer 11111 (-11111 is accepted too).
//
// The words of the lists are named in lists/layout/: reflections.h (list
// 6), normalized.h (list 7), pseudo.h (list 19), relations.h (the
// relationship lists) and phase_sets.h (lists 16 and 17).
#pragma once

#include <array>
#include <span>
#include <vector>

#include "platform/word.h"

namespace zix::lists {

inline constexpr int kEndRecord = 11111;

// Packed reflection code.
int packReflection(int n, int h, int k, int l);
void unpackReflection(int code, int& n, int& h, int& k, int& l);

// The 9-character text of a phase-restriction code (1..13).
const char* phaseRestrictionText(int c);

// Run words kept in the list-7 header: the data, normalization and phase
// sections set them; `newl7` writes them and `opnl7` restores them, so that a
// later run sees the state of the run that wrote the list.
struct ReflRun {
    int hmax = 0, kmax = 0, lmax = 0;  // largest |h|, |k|, |l|
    float partial = 0.0f;              // partial-structure flag
    float known = 0.0f;                // reference-phases flag ("know")
    float bover = 0.0f;                // overall B
    float scale = 0.0f;                // scale word
    int nref = 0;                      // reflections to phase
    int nzro = 0;                      // weakest reflections kept
    float runflag = 0.0f;              // run flag word (0 from the data and normalization)
    float weakf = 0.0f;                // weak-F threshold
    int sigflag = 0;                   // sigma flag
    int projection = 0;                // 0 three-dimensional, 1..3 projection along x, y, z
    double snorm = 0.0;                // normalisation factor s of the cell content
    double snext = 0.0;                // the word kept after s (header word 23)
};
extern ReflRun rflrun;

// The writes of other folders to the run words.
// A list 7 about to be built by the data or link section: never normalized
// (scale -99.9), no overall B, no partial structure, no reference phases,
// run flag 0, and the number of weakest reflections kept.
void startReflectionRun(int weakestKept);
// The normalisation factor s of the cell content; the word kept after it
// stays, or is set too.
void setNormalisationFactor(double snorm);
void setNormalisationFactor(double snorm, double snext);
// The number of reflections to phase and the reference-phases flag.
void setReflectionsToPhase(int nref, float known);
// The largest |h|, |k|, |l| of the reflections read and their projection.
void setReflectionExtent(int hmax, int kmax, int lmax, int projection);
// The sigma flag of the reflections read.
void setSigmaFlag(int sigflag);
// The weak-F threshold.
void setWeakThreshold(float weakf);
// What the normalization hands on: the partial-structure flag, overall B,
// scale, reflections to phase and weakest reflections kept (run flag 0).
void setNormalizationResult(float partial, float bover, float scale, int nref, int nzro);

// Reader state of a record-by-record list.
struct RecReader {
    int next = 0;     // file word address of the next record
    int wradr = 0;    // file word address of the next record written
    int slot = 0;     // store index of the record slot
    int reclen = 0;   // record length
    int hdrlen = 0;   // header length
    int count = 0;    // number of records (sets)
    int first = 0;    // file address of the list's first word
    int last = 0;     // file address of the last reserved word
    int nalloc = 0;   // sets the header was laid out for (lists 16, 17)
    int m = 0;        // reflections per set (lists 16, 17)
};
struct ReflReaders {
    RecReader l6, l7, l16, l17;
};
extern ReflReaders rflrd;

// List 6.
// Opens list 6 for reading (rewind 0 from the header); count := its records.
void opnl6(int rewind, int& count);
int rdl6(std::span<platform::Word> record, int& flag);  // record: 12 words
// Next list-6 record whose flag is 1 (others skipped); -1 at the end.
int nxtl6(std::span<platform::Word> record);

// List 7.
// Creates list 7 for n records with its header from the run words; the
// lists built on the old list 7 (listsBuiltOnReflections) are removed.
void newl7(int n, int p25, int p26);
// The list types whose contents refer to the records of list 7.
const std::vector<int>& listsBuiltOnReflections();
// Fetches the list-7 header: counts and the run words it keeps.
void opnl7(int& count, int& nref, int& nzro, int& p25, int& p26);
int wrl7(std::span<const platform::Word> record);  // six words; -1 when the reserved space is full
int nxtl7(std::span<platform::Word> record);       // nine words out; -1 past the reserved space
// Rewrites the list-7 header: word 26 := v, or v = -1 refreshes words 27 and 28.
void updl7(int v);

// List 19.
// Stores list 19: a, b and twelve integers.
void putl19(std::span<const int> values, platform::Word a, platform::Word b);
// Fetches list 19 when it is present; false and nothing changed when absent.
bool getl19(std::span<int> values, platform::Word& a, platform::Word& b);

// Relationship lists. Items are taken from and put into the caller's array
// at spacing s; the array's size is checked against the item count.
void putinv(int& status, int t, int n, int c1, int c2, int c3, int c4, std::span<const platform::Word> items);
// Reads a relationship list's header and, for flag >= 0, its items.
int getinv(int flag, int t, int& n, int& c1, int& c2, int& c3, int& c4, std::span<platform::Word> items);
// Words per item and spacing of a relationship list type; false for a type
// outside the table.
bool relationshipItemSize(int t, int& w, int& s);

// Lists 16 and 17. weights and phases are indexed from 0 for reflection 1.
int newl16(int nsets);
// Reads the header of list 16: the two per-set arrays and the number of sets.
int opnl16(std::span<platform::Word> array1, std::span<platform::Word> array2, int& nsets);
// Reads phase set k of list 16: figures of merit, weights and phases.
int rdset(int k, std::span<platform::Word> fom, std::span<float> weights, std::span<int> phases);
// Writes phase set k of list 16 (weights above 1 become 1) and flushes.
int wrset(int k, std::span<const platform::Word> fom, std::span<float> weights, std::span<const int> phases);
// Rewrites the header of list 16 with the two arrays and the number of sets.
int updl16(std::span<const platform::Word> array1, std::span<const platform::Word> array2, int nsets);
// Starts list 17 for nsets phase sets.
int newl17(int nsets);
// Reads the header of list 17, as opnl16 does for list 16.
int opnl17(std::span<platform::Word> array1, std::span<platform::Word> array2, int& nsets);
// Reads phase set k of list 17.
int rdset2(int k, std::span<platform::Word> fom, std::span<float> weights, std::span<int> phases);
// Writes phase set k of list 17 and flushes.
int wrset2(int k, std::span<const platform::Word> fom, std::span<float> weights, std::span<const int> phases);
// Rewrites the header of list 17.
int updl17(std::span<const platform::Word> array1, std::span<const platform::Word> array2, int nsets);

}  // namespace zix::lists
