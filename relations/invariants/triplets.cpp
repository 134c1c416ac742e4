// Triplet generation (sigma2 and psi-zero), the triplet sort and the
// weakest-record search of a full table.
#include <algorithm>
#include <cmath>

#include "lists/invariant_lists.h"
#include "lists/refl_lists.h"
#include "relations/emit.h"
#include "relations/invariants/invar.h"
#include "relations/invariants/weakest.h"

using zix::lists::phaseRestrictionText;
using zix::platform::FVal;

namespace zix::relations {

namespace {

int nint(double x) { return static_cast<int>(x < 0.0 ? x - 0.5 : x + 0.5); }

void rotate(const lists::SpaceGroup& sym, int o, const int h[3], int out[3]) {
    const auto& r = sym.rot[o];
    for (int j = 0; j < 3; ++j) out[j] = h[0] * r[0][j] + h[1] * r[1][j] + h[2] * r[2][j];
}

}  // namespace

void buildEquivalents(InvWork& w, int npos, bool withIsr, bool friedelRepeats) {
    const int nop = w.group.nsym;
    w.eqv.assign(static_cast<size_t>(std::max(npos, 0) * nop), EqvEntry{});
    for (int p = 1; p <= npos; ++p) {
        int h[3];
        w.rflhkl(p, h[0], h[1], h[2]);
        for (int o = 0; o < nop; ++o) {
            int hp[3];
            rotate(w.group, o, h, hp);
            EqvEntry& e = w.eqv[static_cast<size_t>((p - 1) * nop + o)];
            e.h = hp[0];
            e.k = hp[1];
            e.l = hp[2];
            e.s = w.superIndex(hp[0], hp[1], hp[2]);
            const double th = w.group.trn[o][0] * h[0] + w.group.trn[o][1] * h[1] + w.group.trn[o][2] * h[2];
            e.t = ((nint(24.0 * th) % 24) + 24) % 24;
            for (int q = 0; q < o; ++q) {
                const int ps = w.eqv[static_cast<size_t>((p - 1) * nop + q)].s;
                if (ps != 0 && (friedelRepeats ? std::abs(ps) == std::abs(e.s) : ps == e.s)) {
                    e.s = 0;
                    break;
                }
            }
            // A form outside the index range of list 7 has no place of its own in isr.
            if (withIsr && e.s != 0 && std::abs(e.s) <= w.smax && std::abs(e.k) <= w.kmax && std::abs(e.l) <= w.lmax) {
                int& slot = w.isr[static_cast<size_t>(std::abs(e.s))];
                if (slot == 0) slot = (e.s > 0 ? 1 : -1) * (100 * p + o + 1);
            }
        }
    }
}

void fillFormTable(InvWork& w, const std::function<int(int, const EqvEntry&)>& strong,
                   const std::function<int(int, const InvRefl&)>& other) {
    std::fill(w.isr.begin(), w.isr.end(), 0);
    const int nop = w.group.nsym;
    buildEquivalents(w, w.set.nrtr, false, false);
    for (int p = 1; p <= w.set.nrtr; ++p)
        for (int o = 0; o < nop; ++o) {
            const EqvEntry& e = w.eqv[static_cast<size_t>((p - 1) * nop + o)];
            if (e.s == 0) continue;
            const int s = w.slotOf(e.h, e.k, e.l);
            if (s != 0 && w.isr[static_cast<size_t>(s)] == 0) w.isr[static_cast<size_t>(s)] = strong(p, e);
        }
    for (int n = w.set.nrtr + 1; n <= w.nrefl; ++n) {
        const InvRefl& r = w.refl[static_cast<size_t>(n - 1)];
        int code = 0;
        for (int o = 0; o < nop; ++o) {
            int hv[3] = {r.h, r.k, r.l}, f[3];
            rotate(w.group, o, hv, f);
            const int s = w.slotOf(f[0], f[1], f[2]);
            if (s == 0 || w.isr[static_cast<size_t>(s)] != 0) continue;
            if (code == 0) code = other(n, r);
            w.isr[static_cast<size_t>(s)] = code;
        }
    }
}

void srtrel(InvWork& w, int n) {
    if (n <= 1) return;
    for (int d = 2;; d *= 2) {
        const int gap = std::max(1, n / d);
        for (bool swapped = true; swapped;) {
            swapped = false;
            for (int i = 1; i <= n - gap; ++i) {
                const size_t a = static_cast<size_t>(i), b = static_cast<size_t>(i + gap);
                if (w.key[b] > w.key[a]) {
                    std::swap(w.key[a], w.key[b]);
                    std::swap(w.trp[a], w.trp[b]);
                    std::swap(w.par[a], w.par[b]);
                    swapped = true;
                }
            }
        }
        if (gap == 1) break;
    }
}

double pstest(const InvWork& w, const int h1[3], const int h2[3], const int h3[3]) {
    int count = 0;
    for (int o = 0; o < w.group.nopall; ++o) {
        bool pass = true;
        for (const int* h : {h1, h2, h3}) {
            int v[3];
            rotate(w.group, o, h, v);
            for (int p = 0; p < w.npseudo && pass; ++p) {
                const int* c = &w.pcond[static_cast<size_t>(4 * p)];
                if (c[3] != 0 && (c[0] * v[0] + c[1] * v[1] + c[2] * v[2]) % c[3] != 0) pass = false;
            }
            if (!pass) break;
        }
        if (pass) ++count;
    }
    return count;
}

TripletView trpunp(const InvWork& w, int pos) {
    TripletView v;
    const lists::TripletItem r = lists::TripletItem::unpack(w.trp[static_cast<size_t>(pos)].data());
    v.g = static_cast<float>(r.nprime) / 100.0f;
    v.m = r.shift;
    v.k = r.reference;
    const int signed3[3] = {r.i, r.sj, r.m3};
    for (int q = 0; q < 3; ++q) {
        v.p[q] = std::abs(signed3[q]);
        v.sign[q] = signed3[q] < 0 ? -1 : 1;
    }
    v.op[0] = 1;
    v.op[1] = r.op2;
    v.op[2] = r.op3;
    for (int q = 0; q < 3; ++q) {
        const double e = w.eOf(v.p[q]);
        v.eps[q] = static_cast<float>(e * e - 1.0);
    }
    return v;
}

void trpgen(InvWork& w, int mode) {
    const bool sigma2 = mode == 0;
    const InvSettings& st = w.set;
    const int nop = w.group.nsym;
    const bool centric = w.group.centric != 0;
    const bool pseudo = w.npseudo > 0;
    int rejected = 0, inconsistent = 0;
    if (pseudo && w.known) {
        if (centric) w.stats.relin2();
        else w.stats.relin1();
    }
    std::fill(w.isr.begin(), w.isr.end(), 0);
    buildEquivalents(w, st.nrtr, true, false);

    int limit = sigma2 ? kTripletCap : 8000;
    if (st.big != 0) limit = sigma2 ? std::min(st.big, kTripletCap) : kTripletCap;
    const int jmax = sigma2 ? st.nrtr - 1 : st.psiStrong - 1;
    if (st.print >= 1)
        emit(w.lines, sigma2 ? "(/,' set up sigma2 relationships')" : "(/,' set up psi-zero relationships')", {});
    if (centric) w.stats.swin1();
    else w.stats.swin2();

    w.trp.assign(static_cast<size_t>(kTripletCap) + 1, {0, 0, 0});
    w.key.assign(static_cast<size_t>(kTripletCap) + 1, 0.0f);
    w.par.assign(static_cast<size_t>(kTripletCap) + 1, 0);
    int stored = 0, extra = 0;
    double sumG = 0.0;
    WeakestTracker weakest;
    bool sortedOnce = false;

    const int ifirst = sigma2 ? 1 : st.nrtr + 1;
    const int ilast = sigma2 ? st.nrtr - 2 : st.nrtr + st.nrps;
    std::vector<int> usedStamp(static_cast<size_t>(std::max(st.nrtr, 1)) + 2, 0);
    int stamp = 0;
    const double s = w.s;
    bool stop = false;
    std::vector<FVal> collected;
    std::vector<std::array<double, 4>> coll;

    auto flushCollected = [&](bool all) {
        while (coll.size() >= 3 || (all && !coll.empty())) {
            const size_t n = std::min<size_t>(3, coll.size());
            std::vector<FVal> items;
            for (size_t q = 0; q < n; ++q) {
                items.emplace_back(static_cast<int>(coll[q][0]));
                items.emplace_back(static_cast<int>(coll[q][1]));
                items.emplace_back(static_cast<float>(coll[q][2]));
                items.emplace_back(static_cast<int>(coll[q][3]));
            }
            emit(w.lines, "(3(2X,2I4,F7.2,I5))", std::span<const FVal>(items));
            coll.erase(coll.begin(), coll.begin() + static_cast<long>(n));
        }
    };

    for (int i = ifirst; i <= ilast && !stop; ++i) {
        const double ei = w.eOf(i);
        if (sigma2 && stored == limit) {
            if (static_cast<int>(100.0f * w.key[static_cast<size_t>(limit)]) > nint(100.0 * s * ei * ei * ei)) break;
        }
        int hi[3];
        w.rflhkl(i, hi[0], hi[1], hi[2]);
        if (st.print >= 2)
            emit(w.lines, "(/,' reflection ',3I4,10X,'code = ',I4,10X,'e = ',F7.2,10X,'phase =',I7,/)",
                 {hi[0], hi[1], hi[2], i, static_cast<float>(ei), w.refPhase(i)});
        const int si = w.superIndex(hi[0], hi[1], hi[2]);
        const int bi = w.refPhase(i), ci = w.rcode[static_cast<size_t>(i)];
        int contrib = 0;
        const int jfirst = sigma2 ? i + 1 : 1;
        for (int j = jfirst; j <= jmax && !stop; ++j) {
            const double ej = w.eOf(j);
            const int bj = w.refPhase(j), cj = w.rcode[static_cast<size_t>(j)];
            ++stamp;
            bool nextJ = false;
            for (int o = 0; o < nop && !nextJ && !stop; ++o) {
                const EqvEntry& e = w.eqv[static_cast<size_t>((j - 1) * nop + o)];
                if (e.s == 0) continue;
                for (int sigma = -1; sigma <= 1 && !nextJ && !stop; sigma += 2) {
                    const int s3 = si + sigma * e.s;
                    if (s3 == 0) continue;
                    const int a3 = std::abs(s3);
                    if (a3 > w.smax) continue;
                    const int ent = w.isr[static_cast<size_t>(a3)];
                    if (ent == 0) continue;
                    if (std::abs(hi[1] + sigma * e.k) > w.kmax || std::abs(hi[2] + sigma * e.l) > w.lmax) continue;
                    const int tau = (s3 > 0 ? 1 : -1) * (ent > 0 ? 1 : -1);
                    const int m = std::abs(ent) / 100, o3 = std::abs(ent) % 100;
                    if (m <= j || m > jmax + 1) continue;
                    if (usedStamp[static_cast<size_t>(m)] == stamp) continue;
                    usedStamp[static_cast<size_t>(m)] = stamp;
                    const int t3 = w.eqv[static_cast<size_t>((m - 1) * nop + o3 - 1)].t;
                    const int mm = ((tau * t3 - sigma * e.t + 48) % 24 + 24) % 24;
                    int kk = bi + sigma * bj - tau * w.refPhase(m) + 15 * mm;
                    if (kk < 0) kk += 3600;
                    kk %= 360;
                    const double em = w.eOf(m);
                    const int cm = w.rcode[static_cast<size_t>(m)];
                    if (!centric && ci != 1 && cj != 1 && cm != 1) {
                        const int x = 15 * ((ci - 1) + sigma * (cj - 1) - tau * (cm - 1)) + 15 * mm;
                        if (x % 180 != 0) {
                            ++inconsistent;
                            if (w.known || st.print != 0) {
                                if (w.headerFlag == 0) {
                                    w.headerFlag = 1;
                                    emit(w.lines,
                                         "(/,/,' The following triplets are symmetry inconsistent;',/,' they have been excluded from the procedure.',/,/,10X,3('code',2X,'ph.rest.',5X),/)",
                                         {});
                                }
                                if (inconsistent <= 10)
                                    emit(w.lines, "(10X,3(1X,I3,1X,A9,5X))",
                                         {i, phaseRestrictionText(ci), j, phaseRestrictionText(cj), m, phaseRestrictionText(cm)});
                                if (inconsistent == 10) emit(w.lines, "(10X,' ..... and so on',/)", {});
                            }
                            continue;
                        }
                    }
                    double g = s * ei * ej * em;
                    if (pseudo) {
                        int hj[3] = {sigma * e.h, sigma * e.k, sigma * e.l};
                        const EqvEntry& e3 = w.eqv[static_cast<size_t>((m - 1) * nop + o3 - 1)];
                        int hm[3] = {-tau * e3.h, -tau * e3.k, -tau * e3.l};
                        if (hi[0] + hj[0] + hm[0] != 0 || hi[1] + hj[1] + hm[1] != 0 || hi[2] + hj[2] + hm[2] != 0) {
                            emit(w.lines, "(1X,3I6,2I4,9I5)",
                                 {i, j, m, o + 1, o3, hi[0], hi[1], hi[2], hj[0], hj[1], hj[2], hm[0], hm[1], hm[2]});
                            emit(w.lines, "(' ****  programming  error  ****')", {});
                            emit(w.lines, "(' zix ends in error')", {});
                            throw InvarAbort{1234};
                        }
                        const double wi = w.word3[static_cast<size_t>(i)] / 1000.0;
                        const double wj = w.word3[static_cast<size_t>(j)] / 1000.0;
                        const double wm = w.word3[static_cast<size_t>(m)] / 1000.0;
                        const double cnt = pstest(w, hi, hj, hm);
                        const int nweak = (wi < 0.0001) + (wj < 0.0001) + (wm < 0.0001);
                        const double p = (wi * w.psSlope + w.psIntercept) * (wj * w.psSlope + w.psIntercept) *
                                         (wm * w.psSlope + w.psIntercept);
                        const double a =
                            p > 0.0 ? ((w.psSlope / w.group.nopall) * w.prodd2 * cnt + w.psIntercept) / std::sqrt(p) : 0.0;
                        g = ei * ej * em * a;
                        if (!sigma2 && nweak == 3) continue;
                        if (sigma2 && std::fabs(g) < 0.001) continue;
                        if (w.known) {
                            const double ck = std::cos(kk * std::acos(-1.0) / 180.0);
                            const double fold = kk > 180 ? 360 - kk : kk;
                            if (sigma2) {
                                if (centric) w.stats.swadd1(g, g * ck, nweak + 1);
                                else w.stats.swadd2(g, ck, fold, nweak + 1);
                            }
                            if (centric) w.stats.relad2(g, g * ck, 1);
                            else w.stats.relad1(g, ck, fold, 1);
                        }
                    }
                    if (!centric) g *= 2.0;
                    if (pseudo && g > 0.2) {
                        ++rejected;
                        if (!sigma2) continue;
                    }
                    const int nn = nint(100.0 * std::min(g, 20.47));
                    ++contrib;
                    if (!sigma2 && contrib > 80) {
                        nextJ = true;
                        break;
                    }
                    if (st.print >= 2) {
                        coll.push_back({static_cast<double>(-sigma * j), static_cast<double>(tau * m), g,
                                        static_cast<double>(kk)});
                        flushCollected(false);
                    }
                    const std::array<int, 3> rec =
                        lists::TripletItem{i, sigma * j, -tau * m, nn, nn, mm, o + 1, o3, kk}.pack();
                    if (stored < limit) {
                        ++stored;
                        w.trp[static_cast<size_t>(stored)] = rec;
                        w.key[static_cast<size_t>(stored)] = static_cast<float>(g);
                        w.par[static_cast<size_t>(stored)] = 0;
                        sumG += static_cast<float>(g);
                        continue;
                    }
                    if (!sigma2) {
                        stop = true;
                        break;
                    }
                    ++extra;
                    if (!sortedOnce) {
                        sortedOnce = true;
                        srtrel(w, limit);
                        weakest.reset(w.key.data(), limit);
                    }
                    const int wp = weakest.position();
                    if (static_cast<float>(g) >= w.key[static_cast<size_t>(wp)]) {
                        sumG += static_cast<float>(g) - w.key[static_cast<size_t>(wp)];
                        w.trp[static_cast<size_t>(wp)] = rec;
                        w.key[static_cast<size_t>(wp)] = static_cast<float>(g);
                        w.par[static_cast<size_t>(wp)] = 0;
                        weakest.update(wp);
                    }
                }
            }
        }
        if (st.print >= 2) {
            flushCollected(true);
            emit(w.lines, "(' number of contributors =',I6)", {contrib});
        }
    }
    const int calculated = stored + extra;
    if (sigma2) {
        if (st.print >= 1)
            emit(w.lines, "(I8,' triplet(s) calculated and',I6,' stored')", {calculated, stored});
        w.relcnt[1] = {calculated, stored};
        srtrel(w, stored);
        w.gminStored = stored > 0 ? static_cast<int>(1000.0f * w.key[static_cast<size_t>(stored)]) : 0;
        w.nposStored = stored;
        w.ntrip = stored;
        if (pseudo && w.known) {
            if (centric) {
                w.stats.swprt1(w.lines);
                w.stats.relpr2(w.lines);
            } else {
                w.stats.swprt2(w.lines);
                w.stats.relpr1(w.lines);
            }
        }
    } else {
        w.psiCount = stored;
        if (st.print >= 1)
            emit(w.lines, "(I8,' psi-zero triplet(s) calculated and',I6,' stored',I6,' rejected')",
                 {calculated, stored, rejected});
        w.relcnt[4] = {calculated, stored};
        w.psi.assign(w.trp.begin() + 1, w.trp.begin() + 1 + stored);
        w.ntrip = stored;
    }
    (void)collected;
    (void)sumG;
}

}  // namespace zix::relations
