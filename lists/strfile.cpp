// Block layer and bookkeeping of the binary structure file (see strfile.h).
#include "lists/strfile.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <system_error>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "control/blocks.h"
#include "control/msgout.h"
#include "control/seams.h"
#include "control/section.h"
#include "lists/sfjournal.h"
#include "platform/format.h"
#include "platform/units.h"

using zix::control::BlockOwner;
using zix::control::fatal;
using zix::control::installStructureServices;
using zix::control::StructureServices;
using zix::control::msgout;
using zix::control::programmingError;
using zix::control::registerBlockReset;
using zix::control::reportError;
using zix::platform::formatText;
using zix::platform::closeUnit;
using zix::platform::ioNoRecord;
using zix::platform::opndir;
using zix::platform::trimmedFileName;
using zix::platform::Word;
using zix::platform::wordFromBytes;
using zix::platform::wordToBytes;

namespace zix::lists {

ListControl lstctl;
DiskPool dskbuf;
SfDirectory sfdir;

// Starting state of the structure file: closed, no pool, no directory.
[[maybe_unused]] const bool kResetRegistered = registerBlockReset(BlockOwner::lists, [] {
    closeStructureFile();
    lstctl = ListControl{};
    dskbuf.w.fill(Word{});
    sfdir = SfDirectory{};
});

namespace {

constexpr int kEmpty = -10000;  // empty block number / end of the buffer chain
// A section is running: its writes are kept back until it ends ok.
bool inSection = false;

constexpr const char* kXftchFmt = "(' xftch: ',I5,' error - unit =',I5,'. File protected or disk full.')";

// A word range [address, address + n) that stays addressable.
bool rangeOk(int address, int n) { return address >= 0 && n >= 0 && address <= INT_MAX - n; }

// The run's advisory lock on its structure file (a descriptor of its own;
// -1 when none is held).
int lockFd = -1;

// Takes the lock on `name` (created when missing): 0, 1 when another run
// holds it, or minus an error number. A file system without locks runs
// without one.
int lockStructureFile(const std::string& name) {
    if (lockFd >= 0) return 0;
    const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return -errno;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        ::close(fd);
        if (err == EWOULDBLOCK) return 1;
        return err == ENOLCK || err == EOPNOTSUPP || err == EINVAL ? 0 : -err;
    }
    lockFd = fd;
    return 0;
}

void unlockStructureFile() {
    if (lockFd < 0) return;
    ::close(lockFd);  // closing the descriptor releases the lock
    lockFd = -1;
}

// Puts the kept-back blocks on disk through the rollback journal.
int commitPending() {
    const int st = stageCommit();
    if (st != 0) fatal(formatText("(' xstor: ',I5,' error.',' File protected or disk full.')", {st}));
    return st == 0 ? 0 : -1;
}

}  // namespace

// ---- buffer pool ------------------------------------------------------------

int rndblk(int n) { return ((n + kSfBlockWords - 1) / kSfBlockWords) * kSfBlockWords; }

void bufini(int start, int size, int& next) {
    lstctl.poolst = -1;
    lstctl.nbuf = 0;
    next = start;
    if (start < 1 || size < 0 || start - 1 > kPoolCapacity - size) {
        programmingError("bufini");
        return;
    }
    int nb = (size - 4) / kBufWords;
    if (nb > lstctl.maxbuf) nb = lstctl.maxbuf;
    next = start + size;
    if (nb < 1) return;
    lstctl.lsthed = start;
    lstctl.nbuf = nb;
    for (int i = 0; i < 4; ++i) dskbuf(start + i).seti(0);
    int first = start + 4;
    dskbuf(start).seti(first);
    for (int k = 0; k < nb; ++k) {
        int b = first + k * kBufWords;
        dskbuf(b + kBufNext).seti(k + 1 < nb ? b + kBufWords : kEmpty);
        dskbuf(b + kBufBlock).seti(kEmpty);
        dskbuf(b + kBufMod).seti(0);
        dskbuf(b + 3).seti(0);
    }
    lstctl.blklen = kSfBlockWords;
    lstctl.poolst = 1;
}

void dskini() {
    int next = 0;
    bufini(1, kPoolWords, next);
}

int lastUsedBuffer() { return dskbuf(lstctl.lsthed).i(); }

namespace {

std::span<Word> bufferData(int b) {
    return std::span<Word>(dskbuf.w).subspan(static_cast<size_t>(b + kBufData - 1), kSfBlockWords);
}

}  // namespace

int bufget() {
    if (lstctl.poolst != 1) {
        fatal(" No buffers allocated to the disc routines");
        return -1;
    }
    int adr = lstctl.xadr;
    if (adr < 0) {
        programmingError("bufget");
        return -1;
    }
    int blk = adr / lstctl.blklen;
    int off = adr - blk * lstctl.blklen;
    int head = lstctl.lsthed;
    int prev = -1;  // buffer before b in the chain (-1: b is first)
    int b = dskbuf(head).i();
    bool hit = false;
    for (;;) {
        int held = dskbuf(b + kBufBlock).i();
        if (held == blk) {
            hit = true;
            break;
        }
        if (held < 0) break;
        int nxt = dskbuf(b + kBufNext).i();
        if (nxt == kEmpty) {
            // Least recently used: write it back when modified.
            if (dskbuf(b + kBufMod).i() != 0) {
                if (xstor(held, bufferData(b), lstctl.blklen) != 0) return -1;
                dskbuf(b + kBufMod).seti(0);
            }
            break;
        }
        prev = b;
        b = nxt;
    }
    if (!hit) {
        dskbuf(b + kBufBlock).seti(blk);
        dskbuf(b + kBufMod).seti(0);
        if (xftch(blk, bufferData(b), lstctl.blklen) != 0) {
            dskbuf(b + kBufBlock).seti(kEmpty);
            return -1;
        }
    }
    if (prev >= 0) {
        dskbuf(prev + kBufNext).seti(dskbuf(b + kBufNext).i());
        dskbuf(b + kBufNext).seti(dskbuf(head).i());
        dskbuf(head).seti(b);
    }
    int avail = lstctl.blklen - off;
    lstctl.xfst = b + kBufData + off;
    if (lstctl.xcnt > avail) {
        lstctl.xlst = lstctl.xfst + avail - 1;
        lstctl.xcnt -= avail;
        lstctl.xadr = (blk + 1) * lstctl.blklen;
    } else {
        lstctl.xlst = lstctl.xfst + lstctl.xcnt - 1;
        lstctl.xcnt = 0;
    }
    return 0;
}

namespace {

// Moves n words through the pool from `address` on: `copy(first, last)` is
// called for each run of resident pool words, in order.
template <class Copy>
void diskTransfer(const char* routine, int address, size_t room, int n, bool modify, Copy copy) {
    if (n <= 0) return;
    if (!rangeOk(address, n) || static_cast<size_t>(n) > room) {
        programmingError(routine);
        return;
    }
    lstctl.xadr = address;
    lstctl.xcnt = n;
    lstctl.xpos = 1;
    while (lstctl.xcnt > 0) {
        if (bufget() != 0) return;
        if (modify) dskbuf(lastUsedBuffer() + kBufMod).seti(-1);
        copy(lstctl.xfst, lstctl.xlst);
    }
}

}  // namespace

void dskwrt(int address, std::span<const Word> values, int n) {
    diskTransfer("dskwrt", address, values.size(), n, true, [&](int first, int last) {
        for (int i = first; i <= last; ++i) dskbuf(i) = values[static_cast<size_t>(lstctl.xpos++ - 1)];
    });
}

void dskrd(int address, std::span<Word> values, int n) {
    diskTransfer("dskrd", address, values.size(), n, false, [&](int first, int last) {
        for (int i = first; i <= last; ++i) values[static_cast<size_t>(lstctl.xpos++ - 1)] = dskbuf(i);
    });
}

void dskfls() {
    if (lstctl.poolst != 1) return;
    int b = dskbuf(lstctl.lsthed).i();
    while (b != kEmpty) {
        if (dskbuf(b + kBufMod).i() != 0) {
            if (xstor(dskbuf(b + kBufBlock).i(), bufferData(b), lstctl.blklen) != 0) return;
            dskbuf(b + kBufMod).seti(0);
        }
        b = dskbuf(b + kBufNext).i();
    }
    // Outside a section every flush is a commit.
    if (!inSection && lstctl.open) commitPending();
}

// ---- block transfers --------------------------------------------------------

int xftch(int block, std::span<Word> buffer, int n) {
    if (block < 0 || n < 0 || static_cast<size_t>(n) > buffer.size() || n > kSfBlockWords) {
        programmingError("xftch");
        return -1;
    }
    unsigned char rec[kSfRecBytes];
    int st = stageRead(block, rec);
    if (st == 0) {
        for (int i = 0; i < n; ++i) buffer[static_cast<size_t>(i)] = wordFromBytes(rec + 4 * i);
        return 0;
    }
    if (st != ioNoRecord) {
        // A block inside the file that cannot be read is never replaced by
        // zeros: that would wipe stored lists.
        fatal(formatText(kXftchFmt, {st, kSfUnit}));
        return -1;
    }
    // A block that was never written: create it as zeros.
    int m = rndblk(n);
    if (m > static_cast<int>(buffer.size())) m = static_cast<int>(buffer.size());
    for (int i = 0; i < m; ++i) buffer[static_cast<size_t>(i)] = Word{};
    std::fill(rec, rec + kSfRecBytes, 0);
    stageWrite(block, rec);
    return 0;
}

int xstor(int block, std::span<const Word> buffer, int n) {
    if (block < 0 || n < 0 || static_cast<size_t>(rndblk(n)) > buffer.size() || n > kSfBlockWords) {
        programmingError("xstor");
        return -1;
    }
    unsigned char rec[kSfRecBytes];
    std::fill(rec, rec + kSfRecBytes, 0);
    int m = rndblk(n);
    for (int i = 0; i < m; ++i) wordToBytes(buffer[static_cast<size_t>(i)], rec + 4 * i);
    stageWrite(block, rec);
    return 0;
}

// ---- header and directory ---------------------------------------------------

void sfinit(const std::string& title) {
    std::array<Word, kSfHeaderLen> h;
    h.fill(Word::ofInt(kSfUnused));
    h[0].seti(kSfHeaderAddr + kSfHeaderLen + kSfDirLen);
    h[1].seti(kSfDirLen);
    h[2].seti(kSfDirAddr);
    h[3].seti(kSfHeaderLen);
    h[5].seti(kSfEntryLen);
    h[7].seti(kSfCheck);
    h[4].seti(kSfTitlePos);
    for (int k = 0; k < kSfTitleWords; ++k) {
        size_t at = static_cast<size_t>(4 * k);
        h[static_cast<size_t>(kSfTitlePos - 1 + k)] =
            Word::ofText(at < title.size() ? std::string_view(title).substr(at, 4) : std::string_view());
    }
    dskwrt(kSfHeaderAddr, h, kSfHeaderLen);

    sfdir.w.fill(Word{});
    sfdir(1).seti(kSfCheck);
    sfdir(2).seti(kSfDirLen / kSfEntryLen - 1);
    sfdir(3).seti(kSfDirAddr);
    sfdir(4).seti(kSfDirAddr + kSfDirLen - 1);
    sfdir(5).seti(kSfEntryLen);
    sfdir(6).seti(kSfDirLen);
    dskwrt(kSfDirAddr, sfdir.w, kSfDirLen);
    dskfls();
    sfchk(nullptr);
}

int sfrdhd(std::string* title) {
    std::array<Word, kSfHeaderLen> h{};
    dskrd(kSfHeaderAddr, h, 10);
    int hlen = h[3].i();
    int tpos = h[4].i();
    int dlen = h[1].i();
    int dadr = h[2].i();
    // Only the fixed layout is ever written; anything else cannot be read
    // without leaving the work areas.
    if (hlen != kSfHeaderLen || tpos != kSfTitlePos || dlen != kSfDirLen || dadr != kSfDirAddr) {
        sfdir(1).seti(0);
        return -1;
    }
    dskrd(kSfHeaderAddr, h, hlen);
    if (title) {
        std::string t;
        for (int k = 0; k < kSfTitleWords; ++k) t += h[static_cast<size_t>(tpos - 1 + k)].text();
        *title = t;
    }
    dskrd(dadr, sfdir.w, dlen);
    return sfdir(1).i() == kSfCheck ? 0 : -1;
}

int sfchk(std::string* title) {
    if (sfrdhd(title) != 0) {
        fatal(" The binary structure file has been corrupted");
        return -1;
    }
    return 0;
}

void dirld() {
    // Without a pool (no file open) there is nothing to load: every list
    // reads as absent.
    if (lstctl.dirlod != -1 || lstctl.poolst != 1) return;
    if (sfchk(nullptr) == 0) lstctl.dirlod = 1;
}

void getfre(int& address) {
    Word w;
    dskrd(kSfHeaderAddr, std::span<Word>(&w, 1), 1);
    address = w.i();
}

void putfre(int address) {
    Word w = Word::ofInt(address);
    dskwrt(kSfHeaderAddr, std::span<const Word>(&w, 1), 1);
    dskfls();
}

void dirput(int t, int times, int first, int last, int hdrlen, int length) {
    dirld();
    if (t < 1 || t > kSfMaxType) {
        fatal(formatText("(I7,' is not a valid list type')", {t}));
        return;
    }
    int e = kSfEntryLen * t;
    sfdir(e + 1).seti(t);
    sfdir(e + 2).seti(times);
    sfdir(e + 3).seti(first);
    sfdir(e + 4).seti(last);
    sfdir(e + 5).seti(hdrlen);
    sfdir(e + 6).seti(length);
    dskwrt(kSfDirAddr, sfdir.w, kSfDirLen);
}

void dirget(int t, int& times, int& first, int& last, int& hdrlen, int& length) {
    if (t >= 1) dirld();
    if (t >= 1 && t <= kSfMaxType && lstctl.dirlod == 1) {
        int e = kSfEntryLen * t;
        if (sfdir(e + 1).i() > 0) {
            times = sfdir(e + 2).i();
            first = sfdir(e + 3).i();
            last = sfdir(e + 4).i();
            hdrlen = sfdir(e + 5).i();
            length = sfdir(e + 6).i();
            return;
        }
    }
    first = -1;
}

void deleteListFromDirectory(int t) {
    int times = 0, first = -1, last = 0, hdrlen = 0, length = 0;
    dirget(t, times, first, last, hdrlen, length);
    if (first <= 0) return;
    sfdir(kSfEntryLen * t + 1).seti(0);
    dskwrt(kSfDirAddr, sfdir.w, kSfDirLen);
    dskfls();
}

void forEachStoredList(const std::function<void(const SfEntry&)>& fn) {
    for (int t = 1; t <= kSfMaxType; ++t) {
        SfEntry e;
        e.type = t;
        e.first = -1;
        dirget(t, e.times, e.first, e.last, e.hdrlen, e.length);
        if (e.first > 0) fn(e);
    }
}

// ---- opening and closing ----------------------------------------------------

namespace {

// What an existing file holds: a usable structure file (kind 0), something
// that is not a structure file at all (kind 1), or a damaged structure file
// (kind 2, with the reason). Reads through the pool only blocks that exist
// in the file, so nothing is written.
struct SfVerdict {
    int kind = 0;
    std::string why;
};

SfVerdict examineStructureFile(long bytes) {
    long words = bytes / 4;
    if (words < kSfFirstList) return {1, ""};
    std::array<Word, kSfHeaderLen> h{};
    dskrd(kSfHeaderAddr, h, kSfHeaderLen);
    if (lstctl.poolst != 1 || h[7].i() != kSfCheck) return {1, ""};
    if (bytes % kSfRecBytes != 0) return {2, "its length is not a whole number of records"};
    if (h[1].i() != kSfDirLen || h[2].i() != kSfDirAddr || h[3].i() != kSfHeaderLen ||
        h[4].i() != kSfTitlePos || h[5].i() != kSfEntryLen)
        return {2, "its header lengths or addresses are out of range"};
    int nfree = h[0].i();
    if (nfree < kSfFirstList || nfree > words) return {2, "its next free word lies outside the file"};
    std::array<Word, kSfDirLen> d{};
    dskrd(kSfDirAddr, d, kSfDirLen);
    if (d[0].i() != kSfCheck || d[1].i() != kSfMaxType || d[2].i() != kSfDirAddr ||
        d[3].i() != kSfDirAddr + kSfDirLen - 1 || d[4].i() != kSfEntryLen || d[5].i() != kSfDirLen)
        return {2, "its list directory is damaged"};
    for (int t = 1; t <= kSfMaxType; ++t) {
        const Word* e = &d[static_cast<size_t>(kSfEntryLen * t)];
        if (e[0].i() <= 0) continue;  // absent or deleted: never read
        int first = e[2].i(), last = e[3].i(), hl = e[4].i(), len = e[5].i();
        bool ok = e[0].i() == t && e[1].i() >= 1 && first >= kSfFirstList && len >= 0 && hl >= 0 &&
                  hl <= len && last >= first - 1 && last < nfree && len <= last - first + 1;
        if (!ok) return {2, "the entry of list " + std::to_string(t) + " lies outside the file or is inconsistent"};
    }
    return {0, ""};
}

}  // namespace

void beginSectionWrites() {
    if (!lstctl.open) return;
    dskfls();
    inSection = true;
}

int commitSectionWrites() {
    if (!lstctl.open) {
        inSection = false;
        return 0;
    }
    inSection = false;
    dskfls();
    return stagePending() ? -1 : 0;
}

int commitWritesSoFar() {
    if (!lstctl.open) return 0;
    const bool held = inSection;
    const int r = commitSectionWrites();
    inSection = held;
    return r;
}

bool rollbackSectionWrites() {
    if (!lstctl.open) {
        inSection = false;
        return false;
    }
    dskfls();  // still inside the section: only gathers what the pool holds
    inSection = false;
    const bool dropped = stagePending();
    stageDiscard();
    // The pool and the directory may hold what was just dropped.
    dskini();
    lstctl.dirlod = -1;
    return dropped;
}

void closeStructureFile() {
    if (lstctl.open) {
        // A run that stops inside a section keeps nothing of it.
        if (inSection)
            rollbackSectionWrites();
        else
            dskfls();
        closeUnit(kSfUnit);
    }
    stageClose();
    unlockStructureFile();
    inSection = false;
    lstctl.open = false;
    lstctl.poolst = -1;
    lstctl.dirlod = -1;
}

void openStructureFile(const std::string& path, bool initialise, std::string& title, int& initialised, int& status) {
    // The stop routine closes the structure file of the run.
    static const StructureServices kStructure{&closeStructureFile};
    installStructureServices(&kStructure);
    initialised = 0;
    closeStructureFile();
    std::string name = trimmedFileName(path);
    std::error_code ec;
    bool existed = std::filesystem::exists(name, ec);
    long bytes = 0;
    if (existed) {
        auto sz = std::filesystem::file_size(name, ec);
        bytes = ec ? -1 : static_cast<long>(sz);
    }
    // One run at a time works on a structure file: the lock is held until
    // the file is closed, and taken before a journal is looked at, so that
    // the journal of a commit still running is never taken for a left one.
    if (int held = lockStructureFile(name); held != 0) {
        status = -2;
        reportError(held > 0 ? " The binary structure file " + name +
                                   " is in use by another run. It is left untouched; run this job again when that run "
                                   "has ended"
                             : formatText("(' Error ',I5,'  opening file ',A)", {-held, name}));
        return;
    }
    if (existed) {
        // A commit cut short by a killed run is undone first.
        const JournalRecovery rec = recoverJournal(name);
        if (rec.outcome == JournalRecovery::failed) {
            unlockStructureFile();
            status = -2;
            const std::string text = " The binary structure file " + name + " cannot be restored: " + rec.why;
            reportError(text);
            return;
        }
        if (rec.outcome == JournalRecovery::rolledBack) {
            int st = 0;
            const std::string text = " The binary structure file " + name +
                                     " was rolled back to its state before an interrupted run (" +
                                     std::to_string(rec.blocks) + " blocks restored)";
            msgout(st, text, static_cast<int>(text.size()), 9);
            bytes = static_cast<long>(std::filesystem::file_size(name, ec));
            if (ec) bytes = -1;
        }
        if (rec.outcome == JournalRecovery::keptAside) {
            int st = 0;
            const std::string text = " The journal beside the binary structure file " + name + " was not applied (" +
                                     rec.why + "); it is kept as " + rec.keptAs;
            msgout(st, text, static_cast<int>(text.size()), 2);
        }
    }
    dskini();
    int iostat = 0;
    if (bytes < 0 || opndir(kSfUnit, name, static_cast<int>(name.size()), kSfRecBytes, 0, iostat) != 0) {
        status = -2;
        std::string text = formatText("(' Error ',I5,'  opening file ',A)", {bytes < 0 ? ec.value() : iostat, name});
        reportError(text);
        lstctl.poolst = -1;
        unlockStructureFile();
        return;
    }
    lstctl.open = true;
    stageOpen(name, bytes / kSfRecBytes);
    // Starting anew: the old lists are lost anyway, and cutting the file
    // leaves nothing behind that a later check would take for damage. The
    // cut is kept back like any write, so the old file stays whole until the
    // new one is committed.
    if (initialise && bytes > 0) stageTruncate();

    bool fresh = !existed || bytes == 0;
    if (!fresh && !initialise) {
        SfVerdict v = examineStructureFile(bytes);
        if (v.kind != 0) {
            // Refused: nothing was written, the file is left as it stands.
            closeUnit(kSfUnit);
            unlockStructureFile();
            lstctl.open = false;
            lstctl.poolst = -1;
            status = -2;
            std::string text =
                v.kind == 1
                    ? " File " + name + " is not a binary structure file. It is left untouched;" +
                          " give %initialize to overwrite it"
                    : " The binary structure file " + name + " is damaged: " + v.why +
                          ". It is left untouched; give %initialize to start it anew";
            reportError(text);
            return;
        }
    }
    if (fresh || initialise) {
        // The first header words are read as the job reader always does;
        // for a new file this creates the header block as zeros.
        std::array<Word, 10> h{};
        dskrd(kSfHeaderAddr, h, 10);
        lstctl.dirlod = -1;
        sfinit(title);
        initialised = 1;
    }
    lstctl.dirlod = -1;
    if (sfchk(&title) == 0) lstctl.dirlod = 1;
}

}  // namespace zix::lists
