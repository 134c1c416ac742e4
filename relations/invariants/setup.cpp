// Reflection set-up of the invariants section: the strong and weak
// reflections, the super-index dimensions and the pseudotranslation weights.
#include <algorithm>
#include <cmath>

#include "relations/emit.h"
#include "relations/invariants/invar.h"

using zix::platform::FVal;

namespace zix::relations {

namespace {

// The product of the moduli, the reciprocal cell and the suggested
// weak-weak-weak coefficient ("pscorr").
void pscorr(InvWork& w, const InvInput& in) {
    double prod = 1.0;
    // Each condition takes four integers in pcond, three index coefficients followed by the
    // modulus, so the modulus of condition p sits at 4p + 3.
    for (int p = 0; p < w.npseudo; ++p) prod *= w.pcond[static_cast<size_t>(4 * p + 3)];
    w.prodd = prod;
    w.prodd2 = prod * prod;

    // Reciprocal cell ("recell").
    const double rad = std::acos(-1.0) / 180.0;
    const double a = in.cell[0], b = in.cell[1], c = in.cell[2];
    const double al = in.cell[3] * rad, be = in.cell[4] * rad, ga = in.cell[5] * rad;
    const double ca = std::cos(al), cb = std::cos(be), cg = std::cos(ga);
    const double sa = std::sin(al), sb = std::sin(be), sg = std::sin(ga);
    const double d = 1.0 - ca * ca - cb * cb - cg * cg + 2.0 * ca * cb * cg;
    // Clamping d at zero keeps the square root real for impossible angles; the volume is then 0
    // and the guard below leaves the reciprocal lengths as they were.
    const double v = a * b * c * std::sqrt(std::max(d, 0.0));
    if (v > 0.0) {
        w.recip[0] = b * c * sa / v;
        w.recip[1] = a * c * sb / v;
        w.recip[2] = a * b * sg / v;
    }
    // Entries 3 to 5 hold the cosines of the reciprocal angles, not the angles themselves. Each is
    // skipped when a sine product in its denominator is zero.
    if (sb * sg != 0.0) w.recip[3] = (cb * cg - ca) / (sb * sg);
    if (sa * sg != 0.0) w.recip[4] = (ca * cg - cb) / (sa * sg);
    if (sa * sb != 0.0) w.recip[5] = (ca * cb - cg) / (sa * sb);

    // Species sorted by atomic number, largest first, by the
    // diminishing-increment scheme of the triplet sort.
    std::array<int, 8> num{}, z{};
    for (int i = 0; i < 8; ++i) {
        num[static_cast<size_t>(i)] = in.ncell[static_cast<size_t>(i + 1)];
        z[static_cast<size_t>(i)] = in.atnum[static_cast<size_t>(i + 1)];
    }
    const int n = 8;
    // The gaps run 4, 2, 1, with exchange passes repeated at each gap until nothing moves. The
    // final gap of 1 guarantees full descending order, and the strict comparison stops equal
    // atomic numbers from swapping forever.
    for (int dd = 2;; dd *= 2) {
        const int gap = std::max(1, n / dd);
        for (bool swapped = true; swapped;) {
            swapped = false;
            for (int i = 0; i + gap < n; ++i)
                if (z[static_cast<size_t>(i + gap)] > z[static_cast<size_t>(i)]) {
                    std::swap(z[static_cast<size_t>(i)], z[static_cast<size_t>(i + gap)]);
                    std::swap(num[static_cast<size_t>(i)], num[static_cast<size_t>(i + gap)]);
                    swapped = true;
                }
        }
        if (gap == 1) break;
    }
    // Walks from the heaviest species down until the accumulated atoms in the cell reach m, or a
    // species with zero count ends the walk; i0 marks where it stopped. With m = 8, 4 atoms of Z =
    // 26 and 100 of Z = 8, the sums are 4 and 104, so i0 = 1 and the suggestion is -0.5 * (26 - 8)
    // / 26, about -0.35.
    const int m = static_cast<int>(w.group.nopall * prod);
    int sum = 0, i0 = n - 1;
    for (int i = 0; i < n; ++i) {
        if (num[static_cast<size_t>(i)] == 0) {
            i0 = i;
            break;
        }
        sum += num[static_cast<size_t>(i)];
        if (sum >= m) {
            i0 = i;
            break;
        }
    }
    const double z1 = z[0];
    w.suggested = z1 > 0.0 ? static_cast<float>(-0.5 * (z1 - z[static_cast<size_t>(i0)]) / z1) : 0.0f;
    // A value above 99000 means no coefficient was set, so the suggestion computed just above
    // replaces it.
    if (w.set.corr > 99000.0f) w.set.corr = w.suggested;
}

}  // namespace

// Returns prodd times the fraction of symmetry operations whose transformed index meets every
// condition. For the single condition "l divisible by 2", prodd is 2: the weight is 2 if all
// operations pass and 0 if none do. Needs prodd, nopall and the complete rotation table, which
// invset prepares first.
double pswgt(const InvWork& w, int h, int k, int l) {
    int count = 0;
    for (int o = 0; o < w.group.nopall; ++o) {
        const auto& r = w.group.rot[o];
        const int v[3] = {h * r[0][0] + k * r[1][0] + l * r[2][0], h * r[0][1] + k * r[1][1] + l * r[2][1],
                          h * r[0][2] + k * r[1][2] + l * r[2][2]};
        bool pass = true;
        for (int p = 0; p < w.npseudo && pass; ++p) {
            const int* c = &w.pcond[static_cast<size_t>(4 * p)];
            if (c[3] == 0) continue;
            // The remainder may be negative for negative indices, but it is zero exactly when the
            // sum is divisible, so the sign does not matter.
            pass = (c[0] * v[0] + c[1] * v[1] + c[2] * v[2]) % c[3] == 0;
        }
        if (pass) ++count;
    }
    return w.prodd / w.group.nopall * count;
}

// Relies on in.refl being ordered by falling E, since strong reflections are taken from the front
// and weak ones from the back. On -1 the reflection tables have not been built.
int invset(InvWork& w, const InvInput& in) {
    InvSettings& st = w.set;
    const int n = static_cast<int>(in.refl.size());
    w.nrefl = n;
    w.known = in.known;
    w.stats.known = in.known;
    w.hmax = in.hmax;
    w.kmax = in.kmax;
    w.lmax = in.lmax;
    w.group = in.group;
    w.refl = in.refl;
    // The flag is forced to 0 or 1 because it serves as a multiplier below. A centric group also
    // stores the negated rotations behind the first nsym, so nsym is limited to half of kMaxOps in
    // that case.
    w.group.centric = w.group.centric != 0 ? 1 : 0;
    w.group.nsym = std::clamp(w.group.nsym, 1, lists::kMaxOps / (1 + w.group.centric));
    w.group.nopall = w.group.nsym * (1 + w.group.centric);
    w.s = in.s;
    // The 0.05 stops rounding error from losing a unit: s = 0.1 gives 100 rather than 99.
    w.neff = in.s > 0.0 ? static_cast<int>(1.0 / (in.s * in.s) + 0.05) : 0;
    if (st.numk == 0) st.numk = std::min(70, w.neff / w.group.nopall + 30);

    // The super-index is h * d1 + k * d2 + l, with strides wide enough for negative k and l to
    // stay unambiguous. Limits 10, 5, 5 give d2 = 11, d1 = 121 and smax = 1270.
    w.d2 = 2 * in.lmax + 1;
    w.d1 = (2 * in.kmax + 1) * w.d2;
    w.smax = in.hmax * w.d1 + in.kmax * w.d2 + in.lmax;
    if (w.smax > kIsrDim) {
        emit(w.lines,
             "(/,/,' *** error *** actual size of isr ( =',I8,' ) is less',/,'               then maximum super-index = ',I8,/,/,' Restart the program using in %DATA the directive ',/,'                RHOMAX  xx                        ',/,' in order to reduce the maximum values of h,k,l.  ')",
             {kIsrDim, w.smax});
        return -1;
    }
    w.isr.assign(static_cast<size_t>(w.smax) + 1, 0);
    if (w.group.centric)
        for (int o = 0; o < w.group.nsym; ++o)
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) w.group.rot[w.group.nsym + o][i][j] = -w.group.rot[o][i][j];

    int nzro = in.nzro;
    w.npseudo = std::clamp(in.npseudo, 0, 3);
    if (w.npseudo > 0) {
        w.pcond = in.pcond;
        w.psSlope = in.psSlope;
        w.psIntercept = in.psIntercept;
        // Zero in a setting means "not given" here and below, so defaults fill only what the
        // directives left open.
        if (st.nrtr == 0) st.nrtr = std::min({n - nzro, 1500, n});
        if (st.psiStrong == 0) st.psiStrong = st.nrtr;
        if (st.cochSwitch == 1) {
            st.probSwitch = in.known ? 2 : 0;
            st.numk = -1;
        }
        // Must come before the tables are filled, because pswgt scales by the prodd set here.
        pscorr(w, in);
    }
    if (st.nrtr == 0) st.nrtr = in.nref;
    if (st.psiStrong == 0 || st.psiStrong > st.nrtr) st.psiStrong = st.nrtr;
    nzro = std::min(nzro, 800);
    if (st.nrps == 0) st.nrps = nzro;
    st.numk = std::min(st.numk, st.nrtr);
    w.nstrong = std::max(st.numk, st.nrtr);
    // Keeps the two ends of the list from overlapping: with n = 500, 400 strong and 150 weak
    // requested, the weak count drops to 100.
    if (n - st.nrps <= w.nstrong) st.nrps = n - w.nstrong;
    st.nrps = std::max(st.nrps, 0);

    // Positions count from 1, hence the extra element.
    const size_t cap = static_cast<size_t>(std::max(kTableCap, w.nstrong + st.nrps) + 1);
    for (auto* v : {&w.word1, &w.word2, &w.word3, &w.rcode, &w.th, &w.tk, &w.tl}) v->assign(cap, 0);
    w.te.assign(cap, 0.0f);
    auto put = [&](int p, const InvRefl& r, double weight) {
        const size_t q = static_cast<size_t>(p);
        // Each index is shifted by 64 into a seven-bit field, so it must lie in -64 to 63. For
        // example, (1, -2, 3) packs as 65 * 16384 + 62 * 128 + 67 = 1072963.
        w.word1[q] = (r.h + 64) * 16384 + (r.k + 64) * 128 + (r.l + 64);
        w.word2[q] = static_cast<int>(100.0f * r.e + 0.5f) * 512 + (r.w5 % 32768) / 32;
        w.word3[q] = static_cast<int>(1000.0 * weight);
        w.rcode[q] = r.w5 % 32;
        w.th[q] = r.h;
        w.tk[q] = r.k;
        w.tl[q] = r.l;
        // |E| as the readers of the table recover it.
        w.te[q] = static_cast<float>(w.word2[q] / 512) * 0.01f;
    };

    // Strong reflections.
    int count = 0;
    // Starting from emin leaves the threshold unchanged when no reflection qualifies.
    float elast = st.emin;
    for (int p = 1; p <= std::min(w.nstrong, n); ++p) {
        const InvRefl& r = in.refl[static_cast<size_t>(p - 1)];
        put(p, r, w.npseudo > 0 ? pswgt(w, r.h, r.k, r.l) : 0.0);
        // Reflections below emin are still stored, but only qualifying ones count towards nrtr.
        if (count < st.nrtr && r.e >= st.emin) {
            ++count;
            elast = r.e;
        }
    }
    st.nrtr = count;

    if (w.npseudo > 0) {
        w.rweight.assign(static_cast<size_t>(n), 0.0f);
        w.re100.assign(static_cast<size_t>(n), 0);
        w.ndistinct = 0;
        for (int i = 0; i < n; ++i) {
            const InvRefl& r = in.refl[static_cast<size_t>(i)];
            const float wt = static_cast<float>(pswgt(w, r.h, r.k, r.l));
            w.rweight[static_cast<size_t>(i)] = wt;
            bool seen = false;
            // Exact comparison works because equal pass counts go through identical arithmetic and
            // give identical weights.
            for (int j = 0; j < i && !seen; ++j) seen = w.rweight[static_cast<size_t>(j)] == wt;
            if (!seen) ++w.ndistinct;
            // Truncates to hundredths, unlike the rounding in word2: E = 1.239 gives 123 here and
            // 124 there. The floor of 0.01 keeps the entry at least 1.
            w.re100[static_cast<size_t>(i)] = static_cast<int>(100.0f * std::max(r.e, 0.01f) + 0.05f);
        }
    }

    st.emin = elast;
    st.psiStrong = std::min(st.psiStrong, st.nrtr);
    // More free vectors than strong reflections would put the weak
    // reflections over the free vectors' positions.
    st.numk = std::min(st.numk, st.nrtr);
    // Recomputed because nrtr may have shrunk to the number of reflections that passed emin.
    w.nstrong = std::max(st.numk, st.nrtr);
    st.nrps = std::max(0, std::min(st.nrps, kTableCap - st.nrtr));

    // Weak reflections, weakest first from position nrtr + 1.
    int taken = 0;
    for (int q = 0; q < st.nrps; ++q) {
        const int rec = n - q;  // record N, N-1, ...
        const InvRefl& r = in.refl[static_cast<size_t>(rec - 1)];
        // A skipped reflection still uses up one of the nrps candidates, so fewer than requested
        // may be stored.
        if (r.e > st.weakCeiling) continue;
        ++taken;
        put(st.nrtr + taken, r, w.npseudo > 0 ? pswgt(w, r.h, r.k, r.l) : 0.0);
    }
    // Clears the unused positions, which may hold entries from the strong pass. This needs the
    // requested nrps, so the count is replaced only afterwards.
    for (int p = st.nrtr + taken + 1; p <= st.nrtr + st.nrps; ++p) {
        const size_t q = static_cast<size_t>(p);
        w.word1[q] = w.word2[q] = w.word3[q] = w.rcode[q] = w.th[q] = w.tk[q] = w.tl[q] = 0;
        w.te[q] = 0.0f;
    }
    st.nrps = taken;
    return 0;
}

// Must follow a successful invset, whose final counts delimit both lists.
void invlst(InvWork& w) {
    auto row = [&](int first, int last) {
        std::vector<FVal> items;
        for (int p = first; p <= last; ++p) {
            items.emplace_back(p);
            items.emplace_back(w.th[static_cast<size_t>(p)]);
            items.emplace_back(w.tk[static_cast<size_t>(p)]);
            items.emplace_back(w.tl[static_cast<size_t>(p)]);
            items.emplace_back(w.eOf(p));
            items.emplace_back(w.refPhase(p));
            // Thirty items are five reflections of six values, one full line of the format; the
            // last reflection flushes a partial line.
            if (items.size() == 30 || p == last) {
                emit(w.lines, "(' ',5(I3,'*',3I3,F5.2,I4,2X))", std::span<const FVal>(items));
                items.clear();
            }
        }
    };
    emit(w.lines, "('   list of the',I4,'  strongest reflections',/)", {w.nstrong});
    row(1, w.nstrong);
    emit(w.lines, "('0  list of the',I4,'  weakest reflections for psizero and/or negative quartets cross-vectors',/)",
         {w.set.nrps});
    row(w.set.nrtr + 1, w.set.nrtr + w.set.nrps);
}

}  // namespace zix::relations
