// Pending writes of the structure file and the rollback journal (see sfjournal.h).
//
// Journal file (all numbers 8 bytes, little-endian):
//   head   "ZIXJRNL2", the old and the new number of records, the number of
//          saved blocks, the number of written blocks, the structure file's
//          name (without its folder) in 256 bytes, a checksum of the head;
//   then   one (block, fingerprint of its new contents) per written block;
//   then   one (block, its 2048 old bytes) per saved block;
//   end    "ZIXJEND2" and a checksum of everything before it.
// The head says how long the whole journal is, so a journal shorter than
// that was cut short while it was written (before the structure file was
// touched) and is removed, while one of the full length that does not check
// out is damaged and is kept. A journal of the first format ("ZIXJRNL1")
// does not say whose it is: anything of it past its head is kept, never
// applied.
#include "lists/sfjournal.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "lists/strfile.h"
#include "platform/units.h"

using zix::platform::ioNoRecord;
using zix::platform::durableSync;
using zix::platform::syncUnit;
using zix::platform::truncateRecords;
using zix::platform::readDirectRecord;
using zix::platform::writeDirectRecord;

namespace zix::lists {

namespace {

using Block = std::array<unsigned char, kSfRecBytes>;

constexpr char kHeadMagic[8] = {'Z', 'I', 'X', 'J', 'R', 'N', 'L', '2'};
constexpr char kEndMagic[8] = {'Z', 'I', 'X', 'J', 'E', 'N', 'D', '2'};
constexpr std::size_t kNameBytes = 256;
constexpr std::size_t kHeadBytes = 8 + 4 * 8 + kNameBytes + 8;
constexpr std::size_t kWrittenBytes = 16;
constexpr std::size_t kSavedBytes = 8 + kSfRecBytes;
constexpr std::size_t kEndBytes = 16;
// The first format: "ZIXJRNL1", the old number of records, the saved
// blocks, then an end record; it does not name its file.
constexpr char kOldHeadMagic[8] = {'Z', 'I', 'X', 'J', 'R', 'N', 'L', '1'};
constexpr std::size_t kOldHeadBytes = 16;

struct Stage {
    std::string file;
    long diskRecords = 0;  // records the file has on disk
    long keptRecords = 0;  // of those, the ones that still count
    std::map<long, Block> blocks;
};
Stage stage;

void putU64(std::vector<unsigned char>& out, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

std::uint64_t getU64(const unsigned char* p) {
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

std::uint64_t checksum(const unsigned char* p, std::size_t n) {
    std::uint64_t h = 1469598103934665603ULL;
    for (std::size_t i = 0; i < n; ++i) {
        h ^= p[i];
        h *= 1099511628211ULL;
    }
    return h;
}

std::string folderOf(const std::string& file) {
    const auto slash = file.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : file.substr(0, slash);
}

// Makes a file's creation or removal durable.
void syncFolder(const std::string& file) {
    const int fd = ::open(folderOf(file).c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    (void)durableSync(fd);
    ::close(fd);
}

int writeAll(int fd, const unsigned char* p, std::size_t n, off_t at) {
    std::size_t done = 0;
    while (done < n) {
        const ssize_t w = ::pwrite(fd, p + done, n - done, at + static_cast<off_t>(done));
        if (w < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        done += static_cast<std::size_t>(w);
    }
    return 0;
}

int writeJournal(const std::string& name, const std::vector<unsigned char>& bytes) {
    const int fd = ::open(name.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
    if (fd < 0) return errno;
    int err = writeAll(fd, bytes.data(), bytes.size(), 0);
    if (err == 0) err = durableSync(fd);
    if (::close(fd) != 0 && err == 0) err = errno;
    if (err == 0) syncFolder(name);
    return err;
}

// The structure file's name without its folder, as the journal records it.
std::string baseName(const std::string& file) {
    const auto slash = file.rfind('/');
    return slash == std::string::npos ? file : file.substr(slash + 1);
}

std::vector<unsigned char> readWhole(int fd) {
    std::vector<unsigned char> bytes;
    unsigned char chunk[1 << 16];
    for (;;) {
        const ssize_t r = ::read(fd, chunk, sizeof chunk);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        bytes.insert(bytes.end(), chunk, chunk + r);
    }
    return bytes;
}

// A free name beside the journal to keep it under: <journal>.bad, then
// <journal>.bad2, ...
std::string asideName(const std::string& jname) {
    std::string name = jname + ".bad";
    struct stat st {};
    for (int k = 2; ::stat(name.c_str(), &st) == 0 && k < 1000; ++k) name = jname + ".bad" + std::to_string(k);
    return name;
}

// A journal as read: cut short, damaged, of the first format, or whole.
struct ParsedJournal {
    enum Kind { cutShort, damaged, oldFormat, whole } kind = damaged;
    std::string name;
    std::uint64_t oldRecords = 0, newRecords = 0;
    std::vector<WrittenBlock> written;
    std::vector<std::pair<std::uint64_t, const unsigned char*>> saved;
};

ParsedJournal parseJournal(const std::vector<unsigned char>& b) {
    ParsedJournal j;
    const std::size_t n = b.size();
    if (n < 8) {
        // Cut short in its first bytes, or not a journal at all.
        // An empty file is a journal cut short before its first byte.
        const bool prefix =
            n == 0 || std::memcmp(b.data(), kHeadMagic, n) == 0 || std::memcmp(b.data(), kOldHeadMagic, n) == 0;
        j.kind = prefix ? ParsedJournal::cutShort : ParsedJournal::damaged;
        return j;
    }
    if (std::memcmp(b.data(), kOldHeadMagic, 8) == 0) {
        // The first format cannot tell a journal cut short from a damaged
        // one: anything past its head is kept.
        j.kind = n > kOldHeadBytes ? ParsedJournal::oldFormat : ParsedJournal::cutShort;
        return j;
    }
    if (std::memcmp(b.data(), kHeadMagic, 8) != 0) return j;  // damaged
    if (n < kHeadBytes) {
        j.kind = ParsedJournal::cutShort;
        return j;
    }
    if (getU64(b.data() + kHeadBytes - 8) != checksum(b.data(), kHeadBytes - 8)) return j;  // damaged
    j.oldRecords = getU64(b.data() + 8);
    j.newRecords = getU64(b.data() + 16);
    const std::uint64_t nsaved = getU64(b.data() + 24), nwritten = getU64(b.data() + 32);
    const unsigned char* nm = b.data() + 40;
    j.name.assign(reinterpret_cast<const char*>(nm), strnlen(reinterpret_cast<const char*>(nm), kNameBytes));
    // Counts no commit can have written are damage, not a length.
    constexpr std::uint64_t kMaxBlocks = std::uint64_t{1} << 32;
    if (nsaved > kMaxBlocks || nwritten > kMaxBlocks || j.oldRecords > kMaxBlocks || j.newRecords > kMaxBlocks)
        return j;
    const std::uint64_t expected = kHeadBytes + nwritten * kWrittenBytes + nsaved * kSavedBytes + kEndBytes;
    if (n < expected) {
        j.kind = ParsedJournal::cutShort;
        return j;
    }
    if (n > expected || std::memcmp(b.data() + n - kEndBytes, kEndMagic, 8) != 0 ||
        getU64(b.data() + n - 8) != checksum(b.data(), n - 8))
        return j;  // damaged
    const unsigned char* p = b.data() + kHeadBytes;
    for (std::uint64_t k = 0; k < nwritten; ++k, p += kWrittenBytes)
        j.written.push_back({static_cast<long>(getU64(p)), getU64(p + 8)});
    for (std::uint64_t k = 0; k < nsaved; ++k, p += kSavedBytes) j.saved.emplace_back(getU64(p), p + 8);
    j.kind = ParsedJournal::whole;
    return j;
}

// Whether the file open on fd, `records` records long, is in a state the
// journal's commit leaves: its length between the old and the new one, each
// block the commit writes holding its old or its new contents, each block
// it cuts off still its old one. `why` says what does not fit.
bool journalFits(int fd, std::uint64_t records, const ParsedJournal& j, std::string& why) {
    const std::uint64_t lo = std::min(j.oldRecords, j.newRecords), hi = std::max(j.oldRecords, j.newRecords);
    if (records < lo || records > hi) {
        why = "the file has " + std::to_string(records) + " records, the journal's run left " +
              std::to_string(j.oldRecords) + " or " + std::to_string(j.newRecords);
        return false;
    }
    std::map<std::uint64_t, std::uint64_t> fresh;
    for (const WrittenBlock& w : j.written) fresh[static_cast<std::uint64_t>(w.block)] = w.fingerprint;
    Block now{};
    auto read = [&](std::uint64_t b) {
        std::size_t done = 0;
        while (done < now.size()) {
            const ssize_t r = ::pread(fd, now.data() + done, now.size() - done,
                                      static_cast<off_t>(b * kSfRecBytes + done));
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) return false;
            done += static_cast<std::size_t>(r);
        }
        return true;
    };
    auto differs = [&](std::uint64_t b) {
        why = "block " + std::to_string(b) + " holds neither its contents before nor after the journal's run";
        return false;
    };
    for (const auto& [b, old] : j.saved) {
        if (b >= records) continue;
        if (!read(b)) return differs(b);
        const std::uint64_t f = blockFingerprint(now.data());
        const auto it = fresh.find(b);
        if (f != blockFingerprint(old) && (it == fresh.end() || f != it->second)) return differs(b);
    }
    for (const auto& [b, f] : fresh) {
        if (b < j.oldRecords || b >= records) continue;
        if (!read(b) || blockFingerprint(now.data()) != f) return differs(b);
    }
    return true;
}

}  // namespace

std::string journalName(const std::string& structureFile) { return structureFile + ".jnl"; }

void stageOpen(const std::string& structureFile, long diskRecords) {
    stage = Stage{};
    stage.file = structureFile;
    stage.diskRecords = diskRecords;
    stage.keptRecords = diskRecords;
}

void stageClose() { stage = Stage{}; }

int stageRead(long block, unsigned char* rec) {
    auto it = stage.blocks.find(block);
    if (it != stage.blocks.end()) {
        std::memcpy(rec, it->second.data(), kSfRecBytes);
        return 0;
    }
    if (block >= stage.keptRecords) return ioNoRecord;
    return readDirectRecord(kSfUnit, block + 1, rec);
}

void stageWrite(long block, const unsigned char* rec) {
    Block& b = stage.blocks[block];
    std::memcpy(b.data(), rec, kSfRecBytes);
}

void stageTruncate() {
    stage.blocks.clear();
    stage.keptRecords = 0;
}

bool stagePending() { return !stage.blocks.empty() || stage.keptRecords != stage.diskRecords; }

void stageDiscard() {
    stage.blocks.clear();
    stage.keptRecords = stage.diskRecords;
}

std::uint64_t blockFingerprint(const unsigned char* rec) { return checksum(rec, kSfRecBytes); }

std::vector<unsigned char> journalImage(const std::string& structureFile, long oldRecords, long newRecords,
                                        const std::vector<SavedBlock>& saved,
                                        const std::vector<WrittenBlock>& written) {
    std::vector<unsigned char> j(kHeadMagic, kHeadMagic + 8);
    j.reserve(kHeadBytes + written.size() * kWrittenBytes + saved.size() * kSavedBytes + kEndBytes);
    putU64(j, static_cast<std::uint64_t>(oldRecords));
    putU64(j, static_cast<std::uint64_t>(newRecords));
    putU64(j, saved.size());
    putU64(j, written.size());
    std::string name = baseName(structureFile);
    name.resize(kNameBytes, '\0');
    j.insert(j.end(), name.begin(), name.end());
    putU64(j, checksum(j.data(), j.size()));
    for (const WrittenBlock& w : written) {
        putU64(j, static_cast<std::uint64_t>(w.block));
        putU64(j, w.fingerprint);
    }
    for (const SavedBlock& b : saved) {
        putU64(j, static_cast<std::uint64_t>(b.block));
        j.insert(j.end(), b.old, b.old + kSfRecBytes);
    }
    j.insert(j.end(), kEndMagic, kEndMagic + 8);
    putU64(j, checksum(j.data(), j.size()));
    return j;
}

int stageCommit() {
    if (!stagePending()) return 0;
    long newRecords = stage.keptRecords;
    if (!stage.blocks.empty()) newRecords = std::max(newRecords, stage.blocks.rbegin()->first + 1);

    // The old contents of every block on disk that is overwritten or cut,
    // and the fingerprints of the new blocks.
    std::vector<Block> olds;
    std::vector<long> oldNumbers;
    for (long b = 0; b < stage.diskRecords; ++b) {
        if (b < stage.keptRecords && !stage.blocks.count(b)) continue;
        Block& old = olds.emplace_back();
        const int st = readDirectRecord(kSfUnit, b + 1, old.data());
        if (st != 0) return st;
        oldNumbers.push_back(b);
    }
    std::vector<SavedBlock> saved;
    for (std::size_t k = 0; k < olds.size(); ++k) saved.push_back({oldNumbers[k], olds[k].data()});
    std::vector<WrittenBlock> written;
    for (const auto& [b, data] : stage.blocks) written.push_back({b, blockFingerprint(data.data())});
    const std::vector<unsigned char> jnl = journalImage(stage.file, stage.diskRecords, newRecords, saved, written);
    const std::string jname = journalName(stage.file);
    if (int err = writeJournal(jname, jnl); err != 0) {
        ::unlink(jname.c_str());
        return err;
    }

    // Then the new blocks; a failure from here on leaves the journal, so the
    // next opening puts the old file back.
    for (const auto& [b, data] : stage.blocks)
        if (int st = writeDirectRecord(kSfUnit, b + 1, data.data()); st != 0) return st;
    if (newRecords < stage.diskRecords)
        if (int st = truncateRecords(kSfUnit, newRecords); st != 0) return st;
    if (int st = syncUnit(kSfUnit); st != 0) return st;
    if (::unlink(jname.c_str()) != 0) return errno;
    syncFolder(jname);
    stage.blocks.clear();
    stage.diskRecords = stage.keptRecords = newRecords;
    return 0;
}

JournalRecovery recoverJournal(const std::string& structureFile) {
    JournalRecovery out;
    const std::string jname = journalName(structureFile);
    const int jfd = ::open(jname.c_str(), O_RDONLY | O_CLOEXEC);
    if (jfd < 0) {
        if (errno == ENOENT) return out;
        out.outcome = JournalRecovery::failed;
        out.why = std::string("cannot read ") + jname + ": " + std::strerror(errno);
        return out;
    }
    const std::vector<unsigned char> bytes = readWhole(jfd);
    ::close(jfd);

    const ParsedJournal j = parseJournal(bytes);
    if (j.kind == ParsedJournal::cutShort) {
        // Cut short before the structure file was touched.
        ::unlink(jname.c_str());
        syncFolder(jname);
        return out;
    }

    const int fd = ::open(structureFile.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        out.outcome = JournalRecovery::failed;
        out.why = std::string("cannot write ") + structureFile + ": " + std::strerror(errno);
        return out;
    }
    std::string why;
    if (j.kind == ParsedJournal::damaged) {
        why = "it is damaged";
    } else if (j.kind == ParsedJournal::oldFormat) {
        why = "an older build wrote it without saying which file and state it belongs to";
    } else if (j.name != baseName(structureFile)) {
        why = "it belongs to the file " + j.name;
    } else {
        struct stat st {};
        if (::fstat(fd, &st) != 0) {
            why = std::string("the file cannot be examined: ") + std::strerror(errno);
        } else if (st.st_size % kSfRecBytes != 0) {
            why = "the file's length is not a whole number of records";
        } else {
            const std::uint64_t records = static_cast<std::uint64_t>(st.st_size) / kSfRecBytes;
            std::string misfit;
            if (!journalFits(fd, records, j, misfit)) why = "it belongs to another state of the file: " + misfit;
        }
    }
    if (!why.empty()) {
        ::close(fd);
        // Not applied, not lost: kept under a name of its own.
        const std::string aside = asideName(jname);
        if (::rename(jname.c_str(), aside.c_str()) != 0) {
            out.outcome = JournalRecovery::failed;
            out.why = "its journal " + jname + " is not applied (" + why + ") and cannot be renamed: " +
                      std::strerror(errno);
            return out;
        }
        syncFolder(jname);
        out.outcome = JournalRecovery::keptAside;
        out.keptAs = aside;
        out.why = why;
        return out;
    }

    int err = 0;
    for (const auto& [b, old] : j.saved)
        if (err == 0) err = writeAll(fd, old, kSfRecBytes, static_cast<off_t>(b * kSfRecBytes));
    if (err == 0 && ::ftruncate(fd, static_cast<off_t>(j.oldRecords * kSfRecBytes)) != 0) err = errno;
    if (err == 0) err = durableSync(fd);
    ::close(fd);
    if (err != 0) {
        out.outcome = JournalRecovery::failed;
        out.why = std::string("cannot restore ") + structureFile + ": " + std::strerror(err);
        return out;
    }
    ::unlink(jname.c_str());
    syncFolder(jname);
    out.outcome = JournalRecovery::rolledBack;
    out.blocks = static_cast<int>(j.saved.size());
    return out;
}

}  // namespace zix::lists
