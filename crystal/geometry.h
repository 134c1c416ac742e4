// Geometric, bond-list and text helpers shared by the peak interpretation
// (phasing/), the refinement and its reports (refine/) and the model window
// (model/): vector and metric arithmetic on fractional coordinates, the
// lattice-centring translations, the 3 x 3 transpose, the transformation of
// displacement tensors, the merging of bond lists, a record sort in the work
// store and the label and free-format text helpers.
//
// They live in crystal/ because every folder that uses them stands above it
// (phasing < refine < model) while they need only the work store and the
// data-line reader of lists/ below; the cell metric and the space group they
// work with are crystal data.
//
// Conventions: a vector is three doubles, a 3 x 3 matrix nine doubles row
// after row. G is the direct metric tensor of the cell (G(i,k) = a_i . a_k),
// G* the reciprocal one. Coordinates are fractional, lengths in Angstrom,
// angles in radians unless a routine says otherwise. None of the routines
// keeps state; every array is passed by the caller.
#pragma once

#include <array>
#include <span>
#include <string>
#include <vector>

#include "lists/coordinates.h"
#include "platform/word.h"

namespace zix::crystal {

using Vec3 = std::array<double, 3>;
using Mat3 = std::array<double, 9>;  // row after row

// ------------------------------------------------------------ vectors

// p + (q - p) t.
Vec3 vinter(const Vec3& p, const Vec3& q, double t);
// Distance between the points a and b in the metric G.
double vdist(const Mat3& g, const Vec3& a, const Vec3& b);
// Angle a-c-b in radians (0 when a or b coincides with c).
double vangl(const Mat3& g, const Vec3& c, const Vec3& a, const Vec3& b);
// Midpoint of the two points at unit distance from c towards a and towards b.
Vec3 vbisec(const Mat3& g, const Vec3& c, const Vec3& a, const Vec3& b);
// Scalar product of two fractional vectors in the metric G.
double gdot(const Mat3& g, const Vec3& x, const Vec3& y);
// r(k) = sum over j of M(k, j) v(j).
Vec3 rowmv3(const Mat3& m, const Vec3& v);
inline Vec3 rowmv3(const lists::Mat33& m, const Vec3& v) { return rowmv3(m.rows(), v); }
// The transpose of A.
Mat3 trans3(const Mat3& a);
// Divides v and its metric image w by sqrt(v . w); false (nothing changed)
// when v . w is not positive.
bool vunit(Vec3& v, Vec3& w);
// (u x v) sqrt(det M): with M = G two fractional vectors give the
// reciprocal components of their cross product, with M = G* two reciprocal
// vectors the fractional components of theirs.
Vec3 vcross(const Mat3& m, const Vec3& u, const Vec3& v);
// a - b.
Vec3 vsub(const Vec3& a, const Vec3& b);
// a . b without metric.
double vdot(const Vec3& a, const Vec3& b);
// Determinant.
double det3(const Mat3& m);
// a G b.
double qform(const Mat3& g, const Vec3& a, const Vec3& b);

// A plane: unit normal in reciprocal components (words 0..2) and its
// distance from the origin, normal . point (word 3).
using Plane = std::array<double, 4>;
// Plane through a, c, b with its normal along (a - c) x (b - c); false
// (plane all zero) when the three points lie on a line.
bool plane3(const Vec3& a, const Vec3& c, const Vec3& b, const Mat3& g, const Mat3& gstar, Plane& p);
// Plane through c perpendicular to the line b-a, normal G (a - b) made
// unit; false (plane all zero) when a and b coincide.
bool planep(const Vec3& a, const Vec3& b, const Vec3& c, const Mat3& g, Plane& p);

// ------------------------------------------------------------ lattice and tensors

// The lattice translations of a centred cell: vector 1 is (0, 0, 0), then
// the centring vectors; count is the number of lattice points.
struct LatticeTranslations {
    int count = 1;
    std::array<Vec3, 4> t{};
};
// Translations of the lattice code of list 2 (1 P, 2 I, 3 R, 4 F, 5 A, 6 B,
// 7 C); any other code is P.
LatticeTranslations lattr(int latticeCode);

// The displacement coefficients b11, b12, b13, b22, b23, b33 (each cross
// term taken once) transformed as the tensor M S Mt; M row after row.
std::array<double, 6> anitrf(const Mat3& m, const std::array<double, 6>& tensor);
inline std::array<double, 6> anitrf(const lists::Mat33& m, const std::array<double, 6>& tensor) {
    return anitrf(m.rows(), tensor);
}

// ------------------------------------------------------------ bond lists

// One bond: first atom, second atom, code (1 bond, 0 bond to a placed
// hydrogen atom, -1 bond suppressed by the user).
struct BondTriple {
    int first = 0, second = 0, code = 0;
    bool operator==(const BondTriple&) const = default;
};

// Merges the triples of `source` whose code is 1 or -1 into `destination`,
// which stays sorted by first and then second atom: an equal pair takes the
// new code, another pair is inserted at its place. Returns 0, or -1 when the
// merged list would hold more than `capacity` triples; the destination is
// then left as it was.
int bndmrg(std::vector<BondTriple>& destination, std::span<const BondTriple> source, int capacity);

// Width of the bond table of list 5 held as `words` (the entries behind the
// count word, `count` of them): 3 when every third word of the three-word
// reading is 0, 1 or -1, else 2 (the older two-word form).
int conwid(std::span<const int> words, int count);
// The older two-word table (atom, atom) rewritten as three-word entries
// (atom, atom, 0).
std::vector<BondTriple> widenBondTable(std::span<const int> words, int count);

// ------------------------------------------------------------ work store

// Copies n words of the work store from `index` into `array`, and back.
// Return 0, or -1 when the words do not lie inside the work store or the
// array is shorter than n (nothing copied).
int wsget(int index, std::span<platform::Word> array, int n);
// Copies n words of the array into the work store at index.
int wsput(int index, std::span<const platform::Word> array, int n);

// Sorts `count` records of `width` words of the work store from `first` by
// the integer at position |key| of each record, ascending, descending when
// key < 0 (Shell sort, gaps count/2 ... 1, each repeated until no
// exchange). Leaves |key| - 1 in key. Returns 0, or -1 when the records do
// not lie inside the work store or the key lies outside the record.
int recsrt(int first, int count, int width, int& key);

// ------------------------------------------------------------ text

// The signed integer at the cursor of the free-format data line, brackets,
// blanks and commas skipped.
int rdintf();
// Writes the two characters of `word` into `buffer` (one character per
// cell, position pos 1-based, the buffer grown with blanks as needed) and
// advances pos past its non-blank leading characters (at most 2).
void apname(int& pos, const std::string& word, std::string& buffer);
// When number is not 0 writes "(", its decimal digits (the last five of
// its magnitude) and ")" at pos and advances pos past them.
void apnum(int& pos, int number, std::string& buffer);
// The n two-character words as 2 n single characters (a short word padded
// with blanks).
std::string a2to1(std::span<const std::string> words, int n);

}  // namespace zix::crystal
