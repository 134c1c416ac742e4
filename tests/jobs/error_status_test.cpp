// A job whose listing holds an ERROR message does not end ok, also when the
// section that reported it ends with a status of success: here the
// refinement of a model with two atoms on one site, whose B(equiv) alarm
// (or singular matrix) is reported while "%lsq" itself ends normally.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/common/jobrun.h"
#include "tests/common/scratch.h"

namespace zix {
namespace {

namespace fs = std::filesystem;

TEST(ErrorStatus, AnErrorMessageEndsTheRunInError) {
    testing::ScratchDir dir("zixerrst_");
    fs::copy_file(fs::path(ZIX_SOURCE_DIR) / "examples" / "example.hkl", dir.file("example.hkl"));
    dir.write("e.zix", "%structure e\n%initialize\n%job e\n%data\ncell 7.9754 10.7302 14.8455 90 101.547 90\n"
                       "spac p 21/c\ncont c 60 h 60 n 4 o 8\nfosq\nrefl example.hkl\n%continue\n");
    ASSERT_EQ(testing::runProgram(dir.dir(), "e.zix", dir.file("e.txt"), testing::programPath(), 300), 0)
        << testing::slurp(dir.file("e.out"));
    // The first atom of the solution, and a second atom on its site.
    std::ifstream ins(dir.file("e.ins"));
    std::string site;
    for (std::string l; std::getline(ins, l);)
        if (l.size() > 40 && l.rfind("O1 ", 0) == 0) site = l.substr(9, 30);
    ASSERT_FALSE(site.empty()) << testing::slurp(dir.file("e.ins"));
    dir.write("d.zix", "%structure e\n%update\nadd o(99) " + site + "\nend\n%lsq\ncycl 2\n%end\n");
    const int rc = testing::runProgram(dir.dir(), "d.zix", dir.file("d.txt"), testing::programPath(), 300);
    const std::string out = testing::slurp(dir.file("d.out"));
    ASSERT_NE(out.find(">>>>>>> ERROR <<<<<<<"), std::string::npos) << out;
    EXPECT_EQ(out.find("ZIX97 ends ok"), std::string::npos);
    EXPECT_NE(out.find("ZIX97 ends in error"), std::string::npos);
    EXPECT_EQ(rc, 2);
}

}  // namespace
}  // namespace zix
