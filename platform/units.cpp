// File units of the run (see units.h for the record layouts and rules).
#include "platform/units.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace zix::platform {

// Entries are added here only with a stream already open, so the functions below use fp without a
// null check.
IoUnits iounits;

namespace {

// The pointer leads into the map's own node: opening or closing other units leaves it valid,
// closing this unit does not.
IoUnit* find(int unit) {
    auto it = iounits.open.find(unit);
    return it == iounits.open.end() ? nullptr : &it->second;
}

// An unset errno becomes EIO, because a returned 0 would be taken for success.
int lastError() { return errno > 0 ? errno : EIO; }

// Opens the file for an OLD/UNKNOWN open: read and write when allowed,
// read only when the file exists but may not be written.
std::FILE* openNamed(const std::string& name, bool mustExist, bool& readonly, int& err) {
    readonly = false;
    // "r+b" comes first because it neither creates nor empties a file.
    std::FILE* fp = std::fopen(name.c_str(), "r+b");
    if (fp) return fp;
    int e = errno;
    // A file that refuses writing gets a second try for reading. The readonly mark later makes
    // beginWrite and writeDirectRecord answer EBADF.
    if (e == EACCES || e == EROFS || e == EPERM) {
        fp = std::fopen(name.c_str(), "rb");
        if (fp) {
            readonly = true;
            return fp;
        }
        e = errno;
    }
    // Creation waits for ENOENT, since "w+b" would empty a file that exists.
    if (e == ENOENT && !mustExist) {
        fp = std::fopen(name.c_str(), "w+b");
        if (fp) return fp;
        e = errno;
    }
    err = e > 0 ? e : EIO;
    return nullptr;
}

int openUnit(int unit, std::string_view rawname, int status, bool oldStatus, UnitKind kind,
             long reclen, int& iostat) {
    iostat = 0;
    if (unit < 0 || unit > kMaxUnit) {
        iostat = ioBadUnit;
        return -1;
    }
    // The old file is closed before the name is looked at, so an open that fails from here on
    // leaves the unit closed.
    closeUnit(unit);
    std::string name = trimmedFileName(rawname);
    // A blank name with status 0 gives a scratch file; with status 2 it fails with ENOENT below.
    bool scratch = status == 1 || (name.empty() && !oldStatus);
    if (name.empty() && !scratch) {
        iostat = ENOENT;
        return -1;
    }
    IoUnit u;
    u.kind = kind;
    u.reclen = reclen;
    u.scratch = scratch;
    if (scratch) {
        errno = 0;
        u.fp = std::tmpfile();
        if (!u.fp) {
            iostat = lastError();
            return -1;
        }
    } else {
        int err = 0;
        u.fp = openNamed(name, oldStatus, u.readonly, err);
        if (!u.fp) {
            iostat = err;
            return -1;
        }
        u.name = name;
    }
    iounits.open[unit] = std::move(u);
    return 0;
}

// Sequential writes cut the file at the place of the first record written
// after reading or positioning; later writes then simply append.
int beginWrite(IoUnit& u) {
    // A run of writes cuts the file once, at its first record; after that the position is already
    // the end.
    if (u.lastOp == 2) return 0;
    if (u.readonly) return EBADF;
    if (!u.standard) {
        long pos = std::ftell(u.fp);
        // C wants a positioning call between a read and a write on one stream, even if the place
        // stays the same. After reading the first line of "ab\ncd\n", pos is 3 and the file is cut
        // to "ab\n".
        if (pos < 0 || std::fseek(u.fp, pos, SEEK_SET) != 0) return lastError();
        if (std::fflush(u.fp) != 0) return lastError();
        if (ftruncate(fileno(u.fp), pos) != 0) return lastError();
    }
    u.pastEnd = false;
    u.lastOp = 2;
    return 0;
}

int beginRead(IoUnit& u) {
    // A terminal or pipe cannot seek, so standard streams skip the call below.
    if (u.lastOp == 1 || u.standard) {
        u.lastOp = 1;
        return 0;
    }
    // A seek that stays in place is what C asks for between a write and a read; it also sends out
    // the buffered writes.
    if (std::fseek(u.fp, 0, SEEK_CUR) != 0) return lastError();
    u.lastOp = 1;
    return 0;
}

IoUnit* seqUnit(int unit, UnitKind kind, int& err) {
    IoUnit* u = find(unit);
    if (!u) {
        err = ioNotOpen;
        return nullptr;
    }
    // The kind check keeps the buffered sequential calls and the unbuffered direct ones from
    // mixing on one file.
    if (u->kind != kind) {
        err = ioWrongAccess;
        return nullptr;
    }
    err = 0;
    return u;
}

// Lowest byte first, whatever the machine's own order: 300 is stored as 2C 01 00 00 in
// hexadecimal.
void putLength(unsigned char* p, uint32_t n) {
    for (int k = 0; k < 4; ++k) p[k] = static_cast<unsigned char>((n >> (8 * k)) & 0xFFu);
}
uint32_t getLength(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace

std::string trimmedFileName(std::string_view name) {
    std::size_t n = name.size();
    // The first NUL ends the name even when other characters follow it; blanks and tabs before it
    // go next. "a.ins  " followed by a NUL and "xyz" gives "a.ins".
    std::size_t nul = name.find('\0');
    if (nul != std::string_view::npos) n = nul;
    while (n > 0 && (name[n - 1] == ' ' || name[n - 1] == '\t')) --n;
    return std::string(name.substr(0, n));
}

int opnseq(int unit, std::string_view name, int namelen, int reclen, int status, int form,
           int& iostat) {
    // A form other than 2 is taken as formatted.
    UnitKind kind = form == 2 ? UnitKind::Unformatted : UnitKind::Formatted;
    return openUnit(unit, name, status, status == 2, kind, 0, iostat);
}

int opndir(int unit, std::string_view name, int namelen, int reclen, int status, int& iostat) {
    // Tested before openUnit, so a bad length leaves the unit's current file open. recordCount
    // divides by reclen and relies on it being positive.
    if (reclen <= 0) {
        iostat = ioBadRecLen;
        return -1;
    }
    return openUnit(unit, name, status, status == 2, UnitKind::Direct, reclen, iostat);
}

int attachStandardStream(int unit, bool output) {
    if (unit < 0 || unit > kMaxUnit) return ioBadUnit;
    closeUnit(unit);
    IoUnit u;
    u.fp = output ? stdout : stdin;
    u.standard = true;
    // Input is marked readonly so that beginWrite refuses it. The kind stays Formatted, so rdline
    // and writeLine are the calls that accept such a unit.
    u.readonly = !output;
    iounits.open[unit] = std::move(u);
    return 0;
}

// ---- direct access ----------------------------------------------------------

int readDirectRecord(int unit, long rec, unsigned char* buf) {
    int err = 0;
    IoUnit* u = seqUnit(unit, UnitKind::Direct, err);
    if (!u) return err;
    if (rec < 1) return ioNoRecord;
    // Records count from 1: with 512 bytes per record, record 3 starts at (3 - 1) * 512 = 1024.
    off_t off = static_cast<off_t>(rec - 1) * u->reclen;
    std::size_t want = static_cast<std::size_t>(u->reclen);
    std::size_t got = 0;
    while (got < want) {
        // pread takes its own offset and bypasses the stream's buffer, so neither the stream
        // position nor lastOp matters here. It may return less than asked, hence the loop.
        ssize_t r = pread(fileno(u->fp), buf + got, want - got, off + static_cast<off_t>(got));
        if (r < 0) {
            if (errno == EINTR) continue;
            return lastError();
        }
        // An end of file inside the record also counts as no record; buf may then hold the
        // record's first part.
        if (r == 0) return ioNoRecord;
        got += static_cast<std::size_t>(r);
    }
    return 0;
}

int writeDirectRecord(int unit, long rec, const unsigned char* buf) {
    int err = 0;
    IoUnit* u = seqUnit(unit, UnitKind::Direct, err);
    if (!u) return err;
    if (rec < 1) return ioNoRecord;
    if (u->readonly) return EBADF;
    // Writing past the end leaves a gap that reads as zeros: record 5 written to an empty file
    // makes recordCount 5.
    off_t off = static_cast<off_t>(rec - 1) * u->reclen;
    std::size_t want = static_cast<std::size_t>(u->reclen);
    std::size_t done = 0;
    while (done < want) {
        ssize_t w = pwrite(fileno(u->fp), buf + done, want - done, off + static_cast<off_t>(done));
        if (w < 0) {
            if (errno == EINTR) continue;
            return lastError();
        }
        done += static_cast<std::size_t>(w);
    }
    return 0;
}

long recordCount(int unit) {
    IoUnit* u = find(unit);
    if (!u || u->kind != UnitKind::Direct) return -1;
    struct stat st;
    if (fstat(fileno(u->fp), &st) != 0) return -1;
    // A part record at the end is not counted: 1300 bytes at 512 per record give 2. Direct writes
    // are not buffered, so the size is current.
    return static_cast<long>(st.st_size / u->reclen);
}

int truncateRecords(int unit, long records) {
    int err = 0;
    IoUnit* u = seqUnit(unit, UnitKind::Direct, err);
    if (!u) return err;
    if (records < 0) return ioNoRecord;
    if (u->readonly) return EBADF;
    return ftruncate(fileno(u->fp), static_cast<off_t>(records) * u->reclen) == 0 ? 0 : lastError();
}

long recordLength(int unit) {
    IoUnit* u = find(unit);
    return u && u->kind == UnitKind::Direct ? u->reclen : 0;
}

// ---- formatted sequential ---------------------------------------------------

int rdline(int unit, std::string& line) {
    int err = 0;
    IoUnit* u = seqUnit(unit, UnitKind::Formatted, err);
    if (!u) return err;
    line.clear();
    // Once past the end, further reads give -1 without touching the file, until a rewind, a
    // backspace or a write clears the flag.
    if (u->pastEnd) return -1;
    if ((err = beginRead(*u)) != 0) return err;
    std::FILE* fp = u->fp;
    bool any = false;
    for (;;) {
        int c = getc(fp);
        if (c == EOF) {
            // getc returns EOF for an error as well as for the end. The stream's flags are cleared
            // in both cases so that the unit can still be used.
            if (std::ferror(fp)) {
                std::clearerr(fp);
                return EIO;
            }
            std::clearerr(fp);
            // An end met before the first character is the real end; after some characters it
            // closes the last line, and the next call reports the end. "ab\ncd" gives "ab", "cd",
            // then -1.
            if (!any) {
                u->pastEnd = true;
                return -1;
            }
            break;  // last line without its "\n"
        }
        any = true;
        if (c == '\n') break;
        if (line.size() >= kMaxLineLength + 1) return ioLongLine;  // room for a "\r"
        line.push_back(static_cast<char>(c));
    }
    while (!line.empty() && line.back() == '\r') line.pop_back();
    return 0;
}

int writeLine(int unit, std::string_view line) {
    int err = 0;
    IoUnit* u = seqUnit(unit, UnitKind::Formatted, err);
    if (!u) return err;
    if ((err = beginWrite(*u)) != 0) return err;
    // An empty view may have a null data pointer, so fwrite is skipped for it.
    if (!line.empty() && std::fwrite(line.data(), 1, line.size(), u->fp) != line.size())
        return lastError();
    if (std::fputc('\n', u->fp) == EOF) return lastError();
    return 0;
}

// ---- unformatted sequential -------------------------------------------------

int writeUnformattedRecord(int unit, const void* data, std::size_t nbytes) {
    int err = 0;
    IoUnit* u = seqUnit(unit, UnitKind::Unformatted, err);
    if (!u) return err;
    // Tested before beginWrite, so a refused record does not cut the file. The reader applies the
    // same limit.
    if (nbytes > 0x7FFFFFFFu) return ioBadRecord;
    if ((err = beginWrite(*u)) != 0) return err;
    unsigned char len[4];
    // The length goes before and after the data, so a record of 12 bytes takes 20 in the file.
    putLength(len, static_cast<uint32_t>(nbytes));
    if (std::fwrite(len, 1, 4, u->fp) != 4) return lastError();
    if (nbytes > 0 && std::fwrite(data, 1, nbytes, u->fp) != nbytes) return lastError();
    if (std::fwrite(len, 1, 4, u->fp) != 4) return lastError();
    return 0;
}

int readUnformattedRecord(int unit, std::vector<unsigned char>& rec) {
    int err = 0;
    IoUnit* u = seqUnit(unit, UnitKind::Unformatted, err);
    if (!u) return err;
    rec.clear();
    if (u->pastEnd) return -1;
    if ((err = beginRead(*u)) != 0) return err;
    unsigned char len[4];
    std::size_t r = std::fread(len, 1, 4, u->fp);
    // No bytes at all is the regular end of file; one to three bytes are a length word cut short
    // and give ioBadRecord below.
    if (r == 0 && std::feof(u->fp)) {
        std::clearerr(u->fp);
        u->pastEnd = true;
        return -1;
    }
    if (r != 4) {
        std::clearerr(u->fp);
        return ioBadRecord;
    }
    uint32_t n = getLength(len);
    // Tested before the resize, so that a damaged length above this limit is never allocated.
    if (n > 0x7FFFFFFFu) return ioBadRecord;
    rec.resize(n);
    if (n > 0 && std::fread(rec.data(), 1, n, u->fp) != n) {
        std::clearerr(u->fp);
        rec.clear();
        return ioBadRecord;
    }
    unsigned char tail[4];
    // After a mismatch rec still holds the bytes read, so a caller must go by the status and not
    // by the content.
    if (std::fread(tail, 1, 4, u->fp) != 4 || getLength(tail) != n) {
        std::clearerr(u->fp);
        return ioBadRecord;
    }
    return 0;
}

int writeUnformattedRecord(int unit, std::span<const Word> words) {
    std::vector<unsigned char> bytes(words.size() * 4);
    for (std::size_t i = 0; i < words.size(); ++i) wordToBytes(words[i], &bytes[4 * i]);
    return writeUnformattedRecord(unit, bytes.data(), bytes.size());
}

int readUnformattedRecord(int unit, std::span<Word> words) {
    std::vector<unsigned char> bytes;
    int st = readUnformattedRecord(unit, bytes);
    if (st != 0) return st;
    // The whole record has been read by now, so extra cells are passed over and the next read
    // starts at the next record. On an error words is left unchanged.
    if (bytes.size() < words.size() * 4) return ioShortRecord;
    for (std::size_t i = 0; i < words.size(); ++i) words[i] = wordFromBytes(&bytes[4 * i]);
    return 0;
}

// ---- positioning ------------------------------------------------------------

int rewindUnit(int unit) {
    IoUnit* u = find(unit);
    if (!u) return ioNotOpen;
    // Cleared before the test for a standard stream, so that an input that met its end can be
    // tried again.
    u->pastEnd = false;
    if (u->standard) return 0;
    if (std::fseek(u->fp, 0, SEEK_SET) != 0) return lastError();
    // With lastOp at 0 the next write goes through the cut in beginWrite, so writing right after a
    // rewind starts the file afresh.
    u->lastOp = 0;
    return 0;
}

int backspaceUnit(int unit) {
    IoUnit* u = find(unit);
    if (!u) return ioNotOpen;
    if (u->kind == UnitKind::Direct || u->standard) return ioWrongAccess;
    if (u->pastEnd) {  // back before the end of file: the next write appends
        u->pastEnd = false;
        return 0;
    }
    // Records just written must leave the buffer before the stream is turned to reading below.
    if (std::fflush(u->fp) != 0) return lastError();
    long pos = std::ftell(u->fp);
    if (pos < 0) return lastError();
    // At the start of the file there is nothing to step over, and that is not an error.
    if (pos == 0) return 0;
    long start = 0;
    if (u->kind == UnitKind::Unformatted) {
        unsigned char len[4];
        // The length after the data leads back to the record's start: with pos 20 and a length of
        // 12, start is 20 - 8 - 12 = 0. A record takes at least 8 bytes, hence the first test.
        if (pos < 8 || std::fseek(u->fp, pos - 4, SEEK_SET) != 0 || std::fread(len, 1, 4, u->fp) != 4) {
            std::clearerr(u->fp);
            return ioBadRecord;
        }
        long n = static_cast<long>(getLength(len));
        start = pos - 8 - n;
        if (start < 0) return ioBadRecord;
    } else {
        // The record before pos ends with the "\n" at pos - 1 (or, after a
        // last line without one, at pos); it starts after the "\n" before it.
        long q = pos;
        // In "ab\ncd\n" with pos 6, q drops to 5 here, then to 3, where the byte before it is the
        // first "\n"; the line "cd" starts at 3.
        if (std::fseek(u->fp, q - 1, SEEK_SET) == 0 && std::fgetc(u->fp) == '\n') --q;
        while (q > 0) {
            if (std::fseek(u->fp, q - 1, SEEK_SET) != 0) return lastError();
            int c = std::fgetc(u->fp);
            if (c == '\n') break;
            if (c == EOF) {
                std::clearerr(u->fp);
                return EIO;
            }
            --q;
        }
        start = q;
    }
    if (std::fseek(u->fp, start, SEEK_SET) != 0) return lastError();
    // The next write then replaces the record stepped over and cuts off what followed it.
    u->lastOp = 0;
    return 0;
}

int endFileHere(int unit) {
    IoUnit* u = find(unit);
    if (!u) return ioNotOpen;
    if (u->kind == UnitKind::Direct || u->standard) return ioWrongAccess;
    // The position is already the end, so there is nothing to cut.
    if (u->pastEnd) return 0;
    // beginWrite makes the cut although no record follows. The unit is then left as if a read had
    // met the end, so one backspace makes it ready for appending.
    int err = beginWrite(*u);
    if (err != 0) return err;
    if (std::fflush(u->fp) != 0) return lastError();
    u->pastEnd = true;
    u->lastOp = 0;
    return 0;
}

int flushUnit(int unit) {
    IoUnit* u = find(unit);
    if (!u) return ioNotOpen;
    return std::fflush(u->fp) == 0 ? 0 : lastError();
}

namespace {
bool durableSyncs = true;
}  // namespace

void setDurableSyncs(bool on) { durableSyncs = on; }

int durableSync(int fd) {
    if (!durableSyncs) return 0;
    return ::fsync(fd) == 0 ? 0 : lastError();
}

int syncUnit(int unit) {
    IoUnit* u = find(unit);
    if (!u) return ioNotOpen;
    // fsync reaches only what the system already holds, so the stream's buffer has to go first.
    if (std::fflush(u->fp) != 0) return lastError();
    return durableSync(fileno(u->fp));
}

int closeUnit(int unit, bool deleteFile) {
    auto it = iounits.open.find(unit);
    if (it == iounits.open.end()) return 0;
    // The entry leaves the table before a step can fail, so the unit is closed even when an error
    // is returned.
    IoUnit u = std::move(it->second);
    iounits.open.erase(it);
    int err = 0;
    if (u.standard) return std::fflush(u.fp) == 0 ? 0 : lastError();
    // fclose writes out the buffer, so a late write error such as a full disk can show up here. A
    // file from tmpfile disappears by itself on closing.
    if (std::fclose(u.fp) != 0) err = lastError();
    if (deleteFile && !u.scratch && !u.name.empty()) {
        if (std::remove(u.name.c_str()) != 0 && err == 0) err = lastError();
    }
    return err;
}

void flushAllUnits() {
    for (auto& [n, u] : iounits.open) std::fflush(u.fp);
}

// closeUnit erases its entry, so the first one is fetched anew each round; errors on closing are
// dropped.
void closeAllUnits() {
    while (!iounits.open.empty()) closeUnit(iounits.open.begin()->first);
}

bool isUnitOpen(int unit) { return find(unit) != nullptr; }

std::string unitFileName(int unit) {
    IoUnit* u = find(unit);
    return u ? u->name : std::string();
}

bool fileExists(std::string_view name) {
    std::string n = trimmedFileName(name);
    if (n.empty()) return false;
    struct stat st;
    // A directory or a device under that name does not count as a file.
    return ::stat(n.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool readTextLines(const std::string& path, std::vector<std::string>& lines) {
    std::ifstream in(path);
    // When the open fails, lines keeps its former content.
    if (!in) return false;
    lines.clear();
    std::string line;
    while (std::getline(in, line)) {
        // One "\r" goes here, while rdline drops a whole run of them.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return true;
}

namespace {

// Writes the lines to a new file beside path (path.XXXXXX) with the given
// permissions and puts them on disk; the new file's name in tmp. 0, or the
// errno of the failure (the new file is then removed).
int writeTextBeside(const std::string& path, const std::vector<std::string>& lines, mode_t mode, std::string& tmp) {
    std::string tmpl = path + ".XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    // mkstemp writes the chosen name into its argument, hence the writable copy. The file lies in
    // the target's directory because neither rename nor link works across file systems.
    const int fd = ::mkstemp(buf.data());
    if (fd < 0) return errno;
    // mkstemp creates the file for its owner alone; fchmod then sets the wanted permissions, which
    // the umask does not alter.
    tmp = buf.data();
    ::fchmod(fd, mode);
    std::string text;
    for (const auto& l : lines) text += l + "\n";
    std::size_t done = 0;
    int err = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            err = errno;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    // With durable syncs on, the content is on the disk before the caller gives the file its real
    // name.
    if (err == 0) err = durableSync(fd);
    if (::close(fd) != 0 && err == 0) err = errno;
    if (err != 0) ::unlink(tmp.c_str());
    return err;
}

}  // namespace

int replaceTextFile(const std::string& path, const std::vector<std::string>& lines) {
    struct stat st{};
    const mode_t mode = ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
    std::string tmp;
    int err = writeTextBeside(path, lines, mode, tmp);
    if (err != 0) return err;
    // The rename swaps the name in one step, so a reader finds either the old file or the new one.
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        err = errno;
        ::unlink(tmp.c_str());
    }
    return err;
}

int createTextFile(const std::string& path, const std::vector<std::string>& lines) {
    std::string tmp;
    int err = writeTextBeside(path, lines, 0644, tmp);
    if (err != 0) return err;
    // A link never replaces a file: the first of several runs creating the
    // file at once wins, and the others find it whole.
    if (::link(tmp.c_str(), path.c_str()) == 0) {
        ::unlink(tmp.c_str());
        return 0;
    }
    // Saved before the calls below can change errno; if the rename fails too, the error of the
    // link is the one returned.
    err = errno;
    // A file system without hard links still gets the file whole.
    if (err != EEXIST && std::rename(tmp.c_str(), path.c_str()) == 0) return 0;
    ::unlink(tmp.c_str());
    return err;
}

}  // namespace zix::platform
