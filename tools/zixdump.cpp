// zixdump: print a binary structure file word by word.
//
//   zixdump FILE                  the file header and the list directory
//   zixdump FILE TYPE [FROM [TO]] list TYPE, words FROM..TO of the list
//                                 (default: the whole stored length)
//
// The file is read directly, without the program's block buffers: word
// address w is the four bytes at byte offset 4w (records of 512 words, the
// first record holding words 0..511). Words beyond the end of the file read
// as zero. Every list word is printed with its kind (I integer, R real,
// T text) as the list's layout gives it.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "lists/invariant_lists.h"
#include "lists/listlayout.h"
#include "lists/layout/seminvariants.h"
#include "platform/word.h"

using zix::platform::Word;

namespace {

using zix::platform::Word;

// The two blocks lie back to back: the fifty header words fill 1600..1649 and the directory starts
// at 1650. Its 240 words are forty entries of six words, numbered from 0, so the entry for list
// type t starts at directory word 6t.
constexpr int kHeaderAddr = 1600;
constexpr int kHeaderLen = 50;
constexpr int kDirAddr = 1650;
constexpr int kDirLen = 240;

class RawFile {
public:
    explicit RawFile(const char* path) : in_(path, std::ios::binary) {
        if (in_) {
            in_.seekg(0, std::ios::end);
            size_ = static_cast<long long>(in_.tellg());
        }
    }
    bool ok() const { return static_cast<bool>(in_); }
    long long size() const { return size_; }

    // Returns exactly n words whatever the file holds, so callers may index the result without
    // checking how much was read. In a file of 1700 words, read(1650, 240) takes 50 words from
    // disk and leaves the other 190 as zero. n must not be negative, because the vector is sized
    // before any test.
    std::vector<Word> read(long long addr, long long n) {
        std::vector<Word> out(static_cast<size_t>(n));
        long long words = size_ / 4;
        if (addr < 0 || addr >= words || n <= 0) return out;
        long long avail = std::min(n, words - addr);
        std::vector<unsigned char> bytes(static_cast<size_t>(4 * avail));
        // A short read leaves the stream in a failed state in which the next seek would not work,
        // so the flags are cleared first.
        in_.clear();
        in_.seekg(4 * addr);
        in_.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        long long got = static_cast<long long>(in_.gcount()) / 4;
        for (long long k = 0; k < got; ++k) out[static_cast<size_t>(k)] = zix::platform::wordFromBytes(&bytes[static_cast<size_t>(4 * k)]);
        return out;
    }

private:
    std::ifstream in_;
    long long size_ = 0;
};

// Indexed by the header word number counted from 1, so entry 0 is only a filler; an empty name
// makes dumpHeader print the bare value.
const char* kHeaderNames[] = {
    "",
    "next free word address",
    "length of the directory",
    "address of the directory",
    "length of this header",
    "position of the title",
    "length of a directory entry",
    "",
    "check value",
};

void dumpHeader(RawFile& f) {
    std::printf("structure file: %lld bytes (%lld records of 2048 bytes)\n", f.size(), f.size() / 2048);
    std::vector<Word> h = f.read(kHeaderAddr, kHeaderLen);
    std::printf("\nheader at word %d\n", kHeaderAddr);
    std::string title;
    for (int w = 1; w <= kHeaderLen; ++w) {
        // Words 11 to 30 hold text, so they are gathered into one title line instead of being
        // printed as integers.
        if (w >= 11 && w <= 30) {
            title += h[w - 1].text();
            continue;
        }
        const char* name = (w <= 8) ? kHeaderNames[w] : "";
        std::printf("%6d %8d  I  %d%s%s\n", w, kHeaderAddr + w - 1, h[w - 1].i(), *name ? "  " : "", name);
    }
    std::printf("  11-30          T  title '%s'\n", title.c_str());

    std::vector<Word> d = f.read(kDirAddr, kDirLen);
    std::printf("\ndirectory at word %d: check %d, highest type %d, address %d, last word %d, entry length %d, "
                "length %d\n",
                kDirAddr, d[0].i(), d[1].i(), d[2].i(), d[3].i(), d[4].i(), d[5].i());
    std::printf("  type  word  times     first      last  hdrlen    length\n");
    // Entry 0 describes the directory itself and was printed above. The last entry, type 39, takes
    // words 234 to 239, which ends exactly at kDirLen.
    for (int t = 1; t <= 39; ++t) {
        const Word* e = &d[static_cast<size_t>(6 * t)];
        bool empty = true;
        // Only an entry with all six words zero is skipped; one whose first word is not positive
        // but which has other contents is listed as deleted.
        for (int k = 0; k < 6; ++k) empty = empty && e[k].i() == 0;
        if (empty) continue;
        std::printf("  %4d %5d %6d %9d %9d %7d %9d%s\n", t, e[0].i(), e[1].i(), e[2].i(), e[3].i(), e[4].i(),
                    e[5].i(), e[0].i() > 0 ? "" : "  (deleted)");
    }
}

// Returns 0 after printing, 1 when the list is not stored and 2 for a type outside the directory.
// The range is counted from 1 and includes both ends.
int dumpList(RawFile& f, int t, long long from, long long to) {
    std::vector<Word> d = f.read(kDirAddr, kDirLen);
    if (t < 1 || t > 39) {
        std::fprintf(stderr, "zixdump: list type %d is outside 1..39\n", t);
        return 2;
    }
    const Word* e = &d[static_cast<size_t>(6 * t)];
    if (e[0].i() <= 0 || e[2].i() <= 0) {
        std::fprintf(stderr, "zixdump: list %d is not stored\n", t);
        return 1;
    }
    long long first = e[2].i();
    long long length = e[5].i();
    int hdrlen = e[4].i();
    // A negative length would turn into a huge vector size in read.
    if (length < 0) length = 0;
    // A damaged entry must not make the dump allocate without bound.
    long long words = f.size() / 4;
    // With 2000 words in the file and a list starting at 1900, a stored length of 500 is cut to
    // 100. The summary line still shows the 500 from the entry.
    if (first >= words) length = 0;
    else if (length > words - first) length = words - first;
    std::printf("list %d: version %d, words %lld..%d, header length %d, stored length %lld\n", t, e[1].i(), first,
                e[3].i(), hdrlen, static_cast<long long>(e[5].i()));
    // The list is read from its start even when FROM is higher, because the layout helpers get the
    // whole list and index it by position.
    std::vector<Word> list = f.read(first, length);
    if (from < 1) from = 1;
    // A negative TO, which main passes when the argument is absent, means the end of the list. A
    // FROM beyond TO prints no words.
    if (to < 0 || to > length) to = length;
    for (long long w = from; w <= to; ++w) {
        Word v = list[static_cast<size_t>(w - 1)];
        zix::lists::WordKind k = zix::lists::wordKindOf(t, static_cast<int>(w), list, hdrlen);
        std::string item = zix::lists::seminvItemText(t, static_cast<int>(w), zix::lists::ConstWordView(std::span<const Word>(list)));
        // The invariant lists are asked only when the seminvariant layout has no text for this
        // word.
        if (item.empty()) item = zix::lists::invariantItemText(t, static_cast<int>(w), list);
        std::printf("%6lld %9lld  %s  %s%s%s\n", w, first + w - 1, zix::lists::wordKindTag(k), zix::lists::wordKindText(v, k).c_str(),
                    item.empty() ? "" : "   ", item.c_str());
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 5) {
        std::fprintf(stderr, "usage: zixdump FILE [TYPE [FROM [TO]]]\n");
        return 2;
    }
    RawFile f(argv[1]);
    if (!f.ok()) {
        std::fprintf(stderr, "zixdump: cannot open %s\n", argv[1]);
        return 2;
    }
    if (argc == 2) {
        dumpHeader(f);
        return 0;
    }
    // Text that is not a number becomes 0: as TYPE it fails the range check, as FROM it is raised
    // to 1, and as TO it gives an empty range.
    int t = std::atoi(argv[2]);
    long long from = argc > 3 ? std::atoll(argv[3]) : 1;
    long long to = argc > 4 ? std::atoll(argv[4]) : -1;
    return dumpList(f, t, from, to);
}
