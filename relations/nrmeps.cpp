// Work-file preparation: the copy of list 7, epsilon factors and
// multiplicities, expected intensities from the scattering-power tables.
#include <algorithm>
#include <cmath>

#include "control/runctl.h"
#include "crystal/datsec.h"
#include "crystal/spacegroup.h"
#include "lists/crystal_lists.h"
#include "lists/layout/normalized.h"
#include "lists/peak_list.h"
#include "lists/refl_lists.h"
#include "lists/symmetry.h"
#include "platform/format.h"
#include "relations/normal.h"

using zix::control::runctl;
using zix::control::sintab;
using zix::crystal::datcom;
using zix::crystal::sthl;
using zix::lists::celcon;
using zix::lists::CellContent;
using zix::lists::epsilonCount;
using zix::lists::fouprm;
using zix::lists::nxtl7;
using zix::lists::opnl7;
using zix::lists::pktab;
using zix::lists::rflrun;
using zix::lists::SpaceGroup;
using zix::lists::spaceGroup;
using zix::platform::Word;
using zix::platform::writeFormatted;

namespace zix::relations {

namespace l7 = lists::l7;

namespace {

// Low 15 bits of a word with the word's sign.
int lowBitsWithSign(int v) {
    // The mask works on the magnitude and the sign is put back afterwards, because masking a
    // negative two's complement value directly would give other bits. For example, -(32768 x 2 +
    // 640) gives -640.
    const int a = (v < 0 ? -v : v) & 0x7FFF;
    return v < 0 ? -a : a;
}

}  // namespace

// Both tables are summed in one loop from the same f(s), the constant c plus four Gaussians a
// exp(-b s^2), so they differ only through the atom counts given for each species. Entry 1 belongs
// to s = 0 and entry 270 to s = 2.69.
void setScatteringPowerTables(const std::array<double, 9>& total, const std::array<double, 9>& notloc) {
    NrmCom& c = nrmcom;
    const int nsp = std::min(celcon.nsp, CellContent::kMaxSpecies);
    for (int t = 1; t <= kSpTable; ++t) {
        const double s = (t - 1) * 0.01;
        const double s2 = s * s;
        double sum = 0.0, snl = 0.0;
        for (int k = 1; k <= nsp; ++k) {
            const size_t ks = static_cast<size_t>(k);
            double f = celcon.c[ks];
            for (size_t j = 0; j < 4; ++j) {
                const double arg = celcon.b[ks][j] * s2;
                // A term with an exponent above 60 is below a times 1e-26, so leaving it out does
                // not change the sum.
                if (arg <= 60.0) f += celcon.a[ks][j] * std::exp(-arg);
            }
            sum += total[ks] * f * f;
            snl += notloc[ks] * f * f;
        }
        c.sptot[static_cast<size_t>(t)] = sum;
        c.spnl[static_cast<size_t>(t)] = snl;
    }
}

// Takes s^2 but interpolates in s, the variable in which the table points are evenly spaced. For s
// = 0.254, x is 25.4, the nearest point is t = 26 (s = 0.25) and u is 0.4. Beyond s = 2.69 the
// last parabola is extrapolated.
double scatteringPowerAt(const std::array<double, kSpTable + 2>& tab, double s2) {
    const double x = 100.0 * std::sqrt(std::max(s2, 0.0));
    // The clamp keeps both neighbours t - 1 and t + 1 inside the table. At s = 0 it moves t from 1
    // to 2 and u becomes -1, where the parabola gives exactly entry 1.
    const int t = std::clamp(static_cast<int>(x + 1.5), 2, kSpTable - 1);
    const double u = x - (t - 1);
    const size_t ts = static_cast<size_t>(t);
    const double d1 = (tab[ts + 1] - tab[ts - 1]) / 2.0;
    const double d2 = tab[ts - 1] - tab[ts] + d1;
    return (d2 * u + d1) * u + tab[ts];
}

void epsmul(int h, int k, int l, int& eps, int& mult) { epsilonCount(spaceGroup(), h, k, l, eps, mult); }

// Reads list 7 once in order and packs 39 entries at a time into a record. Words 9 to 11 stay zero
// and word 6 is only a placeholder until nrmeps fills them, so this routine has to run first.
void l7work(int& status) {
    NrmCom& c = nrmcom;
    status = 0;
    c.s2max = -999.9;
    int count = 0, nref = 0, nzro = 0, p25 = 0, p26 = 0;
    opnl7(count, nref, nzro, p25, p26);
    c.nrefl = count;
    WorkRec rec{};
    std::array<Word, l7::read::kLength> r{};
    const lists::WordView got(r);
    int e = 0, nrec = 0;
    for (int i = 0; i < count; ++i) {
        if (nxtl7(r) != 0) {
            // If list 7 ends early, the count is cut to the entries really read, so that later
            // loops over nrefl stop there.
            c.nrefl = i;
            break;
        }
        const float sig = got.get(l7::read::kSigma);
        // A partfl of -1 means that a "part" directive was read. A negative sigma marks an
        // unobserved reflection, and the two cannot be combined.
        if (sig < 0.0f && c.partfl < 0) {
            writeFormatted(runctl.lstunit,
                 "(/,' *** error *** Partial directive not allowed if ',/,'               reflections have been generated.')",
                 {});
            status = -1;
            return;
        }
        const int h = got.get(l7::read::kIndex[0]), k = got.get(l7::read::kIndex[1]), l = got.get(l7::read::kIndex[2]);
        const double s = sthl(fouprm.s2c.data(), h, k, l);
        const double s2 = s * s;
        c.s2max = std::max(c.s2max, s2);
        for (int w = 1; w <= kWorkLen; ++w) workWord(rec, e, w) = Word{};
        workWord(rec, e, 1).seti(h);
        workWord(rec, e, 2).seti(k);
        workWord(rec, e, 3).seti(l);
        workWord(rec, e, 4) = got.word(l7::read::kF.word);
        workWord(rec, e, 5).setr(s2);
        workWord(rec, e, 6).seti(0);
        workWord(rec, e, 7).seti(lowBitsWithSign(got.get(l7::read::kPhase)));
        workWord(rec, e, 8) = got.word(l7::read::kE.word);
        workWord(rec, e, 12).setr(1.0);
        workWord(rec, e, 13) = got.word(l7::read::kSigma.word);
        if (++e == kWorkPerRec) {
            writeWorkRecord(++nrec, rec);
            // Clearing the record leaves zeros, not old entries, behind the last reflection of a
            // partly filled final record.
            rec.fill(Word{});
            e = 0;
        }
    }
    // An empty list 7 still gets one record of zeros.
    if (e != 0 || nrec == 0) writeWorkRecord(++nrec, rec);
}

// Scattering factors are computed unless firstcall is 1. They are kept in a static table between
// calls, so a call with 1 must follow one with another value for the same s2.
void pfterm(int first, int last, const int hp[3], double t, double s2, double& a, double& b, int firstcall) {
    static std::array<double, CellContent::kMaxSpecies + 1> f{};
    a = b = 0.0;
    if (firstcall != 1) {
        for (int k = 1; k <= std::min(celcon.nsp, CellContent::kMaxSpecies); ++k) {
            const size_t ks = static_cast<size_t>(k);
            double v = celcon.c[ks];
            for (size_t j = 0; j < 4; ++j) v += celcon.a[ks][j] * std::exp(-celcon.b[ks][j] * s2);
            f[ks] = v;
        }
    }
    for (int i = first; i <= last; ++i) {
        const size_t at = static_cast<size_t>(i);
        const int k = nrmcom.fragsp[at];
        if (k <= 0) continue;
        const double g = hp[0] * static_cast<double>(pktab.x[at]) + hp[1] * static_cast<double>(pktab.y[at]) +
                         hp[2] * static_cast<double>(pktab.z[at]) + t;
        const double q = g - std::trunc(g);
        // The phase is rounded to whole degrees for the sine table: 0.25 cycles give 90, and 0.999
        // cycles round to 360, which wraps to 0.
        int deg = static_cast<int>(360.0 * q + 0.5);
        if (deg == 360) deg = 0;
        if (deg < 0) deg += 360;
        const double fo = f[static_cast<size_t>(k)] * pktab.occ[at];
        // The cosine is read from the sine table 90 degrees further on, so the table must reach
        // index 449.
        a += fo * sintab[static_cast<size_t>(deg + 90)];
        b += fo * sintab[static_cast<size_t>(deg)];
    }
}

// Completes each work entry with its epsilon factor, multiplicity and expected intensity. Without
// a partial structure it updates the records of l7work in place; with one it reads list 7 again
// and overwrites them, adding the calculated amplitude and phase of the fragments.
void nrmeps() {
    NrmCom& c = nrmcom;
    const SpaceGroup& sg = spaceGroup();
    const double clatt = sg.points();
    const bool partial = c.partfl > 0;
    const double sqk = c.scale >= 0.0 ? std::sqrt(c.scale) : 1.0;
    std::array<Word, l7::read::kLength> r7{};
    const lists::WordView got7(r7);
    if (partial) {
        // The entries are rebuilt from list 7 itself; s and its companion
        // stay those of the content not yet localized.
        const double sn = rflrun.snorm, sx = rflrun.snext;
        int count = 0, nref = 0, nzro = 0, p25 = 0, p26 = 0;
        opnl7(count, nref, nzro, p25, p26);
        lists::setNormalisationFactor(sn, sx);
        c.nrefl = count;
        c.partfl = 1;
        c.s2max = -999.9;
    }
    const int nrec = workRecordCount(c.nrefl);
    WorkRec rec{};
    int done = 0;
    for (int r = 1; r <= nrec; ++r) {
        if (!partial) readWorkRecord(r, rec);
        for (int e = 0; e < kWorkPerRec && done < c.nrefl; ++e, ++done) {
            if (partial) {
                for (int w = 1; w <= kWorkLen; ++w) workWord(rec, e, w) = Word{};
                nxtl7(r7);
                const int h = got7.get(l7::read::kIndex[0]), k = got7.get(l7::read::kIndex[1]), l = got7.get(l7::read::kIndex[2]);
                const double s = sthl(fouprm.s2c.data(), h, k, l);
                const int w5 = got7.get(l7::read::kPhase);
                workWord(rec, e, 1).seti(h);
                workWord(rec, e, 2).seti(k);
                workWord(rec, e, 3).seti(l);
                workWord(rec, e, 4) = got7.word(l7::read::kF.word);
                workWord(rec, e, 5).setr(s * s);
                // The sign of list-7 word 5 is moved to word 12 here, and word 7 keeps the
                // magnitude alone.
                workWord(rec, e, 7).seti(w5 < 0 ? -w5 : w5);
                workWord(rec, e, 8) = got7.word(l7::read::kE.word);
                workWord(rec, e, 12).setr(w5 < 0 ? -1.0 : 1.0);
                workWord(rec, e, 13) = got7.word(l7::read::kSigma.word);
            }
            const int h = workWord(rec, e, 1).i(), k = workWord(rec, e, 2).i(), l = workWord(rec, e, 3).i();
            const double f = workWord(rec, e, 4).r();
            const double s2 = workWord(rec, e, 5).r();
            c.s2max = std::max(c.s2max, s2);
            int eps = 1, mult = 1;
            epsmul(h, k, l, eps, mult);
            // The count from epsmul divides the number of operators, and the quotient m is what
            // gets stored. With 4 operators and a count of 2, m is 2; with epsilon 1, word 6
            // becomes 20102.
            const int m = sg.nsym / mult;
            int phase = 360;
            // These defaults serve the case without a partial structure: ip equals inten, so words
            // 9 and 10 come out the same, and word 12 becomes plus or minus 1.
            double fp = 1.0, inten = f * f / clatt, ip = inten;
            if (partial) {
                const double fa = sqk * f;
                double sa = 0.0, sb = 0.0;
                int at = 0;
                const int hv[3] = {h, k, l};
                for (int g = 1; g <= datcom.nfrag; ++g) {
                    const int na = datcom.fragn[static_cast<size_t>(g)];
                    for (int op = 0; op < sg.nsym; ++op) {
                        int hp[3];
                        for (int j = 0; j < 3; ++j) hp[j] = hv[0] * sg.rot[op][0][j] + hv[1] * sg.rot[op][1][j] + hv[2] * sg.rot[op][2][j];
                        // Adding 1000 whole cycles leaves the phase unchanged but keeps the sum in
                        // pfterm positive for ordinary indices and coordinates, so that truncation
                        // yields a fraction from 0 to 1.
                        const double t = 1000.0 + hv[0] * sg.trn[op][0] + hv[1] * sg.trn[op][1] + hv[2] * sg.trn[op][2];
                        double aop = 0.0, bop = 0.0;
                        // Only the first operator asks for new scattering factors; the others
                        // share its s2 and reuse them.
                        pfterm(at + 1, at + na, hp, t, s2, aop, bop, op == 0 ? 0 : 1);
                        if (sg.centric) {
                            // The inversion-related atoms double the cosine part and cancel the
                            // sine part, so sb stays zero.
                            sa += 2.0 * aop;
                        } else {
                            sa += aop;
                            sb += bop;
                        }
                    }
                    // Fragments lie one after another in the peak table: with 5 and 8 atoms they
                    // take entries 1 to 5 and 6 to 13.
                    at += na;
                }
                double phi = 0.0;
                // A vanishing sum has no meaningful phase, so the amplitude is set to zero and phi
                // stays 0.
                if (sa * sa + sb * sb > 1.0e-6) {
                    fp = std::sqrt(sa * sa + sb * sb) * std::exp(-c.bover * s2) * clatt;
                    phi = std::atan2(sb, sa) * 180.0 / M_PI + 360.0;
                } else {
                    fp = 0.0;
                }
                c.residnum += std::fabs(fp - fa);
                c.residden += fa;
                phase = static_cast<int>(std::lround(phi)) % 360;
                // Zero degrees is stored as 360, so the packed phase runs from 1 to 360.
                if (phase == 0) phase = 360;
                inten = fa * fa / clatt;
                ip = fp * fp / clatt;
            }
            workWord(rec, e, 6).seti(10000 * m + 100 * eps + 2);
            const double w11 = eps * scatteringPowerAt(c.spnl, s2);
            workWord(rec, e, 11).setr(w11);
            const int w7 = workWord(rec, e, 7).i();
            workWord(rec, e, 7).seti(lowBitsWithSign(w7) + 32768 * phase);
            // Where no scattering power is left to localize, the quotient is set to zero instead
            // of dividing by zero.
            workWord(rec, e, 9).setr(w11 > 0.0 ? inten / w11 : 0.0);
            workWord(rec, e, 10).setr(w11 > 0.0 ? ip / w11 : 0.0);
            const float w12 = workWord(rec, e, 12).r();
            workWord(rec, e, 12).setr(w12 < 0.0f ? -std::fabs(fp) : std::fabs(fp));
        }
        // With a partial structure the buffer is not cleared between records, so places past the
        // last reflection may repeat earlier entries; readers must stop at nrefl.
        writeWorkRecord(r, rec);
    }
}

}  // namespace zix::relations
