#include "lists/crystal_lists.h"

#include <cmath>
#include <cstdio>
#include <numbers>

#include "control/runctl.h"
#include "lists/liststore.h"
#include "lists/matrix.h"
#include "lists/strfile.h"
#include "lists/tlmsg.h"

namespace zix {

CellContent celcon;
ListDesc lstdsc;
FourierCell fouprm;

namespace {

constexpr double kPi = std::numbers::pi;

float sr(int i) { return store(i).r(); }

}  // namespace

// ---------------------------------------------------------------- list 1

void putl1(const double cell[6]) {
    lstctl.strnxt = lstctl.strbas;
    lsthdr(1);
    double ang[3], cs[3], sn[3];
    bool degrees = cell[3] - 1.5 >= 0.0;
    for (int i = 0; i < 3; ++i) {
        if (degrees) {
            ang[i] = cell[3 + i] * kPi / 180.0;
            cs[i] = std::cos(ang[i]);
            sn[i] = std::sin(ang[i]);
        } else {
            cs[i] = cell[3 + i];
            sn[i] = std::sqrt(1.0 - cs[i] * cs[i]);
            ang[i] = std::atan2(sn[i], cs[i]);
        }
    }
    // Reciprocal angles, cyclically (i, j, k) = (1, 3, 2), (2, 1, 3), (3, 2, 1).
    static const int cyc[3][3] = {{0, 2, 1}, {1, 0, 2}, {2, 1, 0}};
    double csr[3], snr[3], angr[3];
    for (const auto& c : cyc) {
        int i = c[0], j = c[1], k = c[2];
        csr[i] = (cs[j] * cs[k] - cs[i]) / (sn[j] * sn[k]);
        snr[i] = std::sqrt(1.0 - csr[i] * csr[i]);
        angr[i] = std::atan2(snr[i], csr[i]);
    }
    double a = cell[0], b = cell[1], c = cell[2];
    double as = 1.0 / (a * sn[1] * snr[2]);
    double bs = 1.0 / (b * sn[2] * snr[0]);
    double cst = 1.0 / (c * sn[0] * snr[1]);
    double vs = as * bs * cst * snr[0] * snr[1] * sn[2];
    double v = 1.0 / vs;

    for (int w = 6; w <= 55; ++w) store(w) = Word{};
    store(6).setr(a);
    store(7).setr(b);
    store(8).setr(c);
    for (int i = 0; i < 3; ++i) store(9 + i).setr(ang[i]);
    store(12).setr(v);
    store(13).setr(as);
    store(14).setr(bs);
    store(15).setr(cst);
    for (int i = 0; i < 3; ++i) store(16 + i).setr(angr[i]);
    store(19).setr(vs);
    // O, column by column.
    const double o[9] = {a * sn[1] * snr[2], 0.0, 0.0, -a * sn[1] * csr[2], b * sn[0], 0.0, a * cs[1], b * cs[0], c};
    const double f[9] = {as, bs * csr[2], cst * csr[1], 0.0, bs * snr[2], -cst * snr[1] * cs[0], 0.0, 0.0, 1.0 / c};
    for (int i = 0; i < 9; ++i) {
        store(38 + i).setr(o[i]);
        store(47 + i).setr(f[i]);
    }
    float om[9], fm[9], gm[9], gs[9];
    for (int i = 0; i < 9; ++i) {
        om[i] = sr(38 + i);
        fm[i] = sr(47 + i);
    }
    matmbt(om, om, gm, 3, 3, 3);
    matmbt(fm, fm, gs, 3, 3, 3);
    for (int i = 0; i < 9; ++i) {
        store(20 + i).setr(gm[i]);
        store(29 + i).setr(gs[i]);
    }
    lststo(1, 55);
}

// Appends the 15 derived words of list 1 behind its last word l (l is an
// index of `words`, which holds word 1 of the list at index f).
template <class Words>
void l1derived(Words&& words, int f, int l) {
    auto r = [&](int w) { return static_cast<double>(words(f + w - 1).r()); };
    double g11 = r(29), g22 = r(33), g33 = r(37), g12 = r(32), g13 = r(35), g23 = r(36);
    double as = r(13), bs = r(14), cs = r(15);
    double p2 = 2.0 * kPi * kPi, p4 = 4.0 * kPi * kPi;
    words(l + 1).setr(-p2 * g11);
    words(l + 2).setr(-p2 * g22);
    words(l + 3).setr(-p2 * g33);
    words(l + 4).setr(-p4 * bs * cs);
    words(l + 5).setr(-p4 * as * cs);
    words(l + 6).setr(-p4 * as * bs);
    words(l + 7).setr(std::cos(r(16)));
    words(l + 8).setr(std::cos(r(17)));
    words(l + 9).setr(std::cos(r(18)));
    words(l + 10).setr(0.25 * g11);
    words(l + 11).setr(0.5 * g12);
    words(l + 12).setr(0.5 * g13);
    words(l + 13).setr(0.25 * g22);
    words(l + 14).setr(0.5 * g23);
    words(l + 15).setr(0.25 * g33);
    lstdsc.cell = f + 5;
    lstdsc.rcell = f + 12;
    lstdsc.g = f + 19;
    lstdsc.gs = f + 28;
    lstdsc.o = f + 37;
    lstdsc.f = f + 46;
    lstdsc.tfac = l + 1;
    lstdsc.rcos = l + 7;
    lstdsc.s2 = l + 10;
}

void getl1() {
    lstctl.strnxt = lstctl.strbas;
    int times = 0, first = 0, last = 0, hdrlen = 0, length = 0;
    dirget(1, times, first, last, hdrlen, length);
    if (first <= 0) return;
    int f = 0, l = 0;
    lstget(1, times, f, l);
    l1derived(store, f, l);
    lstctl.strnxt = l + 16;
    lstreg(1, times, f, l + 15);
    auto r = [&](int w) { return static_cast<double>(store(f + w - 1).r()); };
    const int s2pos[6] = {0, 3, 5, 1, 2, 4};  // 11, 22, 33, 12, 13, 23 from the stored order
    for (int i = 0; i < 6; ++i) fouprm.s2c[static_cast<size_t>(i)] = store(l + 10 + s2pos[i]).r();
    for (int i = 0; i < 3; ++i) {
        fouprm.cell[static_cast<size_t>(i)] = r(6 + i);
        fouprm.angdeg[static_cast<size_t>(i)] = r(9 + i) * 180.0 / kPi;
        fouprm.sinang[static_cast<size_t>(i)] = std::sin(r(9 + i));
    }
}

// ---------------------------------------------------------------- list 3

int getl3() {
    lstctl.strnxt = lstctl.strbas;
    int times = 0, f = 0, l = 0;
    lstget(3, times, f, l);
    auto r = [&](int i) { return store(i).r(); };
    int s = static_cast<int>(r(f + 5));
    int off = static_cast<int>(r(f + 6));
    int len = static_cast<int>(r(f + 7));
    if (s < 0 || s > CellContent::kMaxSpecies || len < 22 || off < 12 || f + off + s * len - 1 > l) {
        char buf[120];
        std::snprintf(buf, sizeof buf, "cell content: list 3 holds %d species, at most %d can be used", s,
                      CellContent::kMaxSpecies);
        tlfail(buf);
        return -1;
    }
    celcon.nsp = s;
    celcon.ntot = 0;
    for (int k = 1; k <= s; ++k) {
        int p = f + off + (k - 1) * len;  // word 1 of the species record
        celcon.sym[static_cast<size_t>(k)] = store(p).text().substr(0, 2);
        celcon.ncell[static_cast<size_t>(k)] = static_cast<int>(std::lround(r(p + 12)));
        celcon.atnum[static_cast<size_t>(k)] = static_cast<int>(std::lround(r(p + 13)));
        for (int j = 0; j < 4; ++j) {
            celcon.a[static_cast<size_t>(k)][static_cast<size_t>(j)] = r(p + 3 + 2 * j);
            celcon.b[static_cast<size_t>(k)][static_cast<size_t>(j)] = r(p + 4 + 2 * j);
        }
        celcon.c[static_cast<size_t>(k)] = r(p + 2);
        celcon.rad[static_cast<size_t>(k)] = r(p + 15);
        celcon.name[static_cast<size_t>(k)] = store(p + 18).text() + store(p + 19).text() + store(p + 20).text();
        celcon.order[static_cast<size_t>(k)] = r(p + 21);
        if (celcon.atnum[static_cast<size_t>(k)] > 1 || runctl.radiation != 0)
            celcon.ntot += celcon.ncell[static_cast<size_t>(k)];
    }
    lstdsc.nsp = s;
    lstdsc.sprec = f + off;
    lstdsc.splen = 22;
    return 0;
}

// ---------------------------------------------------------------- cofac3

void cofac3(const float m[3][3], int r[3][3]) {
    double c[3][3];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            int i1 = (i + 1) % 3, i2 = (i + 2) % 3, j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            c[i][j] = static_cast<double>(m[i1][j1]) * m[i2][j2] - static_cast<double>(m[i1][j2]) * m[i2][j1];
        }
    }
    double det = m[0][0] * c[0][0] + m[0][1] * c[0][1] + m[0][2] * c[0][2];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r[i][j] = static_cast<int>(std::trunc(c[j][i] / det));
}

}  // namespace zix
