/*
 * Computes structure factors for a list of reflections and, in a refinement pass, the normal
 * equations built from their derivatives. lsqsfKernel drives the work in batches: reflectionTerms
 * fills one result and one derivative row per reflection, and accumulateTile then folds the
 * finished rows into the block matrices laid out by normalLayout. After the last batch
 * resultsInOrder copies the results out and forms the sums on the calling thread. agreementRows is
 * a separate step that turns those sums into percentages and goodness of fit.
 */
#include "refine/lsqsf.h"

#include <algorithm>
#include <cmath>

#include "phasing/chunks.h"

using zix::lists::SpaceGroup;

namespace zix::refine {

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr int kReflChunk = 16;     // reflections per chunk of the structure-factor step
constexpr int kBatch = 1024;       // reflections whose derivative rows are held at once
constexpr double kTileWork = 4096; // matrix elements per tile of rows (about)

// Operator entries of one reflection: h' and the six index products per
// operator, and the translation term h t in turns.
struct OpEntry {
    double hp[3];
    double prod[6];
    double t;
};

// The indices multiply the rotation from the left, so h' belongs to the reflection and serves all
// atoms. A group without operators (nsym 0) is treated as the identity with no translation; nops
// must then be 1, as the kernel's max(nsym, 1) gives.
void operatorEntries(const SpaceGroup& g, int nops, const LsqReflection& r, std::vector<OpEntry>& out) {
    out.resize(static_cast<size_t>(nops));
    const int h[3] = {r.h, r.k, r.l};
    for (int op = 0; op < nops; ++op) {
        OpEntry& e = out[static_cast<size_t>(op)];
        for (int j = 0; j < 3; ++j)
            e.hp[j] = g.nsym > 0 ? h[0] * g.rot[op][0][j] + h[1] * g.rot[op][1][j] + h[2] * g.rot[op][2][j] : h[j];
        e.prod[0] = e.hp[0] * e.hp[0];
        e.prod[1] = e.hp[0] * e.hp[1];
        e.prod[2] = e.hp[0] * e.hp[2];
        e.prod[3] = e.hp[1] * e.hp[1];
        e.prod[4] = e.hp[1] * e.hp[2];
        e.prod[5] = e.hp[2] * e.hp[2];
        e.t = g.nsym > 0 ? h[0] * g.trn[op][0] + h[1] * g.trn[op][1] + h[2] * g.trn[op][2] : 0.0;
    }
}

// What one reflection gives.
struct ReflOut {
    double fc = 0, phase = 0, fcMinus = 0, fPrime = 0, fSecond = 0, s = 0, root = 0, delta = 0;
    bool negative = false, noWeight = false;
};

// Work space of one chunk.
struct Scratch {
    std::vector<OpEntry> ops;
    std::vector<double> f, ratio;  // per species: f * multiplicity, f''/f
    std::vector<double> d;         // derivative components, C per parameter
};

// What every reflection of a pass shares.
struct PassConstants {
    const SfPassInput& in;
    const SpaceGroup& g;
    int nops;
    bool centric;
    double mult;   // centring translations, doubled in a centrosymmetric group
    bool refine;
    int comps;     // derivative components per parameter
    int P;         // parameters
    double k;      // the scale
    size_t nsp;
};

// One reflection: Fc, phase, weight and, in a refinement pass, its
// derivative row `row` (P words).
inline void reflectionTerms(const PassConstants& pc, size_t ir, Scratch& sc, double* row, ReflOut& o) {
    const SfPassInput& in = pc.in;
    const SpaceGroup& g = pc.g;
    const int nops = pc.nops;
    const bool centric = pc.centric;
    const bool refine = pc.refine;
    const int comps = pc.comps;
    const int P = pc.P;
    const double k = pc.k;
    const size_t nsp = pc.nsp;
    const LsqReflection& r = in.refl[ir];
    operatorEntries(g, nops, r, sc.ops);
    const auto& c = in.s2c;
    const double h = r.h, kk = r.k, l = r.l;
    const double s2 = c[0] * h * h + c[1] * h * kk + c[2] * h * l + c[3] * kk * kk + c[4] * kk * l + c[5] * l * l;
    const double s = std::sqrt(std::max(s2, 0.0));
    o.s = s;
    sc.f.resize(nsp);
    sc.ratio.resize(nsp);
    for (size_t q = 0; q < nsp; ++q) {
        const double f = formFactor(in.species[q], s2);
        // The ratio is taken before the multiplicity enters f, because aAt and bAt already carry
        // it and would otherwise be scaled wrongly. A form factor of zero gives a ratio of zero
        // instead of a division by zero.
        sc.ratio[q] = f != 0.0 ? in.species[q].fpp / f : 0.0;
        sc.f[q] = f * pc.mult;
    }
    if (refine) sc.d.assign(static_cast<size_t>(P * comps), 0.0);
    double a1 = 0, b1 = 0, a2 = 0, b2 = 0;
    const bool needSine = !centric || refine || in.anomalous;
    for (size_t ia = 0; ia < in.atoms.size(); ++ia) {
        const LsqAtom& at = in.atoms[ia];
        const size_t q = static_cast<size_t>(std::clamp(at.species, 0, static_cast<int>(nsp) - 1));
        const double fo = sc.f[q] * at.occupancy;
        const double fNoOcc = sc.f[q];
        const bool aniso = at.anisotropic();
        // The isotropic factor depends on s^2 alone, so one value serves all operators; the
        // anisotropic one needs the products of h' and is formed inside the operator loop.
        const double tIso = aniso ? 1.0 : std::exp(-at.thermal[0] * s2);
        const std::array<SlotRef, kAtomSlots>* slots = refine ? &in.params.atoms[ia] : nullptr;
        bool refined = false;
        if (slots)
            for (const SlotRef& sr : *slots) refined = refined || sr.param >= 0;
        double dA[kAtomSlots] = {}, dB[kAtomSlots] = {};
        double aAt = 0, bAt = 0;
        for (int op = 0; op < nops; ++op) {
            const OpEntry& e = sc.ops[static_cast<size_t>(op)];
            const double turns = e.hp[0] * at.site.x + e.hp[1] * at.site.y + e.hp[2] * at.site.z + e.t;
            double t = tIso;
            if (aniso)
                t = std::exp(-(e.prod[0] * at.thermal[0] + e.prod[1] * at.thermal[1] + e.prod[2] * at.thermal[2] +
                               e.prod[3] * at.thermal[3] + e.prod[4] * at.thermal[4] + e.prod[5] * at.thermal[5]));
            const double tf = t * fo;
            const std::array<double, 2> cs = cosSinTurns(turns);
            const double cosv = cs[0], sinv = needSine ? cs[1] : 0.0;
            const double tc = tf * cosv, ts = tf * sinv;
            aAt += tc;
            bAt += ts;
            if (!refined) continue;
            for (int j = 0; j < 3; ++j)
                if ((*slots)[static_cast<size_t>(j)].param >= 0) {
                    // The derivative of cos(2 pi h'x) is -2 pi h' sin, hence the sine term here
                    // and the cosine term in dB. In a centrosymmetric group dB stays zero, since
                    // the inversion cancels the imaginary sum.
                    dA[j] -= kTwoPi * e.hp[j] * ts;
                    if (!centric) dB[j] += kTwoPi * e.hp[j] * tc;
                }
            // The exponent is linear in its coefficients, so the derivative is the term itself
            // times minus the index product. An isotropic atom has one coefficient, in slot 3,
            // with s^2 as its multiplier; its slots 4 to 8 give no derivative.
            if (aniso) {
                for (int j = 0; j < 6; ++j)
                    if ((*slots)[static_cast<size_t>(3 + j)].param >= 0) {
                        dA[3 + j] -= e.prod[j] * tc;
                        if (!centric) dB[3 + j] -= e.prod[j] * ts;
                    }
            } else if ((*slots)[3].param >= 0) {
                dA[3] -= s2 * tc;
                if (!centric) dB[3] -= s2 * ts;
            }
            if ((*slots)[9].param >= 0) {
                // d/d(occupancy): the term without the occupancy
                const double tf0 = t * fNoOcc;
                dA[9] += tf0 * cosv;
                if (!centric) dB[9] += tf0 * sinv;
            }
        }
        a1 += aAt;
        b1 += bAt;
        const double ratio = sc.ratio[q];
        if (in.anomalous) {
            a2 -= ratio * bAt;
            b2 += ratio * aAt;
        }
        if (!refined) continue;
        for (int j = 0; j < kAtomSlots; ++j) {
            const SlotRef& sr = (*slots)[static_cast<size_t>(j)];
            if (sr.param < 0) continue;
            // The factor applies the chain rule. Slots that share a parameter number add into the
            // same components, also across atoms: two slots tied to one parameter with factors 1
            // and -1 contribute their difference.
            const double da = dA[j] * sr.factor, db = dB[j] * sr.factor;
            double* d = &sc.d[static_cast<size_t>(sr.param * comps)];
            // Component order per parameter: dA', dB', dA'', dB'' for an acentric group with
            // dispersion, dA', dB' without it; dA', dB'' for a centrosymmetric group with
            // dispersion, dA' alone without it. The switch on comps below relies on this order.
            if (!centric && in.anomalous) {
                d[0] += da;
                d[1] += db;
                d[2] -= ratio * db;
                d[3] += ratio * da;
            } else if (!centric) {
                d[0] += da;
                d[1] += db;
            } else if (in.anomalous) {
                d[0] += da;
                d[1] += ratio * da;
            } else {
                d[0] += da;
            }
        }
    }
    // The loop ran over half of the group, so b1 still holds what the inverted half cancels; a2 is
    // built from the same sine sums and goes with it. The doubling of the rest is already in mult.
    if (centric) {
        b1 = 0.0;
        a2 = 0.0;
    }
    double A = a1 + a2, B = b1 + b2;
    // Keeps Fc above zero, because cosp and sinp divide by it. An A within 1e-6 of zero becomes
    // +1e-6 whatever its sign, so A = B = 0 gives Fc = 1e-6 and phase 0.
    if (std::fabs(A) <= 1e-6) A = 1e-6;
    const double fc = std::sqrt(A * A + B * B);
    double ph = std::atan2(B, A) * (180.0 / 3.141592653589793);
    if (ph < 0.0) ph += 360.0;
    o.fc = fc;
    o.phase = ph;
    o.fPrime = std::sqrt(a1 * a1 + b1 * b1);
    o.fSecond = std::sqrt(a2 * a2 + b2 * b2);
    if (!centric && in.anomalous) {
        // Reversing the indices changes the sign of B' and, through it, of A'' = -r B', while A'
        // and B'' stay. The mate is therefore (A' - A'') and -(B' - B''). In a centrosymmetric
        // group fcMinus is left at 0.
        double am = a1 - a2;
        const double bm = -(b1 - b2);
        if (std::fabs(am) <= 1e-6) am = 1e-6;
        o.fcMinus = std::sqrt(am * am + bm * bm);
    }
    const RootWeight w = rootWeight(in.weights, r.fo, r.sigma, fc, s);
    o.root = w.root;
    o.negative = w.negative;
    o.noWeight = w.noDivisor;
    o.delta = r.fo / k - fc;
    if (!refine || row == nullptr) return;
    // Derivatives of k |Fc| sqrt(w): the components compacted.
    const double cosp = A / fc, sinp = B / fc;
    // The derivative of |Fc| is cos(phase) dA + sin(phase) dB; u and v hold these two cosines with
    // k and the root weight multiplied in. The weight counts as a constant here, although
    // rootWeight is given Fc.
    const double u = k * w.root * cosp, v = k * w.root * sinp;
    for (int p = 0; p < P; ++p) {
        const double* d = &sc.d[static_cast<size_t>(p * comps)];
        double x = 0.0;
        switch (comps) {
            case 1: x = d[0] * u; break;
            case 2: x = d[0] * u + d[1] * v; break;
            default: x = (d[0] + d[2]) * u + (d[1] + d[3]) * v; break;
        }
        row[p] = x;
    }
    // These two must follow the loop, which assigns every word of the row and would wipe them out.
    // k |Fc| is linear in k, which leaves |Fc|; an overall factor exp(-B s^2) brings down -s^2.
    if (in.params.scale.param >= 0) row[in.params.scale.param] += w.root * fc;
    if (in.params.overallB.param >= 0) row[in.params.overallB.param] += -s2 * fc * k * w.root;
}

// Rows first..last-1 of the normal matrix of one block.
struct Tile {
    int block, first, last;
};

// The normal matrices (packed upper triangle and right-hand side) of the
// blocks, cleared, with the first parameter of every block and the tiles of
// rows that share the work of one batch.
void normalLayout(const SfParams& params, std::vector<int>& blockStart, std::vector<Tile>& tiles, SfPassResult& res) {
    int start = 0;
    for (size_t b = 0; b < params.blockSize.size(); ++b) {
        const int n = params.blockSize[b];
        // Parameters are numbered through all blocks, so a block's first column in a derivative
        // row is the sum of the sizes before it: sizes 4, 3, 5 start at 0, 4 and 7.
        blockStart.push_back(start);
        res.normal.emplace_back(static_cast<size_t>(n * (n + 1) / 2 + n), 0.0);
        int row = 0;
        while (row < n) {
            // Row i of the triangle has n - i elements, and rows are gathered until their count
            // reaches 4096. For n = 100 the first tile takes rows 0 to 56 (4104 elements), the
            // second rows 57 to 99 (946). A tile holds at least one row, so the outer loop
            // advances.
            int last = row;
            double work = 0.0;
            while (last < n && (work < kTileWork || last == row)) work += n - last++;
            tiles.push_back({static_cast<int>(b), row, last});
            row = last;
        }
        start += n;
    }
}

// Adds the m derivative rows of a batch (P words each, weighted residuals
// rho) to the rows of one tile of its block's normal matrix.
inline void accumulateTile(const Tile& tl, int n, int start, size_t P_, size_t m, const double* rows, const double* rho,
                           std::vector<double>& mat) {
    // Tiles of one block share mat but write different rows and different right-hand words, so
    // they can run at the same time without a lock.
    double* rhs = mat.data() + n * (n + 1) / 2;
    // Four reflections at a time: each element takes their four
    // products as one sum, in reflection order.
    size_t ir = 0;
    for (; ir + 4 <= m; ir += 4) {
        const double* d0 = rows + ir * P_ + static_cast<size_t>(start);
        const double* d1 = d0 + P_;
        const double* d2 = d1 + P_;
        const double* d3 = d2 + P_;
        for (int i = tl.first; i < tl.last; ++i) {
            const double a0 = d0[i], a1 = d1[i], a2 = d2[i], a3 = d3[i];
            // Shifted back by i so that rowp[j] is element (i, j) for j >= i. With n = 3 and i = 1
            // the offset is 3 - 0 - 1 = 2, so rowp[1] is word 3, the first after row 0.
            double* rowp = mat.data() + (i * n - i * (i - 1) / 2) - i;
            for (int j = i; j < n; ++j) rowp[j] += ((a0 * d0[j] + a1 * d1[j]) + a2 * d2[j]) + a3 * d3[j];
            rhs[i] += ((a0 * rho[ir] + a1 * rho[ir + 1]) + a2 * rho[ir + 2]) + a3 * rho[ir + 3];
        }
    }
    // Takes the reflections left over from the groups of four: m = 10 gives two groups and two
    // single ones. The grouping follows from m alone, so the rounding does not depend on the
    // thread count.
    for (; ir < m; ++ir) {
        const double* d = rows + ir * P_ + static_cast<size_t>(start);
        for (int i = tl.first; i < tl.last; ++i) {
            const double di = d[i];
            double* rowp = mat.data() + (i * n - i * (i - 1) / 2) - i;
            for (int j = i; j < n; ++j) rowp[j] += di * d[j];
            rhs[i] += di * rho[ir];
        }
    }
}

// The per-reflection results and the agreement sums, in reflection order.
void resultsInOrder(const SfPassInput& in, const std::vector<ReflOut>& out, bool centric, double k, SfPassResult& res) {
    const size_t nref = in.refl.size();
    const bool bijvoet = !centric && in.anomalous;
    for (size_t ir = 0; ir < nref; ++ir) {
        const ReflOut& o = out[ir];
        const LsqReflection& r = in.refl[ir];
        res.fc[ir] = o.fc;
        res.phase[ir] = o.phase;
        res.fcMinus[ir] = o.fcMinus;
        res.fPrime[ir] = o.fPrime;
        res.fSecond[ir] = o.fSecond;
        res.s[ir] = o.s;
        res.rootWeight[ir] = o.root;
        if (o.negative) res.negativeWeight.push_back(static_cast<int>(ir));
        if (o.noWeight) res.noWeight.push_back(static_cast<int>(ir));
        const double foS = r.fo / k;
        // Counts the levels the reflection enters, from level 0 up: Fo = 25 with sigma = 10 gives
        // trunc(3.5) = 3, thus levels 0, 1 and 2. The limit of 7 comes before the conversion to
        // int, which a huge ratio would overflow. A negative Fo with sigma of at least 0.001
        // enters no level, yet still counts in sumFo and used.
        int levels = kThresholdLevels;
        if (r.sigma >= 0.001) levels = static_cast<int>(std::min(std::trunc(r.fo / r.sigma + 1.0), double(kThresholdLevels)));
        const double wd = o.root * o.delta;
        for (int j = 0; j < levels; ++j) {
            LevelSums& L = res.levels;
            L.n[j] += 1;
            L.fo[j] += foS;
            L.fc[j] += o.fc;
            L.absDelta[j] += std::fabs(o.delta);
            L.wDelta2[j] += wd * wd;
            L.wFo2[j] += (o.root * foS) * (o.root * foS);
            if (bijvoet) {
                const double dm = foS - o.fcMinus;
                L.fcMinus[j] += o.fcMinus;
                L.absDeltaMinus[j] += std::fabs(dm);
                L.wDelta2Minus[j] += (o.root * dm) * (o.root * dm);
            }
        }
        res.sumFo += r.fo;
        res.sumFc += o.fc;
        ++res.used;
        if (in.scalePass) {
            // With the weights held fixed, s1 / s2 is the change of k that minimises the weighted
            // sum of (Fo - k Fc)^2. One reflection with Fo = 10, k = 2, Fc = 4 and root weight 1
            // has delta = 1, s1 = 2, s2 = 4: the change 0.5 gives 2.5 * 4 = 10.
            const double gk = o.fc * o.root / k;
            res.s1 += gk * o.root * o.delta;
            res.s2 += gk * gk;
        }
    }
}

}  // namespace

int SfParams::count() const {
    int n = 0;
    for (int b : blockSize) n += b;
    return n;
}

int derivativeComponents(bool centric, bool anomalous) { return (centric ? 1 : 2) * (anomalous ? 2 : 1); }

std::array<double, 2> cosSinTurns(double turns) {
    double u = (turns - std::trunc(turns)) * 4.0;
    if (u < 0.0) u += 4.0;
    // Multiples of a quarter turn are returned exactly; the polynomial would give about 0.9999933
    // for the cosine at u = 0.
    if (u == 0.0) return {1.0, 0.0};
    if (u == 2.0) return {-1.0, 0.0};
    if (u == 1.0) return {0.0, 1.0};
    if (u == 3.0) return {0.0, -1.0};
    // Folds u into the first quarter and keeps the signs in s0 and c0. For u = 2.5 the half turn
    // comes off and both signs become -1; for u = 1.5 the mirror at the quarter turn flips the
    // cosine alone. Both end at u = 0.5.
    double s0 = 1.0;
    if (u > 2.0) {
        s0 = -1.0;
        u -= 2.0;
    }
    double c0 = s0;
    if (u > 1.0) {
        c0 = -s0;
        u = 2.0 - u;
    }
    const double t = u * u;
    const double c = c0 * (0.9999932646751404 + t * (-1.2334836721420288 + t * (0.2525779902935028 + t * (-0.01909423992037773))));
    const double s = s0 * u * (1.5707951784133911 + t * (-0.6459258198738098 + t * (0.07950030267238617 + t * (-0.004370783921331167))));
    return {c, s};
}

// in.scale must not be 0, because Fo is divided by it. A refinement pass needs an entry in
// in.params.atoms for every atom, with parameter numbers below count(). Without refinement P is 0
// and the normal equations, derivatives and residuals stay empty.
SfPassResult lsqsfKernel(const SfPassInput& in, bool keepDerivatives) {
    SfPassResult res;
    const size_t nref = in.refl.size();
    const SpaceGroup& g = in.group;
    const bool centric = g.centric != 0;
    const bool refine = in.refine;
    const int P = refine ? in.params.count() : 0;
    const double k = in.scale;
    const PassConstants pc{in, g, std::max(g.nsym, 1), centric, g.points() * (centric ? 2.0 : 1.0), refine,
                           derivativeComponents(centric, in.anomalous), P, k, in.species.size()};

    res.fc.assign(nref, 0.0);
    res.phase.assign(nref, 0.0);
    res.fcMinus.assign(nref, 0.0);
    res.fPrime.assign(nref, 0.0);
    res.fSecond.assign(nref, 0.0);
    res.s.assign(nref, 0.0);
    res.rootWeight.assign(nref, 0.0);
    std::vector<ReflOut> out(nref);

    // Block starts and the tiles of rows of the normal matrices.
    std::vector<int> blockStart;
    std::vector<Tile> tiles;
    if (refine) {
        normalLayout(in.params, blockStart, tiles, res);
        if (keepDerivatives) {
            res.derivatives.assign(nref * static_cast<size_t>(P), 0.0);
            res.residual.assign(nref, 0.0);
        }
    }
    const size_t batchLen = refine ? std::min(nref, static_cast<size_t>(kBatch)) : 0;
    // Derivative rows of the batch; without parameters (an empty model) there
    // are none, and a row is only ever addressed, never indexed.
    std::vector<double> rows(batchLen * static_cast<size_t>(P));
    std::vector<double> rho(batchLen);                          // weighted residuals of the batch

    // Reflections in batches: the structure factors (and derivative rows) of
    // a batch in chunks, then the normal equations of the batch in tiles.
    const size_t step = std::min(nref, static_cast<size_t>(kBatch));
    for (size_t b0 = 0; b0 < nref; b0 += std::max<size_t>(step, 1)) {
        const size_t b1 = std::min(nref, b0 + std::max<size_t>(step, 1));
        // Rounded up: 2500 reflections make batches of 1024, 1024 and 452, and the last has (452 +
        // 15) / 16 = 29 chunks, the final one with 4 reflections.
        const int nchunks = static_cast<int>((b1 - b0 + kReflChunk - 1) / kReflChunk);
        phasing::runChunks(0, nchunks, in.threads, [&](int ch) {
            Scratch sc;
            const size_t first = b0 + static_cast<size_t>(ch) * kReflChunk;
            const size_t last = std::min(b1, first + kReflChunk);
            for (size_t ir = first; ir < last; ++ir) {
                double* row = refine ? rows.data() + (ir - b0) * static_cast<size_t>(P) : nullptr;
                reflectionTerms(pc, ir, sc, row, out[ir]);
                // The residual is on the scale of Fo, to match rows that hold derivatives of k
                // |Fc|; it equals k times root times delta.
                if (refine) rho[ir - b0] = out[ir].root * (in.refl[ir].fo - k * out[ir].fc);
            }
        });
        if (in.progress) in.progress(b1, nref);
        if (!refine) continue;
        const size_t m = b1 - b0;
        // Has to happen before the next batch, which overwrites rows and rho.
        if (keepDerivatives) {
            std::copy(rows.begin(), rows.begin() + static_cast<long>(m * static_cast<size_t>(P)),
                      res.derivatives.begin() + static_cast<long>(b0 * static_cast<size_t>(P)));
            std::copy(rho.begin(), rho.begin() + static_cast<long>(m), res.residual.begin() + static_cast<long>(b0));
        }
        // The tiles read the rows filled by the chunks above, so that work must be finished first.
        // Products are formed within a block; coupling between parameters of different blocks is
        // not accumulated.
        phasing::runChunks(0, static_cast<int>(tiles.size()), in.threads, [&](int ti) {
            const Tile& tl = tiles[static_cast<size_t>(ti)];
            accumulateTile(tl, in.params.blockSize[static_cast<size_t>(tl.block)],
                           blockStart[static_cast<size_t>(tl.block)], static_cast<size_t>(P), m, rows.data(),
                           rho.data(), res.normal[static_cast<size_t>(tl.block)]);
        });
    }

    resultsInOrder(in, out, centric, k, res);
    return res;
}

AgreementRows agreementRows(const LevelSums& sums, double scale, int params,
                            const std::array<double, kThresholdLevels>& previous) {
    AgreementRows out;
    out.goof = previous;
    const double k2 = scale * scale;
    for (int j = 0; j < kThresholdLevels; ++j) {
        // The negated form also skips a level whose sums are not numbers.
        if (!(sums.fo[j] > 0.001 && sums.wFo2[j] > 0.001)) continue;
        out.valid[j] = true;
        // absDelta and fo are both on the scale of Fo / k, so k cancels in the percentages.
        out.r[j] = 100.0 * sums.absDelta[j] / sums.fo[j];
        out.wr[j] = 100.0 * std::sqrt(sums.wDelta2[j] / sums.wFo2[j]);
        out.rMinus[j] = 100.0 * sums.absDeltaMinus[j] / sums.fo[j];
        out.wrMinus[j] = 100.0 * std::sqrt(sums.wDelta2Minus[j] / sums.wFo2[j]);
        const double freedom = sums.n[j] - params;
        // k^2 brings the sum back to the scale of Fo: k = 2, a sum of 25, 130 reflections and 30
        // parameters give sqrt(100 / 100) = 1.
        out.goof[j] = freedom > 0.0 ? std::sqrt(k2 * sums.wDelta2[j] / freedom) : 0.0;
    }
    out.minimisation = k2 * sums.wDelta2[0];
    return out;
}

}  // namespace zix::refine
