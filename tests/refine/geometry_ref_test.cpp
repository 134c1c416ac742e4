// Bond lengths, angles and torsion angles of the published models with
// their e.s.d.s, and least-squares planes through their rings, against the
// reference numbers of tools/geometry_ref.py (gemmi's geometry, a direct
// propagation of the coordinate e.s.d.s, numpy's eigen-decomposition).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "phasing/nbrsch.h"
#include "refine/geometry.h"
#include "tests/common/measured.h"
#include "tests/refine/published_model.h"

namespace zix::refine {
namespace {

// The reference file gives angles in degrees while vangl and angesd work in radians, so their
// results are scaled by this; torang's are compared with the file unscaled.
constexpr double kDeg = 57.29577951308232;

// Row-major inverse: transposed cofactors over the determinant, which must not be zero. A cubic
// metric of 100 on the diagonal has d = 1e6 and gives 1e4 / 1e6 = 0.01 there.
Mat3 inverse(const Mat3& m) {
    const double d = crystal::det3(m);
    return {(m[4] * m[8] - m[5] * m[7]) / d, (m[2] * m[7] - m[1] * m[8]) / d, (m[1] * m[5] - m[2] * m[4]) / d,
            (m[5] * m[6] - m[3] * m[8]) / d, (m[0] * m[8] - m[2] * m[6]) / d, (m[2] * m[3] - m[0] * m[5]) / d,
            (m[3] * m[7] - m[4] * m[6]) / d, (m[1] * m[6] - m[0] * m[7]) / d, (m[0] * m[4] - m[1] * m[3]) / d};
}

// g and gstar must describe the same cell, since torang takes both; load sets them together.
struct Model {
    Mat3 g{}, gstar{};
    std::map<std::string, testing::PublishedAtom> atom;  // by upper-case label
};

// Adds to m.atom without clearing it, so the caller passes a fresh Model. Any name but "sucrose"
// selects the second data set; false means that its coordinate file could not be read.
bool load(const std::string& name, Model& m) {
    testing::PublishedModel p;
    const std::string root = testing::measuredDataDir().string();
    if (name == "sucrose") {
        if (!testing::readPublished(root + "/sucrose_p21/sucrose.res", p)) return false;
        testing::readCifEsds(root + "/sucrose_p21/sucrose.cif", p);
    } else {
        // The e.s.d.s set below depend on an atom's position in p.heavy, so reordering the atoms
        // would break agreement with the reference. For k = 3 they are 1e-4, 1e-4 and 2.5e-4.
        if (!testing::readPublished(root + "/ru_p21c/05srv085.ins", p)) return false;
        // the e.s.d.s the generator gives the atoms of this model
        for (size_t k = 0; k < p.heavy.size(); ++k)
            p.heavy[k].esd = {1e-4 * (1 + k % 3), 1e-4 * (1 + (k + 1) % 4), 5e-5 * (2 + k % 5)};
    }
    m.g = phasing::cellMetricTensor(p.cell);
    m.gstar = inverse(m.g);
    // If a label occurs twice, the later atom replaces the earlier one.
    for (const testing::PublishedAtom& a : p.heavy) m.atom[testing::upperOf(a.label)] = a;
    return true;
}

TEST(GeometryReference, PublishedModels) {
    ZIX_SKIP_WITHOUT_MEASURED_DATA();
    std::ifstream in(std::string(ZIX_SOURCE_DIR) + "/tests/refine/data/geometry_ref.txt");
    ASSERT_TRUE(in);
    Model m;
    std::string line, model;
    double worstD = 0, worstA = 0, worstT = 0, worstTs = 0, worstDs = 0, worstAs = 0;
    int bonds = 0, angles = 0, torsions = 0, planes = 0;
    // An unknown label throws from map::at instead of yielding a default atom. The reference
    // returned points into m and ends with the next "model" line.
    auto at = [&](const std::string& l) -> const testing::PublishedAtom& { return m.atom.at(testing::upperOf(l)); };
    while (std::getline(in, line)) {
        std::istringstream s(line);
        std::string kind;
        s >> kind;
        if (kind == "model") {
            s >> model;
            // Without this reset, atoms of the previous model would stay in the map and could
            // satisfy a wrong label.
            m = Model{};
            ASSERT_TRUE(load(model, m)) << model;
        } else if (kind == "bond") {
            std::string a, b;
            double d = 0, e = 0;
            s >> a >> b >> d >> e;
            const auto &pa = at(a), &pb = at(b);
            const Vec3 dv = crystal::vsub(pb.x, pa.x);
            const double dist = std::sqrt(crystal::qform(m.g, dv, dv));
            const double esd = dstesd(m.g, pa.x, pb.x, pa.esd, pb.esd);
            EXPECT_NEAR(dist, d, 0.001) << line;
            // Relative tolerance with a small floor: e = 0.004 allows 8e-6 + 1e-6 = 9e-6.
            EXPECT_NEAR(esd, e, 0.002 * e + 1e-6) << line;
            worstD = std::max(worstD, std::fabs(dist - d));
            worstDs = std::max(worstDs, std::fabs(esd - e) / e);
            ++bonds;
        } else if (kind == "angle") {
            std::string a, c, b;
            double v = 0, e = 0;
            // The file puts the apex atom in the middle, whereas vangl and angesd take it first.
            s >> a >> c >> b >> v >> e;
            const auto &pa = at(a), &pc = at(c), &pb = at(b);
            const double th = crystal::vangl(m.g, pc.x, pa.x, pb.x);
            const double esd = angesd(m.g, pc.x, pa.x, pb.x, pc.esd, pa.esd, pb.esd, th) * kDeg;
            EXPECT_NEAR(th * kDeg, v, 0.05) << line;
            EXPECT_NEAR(esd, e, 0.002 * e + 1e-5) << line;
            worstA = std::max(worstA, std::fabs(th * kDeg - v));
            worstAs = std::max(worstAs, std::fabs(esd - e) / e);
            ++angles;
        } else if (kind == "torsion") {
            std::string l[4];
            double v = 0, e = 0;
            s >> l[0] >> l[1] >> l[2] >> l[3] >> v >> e;
            std::array<Vec3, 4> x{}, sd{};
            for (size_t k = 0; k < 4; ++k) {
                x[k] = at(l[k]).x;
                sd[k] = at(l[k]).esd;
            }
            const TorsionAngle t = torang(x, sd, m.g, m.gstar);
            double diff = std::fabs(t.tau - v);
            // Torsions wrap at 360 degrees: 179.98 against -179.98 differs by 359.96, which
            // becomes 0.04 and passes.
            diff = std::min(diff, 360.0 - diff);
            EXPECT_LT(diff, 0.05) << line << " gives " << t.tau;
            EXPECT_NEAR(t.sigma, e, 0.002 * e + 1e-4) << line;
            worstT = std::max(worstT, diff);
            worstTs = std::max(worstTs, std::fabs(t.sigma - e) / e);
            ++torsions;
        } else if (kind == "plane") {
            std::string name, w;
            double lambda = 0;
            // The atom labels run up to a lone ";", and one reference distance per atom follows in
            // the same order.
            s >> name >> lambda;
            std::vector<Vec3> x;
            while (s >> w && w != ";") x.push_back(at(w).x);
            std::vector<double> ref;
            double v = 0;
            while (s >> v) ref.push_back(v);
            ASSERT_EQ(ref.size(), x.size());
            const PlaneFit f = plnfit(x, {}, m.g);
            EXPECT_NEAR(f.eigen.lambda[0], lambda, 1e-6 + 1e-6 * lambda) << name;
            EXPECT_NEAR(crystal::qform(m.g, f.eigen.v[0], f.eigen.v[0]), 1.0, 1e-9);
            std::vector<double> d;
            for (const Vec3& y : f.y) d.push_back(crystal::vdot(f.eigen.e[0], y));
            // A normal may point either way, so one atom fixes the sign for the whole plane. An
            // atom lying on the plane has no meaningful sign, hence the step to the second.
            size_t k = std::fabs(ref[0]) < 1e-9 ? 1 : 0;
            const double sign = (d[k] < 0) == (ref[k] < 0) ? 1.0 : -1.0;
            for (size_t i = 0; i < d.size(); ++i) EXPECT_NEAR(sign * d[i], ref[i], 2e-6) << name << " atom " << i;
            ++planes;
        }
    }
    // These counts keep an empty or truncated reference file from passing without comparisons.
    EXPECT_GT(bonds, 60);
    EXPECT_GT(torsions, 100);
    EXPECT_EQ(planes, 5);
    std::printf("[ figures ] %d bonds (worst %.2g A, e.s.d. within %.1f %%), %d angles (worst %.2g deg, e.s.d. within "
                "%.1f %%), %d torsions (worst %.2g deg, e.s.d. within %.2f %%), %d planes\n",
                bonds, worstD, 100 * worstDs, angles, worstA, 100 * worstAs, torsions, worstT, 100 * worstTs, planes);
}

}  // namespace
}  // namespace zix::refine
