// Block layer, header, directory and opening of the structure file.
#include "lists_fixture.h"

using zix::platform::Word;

namespace zixtest {
namespace {

using zix::lists::dskbuf;
using zix::lists::lstctl;

// Checks the layout in the raw bytes first and then through a second open. The layer holds writes
// back in its buffers, so the file is closed before its bytes are read.
TEST_F(ListsTest, NewFileIsFourRecordsWithHeaderAndEmptyDirectory) {
    std::string title = "   Test title of the job";
    title.resize(80, ' ');
    int init = 0;
    ASSERT_EQ(open(false, title, &init), 0);
    EXPECT_EQ(init, 1);
    EXPECT_EQ(lasttitle, title);
    zix::lists::closeStructureFile();

    auto b = slurp(bin);
    // Four blocks of 512 four-byte words give 8192 bytes, words 0 to 2047. The directory ends at
    // word 1889, inside the fourth block.
    ASSERT_EQ(b.size(), 8192u);
    // Header words 1..10, the title, the filler after it.
    const int head[10] = {1890, 240, 1650, 50, 11, 6, -10000, 10000, -10000, -10000};
    // Header words count from 1 and word 1 stands at file address 1600, hence the 1599. Word 1,
    // 1890, is the next free address, the one just behind the directory.
    for (int n = 1; n <= 10; ++n) EXPECT_EQ(rawword(b, 1599 + n).i(), head[n - 1]) << "header word " << n;
    std::string stored;
    // The 80 characters of the title are packed four to a word, so they fill 20 words, 11 to 30.
    for (int n = 11; n <= 30; ++n) stored += rawword(b, 1599 + n).text();
    EXPECT_EQ(stored, title);
    for (int n = 31; n <= 50; ++n) EXPECT_EQ(rawword(b, 1599 + n).i(), -10000) << "header word " << n;
    // Directory.
    const int dir[6] = {10000, 39, 1650, 1889, 6, 240};
    // The first six words form entry 0, which describes the directory itself: check word 10000,
    // highest type 39, first and last address 1650 and 1889, and length 240, that is 40 entries of
    // six words.
    for (int n = 1; n <= 6; ++n) EXPECT_EQ(rawword(b, 1649 + n).i(), dir[n - 1]) << "directory word " << n;
    for (int n = 7; n <= 240; ++n) ASSERT_EQ(rawword(b, 1649 + n).i(), 0) << "directory word " << n;
    // Words never used stay zero.
    for (int w = 0; w < 1600; ++w) ASSERT_EQ(rawword(b, w).bits, 0u) << "word " << w;

    resetstate();
    // The title passed in differs from the stored one, so the check below can hold only if the
    // title was taken from the file.
    ASSERT_EQ(open(false, std::string(80, 'x'), &init), 0);
    EXPECT_EQ(init, 0);
    EXPECT_EQ(lasttitle, title) << "the stored title replaces the job's";
    // Types 0 and 40 lie just outside the valid range 1 to 39 and give the same -1 as a list that
    // is absent.
    for (int t = 0; t <= 40; ++t) EXPECT_EQ(entry(t).first, -1) << "type " << t;
}

TEST_F(ListsTest, EmptyFileIsInitialisedAndValidFileKeptUnlessAsked) {
    // A file of no bytes counts as new and gets a header and directory. It is not refused, as a
    // short file with other content is.
    spit(bin, {});
    int init = 0;
    ASSERT_EQ(open(false, std::string(80, ' '), &init), 0);
    EXPECT_EQ(init, 1);
    storelist(1, 20);
    zix::lists::closeStructureFile();
    // The list starts at word 1890 and still ends within the fourth block, so storing it does not
    // lengthen the file.
    EXPECT_EQ(slurp(bin).size(), 8192u);

    resetstate();
    ASSERT_EQ(open(false, std::string(80, ' '), &init), 0);
    EXPECT_EQ(init, 0);
    EXPECT_GT(entry(1).first, 0);

    // Asked to initialise: every list is gone.
    resetstate();
    ASSERT_EQ(open(true, std::string(80, ' '), &init), 0);
    EXPECT_EQ(init, 1);
    EXPECT_EQ(entry(1).first, -1);
    EXPECT_EQ(nextfree(), 1890);
    zix::lists::closeStructureFile();
    EXPECT_EQ(slurp(bin).size(), 8192u);
}

// Existing files that must be refused and left exactly as they are.
TEST_F(ListsTest, RefusesForeignAndDamagedFilesWithoutTouchingThem) {
    ASSERT_EQ(open(false), 0);
    storelist(1, 40);
    storelist(7, 700);
    zix::lists::closeStructureFile();
    // The reference image holds lists 1 and 7. Each case below starts from its own copy or from
    // foreign bytes, so no case inherits the damage of another.
    const auto good = slurp(bin);
    // File word of word k of the directory entry of type t.
    auto ent = [](int t, int k) { return 1649 + 6 * t + k; };

    struct Case {
        const char* what;
        std::function<std::vector<unsigned char>()> make;
        const char* says;
    };
    // Gives a maker that sets one file word. The address and value are captured by copy because
    // they are gone when the maker runs; the reference image outlives the makers and is captured
    // by reference.
    auto edit = [&](int w, int v) {
        return [&good, w, v] {
            auto b = good;
            setraw(b, w, Word::ofInt(v));
            return b;
        };
    };
    // The first group fails as no structure file at all, the rest as a damaged one. Addresses 1600
    // to 1607 are header words 1 to 8, so 1607 is the check word 10000. An entry holds type,
    // version, first, last, header length and length: word 4 of entry 7 is at 1649 + 42 + 4 =
    // 1695.
    const Case cases[] = {
        {"text file", [] { std::string s = "hello, world\n"; return std::vector<unsigned char>(s.begin(), s.end()); },
         "is not a binary structure file"},
        {"three records of zeros", [] { return std::vector<unsigned char>(3 * 2048, 0); },
         "is not a binary structure file"},
        {"check word wrong", edit(1607, 9999), "is not a binary structure file"},
        {"cut inside a record", [&good] { auto b = good; b.resize(b.size() - 100); return b; }, "is damaged"},
        {"header length", edit(1603, 5000), "is damaged"},
        {"title position", edit(1604, 60), "is damaged"},
        {"directory length", edit(1601, 100000), "is damaged"},
        {"directory address", edit(1602, -7), "is damaged"},
        {"next free beyond the file", edit(1600, 1 << 30), "is damaged"},
        {"next free inside the directory", edit(1600, 1700), "is damaged"},
        {"directory check word", edit(1650, 0), "is damaged"},
        {"highest type", edit(1651, 400), "is damaged"},
        {"entry type word", edit(ent(1, 1), 9), "is damaged"},
        {"entry first word below the lists", edit(ent(1, 3), 100), "is damaged"},
        {"entry last word beyond next free", edit(ent(7, 4), 1 << 28), "is damaged"},
        {"entry length beyond its space", edit(ent(7, 6), 5000), "is damaged"},
        {"entry negative length", edit(ent(1, 6), -3), "is damaged"},
        {"entry version 0", edit(ent(1, 2), 0), "is damaged"},
        {"header length above length", edit(ent(1, 5), 41), "is damaged"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto bad = c.make();
        spit(bin, bad);
        resetstate();
        // The listing grows from case to case. Its size is kept so that the message is looked for
        // only in what this open adds.
        const auto before = listing().size();
        EXPECT_EQ(open(false), -2);
        EXPECT_FALSE(lstctl.open);
        EXPECT_FALSE(zix::platform::isUnitOpen(zix::lists::kSfUnit));
        EXPECT_EQ(slurp(bin), bad) << "the file was changed";
        std::string msg = boxed(listing().substr(before));
        EXPECT_NE(msg.find(c.says), std::string::npos) << msg;
        EXPECT_NE(msg.find("left untouched"), std::string::npos) << msg;
        // Nothing can be read through the closed layer afterwards.
        EXPECT_EQ(entry(1).first, -1);
        // Compared a second time because the directory lookup just made must not write to the
        // refused file either.
        EXPECT_EQ(slurp(bin), bad);
        // Asked to initialise, the same file is started anew.
        resetstate();
        int init = 0;
        ASSERT_EQ(open(true, std::string(80, ' '), &init), 0);
        EXPECT_EQ(init, 1);
        zix::lists::closeStructureFile();
        EXPECT_EQ(slurp(bin).size(), 8192u);
        resetstate();
        // An open without the request to initialise must now accept the file, which shows that the
        // fresh header and directory pass the checks that refused the bad ones.
        ASSERT_EQ(open(false), 0);
        EXPECT_EQ(entry(1).first, -1);
        EXPECT_EQ(nextfree(), 1890);
        zix::lists::closeStructureFile();
    }
}

TEST_F(ListsTest, OpenFailureIsReported) {
    fs::create_directories(bin);  // a directory cannot be opened as the file
    EXPECT_EQ(open(false), -2);
    EXPECT_NE(boxed(listing()).find("opening file"), std::string::npos);
}

TEST_F(ListsTest, TransfersSpanBlocksAndNeverWrittenBlocksReadAsZeros) {
    ASSERT_EQ(open(false), 0);
    // A transfer from offset 500 of a block moves 12 words there, the rest in
    // the following blocks.
    lstctl.xadr = 5 * 512 + 500;
    lstctl.xcnt = 600;
    // Each call serves one piece and moves the address and count on for the next. The piece is the
    // inclusive range xfst to xlst, and the count left goes 600, 588, 76 and then zero or less,
    // which ends a transfer.
    ASSERT_EQ(zix::lists::bufget(), 0);
    EXPECT_EQ(lstctl.xlst - lstctl.xfst + 1, 12);
    EXPECT_EQ(lstctl.xcnt, 588);
    EXPECT_EQ(lstctl.xadr, 6 * 512);
    ASSERT_EQ(zix::lists::bufget(), 0);
    EXPECT_EQ(lstctl.xlst - lstctl.xfst + 1, 512);
    EXPECT_EQ(lstctl.xcnt, 76);
    ASSERT_EQ(zix::lists::bufget(), 0);
    EXPECT_EQ(lstctl.xlst - lstctl.xfst + 1, 76);
    EXPECT_LE(lstctl.xcnt, 0);

    // Reading a block that was never written gives zeros and creates it
    // (on disk at the next flush).
    std::vector<Word> r(50, Word{0x12345678u});
    // The array is filled with a nonzero pattern beforehand, so zeros can only come from the read
    // itself.
    zix::lists::dskrd(20 * 512 + 3, r, 50);
    for (auto w : r) ASSERT_EQ(w.bits, 0u);
    zix::lists::dskfls();
    // Block 20 is the highest one touched, so the file reaches over blocks 0 to 20, 21 in all.
    EXPECT_EQ(slurp(bin).size(), 21u * 2048);

    // Words written across three blocks read back after a reopen, and land
    // at the right file addresses.
    struct Span {
        // The spans cover 12 + 512 + 76 words over three blocks, exactly one whole block, the last
        // word of a block with the first of the next, and a single word inside a block.
        int address, n;
    } spans[] = {{8 * 512 + 500, 600}, {11 * 512, 512}, {12 * 512 + 511, 2}, {3000, 1}};
    for (auto s : spans) {
        std::vector<Word> w(static_cast<size_t>(s.n));
        // The value depends on the address and the position, and no two words of these spans share
        // one, so a word that lands in the wrong place shows up.
        for (int k = 0; k < s.n; ++k) w[static_cast<size_t>(k)] = Word::ofInt(s.address * 7 + k);
        zix::lists::dskwrt(s.address, w, s.n);
    }
    reopen();
    auto b = slurp(bin);
    for (auto s : spans) {
        std::vector<Word> w(static_cast<size_t>(s.n));
        zix::lists::dskrd(s.address, w, s.n);
        for (int k = 0; k < s.n; ++k) {
            ASSERT_EQ(w[static_cast<size_t>(k)].i(), s.address * 7 + k) << s.address << "+" << k;
            ASSERT_EQ(rawword(b, s.address + k).i(), s.address * 7 + k) << s.address << "+" << k;
        }
    }
}

TEST_F(ListsTest, OneBufferWritesBackOnlyModifiedBlocks) {
    ASSERT_EQ(open(false), 0);
    // The steps below rely on a pool of one buffer: touching another block then has to evict the
    // one held. With more buffers block 6 could stay in the pool and the checks would prove
    // nothing.
    ASSERT_EQ(lstctl.nbuf, 1);
    std::vector<Word> w(4);
    // Create blocks 6 and 7.
    zix::lists::dskrd(6 * 512, w, 1);
    zix::lists::dskrd(7 * 512, w, 1);
    zix::lists::dskfls();

    // Modified block 6 is written back when block 7 takes its place (the
    // flush then has only block 7 in the pool).
    Word v = Word::ofInt(4242);
    zix::lists::dskwrt(6 * 512 + 9, std::span<const Word>(&v, 1), 1);
    EXPECT_EQ(rawword(slurp(bin), 6 * 512 + 9).i(), 0) << "writes are deferred";
    zix::lists::dskrd(7 * 512, w, 1);
    zix::lists::dskfls();
    EXPECT_EQ(rawword(slurp(bin), 6 * 512 + 9).i(), 4242);

    // A clean block is not written back: a change made behind the layer's
    // back survives the eviction of the clean copy.
    zix::lists::dskrd(6 * 512, w, 1);
    // The order matters. Block 6 is already in the buffer with 4242 when the file is changed to
    // 777, so a needless write-back on eviction would bring 4242 back.
    auto b = slurp(bin);
    setraw(b, 6 * 512 + 9, Word::ofInt(777));
    spit(bin, b);
    zix::lists::dskrd(7 * 512, w, 1);
    zix::lists::dskfls();
    EXPECT_EQ(rawword(slurp(bin), 6 * 512 + 9).i(), 777);
}

TEST_F(ListsTest, CloseFlushesPendingWrites) {
    ASSERT_EQ(open(false), 0);
    std::vector<Word> w = {Word::ofInt(-5), Word::ofReal(2.5), Word::ofText("abcd")};
    zix::lists::dskwrt(4000, w, 3);
    // Before the close the value must not be on disk yet; otherwise the checks after it would pass
    // without any flush.
    EXPECT_NE(rawword(slurp(bin), 4001).bits, Word::ofReal(2.5).bits);
    zix::lists::closeStructureFile();
    auto b = slurp(bin);
    EXPECT_EQ(rawword(b, 4000).i(), -5);
    EXPECT_EQ(rawword(b, 4001).r(), 2.5f);
    EXPECT_EQ(rawword(b, 4002).text(), "abcd");
    // Closing twice, or with nothing open, is harmless.
    zix::lists::closeStructureFile();

    // The run's stop routine writes pending blocks back too.
    resetstate();
    ASSERT_EQ(open(false), 0);
    zix::lists::dskwrt(5000, w, 3);
    zix::control::closeAllFiles();
    EXPECT_EQ(rawword(slurp(bin), 5002).text(), "abcd");
    EXPECT_FALSE(zix::platform::isUnitOpen(zix::lists::kSfUnit));
}

// The sizes show the rule: four words for the pool and 516 for each buffer, with the remainder
// unused. 519 words fall one short of a buffer, which leaves the pool start at -1.
TEST_F(ListsTest, PoolLayout) {
    struct Case {
        int size, buffers;
    } cases[] = {{800, 1}, {4 + 516, 1}, {4 + 515, 0}, {4 + 2 * 516, 2}, {zix::lists::kPoolCapacity, 15}};
    for (auto c : cases) {
        int next = 0;
        zix::lists::bufini(1, c.size, next);
        EXPECT_EQ(lstctl.nbuf, c.buffers) << c.size;
        EXPECT_EQ(lstctl.poolst, c.buffers > 0 ? 1 : -1) << c.size;
        // The next free index lies behind the whole area given, including words that no buffer
        // uses.
        EXPECT_EQ(next, 1 + c.size);
    }
    EXPECT_EQ(zix::lists::rndblk(1), 512);
    EXPECT_EQ(zix::lists::rndblk(512), 512);
    // Rounds up to whole blocks of 512 words: 512 stays as it is, 513 needs a second block, and 0
    // stays 0.
    EXPECT_EQ(zix::lists::rndblk(513), 1024);
    EXPECT_EQ(zix::lists::rndblk(0), 0);
}

TEST_F(ListsTest, PoolNotSetUpIsFatal) {
    // The same -1 that bufini leaves when not even one buffer fits.
    lstctl.poolst = -1;
    std::vector<Word> w(1);
    EXPECT_THROW(zix::lists::dskrd(1600, w, 1), zix::control::RunStop);
    EXPECT_NE(boxed(listing()).find("No buffers allocated to the disc routines"), std::string::npos);
}

// Transfers that would leave the caller's array or the word address range
// stop the run instead of touching memory or the file.
TEST_F(ListsTest, TransfersOutsideTheirBoundsAreRefused) {
    ASSERT_EQ(open(false), 0);
    // Ten words, so a count of 11 passes the array's end. In the last dskwrt case the array is
    // long enough, but 2147483642 plus ten words exceeds the largest 32-bit integer.
    std::vector<Word> w(10, Word::ofInt(3));
    const auto before = slurp(bin);
    struct Case {
        const char* routine;
        std::function<void()> call;
    } cases[] = {
        {"dskrd", [&] { zix::lists::dskrd(4000, w, 11); }},
        {"dskrd", [&] { zix::lists::dskrd(-1, w, 2); }},
        {"dskwrt", [&] { zix::lists::dskwrt(4000, w, 11); }},
        {"dskwrt", [&] { zix::lists::dskwrt(2147483647 - 5, w, 10); }},
        {"lststo", [&] {
             lstctl.strnxt = 1;
             zix::lists::lststo(4, 3);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.routine);
        auto from = listing().size();
        EXPECT_THROW(c.call(), zix::control::RunStop);
        EXPECT_NE(boxed(listing().substr(from)).find(std::string("Programming error in subroutine ") + c.routine),
                  std::string::npos);
    }
    // The flush comes before the comparison so that a buffer changed by a refused call would reach
    // the file and be noticed.
    zix::lists::dskfls();
    EXPECT_EQ(slurp(bin), before);
    EXPECT_EQ(w[0].i(), 3);
    // A count of zero or less moves nothing.
    zix::lists::dskwrt(4000, w, 0);
    zix::lists::dskrd(4000, w, -4);
}

TEST_F(ListsTest, DirectoryEntriesAndInvalidTypes) {
    ASSERT_EQ(open(false), 0);
    // The space 5000 to 5099 holds 100 words while the list uses 90; an entry keeps both, as a
    // list may be shorter than its space.
    zix::lists::dirput(12, 3, 5000, 5099, 0, 90);
    Entry e = entry(12);
    EXPECT_EQ(e.times, 3);
    EXPECT_EQ(e.first, 5000);
    EXPECT_EQ(e.last, 5099);
    EXPECT_EQ(e.hdrlen, 0);
    EXPECT_EQ(e.length, 90);
    zix::lists::dskfls();
    auto b = slurp(bin);
    const int at = 1650 + 6 * 12;
    const int want[6] = {12, 3, 5000, 5099, 0, 90};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(rawword(b, at + k).i(), want[k]);

    // Looking up an invalid type answers -1 and lets the run go on, whereas storing an entry under
    // one stops it, as the cases below show.
    for (int t : {0, 40, -3, 1000}) EXPECT_EQ(entry(t).first, -1) << t;
    // The type is printed right-aligned in seven columns, so the blanks in the expected texts
    // count.
    struct Case {
        int t;
        const char* text;
    } bad[] = {{0, "      0 is not a valid list type"}, {40, "     40 is not a valid list type"}};
    for (auto c : bad) {
        auto before = listing().size();
        EXPECT_THROW(zix::lists::dirput(c.t, 1, 2000, 2010, 0, 11), zix::control::RunStop);
        EXPECT_NE(boxed(listing().substr(before)).find(c.text), std::string::npos) << c.t;
    }
}

}  // namespace
}  // namespace zixtest
