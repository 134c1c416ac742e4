// The "zubo" command: lists 1, 2, 3 and 6 stored by the companion graphical
// program are taken as they stand, and list 7 is built from list 6.
#include "crystal/lnksec.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "control/dirline.h"
#include "control/runctl.h"
#include "control/section.h"
#include "crystal/datsec.h"
#include "crystal/mkl7.h"
#include "crystal/rdrefl.h"
#include "crystal/spacegroup.h"
#include "lists/crystal_lists.h"

#include "lists/layout/reflections.h"
#include "lists/liststore.h"
#include "lists/refl_lists.h"
#include "lists/strfile.h"
#include "lists/symmetry.h"
#include "platform/format.h"
#include "platform/text.h"
#include "platform/units.h"

using zix::control::CommandLines;
using zix::control::commandLines;
using zix::control::DirInts;
using zix::control::dirnum;
using zix::control::DirReals;
using zix::control::listing;
using zix::control::lnorm;
using zix::control::locase;
using zix::control::nxword;
using zix::control::sectionBanner;
using zix::lists::celcon;
using zix::lists::dskfls;
using zix::lists::fouprm;
using zix::lists::getl1;
using zix::lists::getl2;
using zix::lists::getl3;
using zix::lists::listPresent;
using zix::lists::nxtl6;
using zix::lists::opnl6;
using zix::lists::rflrun;
using zix::lists::spaceGroup;
using zix::platform::closeUnit;
using zix::platform::opndir;
using zix::platform::trimmed;
using zix::platform::Word;

namespace zix::crystal {

// Must run before lnkchk: it sets status to 0, which lnkchk only ever lowers, and the rhomax of
// 1.0 that eqvhkl uses as its limit while list 6 is read.
void lnkdir(int& status) {
    status = 0;
    datcom = DataCom{};
    datcom.prtlev = 0;
    datcom.rhomax = 1.0;
    datcom.knownfl = 0;
    datcom.estrong = 1.2f;
    datcom.eweak = 0.3f;
    lists::startReflectionRun(100);  // never normalized
    lists::setReflectionsToPhase(0, 0.0f);

    const CommandLines lines = commandLines();
    lines.markRead();
    for (int i = 0; i < lines.count; ++i) {
        // The untouched text is kept for the messages, since line itself is handed to lnorm and
        // nxword as working storage.
        const std::string copy = lines.line(i);
        std::string line = copy;
        int sig = 0;
        lnorm(line, 80, sig);
        if (sig < 0) continue;
        std::string word;
        int rem = 0, nw = 0;
        nxword(line, 80, rem, word, 80, nw);
        locase(word, 80);
        DirReals r{};
        DirInts iv{};
        int cnt = 0, st = 0;
        dirnum(line, 80, r, iv, cnt, st);
        const bool know = word.substr(0, 4) == "know";
        // A failure in dirnum, or a number after "know", ends the command. An unknown word is only
        // listed further down, and the loop goes on. Four letters are compared, so "known" passes
        // too.
        if (st < 0 || (know && cnt > 0)) {
            listing("(22h error in directive : ,a80)", {copy});
            status = -1;
            return;
        }
        if (know)
            datcom.knownfl = 1;
        else
            listing("(' wrong directive on following line:',/,A)", {trimmed(copy)});
    }
}

// Lists 1, 2 and 3 are each tried before the first return, so one run reports every one that is
// absent.
void lnkchk(int& status) {
    if (!listPresent(1)) {
        listing("(/,' *** error *** no cell parameters supplied')", {});
        status = -1;
    } else {
        getl1();
    }
    if (!listPresent(2)) {
        listing("(/,' *** error *** no space group symbol supplied')", {});
        status = -1;
    } else if (getl2() != 0) {
        status = -1;
    }
    if (!listPresent(3)) {
        listing("(/,' *** error *** no cell content supplied')", {});
        status = -1;
    } else if (getl3() != 0) {
        status = -1;
    }
    if (status < 0) return;

    double s2 = 0.0, s3 = 0.0;
    for (int sp = 1; sp <= celcon.nsp; ++sp) {
        const size_t s = static_cast<size_t>(sp);
        const double z = celcon.atnum[s];
        s2 += celcon.ncell[s] * z * z;
        s3 += celcon.ncell[s] * z * z * z;
    }
    // For N equal atoms of number Z this is N Z^3 / (N Z^2)^1.5 = 1 / sqrt(N), so 100 equal atoms
    // give 0.1. Without atoms the factor is 0, which avoids a division by zero.
    lists::setNormalisationFactor(s2 > 0.0 ? s3 / std::sqrt(s2 * s2 * s2) : 0.0);

    rflin = ReflInput{};
    int nrefl = 0;
    double s2print = -99.9;
    if (listPresent(6)) {
        int count = 0;
        opnl6(0, count);
        nrefl = count;
        double fmax = -999.9, s2max = -999.9;
        ScrBlock blk{};
        blk.fill(Word{});
        int slot = 0, nblk = 0, nrec = 0;
        namespace got = lists::l6::read;
        std::array<Word, got::kLength> rec{};
        const lists::WordView r(rec);
        for (int i = 0; i < count; ++i) {
            if (nxtl6(rec) != 0) break;
            int h = r.get(got::kIndex[0]), k = r.get(got::kIndex[1]), l = r.get(got::kIndex[2]);
            const double f = r.get(got::kFo), sg = r.get(got::kSigma);
            double ph = r.get(got::kPhase);
            const double s2v = sthlSquared(fouprm.s2c.data(), h, k, l);
            s2max = std::max(s2max, s2v);
            s2print = std::max(s2print, s2v);
            fmax = std::max(fmax, f);
            if (ph < 0.0) ph += 360.0;
            // The small addition keeps truncation from losing a degree: a phase held as 89.99 is
            // stored as 90, not 89.
            const int iph = static_cast<int>(ph + 0.05);
            // A reflection beyond the reduction's limit is kept as it stands.
            int shift = 0, code = 1, sgn = 1, unch = 0;
            double s2r = 0.0;
            eqvhkl(1, h, k, l, shift, code, sgn, unch, s2r);
            // Past its limit eqvhkl returns before it sets a code or changes the indices, so the
            // code is chosen here: 13 for a centrosymmetric group, otherwise 1.
            if (s2r > datcom.rhomax) code = spaceGroup().centric != 0 ? 13 : 1;
            Word* w = &blk[static_cast<size_t>(6 * slot)];
            w[0].seti(h);
            w[1].seti(k);
            w[2].seti(l);
            w[3].setr(f);
            w[4].setr(sg);
            // Phase and code share one word. The code stays below 32, so both can be recovered:
            // phase 90 with code 13 gives 2893, and 2893 / 32 = 90 with remainder 13.
            w[5].seti(32 * iph + code);
            rflin.rhmax = std::max(rflin.rhmax, std::abs(h));
            rflin.rkmax = std::max(rflin.rkmax, std::abs(k));
            rflin.rlmax = std::max(rflin.rlmax, std::abs(l));
            ++nrec;
            if (++slot == kScrPerBlock) {
                writeScratchBlock(++nblk, blk);
                blk.fill(Word{});
                slot = 0;
            }
        }
        // Written even when slot is 0, which leaves a blank block at the end. mkl7 works out its
        // block count from rflin.nrec and does not read that one.
        writeScratchBlock(++nblk, blk);
        nrefl = nrec;
        rflin.nrec = nrec;
        rflin.nacc = nrec;
    } else {
        listing("(' *** error ***  list number',I5,' not existent',/,'                reflections expected')", {6});
    }
    // The maxima only grow from absolute values, so a negative one means eqvhkl recorded no
    // reflection.
    if (rflin.hmax < 0) rflin.hmax = rflin.kmax = rflin.lmax = 0;
    rflin.s2max = s2print;
    listing("(10X,I5,'  independent input reflections',/,3X,3I4,'  maximum  h,k,l  values',/,8X,F7.4,"
        "'  maximum s**2 = (sin(theta)/lambda)**2')",
        {nrefl, rflin.hmax, rflin.kmax, rflin.lmax, s2print});
    // Changed only after the loop, because eqvhkl tests against rhomax for each reflection; from
    // here on it holds the largest value found in the data.
    datcom.rhomax = s2print;
}

// The scratch unit must be open before lnkchk fills it and stay open until mkl7 has read it. Once
// it has been opened, both the failing and the normal exit close it.
void lnksec(int& status) {
    status = 0;
    sectionBanner(
        "(/,/,/,A1,120('+'),/,/,' ZIX97 : Zubo-Zix link routine         ',68X,'Release  97.01',/,/,20X,20A4,/,"
        "' ',120('+'),/,/,40X,'                                 ',/,/)");
    int ios = 0;
    if (opndir(kScrUnit, "", 0, kScrRecBytes, 1, ios) != 0) {
        status = -1;
        return;
    }
    lnkdir(status);
    if (status >= 0) lnkchk(status);
    if (status < 0) {
        closeUnit(kScrUnit);
        return;
    }
    const double nl = static_cast<double>(spaceGroup().points());
    const int nops = std::max(spaceGroup().nsym, 1);
    // Divides the cell content by the number of general positions. With 160 atoms, an inversion
    // centre, nsym = 2 and one lattice point, this is 160 / (2 * 2 * 1) = 40.
    const double atoms = celcon.ntot / ((spaceGroup().centric + 1) * nops * nl);
    // Goes from the whole cell to the primitive one, which holds 1/nl of the atoms. With 100 equal
    // atoms and nl = 2 the factor 0.1 becomes 0.1414, and 1 / 0.1414^2 gives 50 equal atoms below.
    lists::setNormalisationFactor(rflrun.snorm * std::sqrt(nl));
    const int equiv = rflrun.snorm > 0.0 ? static_cast<int>(std::lround(1.0 / (rflrun.snorm * rflrun.snorm))) : 0;
    listing("(/,39X,'number of atoms in asymmetric unit =',F6.2,/,31X,'equivalent number of equal atoms in primitive cell "
        "=',I6)",
        {atoms, equiv});
    int m = static_cast<int>(4.0 * atoms + 100.5);
    if (spaceGroup().centric != 0) m += 50;
    if (spaceGroup().nopall == 1) m += 50;
    m = std::min(m, 499);
    // Adds half of the room left below 499, at most 50, so the total cannot pass 499. For 40 atoms
    // with an inversion centre and nopall above 1, m = 260 + 50 = 310, and 310 + 100 / 2 = 360 is
    // passed.
    lists::setReflectionsToPhase(m + std::min(499 - m, 100) / 2, static_cast<float>(datcom.knownfl));
    if (rflin.nrec > 0) mkl7(0, 67543);
    dskfls();
    closeUnit(kScrUnit);
}

}  // namespace zix::crystal
