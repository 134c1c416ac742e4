// The binary structure file <structure>.bin: block layer and bookkeeping.
//
// The file is a direct-access file on unit 30 with records of 2048 bytes;
// each record is one block of 512 four-byte little-endian words. Words are
// addressed from 0: word w lies in block w/512 (record w/512 + 1) at offset
// w%512.
//
// Map of the file:
//   words    0 .. 1599  never used
//   words 1600 .. 1649  structure file header (50 words)
//   words 1650 .. 1889  list directory (240 words)
//   words 1890 ..       list data, appended towards the end of the file
//
// Header words (header word n is file word 1599 + n):
//   1 next free word address, 2 directory length (240), 3 directory address
//   (1650), 4 header length (50), 5 position of the title (11), 6 directory
//   entry length (6), 8 check value 10000, 11..30 the 80-character title,
//   every other word -10000.
//
// Directory words: 1 check value 10000, 2 highest list type 39, 3 its own
// address 1650, 4 its last word 1889, 5 entry length 6, 6 length 240, then
// the six-word entry of list type t at words 6t+1 .. 6t+6:
//   type word (t present, 0 absent or deleted), times stored, first word
//   address, last word address of the reserved space, header length
//   (0: a fetch reads the whole list; n > 0: only the first n words), and
//   the stored length.
//
// All access goes through a pool of block buffers (`dskbuf`); writes are
// deferred until a buffer is evicted or flushed (`dskfls`).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "platform/word.h"

namespace zix::lists {

// Fixed layout of the structure file.
inline constexpr int kSfUnit = 30;           // unit of the structure file
inline constexpr int kSfRecBytes = 2048;     // record length in bytes
inline constexpr int kSfBlockWords = 512;    // words per record
inline constexpr int kSfHeaderAddr = 1600;   // word address of the header
inline constexpr int kSfHeaderLen = 50;      // header length in words
inline constexpr int kSfTitlePos = 11;       // header word of the title
inline constexpr int kSfTitleWords = 20;     // 80 characters, four a word
inline constexpr int kSfDirAddr = 1650;      // word address of the directory
inline constexpr int kSfDirLen = 240;        // directory length in words
inline constexpr int kSfEntryLen = 6;        // words per directory entry
inline constexpr int kSfMaxType = 39;        // highest list type
inline constexpr int kSfFirstList = 1890;    // first word of list data
inline constexpr int kSfCheck = 10000;       // check value of header and directory
inline constexpr int kSfUnused = -10000;     // filler of unused header words

// Buffer pool layout: a 4-word list head (word 1 points to the most recently
// used buffer), then buffers of 4 control words and 512 data words. Control
// word offsets within a buffer:
inline constexpr int kBufNext = 0;   // next buffer in order of use, -10000 at the end
inline constexpr int kBufBlock = 1;  // block held, -10000 when empty
inline constexpr int kBufMod = 2;    // -1 modified since read, 0 clean
inline constexpr int kBufData = 4;   // first data word
inline constexpr int kBufWords = 4 + kSfBlockWords;
inline constexpr int kPoolMaxBuffers = 15;
inline constexpr int kPoolWords = 800;  // what `dskini` gives the pool: one buffer
inline constexpr int kPoolCapacity = 4 + kPoolMaxBuffers * kBufWords;

// `lstctl`: control words of the structure file, the pool and the stores.
struct ListControl {
    // In-core list store `store` (liststore.h).
    int strnxt = 1;       // next-free index
    int strlim = 30000;   // limit
    int strsiz = 30000;   // size
    int strbas = 1;       // base index
    // Work store `lsqstore`.
    int lsqnxt = 1;
    int lsqlim = 350000;
    int lsqsiz = 350000;
    // Buffer pool.
    int poolst = -1;      // -1 none, 1 ready
    int maxbuf = kPoolMaxBuffers;
    int lsthed = 0;       // pool index of the list head
    int nbuf = 0;         // buffers laid out
    int blklen = kSfBlockWords;
    // Transfer in progress (see `bufget`).
    int xadr = 0;         // next word address
    int xcnt = 0;         // words still to move
    int xpos = 1;         // position in the caller's array (from 1)
    int xfst = 0;         // first pool index of the words available
    int xlst = -1;        // last pool index of the words available
    // Directory-loaded flag: -1 until loaded in this run.
    int dirlod = -1;
    // Unit 30 is open.
    bool open = false;
};
extern ListControl lstctl;

// `dskbuf`: the buffer pool, indexed from 1.
struct DiskPool {
    std::array<platform::Word, kPoolCapacity> w{};
    platform::Word& operator()(int i) { return w.at(static_cast<size_t>(i - 1)); }
};
extern DiskPool dskbuf;

// `sfdir`: in-core copy of the list directory, indexed from 1; also the work
// area while the header is written or read.
struct SfDirectory {
    std::array<platform::Word, kSfDirLen> w{};
    platform::Word& operator()(int i) { return w.at(static_cast<size_t>(i - 1)); }
};
extern SfDirectory sfdir;

// Block layer.
// Sets up the buffer pool of the structure file.
void dskini();
// Lays out the buffer pool from start over size words; next := the index after it.
void bufini(int start, int size, int& next);
int bufget();  // page-in step; 0, or -1 after a fatal report
// Writes n words to the file from the word address on, through the pool.
void dskwrt(int address, std::span<const platform::Word> values, int n);
// Reads n words from the word address on, through the pool.
void dskrd(int address, std::span<platform::Word> values, int n);
// Writes every modified buffer back to the file.
void dskfls();
// Reads block number `block` (n words) into the buffer; a block never written is zero-filled.
int xftch(int block, std::span<platform::Word> buffer, int n);
// Writes the buffer as block number `block`, n words rounded up to whole blocks.
int xstor(int block, std::span<const platform::Word> buffer, int n);
// n rounded up to a whole number of blocks.
int rndblk(int n);
// Pool index of the most recently used buffer (the one `bufget` made resident).
int lastUsedBuffer();

// File bookkeeping.
// Initialises the file: a new header and an empty directory, checked.
void sfinit(const std::string& title);
// Reads the header and the directory, restoring the title; -1 when the directory is bad.
int sfrdhd(std::string* title);
// Reads header and directory back; stops the run when the directory is bad.
int sfchk(std::string* title);
// Loads the directory the first time it is called in a run.
void dirld();
// address := the next free word address.
void getfre(int& address);
// Sets the next free word address and flushes.
void putfre(int address);
// Sets the directory entry of list type t and writes the directory back.
void dirput(int t, int times, int first, int last, int hdrlen, int length);
// Gives the directory entry of list type t (first = -1 when absent).
void dirget(int t, int& times, int& first, int& last, int& hdrlen, int& length);
// Deletes list t from the directory: a present list's type word becomes 0,
// the directory is written back and flushed. Its space is not reclaimed.
// Types outside 1..39 and absent lists are left alone.
void deleteListFromDirectory(int t);

// Opening and closing the structure file for a run.
//
// `openStructureFile` opens `path` on unit 30, lays out the pool and decides about
// initialisation: a new or empty file, or any file when `initialise` is set
// (cut to nothing first), is initialised with `title`, which makes it four
// records long; an existing file is otherwise checked in full
// (header, directory, every entry against the file size) and refused with a
// message, untouched, when it is not a structure file or is damaged. On
// success the directory is loaded, the stored title replaces `title`, and
// `initialised` tells whether the file was initialised. `status` becomes -2
// after a refusal or an open failure (reported through msgout with that
// status and kind 1).
void openStructureFile(const std::string& path, bool initialise, std::string& title, int& initialised, int& status);
// Flushes and closes the structure file; safe to call when it is not open.
// Inside a section (see beginSectionWrites) the section's writes are dropped instead.
void closeStructureFile();

// A section's writes become visible together when it ends ok. `beginSectionWrites`
// commits what is pending and starts keeping writes back; `commitSectionWrites` puts
// them on disk through the rollback journal (0, or -1 after a reported write
// failure); `rollbackSectionWrites` drops them, leaving the file as it was at `beginSectionWrites`,
// and tells whether there was anything to drop. Outside a section every
// flush (`dskfls`) commits.
void beginSectionWrites();
int commitSectionWrites();
bool rollbackSectionWrites();
// Puts what the running section wrote so far on disk through the journal
// and goes on keeping its later writes back (a rollback then drops only
// those); outside a section a flush. 0, or -1 after a reported failure.
int commitWritesSoFar();

// One present list of the directory.
struct SfEntry {
    int type = 0, times = 0, first = 0, last = 0, hdrlen = 0, length = 0;
};
// Calls `fn` for each present list type 1..39 in ascending order.
void forEachStoredList(const std::function<void(const SfEntry&)>& fn);

}  // namespace zix::lists
