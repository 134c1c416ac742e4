// The normalization on reflection data of known structures, against the
// model and against an independent computation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <regex>
#include <set>
#include <tuple>

#include "nrmfixture.h"

using zix::lists::rflrun;
using zix::lists::spaceGroup;
using zix::relations::nrmcom;

namespace zix::test {
namespace {

// The observed value of an averages row of the listing ("E**2", ...).
double averageRow(const std::string& lst, const std::string& label) {
    std::istringstream in(lst);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream is(line);
        std::string first;
        if (is >> first && first == label) {
            double v = 0.0;
            if (is >> v) return v;
        }
    }
    return -1.0;
}

class KnownStructures : public NormalRun, public ::testing::WithParamInterface<const char*> {};

TEST_P(KnownStructures, ScaleBAndEValues) {
    const DataSet d = readData(GetParam());
    ASSERT_FALSE(d.refl.empty());
    writeLists(d);
    ASSERT_EQ(run(), 0) << listing();
    int nref = 0, nzro = 0;
    const auto l7 = readL7(&nref, &nzro);
    ASSERT_EQ(l7.size(), d.refl.size());
    const double b = rflrun.bover;
    EXPECT_NEAR(b, d.modelB, 0.5) << d.name;
    EXPECT_NEAR(b, d.cctbxB, 0.5) << d.name;

    const std::string lst = listing();
    std::smatch m;
    EXPECT_TRUE(std::regex_search(lst, m, std::regex(R"(\n\s+E\*\*2\s+1\.000\s)"))) << d.name;
    // Expected mean |E^2 - 1|: centric reflections (those that an operator
    // turns into their opposite, all of them in a centrosymmetric group)
    // follow the centric distribution, the others the acentric one.
    int ncen = 0;
    for (const Refl& r : d.refl) {
        bool cen = spaceGroup().centric != 0;
        for (int op = 0; op < spaceGroup().nsym && !cen; ++op) {
            int hp[3];
            for (int j = 0; j < 3; ++j)
                hp[j] = r.h * spaceGroup().rot[op][0][j] + r.k * spaceGroup().rot[op][1][j] + r.l * spaceGroup().rot[op][2][j];
            cen = hp[0] == -r.h && hp[1] == -r.k && hp[2] == -r.l;
        }
        ncen += cen ? 1 : 0;
    }
    const double fc = static_cast<double>(ncen) / static_cast<double>(d.refl.size());
    const double e2m1 = averageRow(lst, "mod(E**2-1)");
    if (d.pseudo == 0) { EXPECT_NEAR(e2m1, fc * 0.968 + (1.0 - fc) * 0.736, 0.05) << d.name << " centric share " << fc; }

    // List 7 in non-increasing E; nref and nzro by the counting rules.
    int strong = 0, weak = 0;
    for (size_t i = 0; i < l7.size(); ++i) {
        if (i > 0) { EXPECT_LE(l7[i].e, l7[i - 1].e) << i; }
        if (l7[i].sig >= 0 && l7[i].e > 1.2f) ++strong;
        if (l7[i].e <= 0.3f) ++weak;
    }
    EXPECT_EQ(nref, std::min({300, strong, 1500})) << d.name;
    // Pseudotranslation effects reported (not adopted) keep a third of nref
    // as the weakest reflections.
    const int nzro0 = nrmcom.peffect != 0 ? std::min(300 / 3, 500) : 500;
    EXPECT_EQ(nzro, std::min({nzro0, weak, 500})) << d.name;
    if (d.pseudo != 0) {
        EXPECT_EQ(nrmcom.peffect, 1);
        const auto first = lst.find("by pseudotranslational effects:");
        ASSERT_NE(first, std::string::npos);
        // The C-centring condition is the first class reported.
        const std::string tail = lst.substr(first);
        EXPECT_TRUE(std::regex_search(tail, m, std::regex(R"(reflections\s+of merit\s+h\+k = 2n)")))
            << lst.substr(first, 600);
    }

    // Against cctbx's normalised amplitudes of the observed reflections.
    std::map<std::tuple<int, int, int>, double> ref;
    for (const Refl& r : d.refl)
        if (r.eref >= 0) ref[{r.h, r.k, r.l}] = r.eref;
    double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
    int n = 0;
    for (const L7Rec& r : l7) {
        auto it = ref.find({r.h, r.k, r.l});
        if (it == ref.end()) continue;
        const double x = r.e, y = it->second;
        sx += x;
        sy += y;
        sxx += x * x;
        syy += y * y;
        sxy += x * y;
        ++n;
    }
    const double corr = (n * sxy - sx * sy) / std::sqrt((n * sxx - sx * sx) * (n * syy - sy * sy));
    EXPECT_GT(corr, 0.99) << d.name;
    std::vector<std::pair<double, std::tuple<int, int, int>>> byref;
    for (const auto& [hkl, e] : ref) byref.emplace_back(e, hkl);
    std::sort(byref.begin(), byref.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::set<std::tuple<int, int, int>> top;
    for (int i = 0; i < nref && i < static_cast<int>(byref.size()); ++i) top.insert(byref[static_cast<size_t>(i)].second);
    int common = 0;
    for (int i = 0; i < nref; ++i)
        if (top.count({l7[static_cast<size_t>(i)].h, l7[static_cast<size_t>(i)].k, l7[static_cast<size_t>(i)].l})) ++common;
    EXPECT_GE(common, 0.9 * nref) << d.name;
}

INSTANTIATE_TEST_SUITE_P(Sets, KnownStructures, ::testing::Values("pbar1", "p21c", "p212121", "pseudoc"),
                         [](const ::testing::TestParamInfo<const char*>& i) { return std::string(i.param); });

}  // namespace
}  // namespace zix::test
