// The picture of the coordination polyhedra as kernels: each polyhedron
// repeated by the space-group symmetry over the widened unit cell, its
// ligand images as vertices, its faces cut into triangles; the atoms that
// belong to no polyhedron repeated the same way as point triangles; the
// triangles ordered back to front and the shade of a face. Atom and vertex
// pairs are stored as two integers.
#pragma once

#include <array>
#include <span>
#include <string>
#include <vector>

#include "model/packing.h"
#include "model/polyhull.h"
#include "model/store.h"

namespace zix::model {

inline constexpr int kMaxPolyVertices = 2000;   // vertex and centre-image tables
inline constexpr int kMaxPolyEdges = 6000;      // edge table
inline constexpr int kMaxPolyTriangles = 4000;  // triangle table
inline constexpr int kMaxPolyhedra = 10;        // polyhedra of a picture (one colour each)

// The light of the shaded faces (a unit vector toward the light).
inline constexpr Vec3 kPolyLight{0.6124, 0.3536, 0.7071};

// Where the polyhedra are repeated: the symmetry (every operator, both
// halves of a centrosymmetric group, and the centring vectors), the box in
// fractional coordinates (xmin, ymin, zmin, xmax, ymax, zmax), the cell
// translations tried along a, b, c, and the orthogonalisation matrix of
// the hulls.
struct PolyFrame {
    PackingSymmetry sym;
    std::array<double, 6> box{};
    std::array<int, 3> cells{1, 1, 1};
    Mat3 orth{};
};

// polyset's frame of a cell (a, b, c in Angstrom, angles in degrees): b
// along y, the box widened by 2.8 Angstrom on each side and the translation
// counts that cover it.
PolyFrame polyFrame(const std::array<double, 6>& cell, const PackingSymmetry& sym);

// One polyhedron: its central atom and ligands in fractional coordinates
// with their source atoms (atoms of the unexpanded model), and its colour.
struct PolyhedronSpec {
    Vec3 centre{};
    int centreSource = 0;
    std::vector<Vec3> ligands;
    std::vector<int> ligandSources;
    int colour = 1;
};
// An atom drawn as a ball beside the polyhedra.
struct LoneAtom {
    Vec3 frac{};
    int source = 0;
    double radius = 0.0;
    int colour = 1;
};

struct PolyVertex {
    Vec3 frac{};
    int source = 0;
    double radius = 0.0;  // display radius of a lone atom's image, 0 for a ligand image
};
// A triangle: its three edges (signed: a negative edge is a diagonal of the
// face's fan, not a side), the polyhedron or lone atom it belongs to (q,
// 1-based, lone atoms after the polyhedra) and the placement (n), the face
// it cuts (an index into the faces, -1 for a point triangle) and its
// colour (0: not drawn).
struct PolyTriangle {
    std::array<int, 3> edge{};
    int group = 0;
    int placement = 0;
    int face = -1;
    int colour = 0;
    // Filled by the ordering: the projected centroid, the largest x-y
    // distance from it to a vertex, the depth key.
    Vec3 centroid{};
    double reach = 0.0;
    double key = 0.0;
};

enum class PolyFault { none, vertices, edges, triangles, polyhedra };

// The picture: vertex numbers, edge numbers and face vertex lists are
// 0-based positions in their tables.
struct PolyPicture {
    std::vector<PolyVertex> vertices;
    std::vector<std::array<int, 2>> edges;  // smaller vertex first
    std::vector<PolyTriangle> triangles;
    std::vector<std::vector<int>> faces;    // the vertices of each placed face, in polygon order
    int polyhedronVertices = 0;             // vertices that belong to polyhedra (they come first)
    int placed = 0;                         // placements (the running number n)
    PolyFault fault = PolyFault::none;      // the table that ran full; the picture stops there
};

// polyvtx: the number of the entry of the table equal to the point (the
// same within dx^2 + dy^2 <= 1e-10 and |dz| < 1e-5), appending it when new;
// -1 when the table holds `limit` entries already. A match in x and y alone
// moves the searched point onto that entry's x and y.
int polyvtx(int limit, std::vector<Vec3>& table, Vec3& point);

// polyedg: the number of edge (a, b), appended when new; -1 when the table
// is full.
int polyedg(int limit, int a, int b, std::vector<std::array<int, 2>>& table);

// The whole picture: the polyhedra in order (at most kMaxPolyhedra), each
// with the hull of its ligands, then the lone atoms.
PolyPicture buildPolyPicture(const PolyFrame& frame, std::span<const PolyhedronSpec> polyhedra,
                             std::span<const LoneAtom> lone);

// The triangles of one placement of a hull: the fan of each face on the
// given vertices (the ligand images in ligand order), each with its three
// signed edges; the faces are appended to `faces`. The fault names the
// table that ran full.
PolyFault polytri(const Hull& hull, std::span<const int> vertexOfLigand, int colour,
                  std::vector<std::array<int, 2>>& edges, std::vector<std::vector<int>>& faces,
                  std::vector<PolyTriangle>& out);

// The triangles in drawing order for the vertices' view positions (same
// numbering as the picture's vertices) and the perspective distance D:
// drawn triangles only, equal triangles once, far to near (with
// perspective: each placed polyhedron by its own nearest part).
std::vector<PolyTriangle> polysrt(const PolyPicture& picture, std::span<const Vec3> view, double d);

// The three vertices of a triangle, in the order of its edges.
std::array<int, 3> triangleVertices(const PolyPicture& picture, const PolyTriangle& t);

// The brightness of a face from its corners in the view frame, in polygon
// order: its normal (taken over the whole polygon, so that corners in a
// line do not matter) turned toward the viewer, lit by the light (10 ..
// 100; 10 for a face without area).
int faceBrightness(std::span<const Vec3> corners);

// The listing line of a full table or of too many polyhedra.
std::string polyFaultText(PolyFault fault);

}  // namespace zix::model
