// The shipped job examples/solve.zix, run as it stands beside the example's
// reflections: it solves and refines the structure, ends ok and writes its
// CIF with the 18 atoms of the molecule and its 15 hydrogen atoms at a low R.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/common/jobrun.h"
#include "tests/common/scratch.h"
#include "tests/refine/cif_tokens.h"

namespace zix {
namespace {

namespace fs = std::filesystem;
using refine::testing::CifBlock;

TEST(ShippedJobs, SolveEndsOkWithItsCif) {
    testing::ScratchDir dir("zixshipped_");
    for (const char* n : {"solve.zix", "example.hkl"})
        fs::copy_file(fs::path(ZIX_SOURCE_DIR) / "examples" / n, dir.file(n));
    const int rc = testing::runProgram(dir.dir(), "solve.zix", dir.file("run.txt"), testing::programPath(), 300);
    const std::string listing = testing::slurp(dir.file("solve.out"));
    ASSERT_EQ(rc, 0) << listing;
    EXPECT_NE(listing.find("ZIX97 ends ok"), std::string::npos);
    ASSERT_TRUE(fs::exists(dir.file("solve.cif")));
    std::string error;
    const CifBlock cif = refine::testing::readCifBlock(testing::lines(testing::slurp(dir.file("solve.cif"))), error);
    ASSERT_EQ(error, "");
    const CifBlock::Loop* atoms = cif.loopOf("_atom_site_label");
    ASSERT_NE(atoms, nullptr);
    int hydrogens = 0;
    for (const auto& row : atoms->rows)
        if (row.at(0).rfind("H(", 0) == 0) ++hydrogens;
    EXPECT_EQ(atoms->rows.size(), 33u);
    EXPECT_EQ(hydrogens, 15);
    EXPECT_LT(std::stod(cif.items.at("_refine_ls_R_factor_obs")), 0.05);
}

}  // namespace
}  // namespace zix
