// The convex hull of a coordination polyhedron as a kernel: every triple of
// ligands is tried as a face plane, the ligands on a plane with all others
// on one side make a face, put in polygon order. The ligands are few (at
// most 96), so the exhaustive search is cheap enough.
#pragma once

#include <array>
#include <span>
#include <vector>

#include "model/store.h"

namespace zix::model {

inline constexpr int kMaxLigands = 96;       // ligands of one polyhedron
inline constexpr int kMaxHullFaces = 96;     // faces of one polyhedron
inline constexpr int kMaxFaceVertices = 12;  // vertices of one face

// Why a hull has no faces although it was asked for.
enum class HullFault { none, tooManyLigands, faceTooLarge, tooManyFaces };

// The faces of a hull, each its ligand numbers (0-based positions in the
// input) in polygon order, the lowest-numbered ligand of the face first.
struct Hull {
    std::vector<std::vector<int>> faces;
    HullFault fault = HullFault::none;
};

// The faces of the convex hull of the points p (fractional), turned into
// Angstrom by the orthogonalisation matrix M (column after column). Three
// or more collinear points, or fewer than three points, give no face.
Hull convexHull(const Mat3& m, std::span<const Vec3> p);

// polyfac: the polygon order of k coplanar points from their in-plane
// coordinates: positions 0..k-1 along the polygon's boundary, starting with
// the lowest position on it. A point inside the polygon, or one that a
// longer side passes through, is only kept when it is a corner or lies on a
// side between two others; the result holds each boundary point once.
std::vector<int> polyfac(std::span<const std::array<double, 2>> uv);

// polyhull: the hull of the ligands as convexHull gives it, with the
// reason for an empty one written on the listing.
Hull polyhull(const Mat3& m, std::span<const Vec3> p);

}  // namespace zix::model
