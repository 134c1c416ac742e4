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

// The journal a commit writes when it takes the file from the image `old`
// to the image `fresh`, writing the given blocks (the others it grows to
// are holes).
std::vector<unsigned char> journalOf(const fs::path& file, const std::vector<unsigned char>& old,
                                     const std::vector<unsigned char>& fresh, const std::vector<long>& blocks) {
    const long oldRecords = static_cast<long>(old.size() / 2048), newRecords = static_cast<long>(fresh.size() / 2048);
    std::vector<zix::lists::SavedBlock> saved;
    std::vector<zix::lists::WrittenBlock> written;
    for (long b : blocks) {
        if (b < oldRecords) saved.push_back({b, old.data() + b * 2048});
        written.push_back({b, zix::lists::blockFingerprint(fresh.data() + b * 2048)});
    }
    for (long b = newRecords; b < oldRecords; ++b) saved.push_back({b, old.data() + b * 2048});
    return zix::lists::journalImage(file.string(), oldRecords, newRecords, saved, written);
}

// A commit from `old` to `fresh` killed after writing `done` of the blocks:
// the torn file it leaves.
std::vector<unsigned char> tornImage(const std::vector<unsigned char>& old, const std::vector<unsigned char>& fresh,
                                     const std::vector<long>& done) {
    std::vector<unsigned char> torn = old;
    for (long b : done) {
        if (torn.size() < static_cast<std::size_t>(b + 1) * 2048) torn.resize(static_cast<std::size_t>(b + 1) * 2048, 0);
        std::copy(fresh.begin() + b * 2048, fresh.begin() + (b + 1) * 2048, torn.begin() + b * 2048);
    }
    return torn;
}

class JournalRecoveryTest : public JournalTest {
protected:
    std::vector<unsigned char> old, fresh;
    // The old file holds 11 at word 3000; the new one 99 there, a new next
    // free word and two more records.
    void SetUp() override {
        JournalTest::SetUp();
        ASSERT_EQ(open(true), 0);
        putword(3000, 11);
        zix::lists::closeStructureFile();
        old = slurp(bin);
        fresh = old;
        fresh.resize(old.size() + 2 * 2048, 0x5a);
        setraw(fresh, 3000, Word::ofInt(99));
        setraw(fresh, 1600, Word::ofInt(123456));
    }
    // The blocks the commit writes: the header block, block 5 and the two new ones.
    std::vector<long> writes() const {
        const long n = static_cast<long>(old.size() / 2048);
        return {3, 5, n, n + 1};
    }
    // Opens the file after the journal was laid beside it (the status in
    // `opened`); the listing's boxes.
    int opened = 0;
    std::string openAgain() {
        const std::size_t before = listing().size();
        resetstate();
        opened = open(false);
        const std::string text = boxed(listing().substr(before));
        zix::lists::closeStructureFile();
        return text;
    }
    fs::path aside() const { return fs::path(journal().string() + ".bad"); }
};

TEST_F(JournalRecoveryTest, OpeningRollsBackACommitCutShort) {
    // Killed at each point of the commit: nothing written yet, part of the
    // blocks, all of them.
    const std::vector<long> all = writes();
    for (std::size_t done = 0; done <= all.size(); ++done) {
        SCOPED_TRACE(done);
        spit(bin, tornImage(old, fresh, std::vector<long>(all.begin(), all.begin() + static_cast<long>(done))));
        spit(journal(), journalOf(bin, old, fresh, all));
        const std::string text = openAgain();
        EXPECT_EQ(opened, 0);
        EXPECT_EQ(slurp(bin), old);
        EXPECT_FALSE(fs::exists(journal()));
        EXPECT_FALSE(fs::exists(aside()));
        EXPECT_NE(text.find("was rolled back to its state before an interrupted run (2 blocks restored)"),
                  std::string::npos)
            << text;
    }
}

TEST_F(JournalRecoveryTest, AJournalCutShortMeansTheFileWasNotTouched) {
    const std::vector<unsigned char> whole = journalOf(bin, old, fresh, writes());
    // Cut before its first byte, in its head, in its body and just before
    // its last byte.
    for (std::size_t keep : {std::size_t{0}, std::size_t{5}, std::size_t{100}, whole.size() / 2, whole.size() - 1}) {
        SCOPED_TRACE(keep);
        auto changed = old;
        setraw(changed, 3000, Word::ofInt(12));
        spit(bin, changed);
        spit(journal(), std::vector<unsigned char>(whole.begin(), whole.begin() + static_cast<long>(keep)));
        const std::string text = openAgain();
        EXPECT_EQ(opened, 0);
        EXPECT_EQ(slurp(bin), changed);
        EXPECT_FALSE(fs::exists(journal()));
        EXPECT_FALSE(fs::exists(aside()));
        EXPECT_EQ(text.find("rolled back"), std::string::npos);
    }
}

TEST_F(JournalRecoveryTest, AJournalOfAnotherFileOrStateIsKeptAsideNotApplied) {
    const std::vector<long> all = writes();
    const std::vector<unsigned char> torn = tornImage(old, fresh, {3, 5});
    // A copy of the file in another state put in its place: block 5 holds
    // neither the old nor the new words of the journal's run.
    auto backup = old;
    setraw(backup, 3000, Word::ofInt(7));
    std::vector<unsigned char> flipped = journalOf(bin, old, fresh, all);
    flipped[flipped.size() / 2] ^= 0x10;
    std::vector<unsigned char> older = {'Z', 'I', 'X', 'J', 'R', 'N', 'L', '1'};
    older.resize(16 + 8 + 2048 + 24, 0);
    struct Case {
        const char* name;
        std::vector<unsigned char> file, journal;
        const char* why;
    } cases[] = {
        {"restored backup", backup, journalOf(bin, old, fresh, all), "belongs to another state of the file"},
        {"file of another length", std::vector<unsigned char>(old.begin(), old.end() - 2048),
         journalOf(bin, old, fresh, all), "belongs to another state of the file"},
        {"another file's journal", torn, journalOf(dir / "t2.bin", old, fresh, all), "belongs to the file t2.bin"},
        {"one flipped bit", torn, flipped, "it is damaged"},
        {"older build", torn, older, "an older build wrote it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        spit(bin, c.file);
        spit(journal(), c.journal);
        const std::string text = openAgain();
        EXPECT_EQ(slurp(bin), c.file) << "the file is left as it stands";
        EXPECT_FALSE(fs::exists(journal()));
        EXPECT_EQ(slurp(aside()), c.journal) << "the journal is kept whole";
        EXPECT_NE(text.find("was not applied"), std::string::npos) << text;
        EXPECT_NE(text.find(c.why), std::string::npos) << text;
        EXPECT_NE(text.find(aside().string()), std::string::npos) << text;
        fs::remove(aside());
    }
    // A second journal kept aside does not replace the first.
    spit(bin, backup);
    spit(journal(), journalOf(bin, old, fresh, all));
    spit(aside(), {1, 2, 3});
    openAgain();
    EXPECT_EQ(slurp(aside()), (std::vector<unsigned char>{1, 2, 3}));
    EXPECT_TRUE(fs::exists(journal().string() + ".bad2"));
}

}  // namespace
}  // namespace zixtest
