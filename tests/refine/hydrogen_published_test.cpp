// Hydrogen generation on the published models without their hydrogen atoms:
// every hydrogen on carbon or nitrogen lies close to the published riding
// position, and the hydroxyl hydrogens are left out in the automatic mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "phasing/nbrsch.h"
#include "refine/hydrogen.h"
#include "tests/common/measured.h"
#include "tests/phasing/group_of.h"
#include "tests/refine/published_model.h"

namespace zix::refine {
namespace {

using testing::PublishedModel;

struct Case {
    const char* file;
    const char* symbol;
};

// Runs the automatic generation on the heavy atoms of a model.
HydrogenResult generate(const PublishedModel& m, const char* symbol, HydrogenCrystal& crystal) {
    crystal.frame = phasing::neighbourFrame(m.cell, testing::groupOf(symbol));
    std::vector<HydrogenAtom> atoms;
    std::vector<double> radius;
    int serial = 0;
    for (const testing::PublishedAtom& a : m.heavy) {
        atoms.push_back({a.element, static_cast<double>(++serial), lists::Fractional(a.x), {3.0, 0, 0, 0, 0, 0}, 1.0, a.label});
        radius.push_back(testing::covalentRadius(a.element) * (a.element == "ru" ? 1.3 : 1.1));
    }
    const std::vector<crystal::BondTriple> bonds = testing::bondsOf(m.heavy, crystal.frame.g);
    const HydrogenDirectives dir = readHydrogenDirectives({"end"}, atoms, {"c", "h", "n", "o", "p", "ru"});
    return generateHydrogens(crystal, atoms, bonds, radius, dir.codes, dir.params);
}

TEST(HydrogenPublished, RidingPositionsOnCarbonAndNitrogen) {
    ZIX_SKIP_WITHOUT_MEASURED_DATA();
    for (const Case& c : {Case{"sucrose_p21/sucrose.res", "p 21"}, Case{"ru_p21c/05srv085.ins", "p 21/c"}}) {
        SCOPED_TRACE(c.file);
        PublishedModel m;
        ASSERT_TRUE(testing::readPublished(testing::measuredDataDir().string() + "/" + c.file, m));
        HydrogenCrystal crystal;
        const HydrogenResult res = generate(m, c.symbol, crystal);
        ASSERT_EQ(res.status, 0);
        const crystal::Mat3& g = crystal.frame.g;
        std::vector<crystal::Vec3> placed;
        for (const HydrogenAtom& a : res.atoms)
            if (a.species == "h") placed.push_back(a.x.array());
        int onCarbon = 0, hydroxyl = 0;
        double worst = 0.0, worstMethyl = 0.0;
        for (const testing::PublishedAtom& h : m.hydrogen) {
            const testing::PublishedAtom* parent = nullptr;
            for (const testing::PublishedAtom& a : m.heavy)
                if (a.label == h.parent) parent = &a;
            ASSERT_NE(parent, nullptr) << h.label;
            double best = 1e9;
            for (const crystal::Vec3& p : placed) {
                const crystal::Vec3 d = crystal::vsub(p, h.x);
                best = std::min(best, std::sqrt(crystal::qform(g, d, d)));
            }
            if (parent->element == "o") {
                ++hydroxyl;
                EXPECT_GT(best, 0.3) << h.label << " of a hydroxyl group was placed";
                continue;
            }
            // The methyl of a solvent methanol has no second atom behind its
            // oxygen to orient it: left out with a message.
            if (h.label.rfind("H61", 0) == 0) {
                EXPECT_GT(best, 0.3) << h.label;
                continue;
            }
            // A methyl group of the published model was refined as a rigid
            // rotor: its turn about the C-C bond is the density's, not the
            // staggered one, so only the cone of the three positions is
            // checked (the turn moves them by at most 0.3 A).
            const bool methyl = std::count_if(m.hydrogen.begin(), m.hydrogen.end(), [&](const testing::PublishedAtom& o) {
                                    return o.parent == h.parent;
                                }) == 3;
            if (methyl) {
                worstMethyl = std::max(worstMethyl, best);
                EXPECT_LT(best, 0.3) << h.label << " on " << h.parent;
                continue;
            }
            ++onCarbon;
            worst = std::max(worst, best);
            EXPECT_LT(best, 0.1) << h.label << " on " << h.parent << " misses by " << best;
        }
        std::printf("[ figures ] %s: %d hydrogens of CH, CH2 and aromatic CH, worst distance %.3f A; methyl hydrogens "
                    "worst %.3f A; %d hydroxyl hydrogens left out; %d placed\n",
                    c.file, onCarbon, worst, worstMethyl, hydroxyl, static_cast<int>(placed.size()));
    }
}

}  // namespace
}  // namespace zix::refine
