// The geometry of the model window's building actions as kernels: values
// in, a result out. Each works in any Cartesian frame (the view frame of the
// model store or the crystal frame of the peak table), since every
// construction is one of distances, midpoints and turns.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <vector>

#include "model/store.h"

namespace zix::model {

// Below this length (Angstrom) a direction that a construction divides by
// is taken as missing: the geometry is refused.
inline constexpr double kDegenerateLength = 1e-4;

// One pass of the ring fit of six atoms p (in pick order) to a regular
// hexagon of edge b in their least-squares plane. The centre is put on the
// line from p[0] toward the centroid, b from p[0]; five 60-degree turns
// about the plane's normal (the principal axis of least spread) give the
// other vertices, each taken by the atom then nearest to it. ok is false,
// and xyz is p unchanged, when the centroid lies on p[0], the six atoms lie
// on a line (no plane), or the vertices do not fall to the other five
// atoms one each.
struct RingFit {
    bool ok = false;
    std::array<Vec3, 6> xyz{};  // new positions, in pick order
    Vec3 normal{};              // axis of the turns (unit)
};
RingFit ringFitPass(const std::array<Vec3, 6>& p, double b);

// The arrangement of the picked atoms of a ring completion (cases 1..6, as
// the case panel numbers them) found from the bonds between them: the
// picks in the order that ringVertices takes them, as indices into the
// pick list (0-based). ok false when the bonds do not fit the case.
//   case 1: E1, M, E2 (a chain)          case 4: A, B, C, D (a chain)
//   case 2: P1, P2, P3 (no bonds)        case 5: E1, M, E2, I (I opposite M)
//   case 3: A, B, I (pair A-B, I alone)  case 6: E1, N1, C, N2, E2 (a chain)
// In case 3 A is the pair atom farther from I (the first pick on equal
// distances), which needs the positions of the picks.
struct RingRoles {
    bool ok = false;
    std::vector<int> given;
};
// bonds: pairs of pick indices (0-based), each a bond between two picks.
RingRoles ringRoles(int ringCase, int picks, std::span<const std::array<int, 2>> bonds,
                    std::span<const Vec3> positions);

// Number of picks and of new atoms of a case (0 for an unknown case).
int ringCasePicks(int ringCase);
int ringCaseNewAtoms(int ringCase);

// The missing vertices of the ring from the given atoms in role order and
// the bond length b; empty for an unknown case or when a vertex could not
// be computed (coincident atoms).
std::vector<Vec3> ringVertices(int ringCase, std::span<const Vec3> given, double b);

// The new bonds of a case: pairs of references, a value g >= 0 the given
// atom g (role order), a value -k the k-th new atom.
std::vector<std::array<int, 2>> ringNewBonds(int ringCase);

// The substituent of M on the outer bisector of E1-M-E2 at the distance b;
// none when M lies midway between E1 and E2 (no bisector).
std::optional<Vec3> bisectorAtom(const Vec3& e1, const Vec3& m, const Vec3& e2, double b);

// The two atoms that complete the regular tetrahedron around A with P1 and
// P2 (same edge as P1-P2): N_j = 2A - m - R (P_j - m), m the midpoint of P1
// and P2, R the quarter turn about the axis from A to m. None when A lies on
// m, P1 on P2, or P1 or P2 on A.
std::optional<std::array<Vec3, 2>> tetrahedronAtoms(const Vec3& a, const Vec3& p1, const Vec3& p2);

}  // namespace zix::model
