// The CIF of the shipped example (P 21/c) after the default job and a
// refinement: every operator of the centrosymmetric group in the loop, the
// Hall symbol beside the name, and agreement figures that say what their
// names mean: R of the observed reflections and R of all reflections (the
// weak ones included, above it) as the structure-factor table's own
// columns give them, the reflections the refinement used. cctbx and gemmi
// read such a CIF back into the same structure (tools/cif_readback.py).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/common/jobrun.h"
#include "tests/common/scratch.h"
#include "tests/refine/cif_tokens.h"

namespace zix {
namespace {

using refine::testing::CifBlock;

TEST(CifOfTheExample, OperatorsNamesAndAgreement) {
    testing::ScratchDir dir;
    const std::string src = std::string(ZIX_SOURCE_DIR) + "/examples/";
    std::filesystem::copy_file(src + "example.hkl", dir.file("example.hkl"));
    dir.write("example.zix",
              "%structure example\n%initialize\n%job Example\n%data\ncell 7.9754 10.7302 14.8455 90 101.547 90\n"
              "spac p 21/c\ncont c 60 h 60 n 4 o 8\nfosq\nrefl example.hkl\n%normal\n%invariants\n%phase\n%fourier\n"
              "%lsq\n%update\ncif\n%update\npub6\n%end\n");
    ASSERT_EQ(testing::runProgram(dir.dir(), "example", dir.file("stdout.txt"), testing::programPath(), 300), 0)
        << testing::slurp(dir.file("stdout.txt"));
    std::string error;
    const CifBlock cif = refine::testing::readCifBlock(testing::lines(testing::slurp(dir.file("example.cif"))), error);
    ASSERT_EQ(error, "");
    const CifBlock::Loop* ops = cif.loopOf("_symmetry_equiv_pos_as_xyz");
    ASSERT_NE(ops, nullptr);
    std::vector<std::string> texts;
    for (const auto& row : ops->rows) texts.push_back(row.at(0));
    EXPECT_EQ(texts, (std::vector<std::string>{"+x,+y,+z", "-x,1/2+y,1/2-z", "-x,-y,-z", "+x,1/2-y,1/2+z"}));
    EXPECT_EQ(cif.items.at("_symmetry_space_group_name_H-M"), "p 21/c");
    EXPECT_EQ(cif.items.at("_symmetry_space_group_name_Hall"), "-P 2ybc");
    EXPECT_EQ(cif.items.at("_refine_ls_structure_factor_coef"), "F");

    // The table's observed reflections and their R from its own columns.
    const CifBlock table = refine::testing::readCifBlock(testing::lines(testing::slurp(dir.file("example.hcf"))), error);
    ASSERT_EQ(error, "");
    const CifBlock::Loop* refl = table.loopOf("_refln_F_meas");
    ASSERT_NE(refl, nullptr);
    std::size_t fo = 0, fc = 0, st = 0;
    for (std::size_t k = 0; k < refl->names.size(); ++k) {
        if (refl->names[k] == "_refln_F_meas") fo = k;
        if (refl->names[k] == "_refln_F_calc") fc = k;
        if (refl->names[k] == "_refln_observed_status") st = k;
    }
    double delta = 0.0, sum = 0.0, deltaAll = 0.0, sumAll = 0.0;
    int observed = 0;
    for (const auto& row : refl->rows) {
        const double d = std::fabs(std::stod(row.at(fo)) - std::stod(row.at(fc)));
        deltaAll += d;
        sumAll += std::stod(row.at(fo));
        if (row.at(st) != "o") continue;
        ++observed;
        delta += d;
        sum += std::stod(row.at(fo));
    }
    ASSERT_GT(observed, 1000);
    ASSERT_LT(static_cast<std::size_t>(observed), refl->rows.size());
    const double rObs = std::stod(cif.items.at("_refine_ls_R_factor_obs"));
    const double rAll = std::stod(cif.items.at("_refine_ls_R_factor_all"));
    EXPECT_NEAR(rObs, delta / sum, 0.0006);
    // The weak reflections carry the model's F_calc too (not zero), so that
    // R of all reflections follows from the table as well.
    EXPECT_NEAR(rAll, deltaAll / sumAll, 0.0006);
    // The weak reflections the refinement leaves out fit worse.
    EXPECT_GT(rAll, rObs + 0.003);
    EXPECT_GT(std::stod(cif.items.at("_refine_ls_wR_factor_all")), std::stod(cif.items.at("_refine_ls_wR_factor_obs")));
    EXPECT_EQ(std::stoi(cif.items.at("_refine_ls_number_reflns")), observed);
    EXPECT_EQ(std::stoi(cif.items.at("_reflns_number_total")), static_cast<int>(refl->rows.size()));
}

}  // namespace
}  // namespace zix
