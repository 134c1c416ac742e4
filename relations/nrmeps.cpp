// Work-file preparation: the copy of list 7, epsilon factors and
// multiplicities, expected intensities from the scattering-power tables.
#include <algorithm>
#include <cmath>

#include "control/runctl.h"
#include "crystal/crysym.h"
#include "crystal/spacegroup.h"
#include "lists/crystal_lists.h"
#include "lists/refl_lists.h"
#include "platform/format.h"
#include "relations/normal.h"

namespace zix {

namespace {

// Low 15 bits of a word with the word's sign.
int low15(int v) {
    const int a = (v < 0 ? -v : v) & 0x7FFF;
    return v < 0 ? -a : a;
}

}  // namespace

void sptabs() {
    NrmCom& c = nrmcom;
    const int nsp = std::min(celcon.nsp, CellContent::kMaxSpecies);
    for (int t = 1; t <= kSpTable; ++t) {
        const double s = (t - 1) * 0.01;
        const double s2 = s * s;
        double sum = 0.0;
        for (int k = 1; k <= nsp; ++k) {
            const size_t ks = static_cast<size_t>(k);
            double f = celcon.c[ks];
            for (size_t j = 0; j < 4; ++j) {
                const double arg = celcon.b[ks][j] * s2;
                if (arg <= 60.0) f += celcon.a[ks][j] * std::exp(-arg);
            }
            sum += celcon.ncell[ks] * f * f;
        }
        c.sptot[static_cast<size_t>(t)] = sum;
        c.spnl[static_cast<size_t>(t)] = sum;
    }
}

double sumf2(const std::array<double, kSpTable + 2>& tab, double s2) {
    const double x = 100.0 * std::sqrt(std::max(s2, 0.0));
    const int t = std::clamp(static_cast<int>(x + 1.5), 2, kSpTable - 1);
    const double u = x - (t - 1);
    const size_t ts = static_cast<size_t>(t);
    const double d1 = (tab[ts + 1] - tab[ts - 1]) / 2.0;
    const double d2 = tab[ts - 1] - tab[ts] + d1;
    return (d2 * u + d1) * u + tab[ts];
}

void epsmul(int h, int k, int l, int& eps, int& mult) {
    const NrmCom& c = nrmcom;
    const int c0 = 65536 * h + 256 * k + l + 32896;
    const int c1 = 65792 - c0;
    eps = 1;
    mult = 1;
    if (c.nsym == 1) return;
    const int hv[3] = {h, k, l};
    for (int op = 1; op < c.nsym; ++op) {
        int hp[3];
        for (int j = 0; j < 3; ++j) hp[j] = hv[0] * c.rot[op][0][j] + hv[1] * c.rot[op][1][j] + hv[2] * c.rot[op][2][j];
        const int cp = 65536 * hp[0] + 256 * hp[1] + hp[2] + 32896;
        if (cp == c0) ++eps;
        if (c.centric && cp == c1) ++eps;
        if (cp == c0 || cp == c1) ++mult;
    }
}

void l7work(int& status) {
    NrmCom& c = nrmcom;
    status = 0;
    c.s2max = -999.9;
    int count = 0, nref = 0, nzro = 0, p25 = 0, p26 = 0;
    opnl7(count, nref, nzro, p25, p26);
    c.nrefl = count;
    WorkRec rec{};
    std::array<Word, 9> r{};
    int e = 0, nrec = 0;
    for (int i = 0; i < count; ++i) {
        if (nxtl7(r) != 0) {
            c.nrefl = i;
            break;
        }
        const float sig = r[8].r();
        if (sig < 0.0f && c.partfl < 0) {
            wfmt(runctl.lstunit,
                 "(/,' *** error *** Partial directive not allowed if ',/,'               reflections have been generated.')",
                 {});
            status = -1;
            return;
        }
        const int h = r[0].i(), k = r[1].i(), l = r[2].i();
        const double s = sthl(fouprm.s2c.data(), h, k, l);
        const double s2 = s * s;
        c.s2max = std::max(c.s2max, s2);
        for (int w = 1; w <= kWorkLen; ++w) wkw(rec, e, w) = Word{};
        wkw(rec, e, 1).seti(h);
        wkw(rec, e, 2).seti(k);
        wkw(rec, e, 3).seti(l);
        wkw(rec, e, 4) = r[4];
        wkw(rec, e, 5).setr(s2);
        wkw(rec, e, 6).seti(0);
        wkw(rec, e, 7).seti(low15(r[7].i()));
        wkw(rec, e, 8) = r[3];
        wkw(rec, e, 12).setr(1.0);
        wkw(rec, e, 13) = r[8];
        if (++e == kWorkPerRec) {
            wkwrite(++nrec, rec);
            rec.fill(Word{});
            e = 0;
        }
    }
    if (e != 0 || nrec == 0) wkwrite(++nrec, rec);
}

void nrmeps() {
    NrmCom& c = nrmcom;
    wkeach(true, [&](WorkRec& rec, int e) {
        const int h = wkw(rec, e, 1).i(), k = wkw(rec, e, 2).i(), l = wkw(rec, e, 3).i();
        const double f = wkw(rec, e, 4).r();
        const double s2 = wkw(rec, e, 5).r();
        c.s2max = std::max(c.s2max, s2);
        int eps = 1, mult = 1;
        epsmul(h, k, l, eps, mult);
        const int m = c.nsym / mult;
        const double inten = f * f / c.clatt;
        wkw(rec, e, 6).seti(10000 * m + 100 * eps + 2);
        const double w11 = eps * sumf2(c.spnl, s2);
        wkw(rec, e, 11).setr(w11);
        const int w7 = wkw(rec, e, 7).i();
        wkw(rec, e, 7).seti(low15(w7) + 32768 * 360);
        const double z = w11 > 0.0 ? inten / w11 : 0.0;
        wkw(rec, e, 9).setr(z);
        wkw(rec, e, 10).setr(z);
        const float w12 = wkw(rec, e, 12).r();
        wkw(rec, e, 12).setr(w12 < 0.0f ? -1.0 : 1.0);
    });
}

}  // namespace zix
