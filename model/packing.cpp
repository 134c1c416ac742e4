/*
 * Builds a list of atom positions by applying symmetry operators, then centring vectors, then
 * whole-cell shifts. New images go through PositionSet, which shares the result's entry vector and
 * refuses a position already in it. The two packers differ in their last phase: molpack copies a
 * fixed range of entries per axis to reach a block of cells and margins, while molpack2 keeps
 * stepping a growing list until the box folds each step back onto a known position. The source
 * atoms are added first and unchecked, so entry i belongs to atom i + 1, and later phases rely on
 * that.
 */
#include "model/packing.h"

#include <cmath>
#include <cstdint>
#include <unordered_map>

#include "crystal/geometry.h"

namespace zix::model {

// Rotations are stored column after column, so element (i, j) goes to r[i + 3 * j], the layout
// applyOperator reads. Translations come in 24ths: 12 becomes 0.5.
PackingSymmetry packingSymmetry(const lists::SpaceGroup& group) {
    PackingSymmetry s;
    for (int op = 0; op < group.nopall; ++op) {
        Mat3 r{};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) r[i + 3 * j] = group.rot[op][i][j];
        s.rot.push_back(r);
        s.trn.push_back({group.trn24[op][0] / 24.0, group.trn24[op][1] / 24.0, group.trn24[op][2] / 24.0});
    }
    // A group without operators still gets the identity, because molpack applies operator index 0
    // to each atom unconditionally.
    if (s.rot.empty()) {
        s.rot.push_back({1, 0, 0, 0, 1, 0, 0, 0, 1});
        s.trn.push_back({0, 0, 0});
    }
    const auto lat = crystal::lattr(lists::listLatticeCode(group.lattice));
    // Starts at 1 to leave out the null vector, which would only reproduce the positions already
    // there.
    for (int k = 1; k < lat.count; ++k) s.centring.push_back(lat.t[k]);
    s.letter = lists::latticeLetter(group.lattice);
    return s;
}

// Works by unit steps: -0.25 becomes 0.75 and 2.3 becomes 0.3. Both 0 and 1 are left alone, so
// atoms on opposite cell faces stay two positions.
Vec3 box01(Vec3 x) {
    for (auto& c : x) {
        while (c > 1.0) c -= 1.0;
        while (c < 0.0) c += 1.0;
    }
    return x;
}

// With a margin of 0.1, 1.05 and -0.05 stay, while 1.15 becomes 0.15. The margin must not be
// negative, or the window is narrower than a cell and a coordinate can end outside it.
Vec3 boxmrg(Vec3 x, const Vec3& m) {
    for (int k = 0; k < 3; ++k) {
        while (x[k] > 1.0 + m[k]) x[k] -= 1.0;
        while (x[k] < -m[k]) x[k] += 1.0;
    }
    return x;
}

namespace {

constexpr double kSame = 0.001;  // positions closer than this in each coordinate are one

// The entries so far, hashed by cells of the duplicate tolerance: a
// position can only repeat an entry in its own cell or a neighbouring one.
class PositionSet {
public:
    // The vector must be empty here and grow through add alone, since next_ runs parallel to it.
    explicit PositionSet(std::vector<PackedEntry>& entries) : entries_(entries) {}

    // The neighbouring cells are needed because close positions can straddle a cell border: 0.4999
    // lies in cell 499 and 0.5001 in cell 500. The coordinate test decides in the end, so two
    // cells sharing a key do no harm. Nothing wraps round the unit cell: 0 and 1 count as
    // different.
    bool contains(const Vec3& p) const {
        const auto c = cellOf(p);
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dz = -1; dz <= 1; ++dz) {
                    const auto it = head_.find(key({c[0] + dx, c[1] + dy, c[2] + dz}));
                    for (int e = it == head_.end() ? -1 : it->second; e >= 0; e = next_[e]) {
                        const Vec3& q = entries_[e].frac;
                        if (std::fabs(q[0] - p[0]) < kSame && std::fabs(q[1] - p[1]) < kSame &&
                            std::fabs(q[2] - p[2]) < kSame)
                            return true;
                    }
                }
        return false;
    }

    // Appends without a duplicate test, so coinciding source atoms each keep their own entry.
    // head_ holds the newest entry of a cell and next_ the one before it, with -1 ending the
    // chain.
    void add(const PackedEntry& e) {
        entries_.push_back(e);
        const int index = static_cast<int>(entries_.size()) - 1;
        auto [it, fresh] = head_.try_emplace(key(cellOf(e.frac)), index);
        next_.push_back(fresh ? -1 : it->second);
        it->second = index;
    }

    // Adds the entry unless its position is there already; false when the
    // limit is reached.
    bool addNew(const PackedEntry& e, int limit, bool& full) {
        // A duplicate is a success even when the list is full; the limit matters only when a new
        // position needs room.
        if (contains(e.frac)) return true;
        if (static_cast<int>(entries_.size()) >= limit) {
            full = true;
            return false;
        }
        add(e);
        return true;
    }

private:
    static std::array<long long, 3> cellOf(const Vec3& p) {
        return {static_cast<long long>(std::floor(p[0] / kSame)), static_cast<long long>(std::floor(p[1] / kSame)),
                static_cast<long long>(std::floor(p[2] / kSame))};
    }
    static std::uint64_t key(const std::array<long long, 3>& c) {
        // 21 bits per axis hold the cells of -1000 .. +1000 cells of the crystal.
        const auto part = [](long long v) { return static_cast<std::uint64_t>(v + (1LL << 20)) & 0x1FFFFFu; };
        return part(c[0]) | (part(c[1]) << 21) | (part(c[2]) << 42);
    }

    std::vector<PackedEntry>& entries_;
    std::unordered_map<std::uint64_t, int> head_;
    std::vector<int> next_;
};

// k counts from 0, while the genop stored with an entry is k + 1.
Vec3 applyOperator(const PackingSymmetry& s, int k, const Vec3& x) {
    const Mat3& r = s.rot[k];
    Vec3 out{};
    for (int i = 0; i < 3; ++i) out[i] = r[i] * x[0] + r[i + 3] * x[1] + r[i + 6] * x[2] + s.trn[k][i];
    return out;
}

// The operator images of the atoms, then the centring images of everything
// so far, each boxed; where the limit stopped the expansion.
template <class Boxing>
PackingStop addImages(PositionSet& set, std::vector<PackedEntry>& entries, int natoms,
                      std::span<const unsigned char> deleted, const PackingSymmetry& sym, int limit, Boxing boxed) {
    // An empty span means that no atom is deleted.
    auto isDeletedSource = [&](const PackedEntry& e) { return deleted.size() > 0 && deleted[e.srcatom - 1] != 0; };
    bool full = false;
    for (int i = 0; i < natoms && !full; ++i) {
        if (isDeletedSource(entries[i])) continue;
        // The identity is run too: it normally finds its own entry, but for an atom that molpack2
        // left outside the box it adds the boxed position.
        for (int k = 0; k < static_cast<int>(sym.rot.size()); ++k)
            if (!set.addNew({boxed(applyOperator(sym, k, entries[i].frac)), i + 1, k + 1}, limit, full)) break;
    }
    if (full) return PackingStop::operators;
    // The count is fixed before the loop, so the images added here are not shifted by a centring
    // vector again.
    const int n = static_cast<int>(entries.size());
    for (int i = 0; i < n && !full; ++i) {
        if (isDeletedSource(entries[i])) continue;
        for (const auto& t : sym.centring) {
            const PackedEntry& e = entries[i];
            const Vec3 p = boxed({e.frac[0] + t[0], e.frac[1] + t[1], e.frac[2] + t[2]});
            if (!set.addNew({p, e.srcatom, e.genop}, limit, full)) break;
        }
    }
    return full ? PackingStop::centring : PackingStop::none;
}

}  // namespace

PackingResult molpack(std::span<const Vec3> frac, std::span<const unsigned char> deleted, const PackingSymmetry& sym,
                      const std::array<int, 3>& ncells, const Vec3& margin, int limit) {
    PackingResult out;
    auto& entries = out.entries;
    const int natoms = static_cast<int>(frac.size());
    // Room for the larger of the two numbers, as the source atoms are added even when they
    // outnumber the limit.
    entries.reserve(static_cast<size_t>(std::max(limit, natoms)));
    PositionSet set(entries);
    // The atoms themselves, in the unit box.
    for (int i = 0; i < natoms; ++i) set.add({box01(applyOperator(sym, 0, frac[i])), i + 1, 1});
    const PackingStop stop = addImages(set, entries, natoms, deleted, sym, limit, box01);
    if (stop != PackingStop::none) {
        out.stop = stop;
        return out;
    }
    bool full = false;
    // Cells and margins, axis after axis.
    auto copyAt = [&](int first, int last, int axis, double shift, auto&& wanted) {
        for (int i = first; i < last; ++i) {
            // Taken by value, because addNew appends to the same vector.
            const PackedEntry e = entries[i];
            if (!wanted(e.frac[axis])) continue;
            PackedEntry c = e;
            c.frac[axis] += shift;
            if (!set.addNew(c, limit, full)) return false;
        }
        return true;
    };
    auto any = [](double) { return true; };
    for (int k = 0; k < 3; ++k) {
        // Taken anew for each axis, so a later axis also copies what the earlier ones added: 2 x 2
        // x 1 cells give four blocks. Within an axis both shifts use the same count, so the -1
        // copies are not moved back.
        const int before = static_cast<int>(entries.size());
        if (ncells[k] == 2) {
            if (!copyAt(0, before, k, 1.0, any)) break;
        } else if (ncells[k] == 3) {
            if (!copyAt(0, before, k, -1.0, any) || !copyAt(0, before, k, 1.0, any)) break;
        }
        const double m = margin[k];
        // The shifts carry a margin strip past the far end of the block. With margin 0.1, x = 0.05
        // goes to 1.05 for one cell and to 2.05 for two or three; x = 0.95 goes to -0.05, or to
        // -1.05 for three cells. A zero margin selects nothing.
        const double f1 = ncells[k] == 1 ? 1.0 : 2.0;
        const double f2 = ncells[k] == 3 ? 2.0 : 1.0;
        int now = static_cast<int>(entries.size());
        if (!copyAt(0, now, k, f1, [m](double x) { return x >= 0.0 && x < m; })) break;
        now = static_cast<int>(entries.size());
        if (!copyAt(0, now, k, -f2, [m](double x) { return x > 1.0 - m && x <= 1.0; })) break;
    }
    if (full) out.stop = PackingStop::cells;
    return out;
}

PackingResult molpack2(std::span<const Vec3> frac, std::span<const unsigned char> deleted, const PackingSymmetry& sym,
                       int boxsel, const Vec3& margin, int limit) {
    PackingResult out;
    auto& entries = out.entries;
    const int natoms = static_cast<int>(frac.size());
    entries.reserve(static_cast<size_t>(std::max(limit, natoms)));
    PositionSet set(entries);
    auto boxed = [&](const Vec3& x) { return boxsel == 0 ? boxmrg(x, margin) : box01(x); };
    // For boxsel values other than 1 the atoms stay where they are, even outside the box.
    for (int i = 0; i < natoms; ++i) set.add({boxsel == 1 ? box01(frac[i]) : frac[i], i + 1, 1});
    bool full = addImages(set, entries, natoms, deleted, sym, limit, boxed) != PackingStop::none;
    // Whole-cell steps along each axis, the list growing as it goes: with
    // the margin box every position within the margins, edges and corners
    // included; with the unit box nothing new.
    for (int k = 0; k < 3 && !full; ++k)
        for (const double sign : {-1.0, 1.0}) {
            // The size is read again in each pass, so new copies are stepped in turn. It ends
            // because the box folds far steps back: with margin 1.2, 0.1 gives 1.1 and 2.1, then
            // 3.1 folds to the existing 2.1.
            for (size_t i = 0; i < entries.size() && !full; ++i) {
                PackedEntry c = entries[i];
                c.frac[k] += sign;
                c.frac = boxed(c.frac);
                if (!set.addNew(c, limit, full)) break;
            }
            if (full) break;
        }
    if (full) out.stop = PackingStop::cells;
    return out;
}

}  // namespace zix::model
