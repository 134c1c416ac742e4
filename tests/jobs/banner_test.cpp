// Every section banner of a whole run shows the whole job title and its
// closing rule: the program runs a job through data, normalization (with its
// pseudotranslation statistics), seminvariants, the link section and the
// history, and the default job that solves the shipped example (invariants,
// phase, Fourier and its final interpretation), with a title that fills the
// 80 columns up to its last words.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "tests/common/testutil.h"
#include "tests/common/jobrun.h"

namespace zix {
namespace {

namespace fs = std::filesystem;

const std::string kTitle = "Banner title whose last words stand in columns 60 to 80: ending here";

struct Banner {
    const char* heading;  // the line that opens the banner (its start)
    int titleLine;        // lines from the heading to the title
    int rule;             // width of the closing rule after the title, 0 for none
};

// The banners of the data, normalization, seminvariants, link and history
// sections.
const Banner kBanners[] = {
    {" ZIX97 : Data routine", 2, 78},
    {" ZIX97 : Normalization routine", 2, 78},
    {"                      ***   pseudotranslation section   ***", 2, 0},
    {" ZIX97 : Seminvariants routine", 2, 78},
    {" ZIX97 : Zubo-Zix link routine", 2, 120},
    {" ZIX97 : History of the structure", 2, 120},
};

// The banners of the sections that solve the structure: invariants, phase,
// Fourier with its final interpretation.
const Banner kSolvingBanners[] = {
    {" ZIX97 : Invariants routine", 2, 78},
    {" ZIX97 : Phase routine", 2, 78},
    {" Fourier / Least-Squares Routine", 2, 78},
    {"                   ***   Final interpretation  ***", 4, 0},
};

// The data section's crystal lines for the shipped example (its reflections
// are in b.hkl).
const std::string kExampleData = "%data\ncell 7.9754 10.7302 14.8455 90 101.547 90\nspac p 21/c\ncont c 60 h 60 n 4 o 8\n";

// A run of the program on a job (after "%structure b", "%initialize" and
// the "%job" line of the title) on the shipped example, its listing kept.
class BannerRun : public ::testing::Test {
protected:
    static void run(const std::string& commands) {
        dir_ = new testing::ScratchDir;
        fs::copy_file(std::string(ZIX_SOURCE_DIR) + "/examples/example.hkl", dir_->file("b.hkl"));
        dir_->write("b.zix", "%structure b\n%initialize\n%job " + kTitle + "\n" + commands);
        status_ = testing::runProgram(dir_->dir(), "b.zix", dir_->file("run.txt"));
        listing_ = new std::vector<std::string>(testing::lines(testing::slurp(dir_->file("b.out"))));
    }
    static void TearDownTestSuite() {
        delete listing_;
        delete dir_;
        listing_ = nullptr;
        dir_ = nullptr;
    }
    static testing::ScratchDir* dir_;
    static std::vector<std::string>* listing_;
    static int status_;
};

testing::ScratchDir* BannerRun::dir_ = nullptr;
std::vector<std::string>* BannerRun::listing_ = nullptr;
int BannerRun::status_ = 0;

// Each banner stands once on the listing with the whole title, centred in
// 80 columns after the blank of the listing's first column, and its
// closing rule.
void expectBanners(const std::vector<std::string>& lst, std::span<const Banner> banners) {
    const std::string centred = std::string((80 - kTitle.size()) / 2, ' ') + kTitle;
    for (const Banner& b : banners) {
        SCOPED_TRACE(b.heading);
        std::size_t at = 0;
        while (at < lst.size() && lst[at].rfind(b.heading, 0) != 0) ++at;
        ASSERT_LT(at + b.titleLine + 1, lst.size()) << "banner not found";
        const std::string& title = lst[at + b.titleLine];
        EXPECT_NE(title.find(centred), std::string::npos) << title;
        if (b.rule > 0) EXPECT_EQ(lst[at + b.titleLine + 1], " " + std::string(b.rule, '+'));
        else EXPECT_EQ(lst[at + b.titleLine + 1], "");
        // The banner is written once.
        std::size_t again = at + 1;
        while (again < lst.size() && lst[again].rfind(b.heading, 0) != 0) ++again;
        EXPECT_EQ(again, lst.size());
    }
}

class SectionBanners : public BannerRun {
protected:
    static void SetUpTestSuite() { run(kExampleData + "refl b.hkl\n%normal\n%seminvariants\n%zubo\n%history\n%end\n"); }
};

TEST_F(SectionBanners, TheRunEndsOk) {
    ASSERT_TRUE(WIFEXITED(status_));
    EXPECT_EQ(WEXITSTATUS(status_), 0);
}

TEST_F(SectionBanners, EveryBannerShowsTheWholeTitleAndItsClosingRule) { expectBanners(*listing_, kBanners); }

// The default job: data, then the structure solved.
class SolvingBanners : public BannerRun {
protected:
    static void SetUpTestSuite() { run(kExampleData + "fosq\nrefl b.hkl\n%continue\n"); }
};

TEST_F(SolvingBanners, EveryBannerShowsTheWholeTitleAndItsClosingRule) {
    ASSERT_TRUE(WIFEXITED(status_));
    ASSERT_EQ(WEXITSTATUS(status_), 0);
    expectBanners(*listing_, kSolvingBanners);
}

TEST_F(SectionBanners, TheListingHeadShowsTheWholeTitle) {
    const std::vector<std::string>& lst = *listing_;
    std::size_t at = 0;
    while (at < lst.size() && lst[at] != " " + std::string(78, '*')) ++at;
    ASSERT_LT(at + 1, lst.size());
    EXPECT_NE(lst[at + 1].find(kTitle), std::string::npos) << lst[at + 1];
}

}  // namespace
}  // namespace zix
