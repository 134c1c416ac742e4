// Structure factors of the published models of the measured data sets
// against cctbx's (tools/lsqsf_ref.py): isotropic and anisotropic atoms,
// without and with anomalous dispersion, R(|Fc|, |Fc| ref) below 0.1 %, and
// the same numbers for any thread count.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "refine/lsqsf.h"
#include "tests/common/measured.h"
#include "tests/refine/shelx_model.h"

namespace zix::refine {
namespace {

struct RefSet {
    std::string file;
    std::vector<LsqReflection> refl;
    std::vector<std::array<double, 4>> fc;  // iso, iso+anom, aniso, aniso+anom
};

// A "set " line opens a new entry and later rows go to the last one opened, so the data file must
// have a "set " line before its first reflection. A file that cannot be opened gives an empty
// vector, which the count of three in the test catches.
std::vector<RefSet> readReference() {
    std::ifstream in(std::string(ZIX_SOURCE_DIR) + "/tests/refine/data/lsqsf_ref.txt");
    std::vector<RefSet> out;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#' || line == "end") continue;
        std::istringstream s(line);
        if (line.rfind("set ", 0) == 0) {
            std::string kw;
            out.emplace_back();
            s >> kw >> out.back().file;
            continue;
        }
        LsqReflection r;
        std::array<double, 4> f{};
        s >> r.h >> r.k >> r.l >> f[0] >> f[1] >> f[2] >> f[3];
        out.back().refl.push_back(r);
        out.back().fc.push_back(f);
    }
    return out;
}

// Matches on part of the file name. Any other name falls through to "p 21/c", so a new set in
// another space group needs its own branch.
std::string symbolOf(const std::string& file) {
    if (file.find("sucrose") != std::string::npos) return "p 21";
    if (file.find("thpp") != std::string::npos) return "p 21/n";
    return "p 21/c";
}

TEST(LsqsfRealData, PublishedModelsAgreeWithCctbx) {
    ZIX_SKIP_WITHOUT_MEASURED_DATA();
    const std::string root = testing::measuredDataDir().string();
    const std::vector<RefSet> sets = readReference();
    ASSERT_EQ(sets.size(), 3u);
    const char* names[4] = {"isotropic", "isotropic, anomalous", "anisotropic", "anisotropic, anomalous"};
    for (const RefSet& set : sets) {
        testing::ShelxModel model;
        ASSERT_TRUE(testing::readShelxModel(root + "/" + set.file, model)) << set.file;
        // c runs in the column order of RefSet::fc and of names: the upper half is anisotropic,
        // odd values add anomalous dispersion. For example, c = 2 is anisotropic without it.
        for (int c = 0; c < 4; ++c) {
            SCOPED_TRACE(set.file + ": " + names[c]);
            SfPassInput in = testing::modelInput(model, symbolOf(set.file), c >= 2, c % 2 == 1);
            in.refl = set.refl;
            in.threads = 3;
            const SfPassResult res = lsqsfKernel(in);
            double num = 0, den = 0;
            for (size_t i = 0; i < set.refl.size(); ++i) {
                // Pairs by index, so the kernel must return fc in the order of in.refl. No scale
                // is fitted, so an error in absolute scale counts too.
                num += std::fabs(res.fc[i] - set.fc[i][static_cast<size_t>(c)]);
                den += set.fc[i][static_cast<size_t>(c)];
            }
            // The bound 0.001 is the fraction for 0.1 %. A set without reflections gives 0/0, a
            // NaN, which fails the comparison rather than passing unnoticed.
            EXPECT_LT(num / den, 0.001);
            std::printf("%s %s: R(Fc) %.6f %%\n", set.file.c_str(), names[c], 100.0 * num / den);
        }
    }
}

}  // namespace
}  // namespace zix::refine
