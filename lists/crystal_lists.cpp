#include "lists/crystal_lists.h"

#include <cmath>
#include <cstdio>
#include <numbers>

#include "control/numeric.h"
#include "control/runctl.h"
#include "control/stop.h"
#include "crystal/crysym.h"
#include "lists/liststore.h"
#include "lists/matrix.h"
#include "lists/strfile.h"
#include "lists/tlmsg.h"
#include "lists/workstore.h"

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

void l1derive(std::span<Word> ws, int f, int l) {
    auto words = [&](int i) -> Word& { return ws[static_cast<size_t>(i - 1)]; };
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
    l1derive(store.w, f, l);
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

// ---------------------------------------------------------------- list 2

namespace {

// List lattice code of each interpretation lattice index (1 P, 2 A, 3 B,
// 4 C, 5 I, 6 F, 7 R), and back.
constexpr int kListLatt[8] = {0, 1, 5, 6, 7, 2, 4, 3};
constexpr int kInterpLatt[8] = {0, 1, 5, 7, 6, 2, 3, 4};
constexpr char kLattLetter[8] = {'p', 'p', 'a', 'b', 'c', 'i', 'f', 'r'};

char blankNul(char c) { return c == '\0' ? ' ' : c; }

}  // namespace

void putl2() {
    lstctl.strnxt = lstctl.strbas;
    lsthdr(2);
    int n = crysym.nsym;
    int w7 = crysym.centric != 0 ? 2 : 1;
    int nn = w7 * n;
    if (n < 1 || nn > kMaxOps) {
        char buf[120];
        std::snprintf(buf, sizeof buf, "symmetry: %d operators cannot be stored (at most %d)", nn, kMaxOps);
        tlfatal(buf);
    }
    int latt = crysym.latt >= 1 && crysym.latt <= 7 ? crysym.latt : 1;
    store(6).setr(kListLatt[latt]);
    store(7).setr(w7);
    store(8).setr(n);
    store(9).setr(sgtab.family);
    store(10).setr(crysym.semcnt);
    store(11).setr(13.0);
    store(12).setr(0.0);
    sgtab.word12 = 0;
    store(13).setr(12 * n + 13);
    int p = 14;
    for (int m = 0; m < n; ++m) {
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) store(p++).setr(sgtab.rot[i][j][m]);
        for (int k = 0; k < 3; ++k) store(p++).setr(sgtab.trn[k][m]);
    }
    for (char c : sgtab.symbol) store(p++).sett(std::string(1, blankNul(c)));
    for (int v : crysym.semtab) store(p++).seti(v);
    for (int i = 0; i < 8; ++i) store(p++).sett(std::string{blankNul(crysym.semtxt[2 * i]), blankNul(crysym.semtxt[2 * i + 1])});
    for (int v : crysym.semmod) store(p++).seti(v);
    for (int v : crysym.semsum) store(p++).seti(v);
    // Inverse index: the first operator whose rotation equals the inverse.
    store(p++).seti(1);
    for (int m = 1; m < n; ++m) {
        float r[3][3];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) r[i][j] = store(14 + 12 * m + 3 * i + j).r();
        int inv[3][3];
        cofac3(r, inv);
        int found = 0;
        for (int q = 0; q < n && found == 0; ++q) {
            bool same = true;
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) same = same && store(14 + 12 * q + 3 * i + j).r() == static_cast<float>(inv[i][j]);
            if (same) found = q + 1;
        }
        if (found == 0) stopcode(333);
        store(p++).seti(found);
    }
    for (int a = 0; a < nn; ++a)
        for (int b = 0; b < nn; ++b) store(p++).seti(crysym.mult[a][b]);
    lststo(2, p - 1);
}

int getl2() {
    lstctl.strnxt = lstctl.strbas;
    int times = 0, first = 0, last = 0, hdrlen = 0, length = 0;
    dirget(2, times, first, last, hdrlen, length);
    if (first <= 0) return 0;
    int f = 0, l = 0;
    lstget(2, times, f, l);
    auto r = [&](int w) { return store(f + w - 1).r(); };
    auto iv = [&](int w) { return static_cast<int>(r(w)); };
    int code = iv(6), w7 = iv(7), n = iv(8);
    int nn = w7 * n;
    if (n < 1 || w7 < 1 || w7 > 2 || nn > kMaxOps || code < 1 || code > 7 ||
        13 + 12 * n + 40 + n + nn * nn > l - f + 1 || l + 10 * n > lstctl.strlim) {
        char buf[120];
        std::snprintf(buf, sizeof buf, "symmetry: list 2 with %d operators does not fit the space-group tables", n);
        tlfail(buf);
        return -1;
    }
    crysym.nsym = n;
    crysym.nopall = nn;
    crysym.centric = w7 - 1;
    crysym.latt = kInterpLatt[code];
    crysym.lattLetter = kLattLetter[crysym.latt];
    crysym.nlatt = code <= 4 ? code : 2.0;
    crysym.family = sgtab.family = iv(9);
    crysym.semcnt = iv(10);
    sgtab.word12 = iv(12);
    int p = f + 13;
    for (int m = 0; m < n; ++m) {
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                int e = static_cast<int>(std::lround(store(p++).r()));
                sgtab.rot[i][j][m] = e;
                crysym.rot[m][i][j] = e;
            }
        for (int k = 0; k < 3; ++k) {
            double t = store(p++).r();
            sgtab.trn[k][m] = t;
            crysym.trn[m][k] = t;
            int t24 = static_cast<int>(std::lround(t * 24.0)) % 24;
            crysym.trn24[m][k] = t24 < 0 ? t24 + 24 : t24;
        }
    }
    // The second half of a centrosymmetric group: the first half times -1
    // (the inversion stands at the origin), so that crysym holds all
    // operators that the product table counts.
    for (int m = n; m < nn; ++m)
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) crysym.rot[m][i][j] = -crysym.rot[m - n][i][j];
            crysym.trn24[m][i] = (24 - crysym.trn24[m - n][i]) % 24;
            crysym.trn[m][i] = crysym.trn24[m][i] / 24.0;
        }
    for (char& c : sgtab.symbol) c = store(p++).text()[0];
    for (int& v : crysym.semtab) v = store(p++).i();
    for (int i = 0; i < 8; ++i) {
        std::string t = store(p++).text();
        crysym.semtxt[2 * i] = t[0];
        crysym.semtxt[2 * i + 1] = t[1];
    }
    for (int& v : crysym.semmod) v = store(p++).i();
    for (int& v : crysym.semsum) v = store(p++).i();
    p += n;  // inverse index
    for (int a = 0; a < nn; ++a)
        for (int b = 0; b < nn; ++b) crysym.mult[a][b] = store(p++).i();

    lsqctl.nops = lsqctl.nops2 = n;
    lsqctl.family = crysym.family;
    lsqctl.opfirst = lsqctl.opfirst2 = f + 13;
    lsqctl.opend = lsqctl.opend2 = f + 13 + 12 * n;
    lsqctl.oplen = 12;
    lsqctl.c10 = 10;
    lsqctl.c3 = 3;
    lsqctl.pastlist = l + 1;
    lsqctl.prodtab = l - nn * nn + 1;
    lsqctl.centw = w7;
    lsqctl.latcode = code;
    lsqctl.latmul = code <= 4 ? code : 2;
    lsqctl.totmul = static_cast<float>(lsqctl.latmul * w7);
    lstctl.strnxt = l + 10 * n + 1;
    lstreg(2, times, f, l + 10 * n);
    sympak(crysym.rot, crysym.trn, n, crysym.pakrot, crysym.paktrn);
    return 0;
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
