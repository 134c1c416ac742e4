// Input the arithmetic cannot take ends a job with a clear error naming what
// was wrong, never with a floating-point stop, a hang or a crash.
#include "tests/jobs/job_fixture.h"

using zix::platform::Word;

namespace zixtest {
namespace {

class BadInputTest : public JobFileTest {};

std::string dataJob(const std::string& cell, const std::string& content, const std::string& refl) {
    return "%structure t1\n%initialize\n%job Test\n%data\ncell " + cell + "\nspac p 21/c\ncont " + content +
           "\nrefl " + refl + "\n%end\n";
}
const std::string kCell = "7.9754 10.7302 14.8455 90 101.547 90";
const std::string kContent = "c 60 h 60 n 4 o 8";

std::string goodRecords() {
    std::string r;
    for (int h = 1; h <= 6; ++h)
        for (int k = 0; k <= 6; ++k) {
            char line[64];
            std::snprintf(line, sizeof line, "%4d%4d%4d%8.2f%8.2f\n", h, k, 1, 10.0 + h * k, 1.0);
            r += line;
        }
    return r;
}

TEST_F(BadInputTest, NumbersOutOfRangeAreTheReadersOwnErrors) {
    struct Case {
        const char* name;
        std::string cell, content, record;
        const char* expect;  // a text of the listing
    } cases[] = {
        {"huge F", kCell, kContent, "   1   2   3  1.0e30    1.00\n", "Value out of range"},
        {"huge sigma", kCell, kContent, "   1   2   3   10.00 1.0e+30\n", "Value out of range"},
        {"NaN", kCell, kContent, "   1   2   3     nan    1.00\n", "Read error on channel"},
        {"infinity", kCell, kContent, "   1   2   3     inf    1.00\n", "Read error on channel"},
        {"huge cell edge", "1000000000000000000000000000000 10.7302 14.8455 90 101.547 90", kContent, "",
         "Error in directive"},
        {"cell edge beyond 10000 A", "20000 10.7302 14.8455 90 101.547 90", kContent, "", "Error in directive"},
        {"huge content count", kCell, "c 2147483647 h 60", "", "Error in directive"},
        {"negative content count", kCell, "c -60 h 60", "", "Error in directive"},
    };
    for (const Case& c : cases) {
        std::ofstream(dir / "r.hkl") << goodRecords() << c.record << goodRecords() << "   0   0   0    0.00    0.00\n";
        EXPECT_EQ(run(dataJob(c.cell, c.content, "r.hkl")), 2) << c.name << "\n" << joblisting();
        EXPECT_TRUE(says(c.expect)) << c.name << "\n" << joblisting();
        EXPECT_EQ(joblisting().find("floating-point"), std::string::npos) << c.name;
    }
}

TEST_F(BadInputTest, LinesPastTheLimitAreErrors) {
    // A reflection line of 10000 characters.
    std::ofstream(dir / "r.hkl") << goodRecords() << std::string(10000, '1') << "\n";
    EXPECT_EQ(run(dataJob(kCell, kContent, "r.hkl")), 2);
    EXPECT_TRUE(says("code = 5011 line number 42")) << joblisting();
    // An instruction line of 10000 characters.
    EXPECT_EQ(run("%structure t1\n%job Test\n" + std::string(10000, 'x') + "\n%end\n"), 2);
    EXPECT_TRUE(says("An instruction line is longer than 4096 characters")) << joblisting();
}

TEST_F(BadInputTest, UseChainsThatComeBackOrGrowTooLongAreErrors) {
    // A file that uses itself, and two files that use each other.
    std::ofstream(dir / "self.zix") << "%use self.zix\n";
    std::ofstream(dir / "a.zix") << "%use b.zix\n";
    std::ofstream(dir / "b.zix") << "%use ./a.zix\n";
    for (const char* first : {"self.zix", "a.zix"}) {
        EXPECT_EQ(run(std::string("%structure t1\n%job Test\n%use ") + first + "\n%history\n%end\n"), 2) << first;
        EXPECT_TRUE(says("is used again in one chain of %USE commands")) << joblisting();
    }
    // A chain of ten different files.
    for (int i = 0; i < 10; ++i)
        std::ofstream(dir / ("u" + std::to_string(i) + ".zix")) << "%use u" << i + 1 << ".zix\n";
    std::ofstream(dir / "u10.zix") << "%history\n%end\n";
    EXPECT_EQ(run("%structure t1\n%job Test\n%use u0.zix\n"), 2);
    EXPECT_TRUE(says("More than 8 %USE files in one chain")) << joblisting();
    // A chain that returns to the instruction file may use the same file again.
    std::ofstream(dir / "h.zix") << "%history\n%return\n";
    EXPECT_EQ(run("%structure t1\n%job Test\n%use h.zix\n%use h.zix\n%end\n"), 0) << joblisting();
}

}  // namespace
}  // namespace zixtest

namespace zixtest {
namespace {

TEST_F(BadInputTest, ListWordsDamagedOnDiskAreGarbageNotNumbers) {
    fs::copy_file(fs::path(ZIX_SOURCE_DIR) / "examples" / "example.hkl", dir / "example.hkl");
    std::string job = dataJob(kCell, kContent, "example.hkl");
    job.replace(job.find("refl example.hkl"), 16, "refl example.hkl\nfosq");
    ASSERT_EQ(run(job), 0) << joblisting();
    const auto good = slurp(bin);
    // The first real of list 1 (the cell), the first translation of list
    // 2's first operator and the E value of list 7's first record become
    // NaN and infinity.
    struct Case {
        int type, offset;
        Word value;
    } cases[] = {{1, 5, Word{0x7fc00000u}}, {2, 13 + 9, Word{0xffc00000u}}, {7, 30 + 1, Word{0x7f800000u}}};
    for (const Case& c : cases) {
        auto damaged = good;
        const int first = rawword(good, 1650 + 6 * c.type + 2).i();
        setraw(damaged, first + c.offset, c.value);
        spit(bin, damaged);
        EXPECT_EQ(run("%structure t1\n%job Test\n%normal\n%end\n"), 3) << c.type << "\n" << joblisting();
        EXPECT_TRUE(says("Garbage stored in direct access file. (list " + std::to_string(c.type) + ")"))
            << c.type << "\n" << joblisting();
        EXPECT_EQ(slurp(bin), damaged) << "nothing was stored from the damaged list";
    }
}

}  // namespace
}  // namespace zixtest
