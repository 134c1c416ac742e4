#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/units.h"
#include "tests/common/scratch.h"

namespace fs = std::filesystem;
using namespace zix;
using namespace zix::platform;

namespace {

class Units : public ::testing::Test {
protected:
    zix::testing::ScratchDir scratch{"zix_units_"};
    fs::path dir = scratch.path();
    void TearDown() override { closeAllUnits(); }
    std::string file(const char* n) const { return (dir / n).string(); }
    static std::string slurp(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    static void spit(const std::string& p, const std::string& s) {
        std::ofstream out(p, std::ios::binary);
        out << s;
    }
};

TEST_F(Units, OpenStatusesAndNames) {
    int ios = 0;
    // OLD on a missing file fails with a positive status and leaves the unit closed.
    EXPECT_EQ(opnseq(41, file("missing.txt"), 80, 0, 2, 1, ios), -1);
    EXPECT_GT(ios, 0);
    EXPECT_FALSE(isUnitOpen(41));
    EXPECT_FALSE(fs::exists(file("missing.txt")));

    // UNKNOWN creates; trailing blanks of the 80-character name are not part of it.
    std::string padded = file("new.lis");
    padded.resize(80, ' ');
    ASSERT_EQ(opnseq(6, padded, 80, 0, 0, 1, ios), 0);
    EXPECT_EQ(ios, 0);
    EXPECT_EQ(unitFileName(6), file("new.lis"));
    EXPECT_TRUE(fs::exists(file("new.lis")));

    // Reopening a unit closes the file it had first.
    ASSERT_EQ(writeLine(6, "first"), 0);
    ASSERT_EQ(opnseq(6, file("other.lis"), 80, 0, 3, 1, ios), 0);
    EXPECT_EQ(slurp(file("new.lis")), "first\n");

    // SCRATCH ignores the name; so does a blank name; OLD with a blank name fails.
    ASSERT_EQ(opnseq(32, file("ignored"), 80, 0, 1, 2, ios), 0);
    EXPECT_EQ(unitFileName(32), "");
    EXPECT_FALSE(fs::exists(file("ignored")));
    ASSERT_EQ(opnseq(33, std::string(80, ' '), 80, 0, 0, 1, ios), 0);
    EXPECT_TRUE(isUnitOpen(33));
    EXPECT_EQ(opnseq(34, "   ", 80, 0, 2, 1, ios), -1);
    EXPECT_GT(ios, 0);

    EXPECT_EQ(opnseq(-1, file("x"), 80, 0, 0, 1, ios), -1);
    EXPECT_EQ(ios, ioBadUnit);
    EXPECT_EQ(opndir(31, "", 0, 0, 1, ios), -1);
    EXPECT_EQ(ios, ioBadRecLen);
}

TEST_F(Units, FormattedLinesEndingsAndEof) {
    // A file from another system: CR LF endings, last line without a newline.
    spit(file("refl.hkl"), "   1   2   3\r\n\r\n  line three \nlast");
    int ios = 0;
    ASSERT_EQ(opnseq(34, file("refl.hkl"), 80, 0, 2, 1, ios), 0);
    std::vector<std::string> got;
    std::string line;
    int st;
    while ((st = rdline(34, line)) == 0) got.push_back(line);
    EXPECT_EQ(st, -1);
    EXPECT_EQ(got, (std::vector<std::string>{"   1   2   3", "", "  line three ", "last"}));
    EXPECT_EQ(rdline(34, line), -1);  // stays at the end
    ASSERT_EQ(rewindUnit(34), 0);
    ASSERT_EQ(rdline(34, line), 0);
    EXPECT_EQ(line, "   1   2   3");
    EXPECT_EQ(rdline(99, line), ioNotOpen);
}

TEST_F(Units, SequentialWriteCutsTheRestAndBackspaceSteps) {
    int ios = 0;
    spit(file("a.txt"), "one\ntwo\nthree\nfour\n");
    ASSERT_EQ(opnseq(35, file("a.txt"), 80, 0, 0, 1, ios), 0);
    std::string line;
    ASSERT_EQ(rdline(35, line), 0);
    ASSERT_EQ(rdline(35, line), 0);
    EXPECT_EQ(line, "two");
    ASSERT_EQ(backspaceUnit(35), 0);  // before "two"
    ASSERT_EQ(rdline(35, line), 0);
    EXPECT_EQ(line, "two");
    // A write after reading makes the new record the last one.
    ASSERT_EQ(writeLine(35, "TRE"), 0);
    ASSERT_EQ(writeLine(35, "QUATTRO"), 0);
    ASSERT_EQ(backspaceUnit(35), 0);
    ASSERT_EQ(backspaceUnit(35), 0);
    ASSERT_EQ(rdline(35, line), 0);
    EXPECT_EQ(line, "TRE");
    ASSERT_EQ(closeUnit(35), 0);
    EXPECT_EQ(slurp(file("a.txt")), "one\ntwo\nTRE\nQUATTRO\n");

    // Read to the end, step back over the end, append.
    ASSERT_EQ(opnseq(35, file("a.txt"), 80, 0, 0, 1, ios), 0);
    while (rdline(35, line) == 0) {
    }
    ASSERT_EQ(backspaceUnit(35), 0);
    ASSERT_EQ(writeLine(35, "five"), 0);
    ASSERT_EQ(rewindUnit(35), 0);
    ASSERT_EQ(writeLine(35, "only"), 0);  // rewinding and writing restarts the file
    ASSERT_EQ(closeUnit(35), 0);
    EXPECT_EQ(slurp(file("a.txt")), "only\n");

    // Opening an existing file with UNKNOWN and writing replaces its contents.
    spit(file("b.lis"), "old listing line\nmore\n");
    ASSERT_EQ(opnseq(6, file("b.lis"), 80, 0, 0, 1, ios), 0);
    ASSERT_EQ(writeLine(6, "new"), 0);
    flushAllUnits();
    EXPECT_EQ(slurp(file("b.lis")), "new\n");
}

TEST_F(Units, UnformattedRecords) {
    int ios = 0;
    ASSERT_EQ(opnseq(32, "jrel", 4, 2048, 1, 2, ios), 0);
    std::vector<Word> a{Word::ofInt(7), Word::ofReal(1.5), Word::ofText("abcd")};
    std::vector<Word> b{Word::ofInt(-3)};
    ASSERT_EQ(writeUnformattedRecord(32, std::span<const Word>(a)), 0);
    ASSERT_EQ(writeUnformattedRecord(32, std::span<const Word>(b)), 0);
    ASSERT_EQ(writeUnformattedRecord(32, nullptr, 0), 0);
    ASSERT_EQ(backspaceUnit(32), 0);  // over the empty record
    ASSERT_EQ(backspaceUnit(32), 0);  // over b
    std::vector<Word> r(1);
    ASSERT_EQ(readUnformattedRecord(32, std::span<Word>(r)), 0);
    EXPECT_EQ(r[0].i(), -3);
    ASSERT_EQ(rewindUnit(32), 0);
    std::vector<Word> r3(3);
    ASSERT_EQ(readUnformattedRecord(32, std::span<Word>(r3)), 0);
    EXPECT_EQ(r3[0].i(), 7);
    EXPECT_EQ(r3[1].r(), 1.5f);
    EXPECT_EQ(r3[2].text(), "abcd");
    std::vector<Word> two(2);
    EXPECT_EQ(readUnformattedRecord(32, std::span<Word>(two)), ioShortRecord);  // b holds one cell
    std::vector<unsigned char> bytes;
    ASSERT_EQ(readUnformattedRecord(32, bytes), 0);
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(readUnformattedRecord(32, bytes), -1);
    // Wrong access kind is an error, not a crash.
    std::string line;
    EXPECT_EQ(rdline(32, line), ioWrongAccess);
    unsigned char buf[8];
    EXPECT_EQ(readDirectRecord(32, 1, buf), ioWrongAccess);
}

TEST_F(Units, DirectAccessRecords) {
    int ios = 0;
    ASSERT_EQ(opndir(30, file("s.bin"), 80, 16, 0, ios), 0);
    EXPECT_EQ(recordCount(30), 0);
    unsigned char w[16], r[16];
    for (int i = 0; i < 16; ++i) w[i] = static_cast<unsigned char>(i + 1);
    ASSERT_EQ(writeDirectRecord(30, 3, w), 0);  // beyond the end: extends the file
    EXPECT_EQ(recordCount(30), 3);
    ASSERT_EQ(readDirectRecord(30, 1, r), 0);  // the gap reads as zeros
    EXPECT_EQ(r[0], 0);
    ASSERT_EQ(readDirectRecord(30, 3, r), 0);
    EXPECT_EQ(std::vector<unsigned char>(r, r + 16), std::vector<unsigned char>(w, w + 16));
    EXPECT_EQ(readDirectRecord(30, 4, r), ioNoRecord);
    EXPECT_EQ(readDirectRecord(30, 0, r), ioNoRecord);
    ASSERT_EQ(closeUnit(30), 0);
    EXPECT_EQ(fs::file_size(file("s.bin")), 48u);

    // OLD reopens the records; a partial last record does not count and cannot be read.
    spit(file("s.bin"), slurp(file("s.bin")) + "xyz");
    ASSERT_EQ(opndir(30, file("s.bin"), 80, 16, 2, ios), 0);
    EXPECT_EQ(recordCount(30), 3);
    EXPECT_EQ(readDirectRecord(30, 4, r), ioNoRecord);
    EXPECT_EQ(recordLength(30), 16);

    // Scratch direct-access files leave nothing behind.
    ASSERT_EQ(opndir(31, "", 0, 2048, 1, ios), 0);
    std::vector<unsigned char> big(2048, 0xAB), back(2048);
    ASSERT_EQ(writeDirectRecord(31, 2, big.data()), 0);
    ASSERT_EQ(readDirectRecord(31, 2, back.data()), 0);
    EXPECT_EQ(back, big);
    ASSERT_EQ(closeUnit(31), 0);
    EXPECT_FALSE(isUnitOpen(31));
}

TEST_F(Units, CloseDeletesAndCloseAll) {
    int ios = 0;
    ASSERT_EQ(opnseq(36, file("plot.txt"), 80, 0, 0, 1, ios), 0);
    ASSERT_EQ(opnseq(37, file("keep.cif"), 80, 0, 0, 1, ios), 0);
    ASSERT_EQ(writeLine(37, "data_x"), 0);
    ASSERT_EQ(closeUnit(36, true), 0);
    EXPECT_FALSE(fs::exists(file("plot.txt")));
    EXPECT_EQ(closeUnit(36), 0);  // closing a closed unit is harmless
    closeAllUnits();
    EXPECT_FALSE(isUnitOpen(37));
    EXPECT_EQ(slurp(file("keep.cif")), "data_x\n");
    EXPECT_TRUE(fileExists(file("keep.cif") + "   "));
    EXPECT_FALSE(fileExists(file("none")));
    EXPECT_FALSE(fileExists(dir.string()));
}

TEST_F(Units, TextFilesAreCreatedOnceAndReplacedWhole) {
    auto names = [&] {
        std::vector<std::string> n;
        for (const auto& e : fs::directory_iterator(dir)) n.push_back(e.path().filename().string());
        return n;
    };
    const std::string cfg = file("a.cfg");
    ASSERT_EQ(createTextFile(cfg, {"one", "two"}), 0);
    EXPECT_EQ(slurp(cfg), "one\ntwo\n");
    EXPECT_EQ(fs::status(cfg).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    // A file that exists is kept as it is.
    EXPECT_EQ(createTextFile(cfg, {"other"}), EEXIST);
    EXPECT_EQ(slurp(cfg), "one\ntwo\n");
    // A replacement keeps the file's permissions.
    fs::permissions(cfg, fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_EQ(replaceTextFile(cfg, {"three"}), 0);
    EXPECT_EQ(slurp(cfg), "three\n");
    EXPECT_EQ(fs::status(cfg).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    // Nothing is left beside it, and a missing folder makes nothing.
    EXPECT_EQ(createTextFile(file("none/b.cfg"), {"x"}), ENOENT);
    EXPECT_EQ(replaceTextFile(file("none/b.cfg"), {"x"}), ENOENT);
    EXPECT_EQ(names(), std::vector<std::string>{"a.cfg"});
}

}  // namespace
