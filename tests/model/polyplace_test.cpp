// The polyhedra picture: the octahedra of rock salt repeated over the
// widened cell with an atom beside them, against an independent placement
// (tools/polyplace_ref.py); shared corners, a lone atom on a corner, the
// tables' limits, the drawing order and the shade of a face.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "model/polyplace.h"
#include "tests/phasing/group_of.h"

namespace zix::model {
namespace {

constexpr double kSalt = 5.64;

PolyFrame saltFrame() { return polyFrame({kSalt, kSalt, kSalt, 90, 90, 90}, packingSymmetry(testing::groupOf("f m -3 m"))); }

PolyhedronSpec naOctahedron() {
    PolyhedronSpec p;
    p.centre = {0, 0, 0};
    p.centreSource = 1;
    p.ligands = {{0.5, 0, 0}, {-0.5, 0, 0}, {0, 0.5, 0}, {0, -0.5, 0}, {0, 0, 0.5}, {0, 0, -0.5}};
    p.ligandSources.assign(6, 2);
    p.colour = 3;
    return p;
}

TEST(PolyPlace, RockSaltCountsEqualAnIndependentPlacement) {
    const PolyFrame f = saltFrame();
    EXPECT_EQ(f.cells, (std::array<int, 3>{2, 2, 2}));
    const PolyhedronSpec na = naOctahedron();
    const LoneAtom tet{{0.25, 0.25, 0.25}, 3, 0.3, 5};
    const PolyPicture pic = buildPolyPicture(f, std::span(&na, 1), std::span(&tet, 1));
    EXPECT_EQ(pic.fault, PolyFault::none);
    // tools/polyplace_ref.py: placements 14 vertices 148 edges 232 triangles 176 lone 64
    EXPECT_EQ(pic.placed, 14 + 64);
    EXPECT_EQ(pic.vertices.size(), 148u);
    EXPECT_EQ(pic.edges.size(), 232u);
    EXPECT_EQ(pic.triangles.size(), 176u);
    EXPECT_EQ(pic.polyhedronVertices, 84);
    // The octahedra's corners first, each with its ligand's source, within
    // half a cell of the box; the lone atom's images in the box.
    for (size_t k = 0; k < pic.vertices.size(); ++k) {
        const double reach = k < 84 ? 0.5 : 0.0;
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(pic.vertices[k].frac[i], f.box[i] - reach - 1e-9);
            EXPECT_LE(pic.vertices[k].frac[i], f.box[i + 3] + reach + 1e-9);
        }
        EXPECT_EQ(pic.vertices[k].source, k < 84 ? 2 : 3);
    }
    // The triangles of three-vertex faces have three sides, all on one placement.
    for (const PolyTriangle& t : pic.triangles) {
        const auto v = triangleVertices(pic, t);
        if (t.face < 0) {
            EXPECT_EQ(t.group, 2);
            EXPECT_EQ(v[0], v[1]);
            continue;
        }
        EXPECT_EQ(t.group, 1);
        EXPECT_EQ(t.colour, 3);
        for (int e : t.edge) EXPECT_GT(e, 0);
        EXPECT_EQ(v[0] / 6, v[2] / 6);
        EXPECT_NE(v[0], v[1]);
    }
    // Octahedra sharing a corner each have their own vertex there.
    std::set<std::array<long, 3>> corners;
    for (int k = 0; k < 84; ++k) {
        const Vec3& x = pic.vertices[static_cast<size_t>(k)].frac;
        corners.insert({std::lround(x[0] * 1000), std::lround(x[1] * 1000), std::lround(x[2] * 1000)});
    }
    EXPECT_LT(corners.size(), 84u);
}

TEST(PolyPlace, ALoneAtomOnACornerGetsNoBallOfItsOwn) {
    const PolyhedronSpec na = naOctahedron();
    const LoneAtom cl{{0.5, 0, 0}, 2, 0.3, 5};
    const PolyPicture pic = buildPolyPicture(saltFrame(), std::span(&na, 1), std::span(&cl, 1));
    EXPECT_EQ(pic.vertices.size(), 84u);
    EXPECT_EQ(pic.triangles.size(), 112u);
}

TEST(PolyPlace, FullTablesStopThePictureWithTheirFault) {
    // An atom on a general position fills the vertex table.
    const PolyhedronSpec na = naOctahedron();
    const std::vector<LoneAtom> lone{{{0.11, 0.07, 0.31}, 3, 0.3, 5}, {{0.21, 0.13, 0.02}, 4, 0.3, 6}};
    PolyPicture pic = buildPolyPicture(saltFrame(), std::span(&na, 1), lone);
    EXPECT_EQ(pic.fault, PolyFault::vertices);
    EXPECT_EQ(pic.vertices.size(), static_cast<size_t>(kMaxPolyVertices));
    EXPECT_EQ(pic.triangles.size(), 112u + kMaxPolyVertices - 84u);
    EXPECT_EQ(polyFaultText(pic.fault), " parameter mxa or mxx too low 2000");
    // Eleven polyhedra: the first ten are placed.
    const std::vector<PolyhedronSpec> eleven(11, na);
    pic = buildPolyPicture(saltFrame(), eleven, {});
    EXPECT_EQ(pic.fault, PolyFault::polyhedra);
    EXPECT_EQ(pic.placed, 140);
    EXPECT_EQ(pic.triangles.back().group, 10);
    // The edge table: one more pair than it holds.
    std::vector<std::array<int, 2>> edges;
    for (int k = 0; k < kMaxPolyEdges; ++k) EXPECT_EQ(polyedg(kMaxPolyEdges, k + 1, k, edges), k);
    EXPECT_EQ(polyedg(kMaxPolyEdges, 0, 1, edges), 0);
    EXPECT_EQ(polyedg(kMaxPolyEdges, 0, 2, edges), -1);
}

TEST(PolyPlace, VertexTableTolerances) {
    std::vector<Vec3> table;
    Vec3 p{0.1, 0.2, 0.3};
    EXPECT_EQ(polyvtx(10, table, p), 0);
    Vec3 q{0.1 + 5e-6, 0.2, 0.3 + 5e-6};  // within 1e-5 in x-y distance and in z
    EXPECT_EQ(polyvtx(10, table, q), 0);
    Vec3 r{0.1 + 5e-6, 0.2, 0.3 + 2e-5};  // the same column, another height: moved onto the column
    EXPECT_EQ(polyvtx(10, table, r), 1);
    EXPECT_EQ(table[1][0], 0.1);
    Vec3 s{0.1 + 2e-5, 0.2, 0.3};
    EXPECT_EQ(polyvtx(2, table, s), -1);
}

TEST(PolyPlace, DrawingOrderAndEqualTriangles) {
    // Two triangles of one face and a point triangle at three depths.
    PolyPicture pic;
    pic.vertices.resize(5);
    Hull hull;
    hull.faces = {{0, 1, 2, 3}};
    const int ligands[] = {0, 1, 2, 3};
    ASSERT_EQ(polytri(hull, ligands, 4, pic.edges, pic.faces, pic.triangles), PolyFault::none);
    ASSERT_EQ(pic.triangles.size(), 2u);
    // The fan of a square: side, diagonal, side; then diagonal, side, side.
    EXPECT_GT(pic.triangles[0].edge[0], 0);
    EXPECT_LT(pic.triangles[0].edge[1], 0);
    EXPECT_LT(pic.triangles[1].edge[0], 0);
    EXPECT_GT(pic.triangles[1].edge[1], 0);
    pic.edges.push_back({4, 4});
    PolyTriangle point;
    point.edge = {static_cast<int>(pic.edges.size()), static_cast<int>(pic.edges.size()),
                  static_cast<int>(pic.edges.size())};
    point.colour = 7;
    pic.triangles.push_back(point);
    pic.triangles.push_back(point);  // the same triangle again: drawn once
    PolyTriangle hidden = point;
    hidden.colour = 0;  // not drawn
    pic.triangles.push_back(hidden);
    const std::vector<Vec3> view{{0, 0, -1}, {1, 0, -1}, {1, 1, 2}, {0, 1, 2}, {3, 3, 0.5}};
    const auto order = polysrt(pic, view, kNoPerspective);
    ASSERT_EQ(order.size(), 3u);
    // Far to near by the centroid's depth: (0,1,2) at 0, the point at 0.5, (0,2,3) at 1.
    EXPECT_EQ(order[0].face, 0);
    EXPECT_NEAR(order[0].key, 0.0, 1e-12);
    EXPECT_EQ(order[1].colour, 7);
    EXPECT_NEAR(order[2].key, 1.0, 1e-12);
    EXPECT_EQ(order[2].face, 0);
}

TEST(PolyPlace, FaceBrightness) {
    struct Case {
        const char* name;
        Vec3 a, b, c;
        int lo, hi;
    };
    const Case cases[] = {
        // Facing the viewer: lit by n.L = 0.7071, not left dark.
        {"face on", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 73, 73},
        {"face on, turned", {0, 0, 0}, {0, 1, 0}, {1, 0, 0}, 73, 73},
        {"edge on", {0, 0, 0}, {0, 1, 0}, {0, 0, 1}, 65, 65},
        {"toward the light", {0, 0, 0}, {0.3536, -0.6124, 0}, {0.7071, 0, -0.6124}, 99, 100},
        // Normal (-0.8, -0.2, 0.1): toward the viewer, away from the light.
        {"away from the light", {0, 0, 0}, {0.1, 0, 0.8}, {-0.16, 0.65, 0.02}, 10, 10},
        {"seen from behind", {0, 0, 0}, {-0.16, 0.65, 0.02}, {0.1, 0, 0.8}, 10, 10},
        {"no area", {0, 0, 0}, {1, 1, 1}, {2, 2, 2}, 10, 10},
    };
    for (const Case& c : cases) {
        const int b = faceBrightness(std::array<Vec3, 3>{c.a, c.b, c.c});
        EXPECT_GE(b, c.lo) << c.name;
        EXPECT_LE(b, c.hi) << c.name;
    }
    // A face with corners in a line along a side: lit as the whole face.
    const std::array<Vec3, 5> square{Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{2, 0, 0}, Vec3{2, 2, 0}, Vec3{0, 2, 0}};
    EXPECT_EQ(faceBrightness(square), 73);
}

}  // namespace
}  // namespace zix::model
