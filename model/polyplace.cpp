/*
 * Places polyhedra and lone atoms, with their symmetry images in a box somewhat larger than the
 * unit cell, into one picture, and orders and shades its triangles for drawing. polyFrame supplies
 * the matrix and box, buildPolyPicture passes each position through forEachImage and fills the
 * tables, and polysrt works on the finished picture with the vertices in view coordinates. The
 * tables refer to each other by index: triangles hold signed edge numbers counted from 1, edges
 * hold vertex numbers counted from 0. Entries must therefore not be moved or removed once made. A
 * full table ends the build with a fault and keeps what was placed before.
 */
#include "model/polyplace.h"

#include <algorithm>
#include <cmath>

#include "model/view.h"

namespace zix::model {

namespace {

Vec3 add(const Vec3& a, const Vec3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
Vec3 sub(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

// An angle within 0.01 degree of 90 counts as exactly 90.
std::array<double, 2> cosSin(double degrees) {
    // The library cosine of 90 degrees is a tiny non-zero number, which would leave the axes of a
    // rectangular cell slightly skewed.
    if (std::fabs(degrees - 90.0) < 0.01) return {0.0, 1.0};
    const double r = degrees * 3.14159265358979323846 / 180.0;
    return {std::cos(r), std::sin(r)};
}
// Clears rounding residue from matrix elements that should vanish.
double dropTiny(double x) { return std::fabs(x) < 1.0e-10 ? 0.0 : x; }

// The images of one position in the box, in the order of the sign, the
// operator, the centring vector and the cell shifts: each with the
// translation T that took the position there (rotation R, T = t + c - k +
// (S, U, V)). The visitor returns false to stop.
template <class Visit>
bool forEachImage(const PolyFrame& f, const Vec3& x, Visit visit) {
    // The zero vector stands first, so each operator is also applied without centring, even when
    // the centring list is empty.
    std::vector<Vec3> centring{{0.0, 0.0, 0.0}};
    centring.insert(centring.end(), f.sym.centring.begin(), f.sym.centring.end());
    const auto& box = f.box;
    for (size_t op = 0; op < f.sym.rot.size(); ++op) {
        const Mat3& r = f.sym.rot[op];
        for (const Vec3& c : centring) {
            Vec3 t = add(f.sym.trn[op], c);
            Vec3 xp = add(mxv3(r, x), t);
            // Just below the box along each axis.
            for (int i = 0; i < 3; ++i) {
                // The start must lie below the lower bound because the shifts begin at 1. Each
                // step changes t by the same amount, so rotating x and adding t still gives xp.
                while (xp[i] >= box[i]) {
                    xp[i] -= 1.0;
                    t[i] -= 1.0;
                }
                // The slack above 1 keeps a point exactly one cell below the bound where it is.
                // Stepping it up to the bound would make the first shift land one cell higher and
                // lose the image on the bound itself.
                while (xp[i] + 1.00001 <= box[i]) {
                    xp[i] += 1.0;
                    t[i] += 1.0;
                }
            }
            // With a box from -0.28 to 1.28 and two shifts, x = 0.1 starts at -0.9 and gives 0.1
            // and 1.1, both inside; x = 0.5 starts at -0.5 and gives 0.5 and 1.5, of which the
            // second is skipped.
            for (int s = 1; s <= f.cells[0]; ++s) {
                const double yx = xp[0] + s;
                if (yx < box[0] || yx > box[3]) continue;
                for (int u = 1; u <= f.cells[1]; ++u) {
                    const double yy = xp[1] + u;
                    if (yy < box[1] || yy > box[4]) continue;
                    for (int v = 1; v <= f.cells[2]; ++v) {
                        const double yz = xp[2] + v;
                        if (yz < box[2] || yz > box[5]) continue;
                        // The complete translation is passed on so that the visitor can move other
                        // points, such as the ligands of a centre, by the same operation.
                        const Vec3 shift{t[0] + s, t[1] + u, t[2] + v};
                        if (!visit(Vec3{yx, yy, yz}, r, shift)) return false;
                    }
                }
            }
        }
    }
    return true;
}

// Ignores the sign that marks a diagonal and undoes the count from 1. polysrt uses the sum of the
// end vertices as its sort key for the edges of a triangle.
int vertexSum(const std::vector<std::array<int, 2>>& edges, int signedEdge) {
    const auto& e = edges[static_cast<size_t>(std::abs(signedEdge) - 1)];
    return e[0] + e[1];
}

}  // namespace

PolyFrame polyFrame(const std::array<double, 6>& cell, const PackingSymmetry& sym) {
    PolyFrame f;
    f.sym = sym;
    const double a = cell[0], b = cell[1], c = cell[2];
    const auto [ca, sa] = cosSin(cell[3]);
    const auto [cb, sb] = cosSin(cell[4]);
    const auto [cg, sg] = cosSin(cell[5]);
    (void)sa;
    (void)sb;
    // Volume of a cell with unit edges and these angles. Rounding can push the radicand of a
    // nearly flat cell below zero, hence the lower limit.
    const double v = std::sqrt(std::max(0.0, 1.0 - ca * ca - cb * cb - cg * cg + 2.0 * ca * cb * cg));
    Mat3& m = f.orth;  // column after column
    m = {};
    // The b axis lies along y and the a axis in the xy plane. The sine of gamma divides two
    // elements below, so gamma must not be 0 or 180 degrees.
    m[0] = a * sg;
    m[1] = dropTiny(a * cg);
    m[4] = b;
    m[6] = dropTiny(c * (cb - cg * ca) / sg);
    m[7] = dropTiny(c * ca);
    m[8] = c * v / sg;
    for (int i = 0; i < 3; ++i) {
        // The margin is a fixed length turned into a fraction of this edge, so short cells get a
        // wider box in fractional terms. An edge of 10 gives 0.28, a box from -0.28 to 1.28, and
        // trunc(2.5601) = 2 shifts.
        const double margin = 2.8 / cell[static_cast<size_t>(i)];
        f.box[static_cast<size_t>(i)] = -margin;
        f.box[static_cast<size_t>(i + 3)] = 1.0 + margin;
        f.cells[static_cast<size_t>(i)] = static_cast<int>(std::trunc(1.0 + 2.0 * margin + 1.0001));
    }
    return f;
}

// Returns the index of the point in the table, adding it when new. A new point gets the old table
// size as its index, which is how callers tell it from a known one. The result is -1 when a new
// point no longer fits; known points are still found in a full table.
int polyvtx(int limit, std::vector<Vec3>& table, Vec3& point) {
    const int n = static_cast<int>(table.size());
    for (int i = 0; i < n; ++i) {
        const Vec3& e = table[static_cast<size_t>(i)];
        const double dx = e[0] - point[0], dy = e[1] - point[1];
        if (dx * dx + dy * dy > 1.0e-10) continue;
        // Agreement in x and y alone already pulls the point onto the stored values, even when z
        // differs, so points stacked along z share exactly equal x and y.
        point[0] = e[0];
        point[1] = e[1];
        if (std::fabs(e[2] - point[2]) < 1.0e-5) return i;
    }
    if (n >= limit) return -1;
    table.push_back(point);
    return n;
}

// Sorting the ends makes (5,2) and (2,5) the same edge. Both ends may be equal, which
// buildPolyPicture uses to represent a lone atom. Returns the index counted from 0, or -1 when a
// new edge does not fit.
int polyedg(int limit, int a, int b, std::vector<std::array<int, 2>>& table) {
    const std::array<int, 2> e{std::min(a, b), std::max(a, b)};
    const auto it = std::find(table.begin(), table.end(), e);
    if (it != table.end()) return static_cast<int>(it - table.begin());
    if (static_cast<int>(table.size()) >= limit) return -1;
    table.push_back(e);
    return static_cast<int>(table.size()) - 1;
}

// Cuts each face into a fan of triangles from its first vertex. On a fault the edges and faces
// added so far stay in the caller's tables.
PolyFault polytri(const Hull& hull, std::span<const int> vertexOfLigand, int colour,
                  std::vector<std::array<int, 2>>& edges, std::vector<std::vector<int>>& faces,
                  std::vector<PolyTriangle>& out) {
    for (const auto& face : hull.faces) {
        std::vector<int> v;
        for (int l : face) v.push_back(vertexOfLigand[static_cast<size_t>(l)]);
        const int nv = static_cast<int>(v.size());
        const int faceIndex = static_cast<int>(faces.size());
        faces.push_back(v);
        for (int t = 2; t < nv; ++t) {
            // Edge numbers 1-based, negative for a diagonal of the fan.
            const int e1 = polyedg(kMaxPolyEdges, v[0], v[static_cast<size_t>(t - 1)], edges);
            const int e2 = polyedg(kMaxPolyEdges, v[0], v[static_cast<size_t>(t)], edges);
            const int e3 = polyedg(kMaxPolyEdges, v[static_cast<size_t>(t - 1)], v[static_cast<size_t>(t)], edges);
            if (e1 < 0 || e2 < 0 || e3 < 0) return PolyFault::edges;
            if (static_cast<int>(out.size()) >= kMaxPolyTriangles) return PolyFault::triangles;
            PolyTriangle tri;
            // Counting from 1 leaves room for a sign on every edge. A face of five vertices gives
            // the triangles 0-1-2, 0-2-3 and 0-3-4; the edges 0-2 and 0-3 are negative in both
            // triangles that share them, the five outer edges positive.
            tri.edge = {t == 2 ? e1 + 1 : -(e1 + 1), t == nv - 1 ? e2 + 1 : -(e2 + 1), e3 + 1};
            tri.face = faceIndex;
            tri.colour = colour;
            out.push_back(tri);
        }
    }
    return PolyFault::none;
}

PolyPicture buildPolyPicture(const PolyFrame& frame, std::span<const PolyhedronSpec> polyhedra,
                             std::span<const LoneAtom> lone) {
    PolyPicture pic;
    std::vector<Vec3> vertexFrac;
    auto fail = [&](PolyFault f) {
        pic.fault = f;
        return pic;
    };
    const int count = std::min<int>(static_cast<int>(polyhedra.size()), kMaxPolyhedra);
    for (int p = 0; p < count; ++p) {
        const PolyhedronSpec& poly = polyhedra[static_cast<size_t>(p)];
        // Faces are lists of ligand numbers, so the hull of the original ligands serves every
        // symmetry image.
        const Hull hull = convexHull(frame.orth, poly.ligands);
        std::vector<Vec3> centres;
        PolyFault fault = PolyFault::none;
        forEachImage(frame, poly.centre, [&](Vec3 y, const Mat3& r, const Vec3& shift) {
            const int before = static_cast<int>(centres.size());
            // A centre on a symmetry element is reached by several operators. With inversion, a
            // centre at the origin comes up twice at the same place, and the second visit must not
            // add the polyhedron again. The table is local to this polyhedron.
            const int at = polyvtx(kMaxPolyVertices, centres, y);
            if (at < 0) {
                fault = PolyFault::vertices;
                return false;
            }
            if (at < before) return true;  // placed already
            std::vector<int> vertexOfLigand;
            for (size_t l = 0; l < poly.ligands.size(); ++l) {
                if (static_cast<int>(vertexFrac.size()) >= kMaxPolyVertices) {
                    fault = PolyFault::vertices;
                    return false;
                }
                // Ligands follow the operation of their centre and are not tested against the box,
                // so a polyhedron whose centre is inside is complete even where it sticks out.
                const Vec3 image = add(mxv3(r, poly.ligands[l]), shift);
                vertexOfLigand.push_back(static_cast<int>(vertexFrac.size()));
                // vertexFrac and pic.vertices grow together, since an index from one is used in
                // the other. Ligands are appended without a search, so polyhedra sharing a ligand
                // have separate vertices there.
                vertexFrac.push_back(image);
                pic.vertices.push_back({image, poly.ligandSources[l], 0.0});
            }
            std::vector<PolyTriangle> made;
            fault = polytri(hull, vertexOfLigand, poly.colour, pic.edges, pic.faces, made);
            if (fault != PolyFault::none) return false;
            ++pic.placed;
            for (PolyTriangle& t : made) {
                // Colour 0 leaves out the triangles only; the vertices, edges and faces of this
                // image remain in the picture.
                if (t.colour == 0) continue;
                if (static_cast<int>(pic.triangles.size()) >= kMaxPolyTriangles) {
                    fault = PolyFault::triangles;
                    return false;
                }
                t.group = p + 1;
                t.placement = pic.placed;
                pic.triangles.push_back(t);
            }
            return true;
        });
        // Marks where the vertices of the polyhedra end and those of the lone atoms begin. It is
        // set before the fault check so that it also holds for a picture cut short.
        pic.polyhedronVertices = static_cast<int>(pic.vertices.size());
        if (fault != PolyFault::none) return fail(fault);
    }
    int q = count;
    for (const LoneAtom& atom : lone) {
        ++q;
        PolyFault fault = PolyFault::none;
        forEachImage(frame, atom.frac, [&](Vec3 y, const Mat3&, const Vec3&) {
            const int before = static_cast<int>(vertexFrac.size());
            // The search covers the polyhedron vertices too, so a lone atom that coincides with
            // one, or with an earlier lone atom, is not placed again.
            const int v = polyvtx(kMaxPolyVertices, vertexFrac, y);
            if (v < 0) {
                fault = PolyFault::vertices;
                return false;
            }
            if (v < before) return true;
            pic.vertices.push_back({y, atom.source, atom.radius});
            // A lone atom becomes an edge from the vertex to itself and a triangle using that edge
            // three times, so that it is sorted by depth in the same list as the faces.
            const int e = polyedg(kMaxPolyEdges, v, v, pic.edges);
            if (e < 0) {
                fault = PolyFault::edges;
                return false;
            }
            if (static_cast<int>(pic.triangles.size()) >= kMaxPolyTriangles) {
                fault = PolyFault::triangles;
                return false;
            }
            ++pic.placed;
            PolyTriangle t;
            t.edge = {e + 1, e + 1, e + 1};
            // Groups continue after those of the polyhedra: with 3 polyhedra the first lone atom
            // is group 4.
            t.group = q;
            t.placement = pic.placed;
            t.colour = atom.colour;
            pic.triangles.push_back(t);
            return true;
        });
        if (fault != PolyFault::none) return fail(fault);
    }
    // Excess polyhedra do not stop the build. This fault is set last, so it appears only when no
    // table ran full.
    if (static_cast<int>(polyhedra.size()) > kMaxPolyhedra) pic.fault = PolyFault::polyhedra;
    return pic;
}

// Collects the distinct ends of the three edges in edge order, so the corner order changes when
// the edges are sorted. A lone atom has a single distinct end, and its vertex is returned three
// times.
std::array<int, 3> triangleVertices(const PolyPicture& picture, const PolyTriangle& t) {
    std::array<int, 3> v{-1, -1, -1};
    int n = 0;
    for (int e : t.edge)
        for (int end : picture.edges[static_cast<size_t>(std::abs(e) - 1)])
            if (n < 3 && std::find(v.begin(), v.begin() + n, end) == v.begin() + n) v[static_cast<size_t>(n++)] = end;
    for (int i = n; i < 3; ++i) v[static_cast<size_t>(i)] = v[0];
    return v;
}

std::vector<PolyTriangle> polysrt(const PolyPicture& picture, std::span<const Vec3> view, double d) {
    const bool perspective = d < 201.0;
    std::vector<PolyTriangle> tri = picture.triangles;
    // The distance correction further down treats each placed object as one run of neighbouring
    // entries, so group and placement must be contiguous here.
    if (perspective)
        std::stable_sort(tri.begin(), tri.end(), [](const PolyTriangle& a, const PolyTriangle& b) {
            return a.group != b.group ? a.group < b.group : a.placement < b.placement;
        });
    // polypush: edge order, projected centroid and depth, equal triangles once.
    std::vector<PolyTriangle> kept;
    kept.reserve(tri.size());
    for (PolyTriangle t : tri) {
        if (t.colour == 0) continue;
        // For vertices a < b < c the sums a+b, a+c and b+c are distinct and ascending, so a
        // triangle has one edge order however it was built. The comparison for duplicates depends
        // on this.
        std::stable_sort(t.edge.begin(), t.edge.end(), [&](int a, int b) {
            return vertexSum(picture.edges, a) < vertexSum(picture.edges, b);
        });
        const auto v = triangleVertices(picture, t);
        Vec3 c{};
        for (int k : v) c = add(c, view[static_cast<size_t>(k)]);
        c = {c[0] / 3.0, c[1] / 3.0, c[2] / 3.0};
        const double f = 1.0 / (1.0 + c[2] / d);
        t.centroid = {c[0] * f, c[1] * f, c[2]};
        t.reach = 0.0;
        for (int k : v) {
            const Vec3& p = view[static_cast<size_t>(k)];
            // Corners are scaled with the factor of the centroid and not their own depth, so reach
            // is an approximate radius around the projected centroid.
            t.reach = std::max(t.reach, std::hypot(p[0] * f - t.centroid[0], p[1] * f - t.centroid[1]));
        }
        t.key = c[2];
        const bool twice = std::any_of(kept.begin(), kept.end(), [&](const PolyTriangle& o) { return o.edge == t.edge; });
        if (!twice) kept.push_back(t);
    }
    if (perspective && !kept.empty()) {
        double zmax = kept[0].key;
        for (const auto& t : kept) zmax = std::max(zmax, t.key);
        // Depths now count from the highest centroid, which gets 0; the rest are negative.
        for (auto& t : kept) t.key -= zmax;
        for (size_t first = 0; first < kept.size();) {
            size_t last = first;
            double zp = kept[first].key;
            while (last + 1 < kept.size() && kept[last + 1].group == kept[first].group &&
                   kept[last + 1].placement == kept[first].placement)
                zp = std::max(zp, kept[++last].key);
            // The eye point sits above the highest centroid of this object, on the axis, so it
            // moves from object to object.
            const Vec3 eye{0.0, 0.0, zp + 70.0};
            for (size_t i = first; i <= last; ++i) {
                const Vec3 c{kept[i].centroid[0], kept[i].centroid[1], kept[i].key};
                const Vec3 dv = sub(c, eye);
                // Subtracting the distance ranks triangles away from the axis lower. With zp = 0,
                // a key of 0 on the axis becomes -70, while the same depth 10 units to the side
                // becomes about -70.7 and comes earlier in the list.
                kept[i].key -= std::sqrt(dv[0] * dv[0] + dv[1] * dv[1] + dv[2] * dv[2]);
            }
            first = last + 1;
        }
    }
    // Ascending keys put the lowest depth first, and equal keys keep their previous order.
    std::stable_sort(kept.begin(), kept.end(), [](const PolyTriangle& a, const PolyTriangle& b) { return a.key < b.key; });
    return kept;
}

int faceBrightness(std::span<const Vec3> corners) {
    // Newell's normal: for a triangle (B - A) x (C - A).
    Vec3 n{};
    const size_t k = corners.size();
    for (size_t i = 0; i < k; ++i) {
        const Vec3& p = corners[i];
        const Vec3& q = corners[(i + 1) % k];
        n[0] += (p[1] - q[1]) * (p[2] + q[2]);
        n[1] += (p[2] - q[2]) * (p[0] + q[0]);
        n[2] += (p[0] - q[0]) * (p[1] + q[1]);
    }
    const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // Fewer than three corners, or corners on one line, have no normal and get the lowest
    // brightness. The negated test also catches a length that is not a number.
    if (!(len > 0.0)) return 10;
    // The normal is turned towards positive z, so the direction in which the corners run does not
    // affect the shade.
    const double s = n[2] < 0.0 ? -1.0 / len : 1.0 / len;
    n = {n[0] * s, n[1] * s, n[2] * s};
    const double lit = n[0] * kPolyLight[0] + n[1] * kPolyLight[1] + n[2] * kPolyLight[2];
    // Faces turned away from the light stay at 10 instead of going black; a product of 0.5 gives
    // 55 and 1 gives 100.
    return static_cast<int>(std::trunc(90.0 * std::max(lit, 0.0) + 10.0));
}

std::string polyFaultText(PolyFault fault) {
    switch (fault) {
        case PolyFault::vertices: return " parameter mxa or mxx too low " + std::to_string(kMaxPolyVertices);
        case PolyFault::edges: return " parameter mxl too low";
        case PolyFault::triangles: return " parameter mxt too low";
        case PolyFault::polyhedra:
            return " More than " + std::to_string(kMaxPolyhedra) + " polyhedra: only the first " +
                   std::to_string(kMaxPolyhedra) + " are drawn";
        case PolyFault::none: break;
    }
    // No fault gives an empty text.
    return {};
}

}  // namespace zix::model
