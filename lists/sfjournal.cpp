// Pending writes of the structure file and the rollback journal (see sfjournal.h).
//
// Journal file: "ZIXJRNL1", the old number of records (8 bytes), then one
// entry per saved block (its number in 8 bytes and its 2048 old bytes), then
// "ZIXJEND1", the entry count and a checksum of everything before it. All
// numbers little-endian. A journal without its complete end was cut short
// before the structure file was touched, and is simply removed.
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
using zix::platform::syncUnit;
using zix::platform::truncateRecords;
using zix::platform::readDirectRecord;
using zix::platform::writeDirectRecord;

namespace zix::lists {

namespace {

using Block = std::array<unsigned char, kSfRecBytes>;

constexpr char kHeadMagic[8] = {'Z', 'I', 'X', 'J', 'R', 'N', 'L', '1'};
constexpr char kEndMagic[8] = {'Z', 'I', 'X', 'J', 'E', 'N', 'D', '1'};
constexpr std::size_t kHeadBytes = 16;
constexpr std::size_t kEntryBytes = 8 + kSfRecBytes;
constexpr std::size_t kEndBytes = 24;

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
    (void)::fsync(fd);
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
    if (err == 0 && ::fsync(fd) != 0) err = errno;
    if (::close(fd) != 0 && err == 0) err = errno;
    if (err == 0) syncFolder(name);
    return err;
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

int stageCommit() {
    if (!stagePending()) return 0;
    long newRecords = stage.keptRecords;
    if (!stage.blocks.empty()) newRecords = std::max(newRecords, stage.blocks.rbegin()->first + 1);

    // The old contents of every block on disk that is overwritten or cut.
    std::vector<unsigned char> jnl(kHeadMagic, kHeadMagic + 8);
    putU64(jnl, static_cast<std::uint64_t>(stage.diskRecords));
    std::uint64_t count = 0;
    Block old{};
    for (long b = 0; b < stage.diskRecords; ++b) {
        if (b < stage.keptRecords && !stage.blocks.count(b)) continue;
        const int st = readDirectRecord(kSfUnit, b + 1, old.data());
        if (st != 0) return st;
        putU64(jnl, static_cast<std::uint64_t>(b));
        jnl.insert(jnl.end(), old.begin(), old.end());
        ++count;
    }
    const std::uint64_t sum = checksum(jnl.data(), jnl.size());
    jnl.insert(jnl.end(), kEndMagic, kEndMagic + 8);
    putU64(jnl, count);
    putU64(jnl, sum);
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

int recoverJournal(const std::string& structureFile, int& blocks, std::string& why) {
    blocks = 0;
    const std::string jname = journalName(structureFile);
    const int jfd = ::open(jname.c_str(), O_RDONLY);
    if (jfd < 0) {
        if (errno == ENOENT) return 0;
        why = std::string("cannot read ") + jname + ": " + std::strerror(errno);
        return -1;
    }
    std::vector<unsigned char> bytes;
    unsigned char chunk[1 << 16];
    for (;;) {
        const ssize_t r = ::read(jfd, chunk, sizeof chunk);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        bytes.insert(bytes.end(), chunk, chunk + r);
    }
    ::close(jfd);

    bool complete = bytes.size() >= kHeadBytes + kEndBytes && std::memcmp(bytes.data(), kHeadMagic, 8) == 0;
    std::uint64_t count = 0;
    if (complete) {
        const unsigned char* end = bytes.data() + bytes.size() - kEndBytes;
        count = getU64(end + 8);
        complete = std::memcmp(end, kEndMagic, 8) == 0 &&
                   (bytes.size() - kHeadBytes - kEndBytes) % kEntryBytes == 0 &&
                   count == (bytes.size() - kHeadBytes - kEndBytes) / kEntryBytes &&
                   getU64(end + 16) == checksum(bytes.data(), bytes.size() - kEndBytes);
    }
    if (!complete) {
        // Cut short before the structure file was touched.
        ::unlink(jname.c_str());
        syncFolder(jname);
        return 0;
    }

    const int fd = ::open(structureFile.c_str(), O_WRONLY);
    if (fd < 0) {
        why = std::string("cannot write ") + structureFile + ": " + std::strerror(errno);
        return -1;
    }
    const std::uint64_t oldRecords = getU64(bytes.data() + 8);
    int err = 0;
    for (std::uint64_t k = 0; k < count && err == 0; ++k) {
        const unsigned char* e = bytes.data() + kHeadBytes + k * kEntryBytes;
        const auto b = static_cast<off_t>(getU64(e));
        err = writeAll(fd, e + 8, kSfRecBytes, b * kSfRecBytes);
    }
    if (err == 0 && ::ftruncate(fd, static_cast<off_t>(oldRecords) * kSfRecBytes) != 0) err = errno;
    if (err == 0 && ::fsync(fd) != 0) err = errno;
    ::close(fd);
    if (err != 0) {
        why = std::string("cannot restore ") + structureFile + ": " + std::strerror(err);
        return -1;
    }
    ::unlink(jname.c_str());
    syncFolder(jname);
    blocks = static_cast<int>(count);
    return 1;
}

}  // namespace zix::lists
