// The hull of a coordination polyhedron: regular shapes, a flat square,
// collinear ligands, the limits with their listing lines, and random ligand
// sets against scipy's convex hull with its coplanar triangles merged
// (tools/polyhull_ref.py).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <vector>

#include "model/polyhull.h"
#include "model/polyplace.h"
#include "model/view.h"
#include "tests/screen/screen_fixture.h"

namespace zix::model {
namespace {

// Cartesian points as fractional ones of a cubic cell of edge 10.
const Mat3 kCubic{10, 0, 0, 0, 10, 0, 0, 0, 10};
std::vector<Vec3> fractional(const std::vector<Vec3>& cart) {
    std::vector<Vec3> f;
    for (const Vec3& p : cart) f.push_back({0.5 + p[0] / 10, 0.5 + p[1] / 10, 0.5 + p[2] / 10});
    return f;
}

// True when the face's points, in the order given, go round a convex
// polygon: every turn in the same sense, none straight.
bool convexInOrder(const Mat3& m, std::span<const Vec3> p, const std::vector<int>& face) {
    const int n = static_cast<int>(face.size());
    std::vector<Vec3> q;
    for (int i : face) q.push_back(mxv3(m, p[static_cast<size_t>(i)]));
    auto sub = [](const Vec3& a, const Vec3& b) { return Vec3{a[0] - b[0], a[1] - b[1], a[2] - b[2]}; };
    auto cross = [](const Vec3& a, const Vec3& b) {
        return Vec3{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    };
    const Vec3 normal = cross(sub(q[1], q[0]), sub(q[2], q[0]));
    for (int i = 0; i < n; ++i) {
        const Vec3 t = cross(sub(q[static_cast<size_t>((i + 1) % n)], q[static_cast<size_t>(i)]),
                             sub(q[static_cast<size_t>((i + 2) % n)], q[static_cast<size_t>((i + 1) % n)]));
        if (t[0] * normal[0] + t[1] * normal[1] + t[2] * normal[2] <= 1e-9) return false;
    }
    return true;
}

std::vector<std::vector<int>> sortedFaces(const Hull& h) {
    std::vector<std::vector<int>> out;
    for (auto f : h.faces) {
        std::sort(f.begin(), f.end());
        out.push_back(f);
    }
    std::sort(out.begin(), out.end());
    return out;
}

TEST(PolyHull, RegularShapes) {
    struct Case {
        const char* name;
        std::vector<Vec3> cart;
        int faces;
        int verticesPerFace;
    };
    const double s = 1.0 / std::sqrt(2.0);
    const Case cases[] = {
        {"octahedron", {{2, 0, 0}, {-2, 0, 0}, {0, 2, 0}, {0, -2, 0}, {0, 0, 2}, {0, 0, -2}}, 8, 3},
        {"cube",
         {{1, 1, 1}, {1, 1, -1}, {1, -1, 1}, {1, -1, -1}, {-1, 1, 1}, {-1, 1, -1}, {-1, -1, 1}, {-1, -1, -1}},
         6,
         4},
        // Corners listed across the diagonal: the polygon order is not the input order.
        {"square plane", {{2, 0, 0}, {-2, 0, 0}, {0, 2, 0}, {0, -2, 0}}, 1, 4},
        {"tilted square", {{s, s, 0}, {-s, 0, s}, {-s, -s, 0}, {s, 0, -s}}, 1, 4},
        {"tetrahedron", {{1, 1, 1}, {1, -1, -1}, {-1, 1, -1}, {-1, -1, 1}}, 4, 3},
        {"collinear", {{-2, 0, 0}, {0, 0, 0}, {2, 0, 0}}, 0, 0},
        {"two points", {{-2, 0, 0}, {2, 0, 0}}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Vec3> p = fractional(c.cart);
        const Hull h = convexHull(kCubic, p);
        EXPECT_EQ(h.fault, HullFault::none);
        ASSERT_EQ(static_cast<int>(h.faces.size()), c.faces);
        for (const auto& f : h.faces) {
            EXPECT_EQ(static_cast<int>(f.size()), c.verticesPerFace);
            EXPECT_EQ(f[0], *std::min_element(f.begin(), f.end()));
            EXPECT_TRUE(convexInOrder(kCubic, p, f));
        }
    }
}

TEST(PolyHull, CubeFacesGoRoundTheirEdges) {
    const std::vector<Vec3> cart{{1, 1, 1},  {1, 1, -1},  {1, -1, 1},  {1, -1, -1},
                                 {-1, 1, 1}, {-1, 1, -1}, {-1, -1, 1}, {-1, -1, -1}};
    const Hull h = convexHull(kCubic, fractional(cart));
    ASSERT_EQ(h.faces.size(), 6u);
    for (const auto& f : h.faces)
        for (size_t i = 0; i < 4; ++i) {
            // Neighbours in the polygon are corners one cube edge apart.
            const Vec3& a = cart[static_cast<size_t>(f[i])];
            const Vec3& b = cart[static_cast<size_t>(f[(i + 1) % 4])];
            int differ = 0;
            for (int k = 0; k < 3; ++k) differ += a[k] != b[k];
            EXPECT_EQ(differ, 1);
        }
}

TEST(PolyHull, PolygonOrderOfScatteredCoplanarPoints) {
    // A hexagon given in a shuffled order, and one with a point inside it.
    const double r = 2.0;
    std::vector<std::array<double, 2>> uv;
    for (int k : {0, 3, 1, 5, 2, 4}) uv.push_back({r * std::cos(k * M_PI / 3), r * std::sin(k * M_PI / 3)});
    EXPECT_EQ(polyfac(uv), (std::vector<int>{0, 2, 4, 1, 5, 3}));
    uv.push_back({0.1, 0.2});
    EXPECT_EQ(polyfac(uv), (std::vector<int>{0, 2, 4, 1, 5, 3}));
    // A point in the middle of a side is a corner of the polygon; the
    // chaining ends with every boundary point once.
    const std::vector<std::array<double, 2>> side{{0, 0}, {2, 0}, {2, 2}, {0, 2}, {1, 0}};
    EXPECT_EQ(polyfac(side), (std::vector<int>{0, 3, 2, 1, 4}));
}

class PolyHullListing : public screen::ScreenTest {};

TEST_F(PolyHullListing, LimitsLeaveNoFacesAndSaySo) {
    // Points spread evenly over a sphere: in general position.
    auto sphere = [](int n) {
        std::vector<Vec3> p;
        for (int i = 0; i < n; ++i) {
            const double t = std::acos(1.0 - 2.0 * (i + 0.5) / n), phi = i * 2.399963;
            p.push_back({2 * std::sin(t) * std::cos(phi), 2 * std::sin(t) * std::sin(phi), 2 * std::cos(t)});
        }
        return fractional(p);
    };
    Hull h = polyhull(kCubic, sphere(97));
    EXPECT_EQ(h.fault, HullFault::tooManyLigands);
    EXPECT_TRUE(h.faces.empty());
    // 51 points: 98 triangles.
    h = polyhull(kCubic, sphere(51));
    EXPECT_EQ(h.fault, HullFault::tooManyFaces);
    EXPECT_TRUE(h.faces.empty());
    // 50 points: 96 faces, the most a polyhedron may have.
    h = polyhull(kCubic, sphere(50));
    EXPECT_EQ(h.fault, HullFault::none);
    EXPECT_EQ(h.faces.size(), 96u);
    // A 13-gon and an apex over it.
    std::vector<Vec3> gon;
    for (int k = 0; k < 13; ++k) gon.push_back({2 * std::cos(k * 2 * M_PI / 13), 2 * std::sin(k * 2 * M_PI / 13), 0});
    gon.push_back({0, 0, 1.5});
    h = polyhull(kCubic, fractional(gon));
    EXPECT_EQ(h.fault, HullFault::faceTooLarge);
    EXPECT_TRUE(h.faces.empty());
    // Twelve corners are allowed.
    gon.clear();
    for (int k = 0; k < 12; ++k) gon.push_back({2 * std::cos(k * M_PI / 6), 2 * std::sin(k * M_PI / 6), 0});
    gon.push_back({0, 0, 1.5});
    h = polyhull(kCubic, fractional(gon));
    EXPECT_EQ(h.faces.size(), 13u);
    const std::string out = listing();
    EXPECT_NE(out.find(" Too much atoms in this polyhedron   97"), std::string::npos) << out;
    EXPECT_NE(out.find(" Polyhedron with more than 96 faces"), std::string::npos) << out;
    EXPECT_NE(out.find(" Face with more than 12 vertices"), std::string::npos) << out;
}

TEST(PolyHull, RandomLigandSetsMatchScipy) {
    std::ifstream in(std::string(ZIX_SOURCE_DIR) + "/tests/model/data/polyhull_ref.txt");
    ASSERT_TRUE(in) << "reference file missing";
    std::string word;
    std::array<double, 6> cell{};
    in >> word;
    ASSERT_EQ(word, "cell");
    for (double& x : cell) in >> x;
    const Mat3 m = polyFrame(cell, {}).orth;
    int sets = 0;
    while (in >> word) {
        ASSERT_EQ(word, "set");
        std::string name;
        int n = 0, nf = 0;
        in >> name >> n;
        std::vector<Vec3> p(static_cast<size_t>(n));
        for (Vec3& x : p) in >> x[0] >> x[1] >> x[2];
        in >> word >> nf;
        ASSERT_EQ(word, "faces");
        std::vector<std::vector<int>> want;
        std::string line;
        std::getline(in, line);
        for (int f = 0; f < nf; ++f) {
            std::getline(in, line);
            std::istringstream ls(line);
            std::vector<int> face;
            for (int i; ls >> i;) face.push_back(i);
            want.push_back(face);
        }
        SCOPED_TRACE(name);
        const Hull h = convexHull(m, p);
        EXPECT_EQ(sortedFaces(h), want);
        for (const auto& f : h.faces) EXPECT_TRUE(convexInOrder(m, p, f));
        ++sets;
    }
    EXPECT_EQ(sets, 12);
}

}  // namespace
}  // namespace zix::model
