// File units: the program's files are reached by unit number, as in the
// original Fortran run-time.
//
// Unit numbers are fixed by role: 5 instruction input, 6 listing, 30 the
// binary structure file, 31 direct-access scratch, 32 and 33 sequential
// scratch, 34 reflection input, 35 peak and atom files, 36 plot files,
// 37 CIF and structure-factor tables, 41 auxiliary files, 44 help text.
//
// Three kinds of unit exist:
//  - formatted sequential: text records, one line each, ended by "\n"
//    (rdline/writeLine; a "\r" before the "\n" is dropped on reading so that
//    files written on other systems read the same);
//  - unformatted sequential: binary records, each stored as a 4-byte
//    little-endian length, the bytes, and the length again (writeUnformattedRecord/readUnformattedRecord),
//    so that a record can be stepped over backwards;
//  - direct access: fixed-length records counted from 1 (readDirectRecord/writeDirectRecord).
//
// Sequential files follow the Fortran rules: a write makes the written
// record the last one of the file (whatever followed is cut off), an end
// of file on reading leaves the unit after the end until it is rewound or
// stepped back, and a backspace after the end returns to the end, so that
// new records are appended.
//
// Status values: 0 ok, -1 end of file, > 0 an error: an errno value of the
// operating system or one of the IoErr codes below. Nothing here prints.
//
// All units are used from the computation thread only; there is no locking.
#pragma once

#include <cstddef>
#include <cstdio>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/word.h"

namespace zix::platform {

// Errors found by the unit layer itself (above every errno value).
enum IoErr : int {
    ioNotOpen = 5001,      // unit not open
    ioNoRecord = 5002,     // direct-access record beyond the end of the file
    ioBadUnit = 5003,      // unit number out of range
    ioWrongAccess = 5004,  // operation does not fit the unit's kind
    ioBadRecLen = 5005,    // direct access without a positive record length
    ioBadRecord = 5006,    // damaged unformatted record (length words disagree)
    ioShortRecord = 5007,  // unformatted record shorter than the data asked for
    ioBadFormat = 5008,    // format text that cannot be parsed
    ioBadData = 5009,      // a field that does not hold a value of its type
    ioNoItem = 5010,       // format without a data descriptor for the items
    ioLongLine = 5011,     // a text line longer than kMaxLineLength
};

// The longest text line any reader takes; a longer one is an error, so that
// no input can make a reader hold an unbounded line.
constexpr std::size_t kMaxLineLength = 4096;

enum class UnitKind { Formatted, Unformatted, Direct };

struct IoUnit {
    std::FILE* fp = nullptr;
    std::string name;         // file name, empty for a scratch file
    UnitKind kind = UnitKind::Formatted;
    long reclen = 0;          // direct access: bytes per record
    bool scratch = false;     // delete on close
    bool standard = false;    // attached to stdin/stdout: never closed
    bool readonly = false;    // existing file that could be opened only for reading
    bool pastEnd = false;     // an end of file was met on reading
    int lastOp = 0;           // 0 none/positioned, 1 read, 2 write
};

// The unit table of the run: one entry per open unit.
struct IoUnits {
    std::map<int, IoUnit> open;
};
extern IoUnits iounits;

constexpr int kMaxUnit = 999;

// Opens a sequential file on a unit (closing what the unit had open).
// status 1 SCRATCH (name ignored), 2 OLD (must exist), other UNKNOWN (opened
// when it exists, else created); a blank name with a status other than OLD
// also gives a scratch file. form 1 formatted, 2 unformatted. The name's
// trailing blanks are not part of it; namelen and reclen are not used. The
// file is positioned at its start. Returns 0, or -1 with iostat > 0.
int opnseq(int unit, std::string_view name, int namelen, int reclen, int status, int form,
           int& iostat);

// Opens a direct-access unformatted file with records of reclen bytes.
// status 0 UNKNOWN, 1 SCRATCH, 2 OLD. Returns 0, or -1 with iostat > 0.
int opndir(int unit, std::string_view name, int namelen, int reclen, int status, int& iostat);

// Attaches a unit to standard output (output true) or standard input.
// Such a unit is flushed, never closed.
int attachStandardStream(int unit, bool output);

// Direct access. rec counts from 1. Reading a record past the end of the
// file gives ioNoRecord; writing past the end extends the file.
int readDirectRecord(int unit, long rec, unsigned char* buf);
int writeDirectRecord(int unit, long rec, const unsigned char* buf);
long recordCount(int unit);       // whole records in the file, -1 when not open
long recordLength(int unit);  // bytes per record of a direct-access unit
// Cuts a direct-access file to its first `records` records.
int truncateRecords(int unit, long records);

// Formatted sequential. rdline: 0 ok, -1 end of file, > 0 error (ioLongLine
// for a line longer than kMaxLineLength); the line comes without its "\n"
// and without a trailing "\r".
int rdline(int unit, std::string& line);
// Writes one line and its "\n".
int writeLine(int unit, std::string_view line);

// Unformatted sequential records.
int writeUnformattedRecord(int unit, const void* data, std::size_t nbytes);
int readUnformattedRecord(int unit, std::vector<unsigned char>& rec);
// A record of cells; readUnformattedRecord fills the span from the record's
// start and gives ioShortRecord when the record holds fewer cells (extra cells are skipped).
int writeUnformattedRecord(int unit, std::span<const Word> words);
int readUnformattedRecord(int unit, std::span<Word> words);

// Positioning of sequential units.
int rewindUnit(int unit);
int backspaceUnit(int unit);
int endFileHere(int unit);  // cuts the file at the current position

// Writes out what the unit holds in its buffer.
int flushUnit(int unit);
// Flushes a unit and has the system write its data to the disk.
int syncUnit(int unit);
// Whether the writes that must outlive a crash (a unit's sync, a file
// replaced whole, the structure file's journal) wait for the disk; on
// unless a harness whose files are thrown away after each run turns it off.
void setDurableSyncs(bool on);
// fsync of the descriptor when durable syncs are on: 0, or the errno.
int durableSync(int fd);
// Closes a unit; a scratch file, or any file when deleteFile is set, is
// removed. Closing a unit that is not open does nothing and returns 0.
int closeUnit(int unit, bool deleteFile = false);
// Every open unit flushed, or closed (as closeUnit does, one by one).
void flushAllUnits();
void closeAllUnits();

bool isUnitOpen(int unit);
std::string unitFileName(int unit);  // empty for scratch files and closed units
bool fileExists(std::string_view name);

// The file name as the program keeps it: trailing blanks and NULs removed.
std::string trimmedFileName(std::string_view name);

// Reads every line of a text file, whatever its length ("\r" before the
// "\n" dropped); false when the file cannot be opened.
bool readTextLines(const std::string& path, std::vector<std::string>& lines);
// Replaces a text file by the lines: they are written to a new file in the
// same directory (with the old file's permissions) that is then renamed
// over it, so that a failure leaves the old file whole. 0, or the errno of
// the failure.
int replaceTextFile(const std::string& path, const std::vector<std::string>& lines);

// Creates a text file of the lines unless one exists: they are written to a
// new file in the same directory that is then linked under the name, so that
// nobody ever sees the file half written and an existing file is never
// replaced. 0, EEXIST when the file exists, or the errno of the failure.
int createTextFile(const std::string& path, const std::vector<std::string>& lines);

}  // namespace zix::platform
