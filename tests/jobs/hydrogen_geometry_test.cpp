// A whole job on the shipped example: the structure solved by the E-map,
// "%hydrogen" adds the hydrogen atoms to the atom list made from the peaks,
// "%geometry" lists the bond and angle tables of the atoms with them and a
// second run writes the CIF loops of the bond table to a file of their own,
// leaving a CIF of the same structure untouched.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "tests/common/jobrun.h"
#include "tests/common/scratch.h"

namespace zix {
namespace {

int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
}

TEST(HydrogenGeometryJob, ExampleGetsItsHydrogensAndTables) {
    testing::ScratchDir dir;
    const std::string src = std::string(ZIX_SOURCE_DIR) + "/examples/";
    std::filesystem::copy_file(src + "example.hkl", dir.file("example.hkl"));
    const std::string head =
        "%structure example\n%initialize\n%job Example\n%data\ncell 7.9754 10.7302 14.8455 90 101.547 90\n"
        "spac p 21/c\ncont c 60 h 60 n 4 o 8\nfosq\nrefl example.hkl\n%normal\n%invariants\n%phase\n%fourier\n";
    dir.write("example.zix", head + "%hydrogen\n%geometry\nsave\natom\ndist 1.2 1.6\nangle 1.0 1.6\nend\n%end\n");
    ASSERT_EQ(testing::runProgram(dir.dir(), "example", dir.file("stdout.txt"), testing::programPath(), 300), 0)
        << testing::slurp(dir.file("stdout.txt"));
    const std::string out = testing::slurp(dir.file("example.out"));
    ASSERT_NE(out.find(" Generation Procedure of Hydrogen Atom(s)"), std::string::npos) << out;
    // one N-H, eight aromatic C-H, the methyl group; the methoxy carbon, at
    // 1.40 A from its oxygen, counts as sp2 by its bond length
    EXPECT_EQ(count(out, "1 H-atom(s) bonded to a sp2 atom"), 9) << out;
    EXPECT_EQ(count(out, "3 H-atom(s) bonded to a sp3 atom"), 1) << out;
    EXPECT_NE(out.find(" Table   . Bond lengths (A) with e.s.d.'s in parentheses"), std::string::npos);
    EXPECT_NE(out.find(" Table    . Bond angles ("), std::string::npos);
    EXPECT_NE(out.find(" H(1)    - N(3)    - C(4)  "), std::string::npos) << out;

    // A second run on the stored list 5: its hydrogens are replaced, and the
    // CIF loops go to a file of their own.
    const std::string cif = "data_example\n_report_written_by_the_report_section yes\n";
    dir.write("example.cif", cif);
    dir.write("example.zix", "%structure example\n%job Again\n%hydrogen\n%geometry\ncif\ndist\nangl\nend\n%end\n");
    ASSERT_EQ(testing::runProgram(dir.dir(), "example", dir.file("stdout.txt"), testing::programPath(), 120), 0);
    const std::string again = testing::slurp(dir.file("example.out"));
    EXPECT_EQ(count(again, "H-atom(s) bonded to a"), 11) << again;
    EXPECT_EQ(testing::slurp(dir.file("example.cif")), cif);
    const std::string loops = testing::slurp(dir.file("example_geom.cif"));
    // a data block of its own, so that CIF readers open it
    EXPECT_EQ(loops.rfind("data_example_geom\n", 0), 0u) << loops.substr(0, 200);
    EXPECT_NE(loops.find("_geom_bond_publ_flag"), std::string::npos) << loops;
    EXPECT_NE(loops.find("_geom_angle_publ_flag"), std::string::npos);
    // the bonds of the stored bond table, those of the hydrogen atoms
    // included: each hydrogen bonded once, to the carbon or
    // nitrogen atom it rides on, at the riding distance
    const size_t bondLoop = loops.find("_geom_bond_publ_flag");
    ASSERT_NE(bondLoop, std::string::npos);
    std::istringstream rows(loops.substr(bondLoop, loops.find("loop_", bondLoop) - bondLoop));
    std::map<std::string, int> bondsOf;
    for (std::string row; std::getline(rows, row);) {
        std::istringstream fields(row);
        std::string a, b, d;
        if (!(fields >> a >> b >> d) || b.rfind("H(", 0) != 0) continue;
        ++bondsOf[b];
        EXPECT_TRUE(a.rfind("C(", 0) == 0 || a.rfind("N(", 0) == 0) << row;
        EXPECT_EQ(d, "0.960") << row;
    }
    int placed = 0;  // the hydrogens the second run placed
    const std::regex group("([0-9]) H-atom\\(s\\) bonded to a");
    for (std::sregex_iterator m(again.begin(), again.end(), group), end; m != end; ++m) placed += std::stoi((*m)[1]);
    EXPECT_EQ(placed, 14);
    for (int h = 1; h <= placed; ++h) EXPECT_EQ(bondsOf["H(" + std::to_string(h) + ")"], 1) << h;
    EXPECT_EQ(static_cast<int>(bondsOf.size()), placed);
    EXPECT_NE(again.find("CIF loops of the geometry written to the file "), std::string::npos) << again;

    // The atoms are named by the labels the program wrote, in "%lsq" as in
    // "%geometry"; "tabl" prints the tables of the "dist" and "angl" lines
    // after "save".
    dir.write("example.zix", "%structure example\n%job Labels\n%lsq\nanis n(3) c(4) c(17)\ncycl 1\n"
                             "%geometry\nsave\ndist 1.2 1.6\nangl 1.0 1.6\ntabl 2\natom n(3) un c(4)\ndist 1.0 1.6\nend\n%end\n");
    ASSERT_EQ(testing::runProgram(dir.dir(), "example", dir.file("stdout.txt"), testing::programPath(), 120), 0)
        << testing::slurp(dir.file("example.out"));
    const std::string labels = testing::slurp(dir.file("example.out"));
    EXPECT_EQ(labels.find("Error on directive"), std::string::npos) << labels;
    EXPECT_NE(labels.find(" Table   . Bond lengths (A) with e.s.d.'s in parentheses"), std::string::npos) << labels;
    EXPECT_NE(labels.find(" N(3)    - C(4)  "), std::string::npos) << labels;
    EXPECT_NE(labels.find("   N(3)- C(4)  1.3"), std::string::npos) << labels;
    // "tabl" without an open table is refused, and the run does not end ok.
    dir.write("example.zix", "%structure example\n%job Refused\n%geometry\ntabl\ndist\nend\n%end\n");
    EXPECT_NE(testing::runProgram(dir.dir(), "example", dir.file("stdout.txt"), testing::programPath(), 120), 0);
    const std::string refused = testing::slurp(dir.file("example.out"));
    EXPECT_NE(refused.find("Error on directive: tabl"), std::string::npos) << refused;
    EXPECT_EQ(refused.find("ends ok"), std::string::npos) << refused;
}

TEST(HydrogenGeometryJob, NoAtomListWithoutPeaks) {
    // No peaks, so there is no model to add hydrogens to: the section
    // refuses to make an empty atom list and the job ends in error.
    testing::ScratchDir dir;
    const std::string src = std::string(ZIX_SOURCE_DIR) + "/examples/";
    std::filesystem::copy_file(src + "example.hkl", dir.file("example.hkl"));
    dir.write("example.zix",
              "%structure example\n%initialize\n%job Example\n%data\ncell 7.9754 10.7302 14.8455 90 101.547 90\n"
              "spac p 21/c\ncont c 60 h 60 n 4 o 8\nfosq\nrefl example.hkl\n%hydrogen\n%history\n%end\n");
    EXPECT_EQ(testing::runProgram(dir.dir(), "example", dir.file("stdout.txt"), testing::programPath(), 120), 2);
    const std::string out = testing::slurp(dir.file("example.out"));
    EXPECT_NE(out.find("no atoms among the peaks"), std::string::npos) << out;
    EXPECT_EQ(out.find("Generation Procedure"), std::string::npos);
    EXPECT_NE(out.find("ZIX97 ends in error"), std::string::npos);
}

}  // namespace
}  // namespace zix
