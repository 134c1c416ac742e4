/*
 * Finds which symmetry images of which peaks lie near a given peak, and names each image by one
 * packed integer. Two routes lead to the same neighbour table: nbrsch handles one pair of peaks
 * and is called for every pair, while neighbourTable makes all images once, bins them in a grid
 * and visits only the bins around each central peak. Both make images with ImageMaker, bring them
 * next to the centre with placeImage and filter them with accepted. The generation number stored
 * in each image lets the grid route restore the order in which the pairwise route meets them. The
 * caller's NeighbourFrame is held by pointer or reference and must outlive the search.
 */
#include "phasing/nbrsch.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <unordered_map>

#include "phasing/figures.h"

using zix::lists::kMaxOps;
using zix::lists::listLatticeCode;
using zix::lists::SpaceGroup;

namespace zix::phasing {

namespace {

// Compared with squared distances, so no root is needed; the distance itself is about 0.775 A.
constexpr double kDuplicate2 = 0.6;   // images closer than sqrt(0.6) A are one image
constexpr double kSelf2 = 0.001;      // a peak's own position among its images
// Field multipliers of the neighbour code. The cell digits stand at
// 250000 so that every peak up to 500 (490 x 500 + 489 = 245489) fits below
// them.
constexpr int kCodeCell = 250000, kCodePeak = 490, kCodeOp = 10;

// One image of a peak before the central point is known: generation order
// (sign pass, operator, lattice translation), its code parts and position.
struct Image {
    int peak = 0;
    // Counted for dropped duplicates too, so it depends on the operator, sign and lattice
    // translation alone and can serve as a sort key within one peak.
    int gen = 0;
    int op = 0, sign = 1, lattice = 0;
    Vec3 v{};
};

// Brings d into -0.5..0.5 by whole cells; n is the number of cells taken
// off (d_out = d - n).
double reduceHalf(double d, int& n) {
    // Exactly 0.5 and -0.5 stay as they are with n = 0. For example, 1.7 gives n = 2 and -0.3, and
    // -1.7 gives n = -2 and 0.3.
    n = 0;
    if (d > 0.5)
        n = static_cast<int>(std::ceil(d - 0.5));
    else if (d < -0.5)
        n = static_cast<int>(std::floor(d + 0.5));
    return d - n;
}

// Both op and lattice count from 1, as in the neighbour code, hence the subtractions before
// indexing.
Vec3 applyOperator(const NeighbourFrame& f, int op, int sign, int lattice, const Vec3& x) {
    const SymmetryOperator& o = f.ops[static_cast<size_t>(op - 1)];
    const Vec3& t = f.lattice.t[static_cast<size_t>(lattice - 1)];
    Vec3 v{};
    for (int k = 0; k < 3; ++k) {
        const auto u = static_cast<size_t>(k);
        // The sign inverts the rotated position together with the operator's own translation; the
        // lattice translation is added afterwards and keeps its sign.
        v[u] = sign * (o.r(k, 0) * x[0] + o.r(k, 1) * x[1] + o.r(k, 2) * x[2] + o.t[u]) + t[u];
    }
    return v;
}

// |a*_k|, the reciprocal edge lengths: a fractional component of a vector
// of length r is at most r |a*_k|.
Vec3 reciprocalLengths(const Mat3& g) {
    const double det = crystal::det3(g);
    // Written as a negated test so that a NaN determinant also ends here. The zeros tell callers
    // that no bound can be derived from this metric. Otherwise the roots below are taken of the
    // diagonal of the inverse metric tensor.
    if (!(det > 0.0)) return {0.0, 0.0, 0.0};
    return {std::sqrt(std::max(0.0, (g[4] * g[8] - g[5] * g[7]) / det)),
            std::sqrt(std::max(0.0, (g[0] * g[8] - g[2] * g[6]) / det)),
            std::sqrt(std::max(0.0, (g[0] * g[4] - g[1] * g[3]) / det))};
}

// Makes the distinct images of peak positions: an image within sqrt(0.6) A
// of an image of the same peak kept before (modulo whole cells) is dropped.
// Kept images are binned over two axes (bins at least as wide as a
// duplicate can be apart), so that each new image is compared only with
// those in the bins around its own.
class ImageMaker {
public:
    explicit ImageMaker(const NeighbourFrame& f) : f_(f) {
        // Components beyond these bounds cannot belong to a duplicate (a
        // degenerate metric disables the shortcut and the bins).
        bound_ = reciprocalLengths(f.g);
        // The small factors widen the bound against rounding, so that a true duplicate is not
        // rejected by it. The fallback of 1.0 cannot reject anything, because reduced components
        // do not exceed 0.5.
        for (double& b : bound_) b = b > 0.0 ? b * std::sqrt(kDuplicate2) * (1.0 + 1e-9) + 1e-12 : 1.0;
        // A bin must be no narrower than the bound, or a duplicate could lie two bins away. With a
        // 10 A orthogonal axis the bound is about 0.0775, which gives 12 bins of width 0.083. The
        // fallback bound gives a single bin.
        for (size_t a = 0; a < 2; ++a)
            nb_[a] = std::clamp(static_cast<int>(std::floor(1.0 / (bound_[a] * (1.0 + 1e-6)))), 1, 64);
        bins_.resize(static_cast<size_t>(nb_[0] * nb_[1]));
    }

    void make(int peak, const Vec3& x, std::vector<Image>& out) {
        // The output may already hold images of other peaks. Bins store indices relative to this
        // start, so a peak is compared with its own images alone.
        const size_t first = out.size();
        // Clearing just the bins touched by the previous peak avoids walking the whole grid, up to
        // 64 x 64 bins, for each peak.
        for (int b : used_) bins_[static_cast<size_t>(b)].clear();
        used_.clear();
        const int nops = static_cast<int>(f_.ops.size());
        const int nlat = std::clamp(f_.lattice.count, 1, 4);
        int gen = 0;
        for (int s = 1; s <= f_.passes; ++s)
            for (int op = 1; op <= nops; ++op)
                for (int q = 1; q <= nlat; ++q) {
                    ++gen;
                    const int sign = s == 1 ? 1 : -1;
                    const Vec3 v = applyOperator(f_, op, sign, q, x);
                    const int b0 = binOf(v[0], nb_[0]), b1 = binOf(v[1], nb_[1]);
                    // The first image of a coinciding group is the one kept, so its code names the
                    // earliest sign, operator and lattice translation. A peak on a special
                    // position therefore yields fewer images than there are operators.
                    if (!duplicate(v, b0, b1, out, first)) {
                        const int b = b0 * nb_[1] + b1;
                        // A bin is listed when it receives its first image, which keeps used_ free
                        // of repeats.
                        if (bins_[static_cast<size_t>(b)].empty()) used_.push_back(b);
                        bins_[static_cast<size_t>(b)].push_back(static_cast<int>(out.size() - first));
                        out.push_back({peak, gen, op, sign, q, v});
                    }
                }
    }

private:
    static int binOf(double v, int nb) {
        const double p = v - std::floor(v);
        // For a tiny negative v the subtraction can round to exactly 1.0, which would index one
        // past the last bin without the clamp.
        return std::clamp(static_cast<int>(p * nb), 0, nb - 1);
    }
    // Bins to look into along one axis: the three around b, or all when
    // there are fewer than three.
    static int around(int b, int nb, int out[3]) {
        // With one or two bins the wrapped neighbours would coincide and the same bin would be
        // searched twice.
        if (nb < 3) {
            for (int k = 0; k < nb; ++k) out[k] = k;
            return nb;
        }
        out[0] = (b + nb - 1) % nb;
        out[1] = b;
        out[2] = (b + 1) % nb;
        return 3;
    }
    // The third axis is not binned; it is tested in same() along with the exact distance.
    bool duplicate(const Vec3& v, int b0, int b1, const std::vector<Image>& out, size_t first) const {
        int r0[3], r1[3];
        const int n0 = around(b0, nb_[0], r0), n1 = around(b1, nb_[1], r1);
        for (int p = 0; p < n0; ++p)
            for (int q = 0; q < n1; ++q)
                for (int k : bins_[static_cast<size_t>(r0[p] * nb_[1] + r1[q])])
                    if (same(v, out[first + static_cast<size_t>(k)].v)) return true;
        return false;
    }
    // Compares modulo whole cells, so images at 0.01 and 0.99 along an axis differ by 0.02 there.
    // The test per axis spares most of the metric products.
    bool same(const Vec3& v, const Vec3& u) const {
        Vec3 d{};
        int n = 0;
        for (size_t a = 0; a < 3; ++a) {
            d[a] = reduceHalf(v[a] - u[a], n);
            // A fractional component beyond this cannot lie within sqrt(0.6) A.
            if (std::fabs(d[a]) > bound_[a]) return false;
        }
        return crystal::gdot(f_.g, d, d) < kDuplicate2;
    }

    const NeighbourFrame& f_;
    Vec3 bound_{};
    int nb_[2] = {1, 1};
    std::vector<std::vector<int>> bins_;
    std::vector<int> used_;
};

// Both limits are upper limits joined by "or", so the wider one decides. With dmin2 = 1 and dmax2
// = 4, tolerance 0 accepts up to 4, tolerance 2 up to 5, and tolerance -10 up to 6 through the
// first limit.
bool accepted(double d2, double dmin2, double dmax2, int tolerance) {
    return d2 <= dmin2 - 0.5 * tolerance || d2 <= dmax2 + 0.5 * tolerance;
}

// The image `im` seen from the central point xi, with its cell translation.
NeighbourImage placeImage(const NeighbourFrame& f, const Vec3& xi, const Image& im) {
    NeighbourImage out;
    int digits[3] = {0, 0, 0};
    for (size_t a = 0; a < 3; ++a) {
        int n = 0;
        const double d = reduceHalf(xi[a] - im.v[a], n);
        out.diff[a] = d;
        out.shift[a] = n;
        out.image[a] = im.v[a] + n;
        // The digit records the side on which the image ends up, not the number of cells moved.
        // For xi = 0.05 and v = 0.95, n is -1, the image moves to -0.05, the difference is 0.1 and
        // the digit is 1. With the two positions swapped the digit is 3.
        digits[a] = n == 0 ? 0 : (d >= 0.0 ? 1 : 3);
    }
    out.d2 = crystal::gdot(f.g, out.diff, out.diff);
    out.code = packNeighbourCode({im.sign, digits[0], digits[1], digits[2], im.peak, im.op, im.lattice});
    return out;
}

// The identity image of a fixed peak seen from a fixed central peak: no
// operator, no lattice translation, no cell translation.
NeighbourImage fixedPairImage(const NeighbourFrame& f, const Vec3& xi, const Vec3& xj, int j) {
    NeighbourImage out;
    // The difference is deliberately left unreduced: fixed peaks are taken exactly where they were
    // given, even if a nearer copy exists in a neighbouring cell.
    out.diff = crystal::vsub(xi, xj);
    out.image = xj;
    out.d2 = crystal::gdot(f.g, out.diff, out.diff);
    // Operator 1 and lattice translation 1 stand for the identity, so peak 3 gets the code 1470 +
    // 11 = 1481.
    out.code = packNeighbourCode({1, 0, 0, 0, j, 1, 1});
    return out;
}

std::string tooManyImages(int i, int j) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "neighbour search: more than %d images of peak %d lie near peak %d", kMaxImages, j, i);
    return buf;
}

std::string tooManyPeaks(int n) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "neighbour search: %d peaks, more than the %d a neighbour code can name", n,
                  kMaxNeighbourPeaks);
    return buf;
}

NeighbourEntry tableEntry(const NeighbourImage& im) {
    NeighbourEntry e;
    e.code = im.code;
    // Rounding in the metric product can leave a tiny negative square, which the root must not
    // see.
    e.dist = std::sqrt(std::max(0.0, im.d2));
    // copysign keeps the sign of a negative zero as well.
    for (size_t a = 0; a < 3; ++a) e.diff[a] = im.diff[a] == 0.0 ? std::copysign(1e-10, im.diff[a]) : im.diff[a];
    return e;
}

// Tolerance codes of the pairs of a connectivity list.
class PairCodes {
public:
    // With use false the list is ignored and every pair has tolerance 0, as do pairs absent from
    // the list.
    PairCodes(std::span<const crystal::BondTriple> list, bool use) : use_(use) {
        if (!use) return;
        for (const auto& b : list) {
            const long long key = keyOf(b.first, b.second);
            // The first entry of a repeated pair wins, in agreement with conpair.
            map_.try_emplace(key, b.code);
            // Both extremes start from 0, so their range includes the tolerance of unlisted pairs.
            // neighbourTable needs this range to choose a search radius wide enough for each pair.
            lowest_ = std::min(lowest_, b.code);
            highest_ = std::max(highest_, b.code);
        }
    }
    int code(int i, int j) const {
        if (!use_) return 0;
        auto it = map_.find(keyOf(i, j));
        return it == map_.end() ? 0 : it->second;
    }
    int lowest() const { return lowest_; }
    int highest() const { return highest_; }

private:
    // Ordering the two numbers makes the key symmetric: (7, 2) and (2, 7) both give 2000013. Keys
    // stay distinct as long as peak numbers are non-negative and below 1000003.
    static long long keyOf(int i, int j) {
        return static_cast<long long>(std::min(i, j)) * 1000003LL + std::max(i, j);
    }
    bool use_;
    std::unordered_map<long long, int> map_;
    int lowest_ = 0, highest_ = 0;
};

bool anyFixed(const NeighbourSearch& s) {
    for (size_t k = 0; k < s.peaks.size(); ++k)
        if (s.isFixed(static_cast<int>(k) + 1)) return true;
    return false;
}

}  // namespace

// Numbers outside the flag list count as not fixed. This covers an empty or short list, and the
// non-positive i that nbrsch accepts with a separate centre.
bool NeighbourSearch::isFixed(int peak) const {
    return peak >= 1 && static_cast<size_t>(peak) <= fixed.size() && fixed[static_cast<size_t>(peak - 1)] == 1;
}

// The nine elements are the dot products of the cell edges, row by row, so that d·G·d is a squared
// length in square Angstrom for a fractional d.
Mat3 cellMetricTensor(const std::array<double, 6>& cell) {
    const double rad = std::acos(-1.0) / 180.0;
    const double a = cell[0], b = cell[1], c = cell[2];
    const double ca = std::cos(cell[3] * rad), cb = std::cos(cell[4] * rad), cg = std::cos(cell[5] * rad);
    return {a * a, a * b * cg, a * c * cb, a * b * cg, b * b, b * c * ca, a * c * cb, b * c * ca, c * c};
}

NeighbourFrame neighbourFrame(const std::array<double, 6>& cell, const SpaceGroup& group) {
    NeighbourFrame f;
    f.g = cellMetricTensor(cell);
    // At least one operator is copied and never more than the group's arrays are taken to hold.
    const int n = std::clamp(group.nsym, 1, kMaxOps);
    for (int k = 0; k < n; ++k) {
        SymmetryOperator o;
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) o.r(r, c) = group.rot[k][r][c];
            o.t[static_cast<size_t>(r)] = group.trn[k][r];
        }
        f.ops.push_back(o);
    }
    f.passes = group.centric ? 2 : 1;
    f.lattice = crystal::lattr(listLatticeCode(group.lattice));
    return f;
}

// The fields must already be within their ranges, or they run into each other. Sign -1, digits 1 0
// 3, peak 12, operator 5 and lattice translation 2 give -(25750000 + 5880 + 50 + 2) = -25755932.
// The largest digits, 3 3 3, keep the code below 84 million, well inside an int.
int packNeighbourCode(const NeighbourCode& c) {
    const int v = c.lattice + kCodeOp * c.op + kCodePeak * c.peak + kCodeCell * (100 * c.d1 + 10 * c.d2 + c.d3);
    return c.sign < 0 ? -v : v;
}

NeighbourCode nbdecv(int code) {
    NeighbourCode c;
    // Real images have a lattice number of at least 1, so 0 is free to mean "no image" and is the
    // one code decoded with sign 0.
    if (code == 0) return c;
    c.sign = code < 0 ? -1 : 1;
    // The fields are peeled off from the highest down: 25755932 leaves cell 103 and rest 5932,
    // which splits into peak 12 and 52, that is operator 5 and lattice translation 2.
    const int a = std::abs(code);
    const int cell = a / kCodeCell;
    c.d1 = cell / 100;
    c.d2 = cell / 10 % 10;
    c.d3 = cell % 10;
    const int rest = a % kCodeCell;
    c.peak = rest / kCodePeak;
    const int r2 = rest % kCodePeak;
    c.op = r2 / kCodeOp;
    c.lattice = r2 % kCodeOp;
    return c;
}

NeighbourCode nbdec(std::span<const int> words, int position) {
    if (position < 1 || static_cast<size_t>(position) > words.size()) return {};
    return nbdecv(words[static_cast<size_t>(position - 1)]);
}

// The remainder removes the cell digits before the division; code 0 gives peak 0.
int nbpeak(int code) { return std::abs(code) % kCodeCell / kCodePeak; }

// Scans the list from the start, in either order of the pair, and returns the first match.
// PairCodes is the faster choice for many lookups.
int conpair(std::span<const crystal::BondTriple> connectivity, int i, int j) {
    const int lo = std::min(i, j), hi = std::max(i, j);
    for (const auto& b : connectivity)
        if (std::min(b.first, b.second) == lo && std::max(b.first, b.second) == hi) return b.code;
    return 0;
}

SearchStatus nbrsch(const NeighbourSearch& search, int i, int j, int tolerance, std::vector<NeighbourImage>& images,
                    const Vec3* centre) {
    images.clear();
    SearchStatus st;
    const NeighbourFrame& f = *search.frame;
    const int jj = std::abs(j);
    const bool fromInterpretation = j < 0;
    const int n = static_cast<int>(search.peaks.size());
    // A central peak number below 1 is valid only with a centre; j = 0 is refused because it names
    // no peak.
    if (jj < 1 || jj > n || (i > n) || (i < 1 && centre == nullptr)) {
        st.status = -1;
        st.message = "neighbour search: no such peak";
        return st;
    }
    // A larger peak number would spill into the cell digits of the code.
    if (n > kMaxNeighbourPeaks) {
        st.status = -1;
        st.message = tooManyPeaks(n);
        return st;
    }
    const Vec3 xi = i >= 1 ? search.peaks[static_cast<size_t>(i - 1)] : *centre;
    const Vec3& xj = search.peaks[static_cast<size_t>(jj - 1)];
    const bool jFixed = search.isFixed(jj);
    // Fixed peaks i and j see each other at their given positions only. For a fixed j and a peak i
    // that is not fixed, the sign of j decides: positive gives the identity alone, negative gives
    // all images.
    const bool identityOnly = (jFixed && search.isFixed(i)) || (jFixed && !fromInterpretation);
    // Returns false just when the capacity is exceeded; an image that is merely unsuitable returns
    // true so that the loop goes on.
    auto keep = [&](const NeighbourImage& im) {
        // Drops the central peak itself but keeps its other symmetry images, which are real
        // neighbours.
        if (jj == i && im.d2 < kSelf2) return true;
        if (!accepted(im.d2, search.dmin2, search.dmax2, tolerance)) return true;
        if (static_cast<int>(images.size()) >= kMaxImages) {
            st.status = -1;
            st.message = tooManyImages(i, jj);
            return false;
        }
        images.push_back(im);
        return true;
    };
    if (identityOnly) {
        keep(fixedPairImage(f, xi, xj, jj));
        return st;
    }
    std::vector<Image> made;
    ImageMaker(f).make(jj, xj, made);
    for (const Image& im : made)
        if (!keep(placeImage(f, xi, im))) break;
    return st;
}

NeighbourTable neighbourTableAllPairs(const NeighbourSearch& search, std::span<const crystal::BondTriple> connectivity) {
    NeighbourTable table;
    const int n = static_cast<int>(search.peaks.size());
    const PairCodes codes(connectivity, anyFixed(search));
    table.blocks.resize(static_cast<size_t>(n));
    if (n > kMaxNeighbourPeaks) {
        table.status = {-1, tooManyPeaks(n)};
        return table;
    }
    std::vector<NeighbourImage> images;
    for (int i = 1; i <= n; ++i) {
        auto& block = table.blocks[static_cast<size_t>(i - 1)];
        for (int j = 1; j <= n; ++j) {
            // The negative j requests the interpretation's treatment of fixed peaks, which
            // neighbourTable reproduces.
            const SearchStatus st = nbrsch(search, i, -j, codes.code(i, j), images);
            for (const auto& im : images) block.push_back(tableEntry(im));
            // The first failure is reported, yet the remaining pairs are still searched and the
            // images already found are kept.
            if (st.status != 0 && table.status.status == 0) table.status = st;
        }
        table.largest = std::max(table.largest, static_cast<int>(block.size()));
    }
    return table;
}

namespace {

// Bins of the cell holding the distinct images of every peak by their
// position in the cell.
class ImageGrid {
public:
    ImageGrid(const NeighbourFrame& f, std::vector<Image> images, double radius) : images_(std::move(images)) {
        const Vec3 rec = reciprocalLengths(f.g);
        const long long total = static_cast<long long>(images_.size());
        // Enough bins that a few images fall in each, not more.
        const int cap = std::clamp(static_cast<int>(std::cbrt(static_cast<double>(total))) + 1, 1, 128);
        for (size_t a = 0; a < 3; ++a) {
            // Bins at least as wide as the radius guarantee that a neighbour lies in the centre's
            // bin or an adjacent one. The cap can only make bins wider, so it preserves this; 500
            // images allow at most 8 bins per axis.
            const double w = radius * rec[a] * (1.0 + 1e-9) + 1e-12;
            int nb = rec[a] > 0.0 && std::isfinite(w) ? static_cast<int>(std::floor(1.0 / w)) : 1;
            nb_[a] = std::clamp(nb, 1, cap);
        }
        start_.assign(static_cast<size_t>(nb_[0] * nb_[1] * nb_[2]) + 1, 0);
        std::vector<int> bin(images_.size());
        for (size_t k = 0; k < images_.size(); ++k) {
            bin[k] = binOf(images_[k].v);
            // Counts are stored one place up, so the running sum turns them into start offsets.
            // Bin counts 2, 0, 3 become 0, 2, 2, 5, and bin b occupies order_ from start_[b] up to
            // start_[b + 1].
            ++start_[static_cast<size_t>(bin[k]) + 1];
        }
        for (size_t b = 1; b < start_.size(); ++b) start_[b] += start_[b - 1];
        order_.resize(images_.size());
        // A separate copy serves as write positions, since start_ must keep the offsets for
        // around().
        std::vector<int> fill(start_.begin(), start_.end() - 1);
        for (size_t k = 0; k < images_.size(); ++k) order_[static_cast<size_t>(fill[static_cast<size_t>(bin[k])]++)] = static_cast<int>(k);
    }

    // Calls visit(image) for every image in the bins around x (each bin once).
    template <typename Visit>
    void around(const Vec3& x, Visit&& visit) const {
        int lo[3], hi[3], c[3];
        cellIndex(x, c);
        for (size_t a = 0; a < 3; ++a) {
            // Up to three bins are visited in full, as the wrapped range could otherwise reach a
            // bin twice and report its images twice.
            if (nb_[a] <= 3) {
                lo[a] = 0;
                hi[a] = nb_[a] - 1;
            } else {
                lo[a] = c[a] - 1;
                hi[a] = c[a] + 1;
            }
        }
        for (int p = lo[0]; p <= hi[0]; ++p)
            for (int q = lo[1]; q <= hi[1]; ++q)
                for (int r = lo[2]; r <= hi[2]; ++r) {
                    const int b = (wrap(p, 0) * nb_[1] + wrap(q, 1)) * nb_[2] + wrap(r, 2);
                    for (int k = start_[static_cast<size_t>(b)]; k < start_[static_cast<size_t>(b) + 1]; ++k)
                        visit(images_[static_cast<size_t>(order_[static_cast<size_t>(k)])]);
                }
    }

private:
    // Adding nb_ before the second remainder maps -1 to the last bin, because the C++ remainder of
    // a negative number is not positive.
    int wrap(int v, size_t a) const { return ((v % nb_[a]) + nb_[a]) % nb_[a]; }
    void cellIndex(const Vec3& x, int c[3]) const {
        for (size_t a = 0; a < 3; ++a) {
            const double p = x[a] - std::floor(x[a]);
            c[a] = std::clamp(static_cast<int>(p * nb_[a]), 0, nb_[a] - 1);
        }
    }
    int binOf(const Vec3& x) const {
        int c[3];
        cellIndex(x, c);
        return (c[0] * nb_[1] + c[1]) * nb_[2] + c[2];
    }

    std::vector<Image> images_;
    int nb_[3] = {1, 1, 1};
    std::vector<int> start_, order_;
};

// An accepted image with its sort keys; gen is 0 for the direct image of a fixed pair.
struct Found {
    int peak, gen;
    NeighbourImage im;
};

}  // namespace

NeighbourTable neighbourTable(const NeighbourSearch& search, std::span<const crystal::BondTriple> connectivity) {
    NeighbourTable table;
    const NeighbourFrame& f = *search.frame;
    const int n = static_cast<int>(search.peaks.size());
    const bool fixedPeaks = anyFixed(search);
    const PairCodes codes(connectivity, fixedPeaks);
    table.blocks.resize(static_cast<size_t>(n));
    if (n > kMaxNeighbourPeaks) {
        table.status = {-1, tooManyPeaks(n)};
        return table;
    }
    if (n == 0) return table;

    // Small tables run on the calling thread, where starting workers would bring little.
    const int threads = n >= 64 ? std::min(defaultThreadCount(), 16) : 1;
    auto inParallel = [&](auto&& work) {
        if (threads <= 1) {
            work(0, 1);
            return;
        }
        platform::runOnWorkers(threads, [&](int t) { work(t, threads); });
    };

    // The distinct images of every peak, made in slices of peaks and joined
    // in peak order.
    std::vector<std::vector<Image>> slices(static_cast<size_t>(threads));
    inParallel([&](int t, int count) {
        ImageMaker maker(f);
        const size_t perPeak = f.ops.size() * static_cast<size_t>(f.passes * std::clamp(f.lattice.count, 1, 4));
        slices[static_cast<size_t>(t)].reserve(perPeak * static_cast<size_t>(n / count + 1));
        // The slices are contiguous and cover each peak once: with 100 peaks and 4 threads, worker
        // 1 takes peaks 26 to 50.
        const int lo = 1 + static_cast<int>(static_cast<long long>(n) * t / count);
        const int hi = static_cast<int>(static_cast<long long>(n) * (t + 1) / count);
        for (int j = lo; j <= hi; ++j) maker.make(j, search.peaks[static_cast<size_t>(j - 1)], slices[static_cast<size_t>(t)]);
    });
    std::vector<Image> all;
    for (auto& sl : slices) all.insert(all.end(), sl.begin(), sl.end());
    std::vector<int> fixedList;
    for (int j = 1; j <= n; ++j)
        if (search.isFixed(j)) fixedList.push_back(j);

    // The widest acceptance limit over the tolerance codes in use.
    double cutoff2 = 0.0;
    // Each limit is linear in the tolerance, so the extremes bound all codes between them. With
    // limits 1 and 4 and codes from -10 to 2, the widest value is 6. A smaller radius would lose
    // neighbours that accepted() would take.
    for (int t : {codes.lowest(), 0, codes.highest()})
        cutoff2 = std::max({cutoff2, search.dmin2 - 0.5 * t, search.dmax2 + 0.5 * t});
    const ImageGrid grid(f, std::move(all), std::sqrt(std::max(cutoff2, 0.0)));

    std::vector<SearchStatus> failures(static_cast<size_t>(n));
    // Runs on several threads at once: it reads shared data but writes just the block and failure
    // slot of peak i, so no lock is needed.
    auto centralPeak = [&](int i, std::vector<Found>& found) {
        found.clear();
        const Vec3& xi = search.peaks[static_cast<size_t>(i - 1)];
        const bool iFixed = search.isFixed(i);
        grid.around(xi, [&](const Image& im) {
            // Pairs of fixed peaks are skipped here and added below from their given positions;
            // otherwise they would bring in symmetry copies.
            if (iFixed && search.isFixed(im.peak)) return;
            NeighbourImage p = placeImage(f, xi, im);
            if (im.peak == i && p.d2 < kSelf2) return;
            if (!accepted(p.d2, search.dmin2, search.dmax2, codes.code(i, im.peak))) return;
            found.push_back({im.peak, im.gen, p});
        });
        if (iFixed)
            for (int j : fixedList) {
                NeighbourImage p = fixedPairImage(f, xi, search.peaks[static_cast<size_t>(j - 1)], j);
                if (j == i && p.d2 < kSelf2) continue;
                if (!accepted(p.d2, search.dmin2, search.dmax2, codes.code(i, j))) continue;
                found.push_back({j, 0, p});
            }
        // The grid delivers images in bin order. Sorting by peak and generation restores the
        // pairwise order, and no two entries share both keys, so the result does not depend on the
        // number of threads.
        std::sort(found.begin(), found.end(),
                  [](const Found& a, const Found& b) { return a.peak != b.peak ? a.peak < b.peak : a.gen < b.gen; });
        auto& block = table.blocks[static_cast<size_t>(i - 1)];
        block.clear();
        int run = 0, last = 0;
        for (const Found& x : found) {
            // Counts consecutive entries of one peak, which applies the limit per pair as nbrsch
            // does. Surplus images are left out while later peaks are still added.
            run = x.peak == last ? run + 1 : 1;
            last = x.peak;
            if (run > kMaxImages) {
                if (failures[static_cast<size_t>(i - 1)].status == 0)
                    failures[static_cast<size_t>(i - 1)] = {-1, tooManyImages(i, x.peak)};
                continue;
            }
            block.push_back(tableEntry(x.im));
        }
    };

    // Central peaks in parallel: each fills its own block.
    inParallel([&](int t, int count) {
        std::vector<Found> found;
        // Workers take interleaved peaks, for example 2, 6, 10 for worker 1 of 4, and reuse one
        // buffer for all of them.
        for (int i = 1 + t; i <= n; i += count) centralPeak(i, found);
    });
    for (int i = 1; i <= n; ++i) {
        table.largest = std::max(table.largest, static_cast<int>(table.blocks[static_cast<size_t>(i - 1)].size()));
        // Failures are merged in peak order after the workers finish, so the reported message is
        // that of the lowest central peak.
        if (table.status.status == 0 && failures[static_cast<size_t>(i - 1)].status != 0)
            table.status = failures[static_cast<size_t>(i - 1)];
    }
    return table;
}

}  // namespace zix::phasing
