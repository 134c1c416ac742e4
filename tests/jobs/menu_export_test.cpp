// "%update" and "%menu" on the solved example: the update file holds the
// section's lines, the CIF, the SHELX-93 atom file and the structure-factor
// table carry the run's wavelength and the atoms of list 5 as the update
// left them, and the calculated structure-factor file is a CIF data block
// with one row per normalized reflection.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/jobrun.h"
#include "tests/common/scratch.h"

namespace zix {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

bool has(const std::vector<std::string>& ls, const std::string& prefix) {
    for (const std::string& l : ls)
        if (l.rfind(prefix, 0) == 0) return true;
    return false;
}

TEST(MenuExport, ListFiveAtomsAndTheRunsWavelength) {
    testing::ScratchDir dir("zixmenu_");
    fs::copy_file(fs::path(ZIX_SOURCE_DIR) / "examples" / "example.hkl", dir.file("example.hkl"));
    // The structure file lies in a folder whose name has a dot: derived
    // names come from its last component.
    fs::create_directory(dir.file("run.d"));
    fs::copy_file(dir.file("example.hkl"), dir.file("run.d/example.hkl"));
    std::ofstream(dir.file("run.d/ex.zix")) << "%structure ex\n%initialize\n%job Example\n%data\n"
                                               "cell 7.9754 10.7302 14.8455 90 101.547 90\nspac p 21/c\n"
                                               "cont c 60 h 60 n 4 o 8\nwave 1.54184\nfosq\nrefl example.hkl\n"
                                               "%normal\n%invariants\n%phase\n%fourier\n"
                                               "%update\nDELE C(4)\nadd c(66) 0.1 0.2 0.3\n"
                                               "%update\ncif\n"
                                               "%update\npub6\n%agreement\nverb\n"
                                               "%menu\ncalc\n%menu\nmole ex.mol\n%menu\ntexa ex.tex\n%end\n";
    ASSERT_EQ(testing::runProgram(dir.dir() + "run.d", "ex.zix", dir.file("out.txt"), testing::programPath(), 300), 0)
        << testing::slurp(dir.file("run.d/ex.out"));

    const std::vector<std::string> upd = lines(dir.file("run.d/ex.upd"));
    ASSERT_EQ(upd.size(), 2u);  // the last section's lines, then "end"
    EXPECT_EQ(upd[0].substr(0, 4), "pub6");
    EXPECT_EQ(upd[1].substr(0, 3), "end");

    const std::vector<std::string> ins = lines(dir.file("run.d/ex.ins"));
    ASSERT_FALSE(ins.empty());
    EXPECT_TRUE(has(ins, "CELL   1.54184 ")) << testing::slurp(dir.file("run.d/ex.ins"));
    EXPECT_TRUE(has(ins, "C66     1   0.10000   0.20000   0.30000"));
    EXPECT_FALSE(has(ins, "C4 "));
    EXPECT_TRUE(has(ins, "C5 "));

    // The CIF and the structure-factor table of the updated model.
    const std::vector<std::string> cif = lines(dir.file("run.d/ex.cif"));
    EXPECT_TRUE(has(cif, "_cell_measurement_wavelength            1.54184"));
    EXPECT_TRUE(has(cif, " C(66)      0.1000      0.2000      0.3000"));
    EXPECT_FALSE(has(cif, " C(4) "));
    const std::vector<std::string> hcf = lines(dir.file("run.d/ex.hcf"));
    ASSERT_FALSE(hcf.empty());
    EXPECT_EQ(hcf[0], "data_ex");

    // The agreement tables of the model.
    const std::string out = testing::slurp(dir.file("run.d/ex.out"));
    EXPECT_NE(out.find(" Agreement analysis "), std::string::npos);
    EXPECT_NE(out.find("sntl**3 range"), std::string::npos);
    EXPECT_NE(out.find("    hkl "), std::string::npos);

    // The interface files under the names given: each names the atoms of
    // list 5 with the table's numbers.
    EXPECT_NE(out.find("   MolEN         "), std::string::npos);
    EXPECT_NE(out.find("   TeXan         "), std::string::npos);
    const std::vector<std::string> mol = lines(dir.file("run.d/ex.mol"));
    const std::vector<std::string> tex = lines(dir.file("run.d/ex.tex"));
    ASSERT_GT(mol.size(), 10u);
    ASSERT_EQ(tex.size(), mol.size());
    EXPECT_EQ(mol[0].substr(0, 21), " ZIX97 Release 97.01 ");
    EXPECT_EQ(tex[0], mol[0]);
    for (std::size_t k = 1; k < mol.size(); ++k) {
        EXPECT_EQ(mol[k].substr(1, 2), tex[k].substr(0, 2));  // symbol
        EXPECT_EQ(std::stoi(mol[k].substr(3, 3)), std::stoi(tex[k].substr(2, 5)));  // number
        EXPECT_EQ(mol[k].substr(6, 8), " 1.00000");             // general positions
        EXPECT_EQ(mol[k].substr(mol[k].size() - 27), "  1  2  3  4  5  6  7  8  9");
    }

    const std::vector<std::string> hkc = lines(dir.file("run.d/ex.hkc"));
    ASSERT_GT(hkc.size(), 9u);
    EXPECT_EQ(hkc[0], "data_ex");
    // The cell and all four operators of P 21/c before the reflections.
    EXPECT_TRUE(has(hkc, "_cell_angle_beta     101.547"));
    const auto ops = std::find(hkc.begin(), hkc.end(), "_symmetry_equiv_pos_as_xyz");
    ASSERT_NE(ops, hkc.end());
    EXPECT_EQ(std::vector<std::string>(ops + 1, ops + 6),
              (std::vector<std::string>{"'+x,+y,+z'", "'-x,1/2+y,1/2-z'", "'-x,-y,-z'", "'+x,1/2-y,1/2+z'", "loop_"}));
    const auto last = std::find(hkc.begin(), hkc.end(), "_refln_phase_calc");
    ASSERT_NE(last, hkc.end());
    EXPECT_EQ(hkc.end() - last - 1, 2200);  // one row per independent reflection
    EXPECT_EQ(last[1].size(), 44u);
    const std::vector<std::string> hcfOps(std::find(hcf.begin(), hcf.end(), "_symmetry_equiv_pos_as_xyz"), hcf.end());
    ASSERT_GT(hcfOps.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(hcfOps.begin() + 1, hcfOps.begin() + 5),
              std::vector<std::string>(ops + 1, ops + 5));
}

// The report directives of "update" that hand the lines after them to
// another section: the geometry directives and the weighting analysis (of
// the scheme 2 that a cycle of least squares stores).
TEST(UpdateReports, GeometryAndWeightingTakeTheLinesThatFollow) {
    testing::ScratchDir dir("zixupdrep_");
    fs::copy_file(fs::path(ZIX_SOURCE_DIR) / "examples" / "example.hkl", dir.file("example.hkl"));
    std::ofstream(dir.file("ex.zix")) << "%structure ex\n%initialize\n%job Example\n%data\n"
                                         "cell 7.9754 10.7302 14.8455 90 101.547 90\nspac p 21/c\n"
                                         "cont c 60 h 60 n 4 o 8\nfosq\nrefl example.hkl\n"
                                         "%normal\n%invariants\n%phase\n%fourier\n"
                                         "%lsq\nweig 2 3 1.0 0.02 0.01\ncycl 1\n"
                                         "%update\ngeom\natom\ndist 1.3 1.5\n"
                                         "%update\nweig\nverb\ncycl 2\n%end\n";
    ASSERT_EQ(testing::runProgram(dir.dir(), "ex.zix", dir.file("out.txt"), testing::programPath(), 300), 0)
        << testing::slurp(dir.file("ex.out"));
    const std::string out = testing::slurp(dir.file("ex.out"));
    struct Report {
        const char* what;
        const char* text;
    };
    for (const Report& r : {Report{"geom", "distances in the limits     1.300     1.500"},
                            Report{"geom", "   O(2) - C(5)   1.3"}, Report{"weig", " Weighting scheme analysis "},
                            Report{"weig", "$:cycl 2"}, Report{"weig", " Cycle  2"}, Report{"weig", " Final parameters"}}) {
        EXPECT_NE(out.find(r.text), std::string::npos) << r.what << ": " << r.text;
    }
    EXPECT_EQ(out.find("not built"), std::string::npos);
}

}  // namespace
}  // namespace zix
