// Every section banner of a whole run shows the whole job title and its
// closing rule: the program runs a job through data, normalization (with its
// pseudotranslation statistics), seminvariants, the link section and the
// history, with a title that fills the 80 columns up to its last words.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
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

const Banner kBanners[] = {
    {" ZIX97 : Data routine", 2, 78},
    {" ZIX97 : Normalization routine", 2, 78},
    {"                      ***   pseudotranslation section   ***", 2, 0},
    {" ZIX97 : Seminvariants routine", 2, 78},
    {" ZIX97 : Zubo-Zix link routine", 2, 120},
    {" ZIX97 : History of the structure", 2, 120},
};

class SectionBanners : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new testing::ScratchDir;
        fs::copy_file(std::string(ZIX_SOURCE_DIR) + "/examples/example.hkl", dir_->file("b.hkl"));
        dir_->write("b.zix", "%structure b\n%initialize\n%job " + kTitle +
                                 "\n%data\ncell 7.9754 10.7302 14.8455 90 101.547 90\nspac p 21/c\n"
                                 "cont c 60 h 60 n 4 o 8\nrefl b.hkl\n%normal\n%seminvariants\n%zubo\n"
                                 "%history\n%end\n");
        status_ = testing::runProgram(dir_->dir(), "b.zix", dir_->file("run.txt"));
        listing_ = new std::vector<std::string>(testing::lines(testing::slurp(dir_->file("b.out"))));
    }
    static void TearDownTestSuite() {
        delete listing_;
        delete dir_;
    }
    static testing::ScratchDir* dir_;
    static std::vector<std::string>* listing_;
    static int status_;
};

testing::ScratchDir* SectionBanners::dir_ = nullptr;
std::vector<std::string>* SectionBanners::listing_ = nullptr;
int SectionBanners::status_ = 0;

TEST_F(SectionBanners, TheRunEndsOk) {
    ASSERT_TRUE(WIFEXITED(status_));
    EXPECT_EQ(WEXITSTATUS(status_), 0);
}

TEST_F(SectionBanners, EveryBannerShowsTheWholeTitleAndItsClosingRule) {
    const std::vector<std::string>& lst = *listing_;
    // Centred in 80 columns, after the blank of the listing's first column.
    const std::string centred = std::string((80 - kTitle.size()) / 2, ' ') + kTitle;
    for (const Banner& b : kBanners) {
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

TEST_F(SectionBanners, TheListingHeadShowsTheWholeTitle) {
    const std::vector<std::string>& lst = *listing_;
    std::size_t at = 0;
    while (at < lst.size() && lst[at] != " " + std::string(78, '*')) ++at;
    ASSERT_LT(at + 1, lst.size());
    EXPECT_NE(lst[at + 1].find(kTitle), std::string::npos) << lst[at + 1];
}

}  // namespace
}  // namespace zix
