/*
 * Builds lists 1 to 3 (cell, symmetry, content) in the list store and turns stored lists back into
 * in-core tables. putl1 and putl2 fill a view of the store word by word and pass the finished list
 * to lststo. The getl functions fetch a list, unpack it into fouprm, the space group or celcon,
 * and note in lstdsc or lsqctl where its parts stand. putl1, putl2, getl1 and getl2 first set
 * strnxt back to the store base, so store indices kept from an earlier fetch must not be relied on
 * after them; getl3 does not reset it.
 */
#include "lists/crystal_lists.h"

#include <cmath>
#include <cstdio>
#include <numbers>

#include "control/blocks.h"
#include "control/numeric.h"
#include "control/runctl.h"
#include "control/section.h"
#include "control/stop.h"

#include "lists/layout/cell.h"
#include "lists/layout/content.h"
#include "lists/layout/symmetry.h"
#include "lists/liststore.h"
#include "lists/matrix.h"
#include "lists/strfile.h"
#include "lists/symmetry.h"
#include "lists/workstore.h"

using zix::control::BlockOwner;
using zix::control::fatal;
using zix::control::registerBlock;
using zix::control::reportError;
using zix::control::runctl;
using zix::control::stopcode;
using zix::platform::Word;

namespace zix::lists {

// The three shared objects stand above their registrations because static initialisers in one file
// run in the order written. The species arrays in celcon are used from index 1.
CellContent celcon;
ListDesc lstdsc;
FourierCell fouprm;

// Starting state of the cell content, the list positions and the cell words.
[[maybe_unused]] const bool kContentResetRegistered = registerBlock<celcon>(BlockOwner::lists);
[[maybe_unused]] const bool kPositionsResetRegistered = registerBlock<lstdsc>(BlockOwner::lists);
[[maybe_unused]] const bool kCellResetRegistered = registerBlock<fouprm>(BlockOwner::lists);


// Shifts the zero-based input to one-based species slots, so symbols[0] lands in sym[1]. The count
// must not exceed kMaxSpecies. Atomic numbers, scattering constants and ntot keep their earlier
// values.
void setDeclaredContent(int count, const std::string symbols[], const int numbers[]) {
    celcon.nsp = count;
    for (int i = 0; i < count; ++i) {
        celcon.sym[static_cast<size_t>(i + 1)] = symbols[i];
        celcon.ncell[static_cast<size_t>(i + 1)] = numbers[i];
    }
}

void setSpeciesOrder(int sp, float order) { celcon.order[static_cast<size_t>(sp)] = order; }

// Lowers the species count and the cell total together and sets no lower limit, so n must not be
// more than is still counted.
void removeFromContent(int sp, int n) {
    celcon.ntot -= n;
    celcon.ncell[static_cast<size_t>(sp)] -= n;
}


namespace {

constexpr double kPi = std::numbers::pi;

}  // namespace

// ---------------------------------------------------------------- list 1

void putl1(const double cell[6]) {
    lstctl.strnxt = lstctl.strbas;
    lsthdr(1);
    double ang[3], cs[3], sn[3];
    // The first angle value alone decides for all three, so degrees and cosines cannot be mixed in
    // one call. A cosine is at most 1, which keeps it below the 1.5 limit.
    bool degrees = cell[3] - 1.5 >= 0.0;
    for (int i = 0; i < 3; ++i) {
        if (degrees) {
            ang[i] = cell[3 + i] * kPi / 180.0;
            cs[i] = std::cos(ang[i]);
            sn[i] = std::sin(ang[i]);
        } else {
            cs[i] = cell[3 + i];
            // The positive root is right because a cell angle lies between 0 and 180 degrees. A
            // cosine of -0.5 gives a sine of 0.866, and atan2 then returns 2.094 radians, the
            // obtuse angle.
            sn[i] = std::sqrt(1.0 - cs[i] * cs[i]);
            ang[i] = std::atan2(sn[i], cs[i]);
        }
    }
    // Reciprocal angles, cyclically (i, j, k) = (1, 3, 2), (2, 1, 3), (3, 2, 1).
    static const int cyc[3][3] = {{0, 2, 1}, {1, 0, 2}, {2, 1, 0}};
    double csr[3], snr[3], angr[3];
    // Each reciprocal angle needs the cosines and sines of all three direct angles, so the loop
    // above must be complete. For a cell with angles 90, 120, 90 the middle cosine becomes (0 -
    // (-0.5)) / (1 * 1) = 0.5, a reciprocal angle of 60 degrees.
    for (const auto& c : cyc) {
        int i = c[0], j = c[1], k = c[2];
        csr[i] = (cs[j] * cs[k] - cs[i]) / (sn[j] * sn[k]);
        snr[i] = std::sqrt(1.0 - csr[i] * csr[i]);
        angr[i] = std::atan2(snr[i], csr[i]);
    }
    double a = cell[0], b = cell[1], c = cell[2];
    // A reciprocal length is one over the spacing of the planes across that axis, which is why a
    // direct and a reciprocal sine are mixed. With a = 10 and angles 90, 120, 90 it is 1 / (10 *
    // 0.866 * 1) = 0.1155. The direct volume is the inverse of the reciprocal one.
    double as = 1.0 / (a * sn[1] * snr[2]);
    double bs = 1.0 / (b * sn[2] * snr[0]);
    double cst = 1.0 / (c * sn[0] * snr[1]);
    double vs = as * bs * cst * snr[0] * snr[1] * sn[2];
    double v = 1.0 / vs;

    const lists::WordView w = store.view(lstctl.strnxt);
    w.clear(l1::kCell.word, l1::kLength);
    const double abc[3] = {a, b, c}, rabc[3] = {as, bs, cst};
    for (int i = 0; i < 3; ++i) {
        w.set(l1::kCell[i], abc[i]);
        w.set(l1::kAngles[i], ang[i]);
        w.set(l1::kRecipCell[i], rabc[i]);
        w.set(l1::kRecipAngles[i], angr[i]);
    }
    w.set(l1::kVolume, v);
    w.set(l1::kRecipVolume, vs);
    // O, column by column.
    const double o[9] = {a * sn[1] * snr[2], 0.0, 0.0, -a * sn[1] * csr[2], b * sn[0], 0.0, a * cs[1], b * cs[0], c};
    const double f[9] = {as, bs * csr[2], cst * csr[1], 0.0, bs * snr[2], -cst * snr[1] * cs[0], 0.0, 0.0, 1.0 / c};
    float om[9], fm[9], gm[9], gs[9];
    for (int i = 0; i < 9; ++i) {
        w.set(l1::kDirectAxes[i], o[i]);
        w.set(l1::kRecipAxes[i], f[i]);
        // The axes are read back from the list, so both metric matrices are formed from the
        // numbers as stored and agree with what a later reader of the axes computes.
        om[i] = w.get(l1::kDirectAxes[i]);
        fm[i] = w.get(l1::kRecipAxes[i]);
    }
    matmbt(om, om, gm, 3, 3, 3);
    matmbt(fm, fm, gs, 3, 3, 3);
    for (int i = 0; i < 9; ++i) {
        w.set(l1::kMetric[i], gm[i]);
        w.set(l1::kRecipMetric[i], gs[i]);
    }
    lststo(1, l1::kLength);
}

// Works on a span handed in, not on the store itself, so the same code serves a list held
// elsewhere; the descriptors then count within that span. The span must reach past index l by the
// derived length. With l = 100 the first derived word is index 101, which is ws[100].
void deriveCellDescriptors(std::span<Word> ws, int f, int l) {
    const lists::WordView list(ws.subspan(static_cast<size_t>(f - 1)));
    const lists::WordView out(ws.subspan(static_cast<size_t>(l)));
    auto r = [&](lists::RealWord w) { return static_cast<double>(list.get(w)); };
    auto gs = [&](int i, int k) { return r(l1::element(l1::kRecipMetric, i, k)); };
    double g11 = gs(1, 1), g22 = gs(2, 2), g33 = gs(3, 3), g12 = gs(1, 2), g13 = gs(1, 3), g23 = gs(2, 3);
    double as = r(l1::kRecipCell[0]), bs = r(l1::kRecipCell[1]), cs = r(l1::kRecipCell[2]);
    double p2 = 2.0 * kPi * kPi, p4 = 4.0 * kPi * kPi;
    // Coefficients of the displacement exponent in the order 11, 22, 33, 23, 13, 12. The cross
    // terms carry 4 pi squared instead of 2 because U23 and U32 are one stored value that counts
    // twice. They use products of reciprocal lengths, not metric elements, so no cosine enters.
    const double tf[6] = {-p2 * g11, -p2 * g22, -p2 * g33, -p4 * bs * cs, -p4 * as * cs, -p4 * as * bs};
    // The square of sin(theta)/lambda is a quarter of h G* h. Each off-diagonal element occurs
    // twice in that sum, hence 0.5 against 0.25. The order here is row by row through the upper
    // triangle: 11, 12, 13, 22, 23, 33.
    const double s2[6] = {0.25 * g11, 0.5 * g12, 0.5 * g13, 0.25 * g22, 0.5 * g23, 0.25 * g33};
    for (int i = 0; i < 6; ++i) {
        out.set(l1::derived::kTempFactor[i], tf[i]);
        out.set(l1::derived::kS2Coeff[i], s2[i]);
    }
    for (int i = 0; i < 3; ++i) out.set(l1::derived::kRecipCos[i], std::cos(r(l1::kRecipAngles[i])));
    lstdsc.cell = lists::storeIndex(f, l1::kCell.word);
    lstdsc.rcell = lists::storeIndex(f, l1::kRecipCell.word);
    lstdsc.g = lists::storeIndex(f, l1::kMetric.word);
    lstdsc.gs = lists::storeIndex(f, l1::kRecipMetric.word);
    lstdsc.o = lists::storeIndex(f, l1::kDirectAxes.word);
    lstdsc.f = lists::storeIndex(f, l1::kRecipAxes.word);
    // The derived words form a block of their own that begins one index behind the list, so their
    // positions are counted from l + 1 and not from f.
    lstdsc.tfac = lists::storeIndex(l + 1, l1::derived::kTempFactor.word);
    lstdsc.rcos = lists::storeIndex(l + 1, l1::derived::kRecipCos.word);
    lstdsc.s2 = lists::storeIndex(l + 1, l1::derived::kS2Coeff.word);
}

// When list 1 is absent, the function leaves after resetting strnxt, and lstdsc and fouprm keep
// their former values.
void getl1() {
    lstctl.strnxt = lstctl.strbas;
    if (!listPresent(1)) return;
    const FetchedList got = fetchList(1);
    const int f = got.first, l = got.last;
    deriveCellDescriptors(store.w, f, l);
    lstctl.strnxt = l + l1::derived::kLength + 1;
    // The list is registered with its longer extent, so that the derived words count as part of
    // it; strnxt already points behind them.
    lstreg(1, got.times, f, l + l1::derived::kLength);
    const lists::WordView list = got.view();
    const lists::WordView derived = store.view(l + 1);
    // For example, the second wanted coefficient, 22, is the fourth stored one, so its entry is 3.
    const int s2pos[6] = {0, 3, 5, 1, 2, 4};  // 11, 22, 33, 12, 13, 23 from the stored order
    for (int i = 0; i < 6; ++i) fouprm.s2c[static_cast<size_t>(i)] = derived.get(l1::derived::kS2Coeff[s2pos[i]]);
    for (int i = 0; i < 3; ++i) {
        // List angles are in radians: the sine takes the value directly and only the copy for
        // angdeg is converted.
        const double angle = list.get(l1::kAngles[i]);
        fouprm.cell[static_cast<size_t>(i)] = list.get(l1::kCell[i]);
        fouprm.angdeg[static_cast<size_t>(i)] = angle * 180.0 / kPi;
        fouprm.sinang[static_cast<size_t>(i)] = std::sin(angle);
    }
}

// ---------------------------------------------------------------- list 2

namespace {

// Keeps NUL characters of the group's texts out of the list. A character that was unset before
// putl2 therefore comes back from getl2 as a blank.
char blankNul(char c) { return c == '\0' ? ' ' : c; }

}  // namespace

// Stores only the first n operators; those made by the inversion are implied by the centric word,
// yet the product table covers all nn. The work is done on a copy of the group, which goes back
// through setSpaceGroup at the end because word12 was cleared in it.
void putl2() {
    lstctl.strnxt = lstctl.strbas;
    lsthdr(2);
    SpaceGroup g = spaceGroup();
    int n = g.nsym;
    int w7 = g.centric != 0 ? 2 : 1;
    int nn = w7 * n;
    // The limit applies to the full group: 4 stored operators with an inversion centre count as 8.
    if (n < 1 || nn > kMaxOps) {
        char buf[120];
        std::snprintf(buf, sizeof buf, "symmetry: %d operators cannot be stored (at most %d)", nn, kMaxOps);
        fatal(buf);
    }
    const lists::WordView list = store.view(lstctl.strnxt);
    list.set(l2::kLattice, listLatticeCode(g.lattice));
    list.set(l2::kCentric, w7);
    list.set(l2::kOperatorCount, n);
    list.set(l2::kFamily, g.family);
    list.set(l2::kSeminvCount, g.semcnt);
    list.set(l2::kOperatorOffset, l2::kHeaderLength);
    list.set(l2::kMirrorWord, 0.0);
    g.word12 = 0;
    // Offsets are one less than the word number they lead to, since word 1 has offset 0.
    list.set(l2::kTailOffset, l2::tailWord(n) - 1);
    for (int m = 0; m < n; ++m) {
        const lists::WordView op = list.at(l2::operatorWord(m + 1));
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) op.set(l2::op::rotation(i + 1, j + 1), g.rot[m][i][j]);
        for (int k = 0; k < 3; ++k) op.set(l2::op::kTranslation[k], g.trn[m][k]);
    }
    const lists::WordView tail = list.at(l2::tailWord(n));
    for (int i = 0; i < l2::tail::kSymbol.count; ++i)
        tail.set(l2::tail::kSymbol[i], std::string(1, blankNul(g.symbol[static_cast<size_t>(i)])));
    for (int i = 0; i < l2::tail::kSeminvBlock.count; ++i) tail.set(l2::tail::kSeminvBlock[i], g.semtab[static_cast<size_t>(i)]);
    for (int i = 0; i < l2::tail::kSeminvText.count; ++i)
        tail.set(l2::tail::kSeminvText[i], std::string{blankNul(g.semtxt[2 * i]), blankNul(g.semtxt[2 * i + 1])});
    for (int i = 0; i < l2::tail::kModuli.count; ++i) tail.set(l2::tail::kModuli[i], g.semmod[static_cast<size_t>(i)]);
    for (int i = 0; i < l2::tail::kModuliMore.count; ++i)
        tail.set(l2::tail::kModuliMore[i], g.semsum[static_cast<size_t>(i)]);
    // Inverse index: the first operator whose rotation equals the inverse.
    int p = l2::tail::kFixedLength + 1;  // tail word of the inverse index
    // The first entry is written without a search, which relies on operator 1 being the identity,
    // its own inverse.
    tail.word(p++).seti(1);
    for (int m = 1; m < n; ++m) {
        const lists::WordView op = list.at(l2::operatorWord(m + 1));
        float r[3][3];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) r[i][j] = op.get(l2::op::rotation(i + 1, j + 1));
        int inv[3][3];
        cofac3(r, inv);
        int found = 0;
        // Rotation elements are small integers, which a float holds exactly, so comparing with ==
        // is sound. Translations are left out of the comparison. Only the n stored operators are
        // searched, so their rotations must form a closed set by themselves.
        for (int q = 0; q < n && found == 0; ++q) {
            const lists::WordView other = list.at(l2::operatorWord(q + 1));
            bool same = true;
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) same = same && other.get(l2::op::rotation(i + 1, j + 1)) == static_cast<float>(inv[i][j]);
            if (same) found = q + 1;
        }
        if (found == 0) stopcode(333);
        tail.word(p++).seti(found);
    }
    // The table follows directly on the n inverse entries, with p running on, and b varies
    // fastest. getl2 depends on this place and order.
    for (int a = 0; a < nn; ++a)
        for (int b = 0; b < nn; ++b) tail.word(p++).seti(g.mult[a][b]);
    lststo(2, static_cast<int>(l2::listLength(n, nn)));
    setSpaceGroup(g);
}

// Rebuilds the whole space group from the list, including the half that is not stored. An absent
// list returns 0 like a success, so the result does not tell a caller whether symmetry was loaded.
int getl2() {
    lstctl.strnxt = lstctl.strbas;
    if (!listPresent(2)) return 0;
    const FetchedList got = fetchList(2);
    const int f = got.first, l = got.last;
    const lists::WordView list = got.view();
    int code = list.count(l2::kLattice), w7 = list.count(l2::kCentric), n = list.count(l2::kOperatorCount);
    int nn = w7 * n;
    // All counts are checked before they are used as table bounds, and before the space group or
    // the operator control changes. The last condition makes sure that ten further words for each
    // stored operator fit below strlim.
    if (n < 1 || w7 < 1 || w7 > 2 || nn > kMaxOps || code < 1 || code > 7 || l2::listLength(n, nn) > got.length() ||
        l + 10 * n > lstctl.strlim) {
        char buf[120];
        std::snprintf(buf, sizeof buf, "symmetry: list 2 with %d operators does not fit the space-group tables", n);
        reportError(buf);
        return -1;
    }
    SpaceGroup g;
    g.nsym = n;
    g.nopall = nn;
    g.centric = w7 - 1;
    g.lattice = latticeFromListCode(code);
    g.letter = latticeLetter(g.lattice);
    g.family = list.count(l2::kFamily);
    g.semcnt = list.count(l2::kSeminvCount);
    g.word12 = list.count(l2::kMirrorWord);
    for (int m = 0; m < n; ++m) {
        const lists::WordView op = list.at(l2::operatorWord(m + 1));
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                // Rounding, rather than plain conversion, keeps an element such as 0.9999999 from
                // becoming 0.
                int e = static_cast<int>(std::lround(op.get(l2::op::rotation(i + 1, j + 1))));
                g.rot[m][i][j] = e;
            }
        for (int k = 0; k < 3; ++k) {
            double t = op.get(l2::op::kTranslation[k]);
            g.trn[m][k] = t;
            // Translations in whole 24ths make halves, thirds, quarters and sixths exact integers:
            // 1/3 gives 8. The remainder keeps the sign of its operand, so -0.25 gives -6 and is
            // lifted to 18.
            int t24 = static_cast<int>(std::lround(t * 24.0)) % 24;
            g.trn24[m][k] = t24 < 0 ? t24 + 24 : t24;
        }
    }
    // The second half of a centrosymmetric group: the first half times -1
    // (the inversion stands at the origin), so that the group holds all
    // operators that the product table counts.
    for (int m = n; m < nn; ++m)
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) g.rot[m][i][j] = -g.rot[m - n][i][j];
            // The outer remainder turns 24 back into 0 when the first translation is 0. A
            // translation of 6 becomes 18, that is 0.75. The real value is derived from the
            // integer, so both forms agree and lie from 0 up to but not including 1.
            g.trn24[m][i] = (24 - g.trn24[m - n][i]) % 24;
            g.trn[m][i] = g.trn24[m][i] / 24.0;
        }
    const lists::WordView tail = list.at(l2::tailWord(n));
    for (int i = 0; i < l2::tail::kSymbol.count; ++i) g.symbol[static_cast<size_t>(i)] = tail.get(l2::tail::kSymbol[i])[0];
    for (int i = 0; i < l2::tail::kSeminvBlock.count; ++i) g.semtab[static_cast<size_t>(i)] = tail.get(l2::tail::kSeminvBlock[i]);
    for (int i = 0; i < l2::tail::kSeminvText.count; ++i) {
        std::string t = tail.get(l2::tail::kSeminvText[i]);
        g.semtxt[2 * i] = t[0];
        g.semtxt[2 * i + 1] = t[1];
    }
    for (int i = 0; i < l2::tail::kModuli.count; ++i) g.semmod[static_cast<size_t>(i)] = tail.get(l2::tail::kModuli[i]);
    for (int i = 0; i < l2::tail::kModuliMore.count; ++i)
        g.semsum[static_cast<size_t>(i)] = tail.get(l2::tail::kModuliMore[i]);
    int p = l2::tail::kFixedLength + 1 + n;  // tail word of the product table, behind the inverse index
    for (int a = 0; a < nn; ++a)
        for (int b = 0; b < nn; ++b) g.mult[a][b] = tail.word(p++).i();
    setSpaceGroup(g);

    setOperatorControl(list, f, l);
    // The product table closes the list, so its start is counted back from the end: with nn = 8
    // and l = 300 it begins at 300 - 64 + 1 = 237.
    lsqctl.prodtab = l - nn * nn + 1;
    // Claims ten words for each stored operator behind the list; lstreg is given the same end, so
    // both must change together.
    lstctl.strnxt = l + 10 * n + 1;
    lstreg(2, got.times, f, l + 10 * n);
    return 0;
}

// ---------------------------------------------------------------- list 3

int getl3() {
    const FetchedList got = fetchList(3);
    const int f = got.first, l = got.last;
    const lists::WordView list = got.view();
    int s = list.count(l3::kSpeciesCount);
    int off = list.count(l3::kRecordOffset);
    int len = list.count(l3::kRecordLength);
    // The last term is the final word of the last record. With f = 1, off = 10, two species and
    // len = 20 that is index 50, which must not lie beyond l. No species at all is accepted.
    if (s < 0 || s > CellContent::kMaxSpecies || len < l3::sp::kLength || off < l3::kHeaderLength ||
        f + off + s * len - 1 > l) {
        char buf[120];
        std::snprintf(buf, sizeof buf, "cell content: list 3 holds %d species, at most %d can be used", s,
                      CellContent::kMaxSpecies);
        reportError(buf);
        return -1;
    }
    celcon.nsp = s;
    celcon.ntot = 0;
    for (int k = 1; k <= s; ++k) {
        // The step from record to record is the length stored in the list, which may be greater
        // than the words read here.
        const lists::WordView rec = list.at(l3::recordWord(off, len, k));
        const auto u = static_cast<size_t>(k);
        celcon.sym[u] = rec.get(l3::sp::kSymbol).substr(0, 2);
        // Counts and atomic numbers are stored as real numbers and rounded to the nearest integer.
        celcon.ncell[u] = static_cast<int>(std::lround(rec.get(l3::sp::kInCell)));
        celcon.atnum[u] = static_cast<int>(std::lround(rec.get(l3::sp::kAtomicNumber)));
        for (int j = 0; j < 4; ++j) {
            celcon.a[u][static_cast<size_t>(j)] = rec.get(l3::sp::a(j + 1));
            celcon.b[u][static_cast<size_t>(j)] = rec.get(l3::sp::b(j + 1));
        }
        celcon.c[u] = rec.get(l3::sp::kConstant);
        celcon.rad[u] = rec.get(l3::sp::kCovalentRadius);
        celcon.name[u] = rec.get(l3::sp::kName[0]) + rec.get(l3::sp::kName[1]) + rec.get(l3::sp::kName[2]);
        celcon.order[u] = rec.get(l3::sp::kOrder);
        // Hydrogen enters the total only when radiation is not 0. A cell with 16 C and 32 H gives
        // 16 for radiation 0 and 48 otherwise, while ncell keeps the 32 in both cases.
        if (celcon.atnum[u] > 1 || runctl.radiation != 0) celcon.ntot += celcon.ncell[u];
    }
    lstdsc.nsp = s;
    lstdsc.sprec = f + off;
    lstdsc.splen = l3::sp::kLength;
    return 0;
}

// ---------------------------------------------------------------- cofac3

void cofac3(const float m[3][3], int r[3][3]) {
    // The determinant must not be zero. The result is exact for integer matrices of determinant 1
    // or -1, as rotations have; with a determinant of 2 an element of 1/2 would be cut to 0.
    double c[3][3];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            // Taking the other two rows and columns cyclically builds the cofactor sign into the
            // product, so no separate alternating sign is needed.
            int i1 = (i + 1) % 3, i2 = (i + 2) % 3, j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            c[i][j] = static_cast<double>(m[i1][j1]) * m[i2][j2] - static_cast<double>(m[i1][j2]) * m[i2][j1];
        }
    }
    // Expansion along the first row, using the cofactors already formed.
    double det = m[0][0] * c[0][0] + m[0][1] * c[0][1] + m[0][2] * c[0][2];
    // The indices of c are swapped because the inverse is the transposed cofactor matrix divided
    // by the determinant.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r[i][j] = static_cast<int>(std::trunc(c[j][i] / det));
}

}  // namespace zix::lists
