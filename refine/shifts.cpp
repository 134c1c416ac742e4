/*
 * Turns the normal equations of a refinement cycle into new atomic and overall parameters.
 * formShifts takes the blocks in turn: cholin inverts the matrix in place, cholsv multiplies the
 * inverse by the right-hand side, and the diagonal of the inverse gives the e.s.d.s. The results
 * are then spread over the atoms, copied to equivalent slots and applied by atshft, after which
 * negative displacement parameters are repaired. Parameters are tied to blocks by position alone,
 * so the parameter list must follow the block order. A singular block or too few reflections ends
 * the step before an atom or overall value is changed, although blocks already inverted stay
 * overwritten.
 */
#include "refine/shifts.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace zix::refine {
namespace {

// Relative pivot limit: a pivot that has shrunk to this fraction of its original diagonal element
// shows that the row depends almost wholly on the rows above it.
constexpr double kEpsilon = 0.0000000000582076609134674072265625;  // 2^-34
// Absolute pivot limit, which also covers the first row and the 1 x 1 case, where nothing has been
// subtracted yet.
constexpr double kPivotFloor = 0.00000762939453125;                   // 2^-17
// At or below this e.s.d. the ratio of shift to e.s.d. is set to 0, which avoids a division by
// zero.
constexpr float kTinyEsd = 1e-7f;

// Index in the packed upper triangle of element (i, j), i <= j, from 0.
int packedIndex(int n, int i, int j) { return i * n - i * (i - 1) / 2 + (j - i); }

}  // namespace

int cholin(int n, std::span<float> packed, int& row) {
    row = 0;
    if (n <= 0) return 0;
    // The inverse of a single element is its reciprocal: 4 becomes 0.25.
    if (n == 1) {
        if (static_cast<double>(packed[0]) - kPivotFloor <= 0.0) {
            row = 1;
            return -1;
        }
        packed[0] = static_cast<float>(1.0 / static_cast<double>(packed[0]));
        return 0;
    }
    const auto un = static_cast<size_t>(n);
    // The work is done on a full square in double precision. The packed floats are not written
    // until the end, so a singular matrix is left as it came.
    std::vector<double> u(un * un, 0.0);
    std::vector<double> diag(un);
    for (int i = 0, w = 0; i < n; ++i)
        for (int j = i; j < n; ++j) u[static_cast<size_t>(i) * un + static_cast<size_t>(j)] = packed[static_cast<size_t>(w++)];
    // The elimination overwrites the diagonal, so the original values are kept for the relative
    // pivot test.
    for (size_t i = 0; i < un; ++i) diag[i] = u[i * un + i];
    // Outer-product form: row i is final once the rows above it have been
    // subtracted from it, so its pivot is d = M(i,i) - sum U(k,i)^2.
    for (size_t i = 0; i < un; ++i) {
        double* ri = &u[i * un];
        const double d = ri[i];
        if (d - kPivotFloor <= 0.0 || (i > 0 && d - kEpsilon * diag[i] <= 0.0)) {
            row = static_cast<int>(i) + 1;
            return -1;
        }
        const double uii = std::sqrt(d);
        ri[i] = uii;
        const double r = 1.0 / uii;
        for (size_t j = i + 1; j < un; ++j) ri[j] *= r;
        // Subtracts the products of row i from the rows below, upper triangle only. For the matrix
        // 4, 2, 5 (packed), row 0 becomes 2, 1 and the next pivot is 5 - 1 = 4, with root 2.
        for (size_t j = i + 1; j < un; ++j) {
            const double f = ri[j];
            if (f == 0.0) continue;
            double* rj = &u[j * un];
            for (size_t l = j; l < un; ++l) rj[l] -= f * ri[l];
        }
    }
    // W = U^-1 in place, from the last row up: W(i,j) = -W(i,i) sum U(i,k) W(k,j).
    std::vector<double> t(un);
    // Going upwards, the rows below ii already hold W while row ii still holds U. The sums collect
    // in t because U(i,k) is needed until the last k. In the example W becomes 0.5, -0.25 and 0.5.
    for (size_t ii = un; ii-- > 0;) {
        double* ri = &u[ii * un];
        const double wii = 1.0 / ri[ii];
        std::fill(t.begin() + static_cast<std::ptrdiff_t>(ii), t.end(), 0.0);
        for (size_t k = ii + 1; k < un; ++k) {
            const double f = ri[k];
            if (f == 0.0) continue;
            const double* rk = &u[k * un];
            for (size_t j = k; j < un; ++j) t[j] += f * rk[j];
        }
        ri[ii] = wii;
        for (size_t j = ii + 1; j < un; ++j) ri[j] = -t[j] * wii;
    }
    // M^-1 = W W^T: element (i, j), i <= j, is the dot product of rows i and
    // j of W from column j on.
    for (size_t i = 0, w = 0; i < un; ++i) {
        const double* ri = &u[i * un];
        for (size_t j = i; j < un; ++j) {
            const double* rj = &u[j * un];
            double s = 0.0;
            // Row j of W is zero left of column j, so the sum can start there. The example ends as
            // 0.3125, -0.125, 0.25, the inverse of 4, 2, 5.
            for (size_t k = j; k < un; ++k) s += ri[k] * rj[k];
            packed[w++] = static_cast<float>(s);
        }
    }
    return 0;
}

void cholsv(int n, std::span<const float> inverse, std::span<const float> v, std::span<float> x) {
    // x must not overlap v: x[i] is stored while the later rows still have to read all of v.
    for (int i = 0; i < n; ++i) {
        double s = 0.0;
        for (int j = 0; j < n; ++j) {
            // Only the upper triangle is stored, so an element below the diagonal is read from its
            // mirror image: with n = 3, element (2, 1) from 0 is taken from (1, 2), which is word
            // 4.
            const int w = i <= j ? packedIndex(n, i, j) : packedIndex(n, j, i);
            s += static_cast<double>(inverse[static_cast<size_t>(w)]) * static_cast<double>(v[static_cast<size_t>(j)]);
        }
        x[static_cast<size_t>(i)] = static_cast<float>(s);
    }
}

std::string parnam(int slot, bool anisotropic) {
    static const char* const kNames[kSlots] = {"x", "y", "z", "b(11)", "b(12)", "b(13)", "b(22)", "b(23)", "b(33)", "occ"};
    if (slot < 1 || slot > kSlots) return "";
    // Slot 4 has two meanings, and the flag for the atom decides which name is shown.
    if (slot == 4 && !anisotropic) return "b(iso)";
    return kNames[slot - 1];
}

std::array<std::string, 2> parlab(const ShiftParam& p, const std::vector<ShiftAtom>& atoms) {
    // The overall codes -1 and 0 must be caught before the atom number is used as an index; at()
    // throws for a number beyond the list.
    if (p.atom == kScaleAtom) return {"scale", ""};
    if (p.atom == kOverallBAtom) return {"ob(iso)", ""};
    const ShiftAtom& a = atoms.at(static_cast<size_t>(p.atom - 1));
    return {a.label, parnam(p.slot, a.anisotropic())};
}

double equivalentB(const std::array<double, 6>& bij, const std::array<double, 6>& g) {
    double s = 0.0;
    for (size_t k = 0; k < 6; ++k) s += g[k] * bij[k];
    // Each cross term enters once, without a factor of 2. With G = 100 and b = 0.01 on the
    // diagonal and zero elsewhere, the sum is 3 and B is 4.
    return 4.0 / 3.0 * s;
}

double equivalentB(const ShiftAtom& a, const std::array<double, 6>& g) {
    if (!a.anisotropic()) return a.p[3];
    std::array<double, 6> bij{};
    // Slots 4 to 9 lie in the same order as the metric g, so the elements pair up directly.
    for (size_t k = 0; k < 6; ++k) bij[k] = a.p[3 + k];
    return equivalentB(bij, g);
}

int atshft(ShiftAtom& atom, const AtomParams& map, bool factors, std::array<float, kSlots>& shift,
           const std::array<float, kSlots>& correction, float dampCoord, float dampOther, int& coordCode) {
    coordCode = 0;
    // The correction goes in before factor and damping, so both act on it too: shift 0.4 plus
    // correction 0.2, weight 500 and damping 0.5 give 0.6, 0.3 and then 0.15.
    for (size_t s = 0; s < kSlots; ++s)
        if (map.slots[s].block > 0) shift[s] += correction[s];
    if (factors)
        for (size_t s = 0; s < kSlots; ++s) shift[s] *= static_cast<float>(map.slots[s].weight) / 1000.0f;
    for (size_t s = 0; s < kSlots; ++s) {
        // Zeroing the shift of an unrefined slot makes the array show exactly what was applied.
        if (map.slots[s].block <= 0) {
            shift[s] = 0.0f;
            continue;
        }
        if (s < 3) {
            shift[s] *= dampCoord;
            // The limit is tested after damping, and a later coordinate overwrites an earlier one:
            // if x and z both exceed it, the code is -3. The shift is still applied below;
            // formShifts ends the refinement.
            if (std::fabs(shift[s]) > 1.0f) coordCode = -static_cast<int>(s + 1);
        } else {
            shift[s] *= dampOther;
        }
        atom.p[s] += shift[s];
    }
    int code = 0;
    // Later tests overwrite earlier ones, so with b11 and b33 both negative the code is 3. The
    // off-diagonal terms are not tested, since they may properly be negative.
    if (atom.p[3] < 0.0f) code = 1;
    if (atom.p[6] < 0.0f) code = 2;
    if (atom.p[8] < 0.0f) code = 3;
    return code;
}

ShiftResult formShifts(ShiftInput& in, std::vector<ShiftAtom>& atoms, float& scale, float& overallB,
                       std::array<float, 2>& overallEsd) {
    ShiftResult res;
    const ParameterMap& map = *in.map;
    const int p = static_cast<int>(in.params.size());
    // The first cycle has no threshold from an earlier one; this high value stands until the mean
    // B(equiv) is known near the end.
    res.alarm = in.firstCycle ? 9999.0f : in.alarm;
    // A scale pass spends a cycle too, so the cycles left may have run
    // below 0: that is no failure, the closing structure-factor pass follows.
    res.status = std::max(in.cyclesLeft, 0);

    // The shift that the overall B would get alone: its right-hand side over
    // its diagonal element, taken before any inversion.
    const bool overallBRefined = map.overallBBlock > 0;
    double eB = 0.0;
    {
        int first = 0;
        for (const ShiftBlock& b : in.blocks) {
            for (int i = 0; i < b.n; ++i) {
                if (in.params[static_cast<size_t>(first + i)].atom == kOverallBAtom && overallBRefined) {
                    // This must be read before cholin and cholsv overwrite the same words with the
                    // inverse and the shifts.
                    const double diag = b.words[static_cast<size_t>(packedIndex(b.n, i, i))];
                    const double rhs = b.words[static_cast<size_t>(packedLength(b.n) + i)];
                    if (diag != 0.0) eB = rhs / diag;
                }
            }
            first += b.n;
        }
    }

    auto alarmStep = [&] {
        // While more than one cycle is left, a successful step counts nothing. The failure flags
        // must therefore be set before the call.
        if (in.cyclesLeft > 1 && !res.singular && !res.tooFew) return;
        for (const ShiftAtom& a : atoms) {
            if (equivalentB(a, in.g) < res.alarm) continue;
            // The labels stop at five but the count goes on: eight atoms give five labels and a
            // count of 8.
            if (res.alarmCount < 5) res.alarmLabels.push_back(a.label);
            ++res.alarmCount;
        }
    };

    // Without degrees of freedom the goodness of fit and the e.s.d.s have no
    // meaning: the cycle ends as after a singular matrix.
    if (in.n <= p) {
        res.tooFew = true;
        res.status = -1;
        alarmStep();
        return res;
    }
    // The divisor is positive because of the test above. With M = 50, 120 reflections and 20
    // parameters, sigma2 is 0.5.
    const double sigma2 = in.m / static_cast<double>(in.n - p);

    std::vector<float> solution(static_cast<size_t>(p), 0.0f);
    std::vector<float> esd(static_cast<size_t>(p), 0.0f);
    double sumAbs = 0.0, sumSq = 0.0;
    // The start values lie at opposite ends so that the first ordinary ratio replaces both.
    float maxAbs = -9999.0f, minAbs = 9999.0f;
    int first = 0;
    for (size_t bi = 0; bi < in.blocks.size(); ++bi) {
        ShiftBlock& b = in.blocks[bi];
        // An empty block is skipped but still takes up a number, since the rows are numbered by
        // bi.
        if (b.n <= 0) continue;
        const auto nn = static_cast<size_t>(b.n);
        const size_t tri = static_cast<size_t>(packedLength(b.n));
        int row = 0;
        if (cholin(b.n, b.words.subspan(0, tri), row) != 0) {
            res.singular = true;
            res.singularRow = row;
            // row counts from 1 within the block: if the block starts at index 20 and row is 3,
            // the parameter is number 22 of the list, counted from 0.
            res.singularParam = in.params[static_cast<size_t>(first + row - 1)];
            res.status = -1;
            alarmStep();
            return res;
        }
        std::vector<float> x(nn);
        cholsv(b.n, b.words.subspan(0, tri), b.words.subspan(tri, nn), x);
        std::copy(x.begin(), x.end(), b.words.begin() + static_cast<std::ptrdiff_t>(tri));
        for (int i = 0; i < b.n; ++i) {
            const auto k = static_cast<size_t>(first + i);
            const ShiftParam& par = in.params[k];
            const float diag = b.words[static_cast<size_t>(packedIndex(b.n, i, i))];
            // The variance is the diagonal of the inverse times sigma2: 0.02 times 0.5 is 0.01, so
            // the e.s.d. is 0.1 and a shift of 0.05 has the ratio 0.5.
            const auto e = static_cast<float>(std::sqrt(static_cast<double>(diag) * sigma2));
            const float ratio = e > kTinyEsd ? x[static_cast<size_t>(i)] / e : 0.0f;
            solution[k] = x[static_cast<size_t>(i)];
            esd[k] = e;
            ShiftRow r;
            r.block = static_cast<int>(bi) + 1;
            r.number = first + i + 1;
            r.within = i + 1;
            const auto labels = parlab(par, atoms);
            r.name = labels[0];
            r.slotName = labels[1];
            r.shift = x[static_cast<size_t>(i)];
            r.esd = e;
            r.ratio = ratio;
            r.blockEnd = i == b.n - 1;
            res.rows.push_back(r);
            const float a = std::fabs(ratio);
            sumSq += static_cast<double>(ratio) * ratio;
            sumAbs += a;
            maxAbs = std::max(maxAbs, a);
            minAbs = std::min(minAbs, a);
        }
        first += b.n;
    }
    res.minRatio = minAbs;
    res.maxRatio = maxAbs;
    res.meanRatio = p > 0 ? static_cast<float>(sumAbs / p) : 0.0f;
    res.sumSquares = static_cast<float>(sumSq);
    res.goof = static_cast<float>(std::sqrt(sigma2));

    // The shift vector: ten words per atom, then the overall words. The
    // e.s.d.s are those of this cycle: a parameter that is not refined has
    // none, whatever an earlier refinement left in its word.
    std::vector<std::array<float, kSlots>> shifts(atoms.size(), std::array<float, kSlots>{});
    for (ShiftAtom& a : atoms) a.esd.fill(0.0f);
    std::array<float, 2> overallShift{};
    for (size_t k = 0; k < in.params.size(); ++k) {
        const ShiftParam& par = in.params[k];
        if (par.atom == kScaleAtom || par.atom == kOverallBAtom) {
            const size_t w = par.atom == kScaleAtom ? 0 : 1;
            overallEsd[w] = esd[k];
            overallShift[w] = solution[k];
        } else {
            const auto a = static_cast<size_t>(par.atom - 1);
            atoms[a].esd[static_cast<size_t>(par.slot - 1)] = esd[k];
            shifts[a][static_cast<size_t>(par.slot - 1)] = solution[k];
        }
    }
    if (map.equivalences) {
        for (size_t a = 0; a < atoms.size() && a < map.atoms.size(); ++a) {
            if (map.atoms[a].count <= 0) continue;
            for (size_t s = 0; s < kSlots; ++s) {
                const ParamEntry& e = map.atoms[a].slots[s];
                if (e.block <= 0 || e.equivAtom <= 0) continue;
                const auto ea = static_cast<size_t>(e.equivAtom - 1);
                const auto es = static_cast<size_t>(e.equivSlot - 1);
                // A coordinate that follows another atom's rides on it: it
                // is no parameter of its own and has no e.s.d.
                const bool rides = s < 3 && ea != a;
                atoms[a].esd[s] = rides ? 0.0f : atoms[ea].esd[es];
                // The shift is copied as solved; atshft applies the weight of this slot afterwards
                // when factors are in use.
                shifts[a][s] = shifts[ea][es];
            }
        }
    }
    // This is the part of the overall B shift due to coupling with the other parameters: 0.5
    // solved against 0.3 alone gives 0.2. It has to be formed before the damping on the next line.
    res.deltaB = overallBRefined ? static_cast<float>(overallShift[1] - eB) : 0.0f;
    for (size_t w = 0; w < 2; ++w) overallShift[w] *= in.dampCoord;
    scale += overallShift[0];
    overallB += overallShift[1];
    res.overall = {scale, overallB};
    res.overallShift = overallShift;
    res.overallEsd = overallEsd;

    res.applied.assign(atoms.size(), std::array<float, kSlots>{});
    std::vector<int> adpCode(atoms.size(), 0), coordCode(atoms.size(), 0);
    for (size_t a = 0; a < atoms.size(); ++a) {
        // Atoms outside the map or without refined parameters keep their values, and their applied
        // shifts stay zero.
        if (a >= map.atoms.size() || map.atoms[a].count <= 0) continue;
        ShiftAtom& at = atoms[a];
        at.refinedMark = 1.0f;
        std::array<float, kSlots> correction{};
        if (overallBRefined) {
            if (!at.anisotropic() && at.p[8] == 0.0f) {
                correction[3] = res.deltaB;
            } else if (at.anisotropic()) {
                // The change in B is spread over the six b(ij) by the coefficients c; atshft then
                // uses it only in refined slots.
                for (size_t k = 0; k < 6; ++k) correction[3 + k] = static_cast<float>(in.c[k]) * res.deltaB;
            }
        }
        // shifts[a] is changed in place from the solved to the applied shift, which is what gets
        // recorded next.
        adpCode[a] = atshft(at, map.atoms[a], map.factors, shifts[a], correction, in.dampCoord, in.dampOther, coordCode[a]);
        res.applied[a] = shifts[a];
    }

    // Displacement parameters that became negative are replaced by their
    // e.s.d.s and the refinement goes on; a coordinate shift above 1.0 ends
    // it. The two are kept apart, so that a negative b(ii) cannot hide an
    // impossible coordinate shift of the same atom.
    for (size_t a = 0; a < atoms.size(); ++a) {
        if (adpCode[a] == 0 && coordCode[a] == 0) continue;
        ModifiedAtom m;
        m.atom = static_cast<int>(a) + 1;
        m.marks.fill(' ');
        if (adpCode[a] != 0) {
            ShiftAtom& at = atoms[a];
            for (size_t s : {size_t{3}, size_t{6}, size_t{8}})
                if (at.p[s] < 0.0f) at.p[s] = at.esd[s];
            m.marks[static_cast<size_t>(adpCode[a] == 1 ? 3 : adpCode[a] == 2 ? 6 : 8)] = '*';
        }
        if (coordCode[a] != 0) {
            // Replaces the count of cycles left, but the loop goes on so that the other modified
            // atoms are recorded too.
            res.status = -2;
            m.marks[static_cast<size_t>(-coordCode[a] - 1)] = '*';
        }
        m.code = adpCode[a] != 0 ? adpCode[a] : coordCode[a];
        res.modified.push_back(m);
    }

    // The mean is taken after the repairs, so it rests on the parameters that are kept. A mean of
    // 3 sets the threshold to 15.
    if (in.firstCycle) {
        double sum = 0.0;
        for (const ShiftAtom& a : atoms) sum += equivalentB(a, in.g);
        res.meanBequivSet = true;
        res.meanBequiv = atoms.empty() ? 0.0f : static_cast<float>(sum / static_cast<double>(atoms.size()));
        res.alarm = 5.0f * res.meanBequiv;
    }
    // Comes last because it needs both the repaired parameters and the threshold just set.
    alarmStep();
    return res;
}

}  // namespace zix::refine
