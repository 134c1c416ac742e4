// Writes of a section reach the structure file together or not at all, and
// a commit cut short is undone when the file is opened again.
#include <cstdint>

#include "lists/sfjournal.h"
#include "lists_fixture.h"

using zix::platform::Word;

namespace zixtest {
namespace {

class JournalTest : public ListsTest {
protected:
    fs::path journal() const { return fs::path(zix::lists::journalName(bin.string())); }

    void putword(int address, int value) {
        Word v = Word::ofInt(value);
        zix::lists::dskwrt(address, std::span<const Word>(&v, 1), 1);
    }
    int getword(int address) {
        Word v;
        zix::lists::dskrd(address, std::span<Word>(&v, 1), 1);
        return v.i();
    }
};

TEST_F(JournalTest, SectionWritesAppearTogetherOrNotAtAll) {
    ASSERT_EQ(open(true), 0);
    putword(3000, 1);
    zix::lists::dskfls();  // outside a section a flush commits
    const auto before = slurp(bin);
    ASSERT_EQ(rawword(before, 3000).i(), 1);

    // A failed section: its writes, evictions and flushes included, are
    // dropped, and the layer reads the old words again.
    zix::lists::beginSectionWrites();
    putword(3000, 2);
    putword(9000, 3);  // grows the file
    zix::lists::dskfls();
    EXPECT_EQ(slurp(bin), before) << "nothing reaches the file inside a section";
    EXPECT_TRUE(zix::lists::rollbackSectionWrites());
    EXPECT_EQ(slurp(bin), before);
    EXPECT_EQ(getword(3000), 1);
    EXPECT_FALSE(fs::exists(journal()));

    // A section that ends ok: everything lands, the journal is gone.
    zix::lists::beginSectionWrites();
    putword(3000, 4);
    putword(9000, 5);
    EXPECT_EQ(zix::lists::commitSectionWrites(), 0);
    auto after = slurp(bin);
    EXPECT_EQ(rawword(after, 3000).i(), 4);
    EXPECT_EQ(rawword(after, 9000).i(), 5);
    EXPECT_FALSE(fs::exists(journal()));

    // A stop inside a section (the run's closing) keeps nothing of it.
    zix::lists::beginSectionWrites();
    putword(3000, 6);
    zix::control::closeAllFiles();
    EXPECT_EQ(slurp(bin), after);
    // A section that wrote nothing has nothing to drop.
    reopen();
    zix::lists::beginSectionWrites();
    EXPECT_FALSE(zix::lists::rollbackSectionWrites());
}

TEST_F(JournalTest, InitialisingKeepsTheOldFileUntilTheNewOneIsCommitted) {
    ASSERT_EQ(open(true), 0);
    putword(20000, 7);
    zix::lists::closeStructureFile();
    const auto old = slurp(bin);
    resetstate();
    ASSERT_EQ(open(true), 0);
    zix::lists::closeStructureFile();
    // The initialised file is exactly its four records again.
    EXPECT_EQ(slurp(bin).size(), 4u * 2048);
    EXPECT_GT(old.size(), 4u * 2048);
}

// Writes a journal as an interrupted commit leaves it: the old contents of
// the given blocks and the old length; `complete` false cuts it before its end.
void writeJournal(const fs::path& p, const std::vector<unsigned char>& old, const std::vector<long>& blocks,
                  bool complete) {
    std::vector<unsigned char> j = {'Z', 'I', 'X', 'J', 'R', 'N', 'L', '1'};
    auto u64 = [&](std::uint64_t v) {
        for (int i = 0; i < 8; ++i) j.push_back(static_cast<unsigned char>(v >> (8 * i)));
    };
    u64(old.size() / 2048);
    for (long b : blocks) {
        u64(static_cast<std::uint64_t>(b));
        j.insert(j.end(), old.begin() + b * 2048, old.begin() + (b + 1) * 2048);
    }
    std::uint64_t h = 1469598103934665603ULL;
    for (unsigned char c : j) h = (h ^ c) * 1099511628211ULL;
    for (char c : std::string("ZIXJEND1")) j.push_back(static_cast<unsigned char>(c));
    u64(blocks.size());
    u64(h);
    if (!complete) j.resize(j.size() - 5);
    spit(p, j);
}

TEST_F(JournalTest, OpeningRollsBackACommitCutShort) {
    ASSERT_EQ(open(true), 0);
    putword(3000, 11);
    zix::lists::closeStructureFile();
    const auto old = slurp(bin);

    // A torn file: block 5 and the header block already new, the file grown,
    // and the complete journal of the old blocks beside it.
    auto torn = old;
    torn.resize(old.size() + 2 * 2048, 0x5a);
    setraw(torn, 3000, Word::ofInt(99));
    setraw(torn, 1600, Word::ofInt(123456));
    spit(bin, torn);
    writeJournal(journal(), old, {3, 5}, true);

    resetstate();
    ASSERT_EQ(open(false), 0);
    EXPECT_EQ(slurp(bin), old);
    EXPECT_FALSE(fs::exists(journal()));
    EXPECT_NE(boxed(listing()).find("was rolled back to its state before an interrupted run (2 blocks restored)"),
              std::string::npos)
        << listing();
    EXPECT_EQ(getword(3000), 11);
}

TEST_F(JournalTest, AJournalCutShortMeansTheFileWasNotTouched) {
    ASSERT_EQ(open(true), 0);
    putword(3000, 11);
    zix::lists::closeStructureFile();
    const auto old = slurp(bin);
    // The damaged block would be put back by a complete journal; an
    // incomplete one is only removed.
    auto changed = old;
    setraw(changed, 3000, Word::ofInt(12));
    spit(bin, changed);
    writeJournal(journal(), old, {5}, false);

    resetstate();
    ASSERT_EQ(open(false), 0);
    EXPECT_EQ(slurp(bin), changed);
    EXPECT_FALSE(fs::exists(journal()));
    EXPECT_EQ(listing().find("rolled back"), std::string::npos);
}

}  // namespace
}  // namespace zixtest
