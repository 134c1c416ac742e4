// The slab synthesis and the peak search on maps of known structures,
// against cctbx's FFT of the same coefficients (tools/fourier_ref.py).
#include "phasing/fourier_slab.h"
#include "phasing/peak_find.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

using namespace zix::phasing;

namespace {

struct ReferenceCase {
    std::string name;
    MapGrid grid;
    float scale = 0.0f;
    std::vector<MapCoefficient> coefficients;
    PeakCrystal cell;
    std::vector<std::array<double, 3>> atoms;  // every atom of the unit cell
    std::vector<std::int32_t> rows;
};

std::vector<ReferenceCase> readReference() {
    std::ifstream in(std::string(ZIX_SOURCE_DIR) + "/tests/phasing/data/fourier_ref.txt");
    std::vector<ReferenceCase> cases;
    std::string word;
    while (in >> word) {
        if (word == "#") {
            std::getline(in, word);
            continue;
        }
        if (word != "case") break;
        ReferenceCase c;
        int count = 0;
        MapGrid& g = c.grid;
        in >> c.name >> g.nx >> g.ny >> g.nz >> g.hmax >> g.kmax >> g.lmax >> c.scale >> count;
        c.coefficients.resize(static_cast<size_t>(count));
        for (MapCoefficient& m : c.coefficients) in >> m.h >> m.k >> m.l >> m.re >> m.im;
        int atoms = 0;
        in >> word >> c.cell.a >> c.cell.b >> c.cell.c >> c.cell.alpha >> c.cell.beta >> c.cell.gamma >> word >> atoms;
        c.cell.rotations = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};
        c.cell.translations = {{0, 0, 0}};
        c.atoms.resize(static_cast<size_t>(atoms));
        for (auto& a : c.atoms) in >> a[0] >> a[1] >> a[2];
        c.rows.resize(static_cast<size_t>(g.nx) * g.ny * g.nz);
        for (auto& v : c.rows) in >> v;
        if (!in) break;
        cases.push_back(std::move(c));
    }
    return cases;
}

TEST(FourierReference, IntegerMapEqualsTheReferenceMap) {
    const auto cases = readReference();
    ASSERT_EQ(cases.size(), 2u);
    for (const ReferenceCase& c : cases) {
        // A small work space, so that the maps run through several slabs and blocks.
        const SlabMap map = fft3d(c.coefficients, c.grid, c.scale, 700);
        ASSERT_EQ(map.status, 0) << c.name;
        EXPECT_GT(map.slabRecords, 4) << c.name;
        ASSERT_EQ(map.rows.size(), c.rows.size());
        size_t equal = 0;
        for (size_t i = 0; i < c.rows.size(); ++i) {
            equal += map.rows[i] == c.rows[i];
            EXPECT_LE(std::abs(map.rows[i] - c.rows[i]), 1) << c.name << " point " << i;
        }
        EXPECT_GE(static_cast<double>(equal), 0.999 * static_cast<double>(c.rows.size())) << c.name;
    }
}

TEST(FourierReference, EveryAtomHasAPeakAmongTheStrongest) {
    for (const ReferenceCase& c : readReference()) {
        const SlabMap map = fft3d(c.coefficients, c.grid, c.scale);
        ASSERT_EQ(map.status, 0);
        // The whole search in P1 with the atoms of the cell as its content,
        // keeping every peak that fits the content.
        PeakFindInput in;
        in.search.map = {map.rows.data(), c.grid.nx, c.grid.ny, c.grid.nz};
        in.search.crystal = c.cell;
        in.atomsInCell = static_cast<double>(c.atoms.size());
        in.keep.fraction = 1.0;
        in.multiplicity = [](const Peak&) { return 1; };
        const PeakFindResult r = pkfind(in);
        ASSERT_EQ(r.status, 0);
        EXPECT_DOUBLE_EQ(r.atomsPerUnit, in.atomsInCell);
        EXPECT_GE(r.stored, static_cast<int>(c.atoms.size()));
        const auto metric = cellMetric(c.cell);
        // Every atom of the cell has a peak within 0.15 angstrom among the strongest.
        const size_t strongest = std::min(r.peaks.size(), c.atoms.size());
        double worst = 0.0;
        for (const auto& atom : c.atoms) {
            double best = 1e9;
            for (size_t j = 0; j < strongest; ++j) {
                std::array<double, 3> d{atom[0] - r.peaks[j].x, atom[1] - r.peaks[j].y, atom[2] - r.peaks[j].z};
                for (double& v : d) v -= std::round(v);
                best = std::min(best, std::sqrt(mdist2(d, metric)));
            }
            worst = std::max(worst, best);
        }
        EXPECT_LT(worst, 0.15) << c.name;
    }
}

}  // namespace
