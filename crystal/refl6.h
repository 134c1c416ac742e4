// The refinement's reflection list 6 "reflections" and list 18
// "reflection ranges". Their words, the stored records and the work record
// (h, k, l, Fo, sigma(Fo), Fc, phase as reals) are named in
// lists/layout/reflections.h and ranges.h.
#pragma once

#include <array>

#include "lists/layout/words.h"

namespace zix::crystal {

// `rflcur`: the reader state of list 6.
struct ReflCursor {
    int rdadr = 0;      // file word address of the next record read
    int wradr = 0;      // file word address of the next record written
    int firstrec = 0;   // file word address of the first record
    int lastadr = 0;    // file word address of the list's last word
    int filelen = 5;    // file record length
    int worklen = 7;    // work record length
    int count = 0;      // records
    int used = 0;       // records not flagged
    int hdrlen = 65;    // header length
    float form = -1.0f; // form mark: -1.0 standard
    int hdr = 0;        // work-store index of the header
    int buf = 0;        // work-store index of the file-record buffer
    int rec = 0;        // work-store index of the work record
    int written = 0;    // records written since the list was opened
    int scales = 0;     // compact form: work-store index of the four reciprocal scales
    int group = 0;      // compact form: header word of the three-word group's predecessor
    int scaleWord = 0;  // compact form: header word before the four scales
    bool compact() const { return form > -0.1f; }
};
extern ReflCursor rflcur;

// The F/sigma histogram of the model window: counter m (from 1) holds the
// reflections with Fo >= (m - 1) sigma(Fo).
struct FSigmaHistogram {
    std::array<int, 10> n{};
};
extern FSigmaHistogram fsghis;

// Type under which the refinement reflection table is registered among the
// fetched lists.
inline constexpr int kReflectionTableType = 106;
// End mark of the refinement reflection table (word 1 of the record behind
// the last).
inline constexpr float kReflectionTableEnd = 128.0f;

// Sets the list-6 reader and writer back at the first record.
void rewindReflections();
// Fetches list 6's header into the work store at its next-free index and
// sets the reader at the first record.
void lsql6();
// The next record (any flag) into the work record; flag := n - 1. 0, or -1
// at the end record.
int getref(int& flag);
// The next used record; -1 at the end.
int nxtref(int& flag);
// Writes the work record at the write address with n = flag + 1.
void putref(int& flag);
// End record, record count in the header, header written, cache flushed.
void endl6();
// Header of list 6 after a cutoff pass: cutoff, flagged count, index ranges.
void updl6(double cutoff, int flagged, const int maxhkl[3], const int minhkl[3], int ia, int ib, const int rng[3]);
// Header of a new list 6 for count records.
void newl6(int count);
// List 6 from list 7 (sorted), then list 18.
void mkl6();
// Sorts list 6 by the index with the smallest range, then the largest,
// then the third. ia <= 0 takes both indices from the header.
void srtl6(int ia, int ib, int& cell);
// List 18 from lists 1, 2, 3 and 6.
void mkl18();
// The refinement reflection table: the work records of all used
// reflections at the work store's next-free index, closed by the word
// 128.0; cell := 1 when it fits, else 0 (and nothing changes).
void mkl106(int& cell);
// Writes the table back into list 6 over the used records, in order.
void putrtb();
// Work-store index of the refinement reflection table built by mkl106 (0
// when none).
int reflectionTable();
// Fills the F/sigma histogram from all records of list 6.
void fsghst();
// The header of list 6 read again from the file into its place in the work
// store (lsql6 must have run), and written back with the cache flushed.
lists::WordView reflectionHeader();
void writeReflectionHeader();
// Raises each cell to the largest |transformed index| over the operators.
void hklmax(int h, int k, int l, int cells[3]);

}  // namespace zix::crystal
