// Driver of the normalization section, its directive reader and the
// reflection work file (see normal.h for the work-entry layout).
#include "relations/normal.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "control/blocks.h"
#include "control/dirline.h"
#include "control/msgout.h"
#include "control/runctl.h"
#include "control/section.h"
#include "crystal/content.h"
#include "crystal/datsec.h"
#include "crystal/speclib.h"
#include "lists/crystal_lists.h"
#include "lists/liststore.h"
#include "lists/peak_list.h"
#include "lists/refl_lists.h"
#include "lists/strfile.h"
#include "lists/symmetry.h"
#include "platform/format.h"
#include "platform/text.h"
#include "platform/units.h"
#include "screen/panels.h"
#include "screen/screen.h"

using zix::control::BlockOwner;
using zix::control::directiveError;
using zix::control::DirectiveLine;
using zix::control::directiveLines;
using zix::control::DirInts;
using zix::control::DirReals;
using zix::control::JobQ;
using zix::control::jobq;
using zix::control::listing;
using zix::control::locase;
using zix::control::padded;
using zix::control::registerBlockReset;
using zix::control::reportError;
using zix::control::reportWarning;
using zix::control::runctl;
using zix::control::sectionBanner;
using zix::control::setResultLine;
using zix::control::stprog;
using zix::control::upcase;
using zix::crystal::clearFragments;
using zix::crystal::DataCom;
using zix::crystal::datcom;
using zix::crystal::frgfil;
using zix::crystal::noblnk;
using zix::crystal::openFragment;
using zix::crystal::spcini;
using zix::lists::celcon;
using zix::lists::CellContent;
using zix::lists::dskfls;
using zix::lists::getl1;
using zix::lists::getl2;
using zix::lists::getl3;
using zix::lists::listPresent;
using zix::lists::opnl7;
using zix::lists::pktab;
using zix::lists::putl19;
using zix::lists::rflrun;
using zix::lists::SpaceGroup;
using zix::lists::spaceGroup;
using zix::platform::closeUnit;
using zix::platform::formatText;
using zix::platform::opndir;
using zix::platform::readDirectRecord;
using zix::platform::trimmed;
using zix::platform::Word;
using zix::platform::wordFromBytes;
using zix::platform::wordToBytes;
using zix::platform::writeDirectRecord;
using zix::screen::windowOpen;

namespace zix::relations {

// State shared by the steps of the section. nrmdir fills it from the lists and directives, and the
// later steps read and change it in place, so their order in normal matters.
NrmCom nrmcom;

// Starting state of the normalization block.
[[maybe_unused]] const bool kResetRegistered = registerBlockReset(BlockOwner::relations, [] {
    // The block is replaced as a whole, so a new member with a default value needs no line of its
    // own here.
    nrmcom = NrmCom{};
});

namespace {

void clearStatus() { stprog(" ", 1, 0, 0); }

}  // namespace

// The number of Wilson shells grows with the logarithm of the reflection count: 1000 gives 8 *
// log10(50.5) = 13.6, cut to 13. Counts below 100, zero included, are taken as 100 and give 5, so
// the logarithm stays positive.
int wilsonShellCount(int n) {
    const int v = static_cast<int>(8.0 * std::log10(0.05 * std::max(n, 100) + 0.5));
    return std::min(v, kMaxShells);
}

// ------------------------------------------------------------- work file

int openWorkFile() {
    // The record length of 2048 bytes is 512 words of 4 bytes and must agree with the buffers of
    // the two record routines below. iostat is dropped; the caller judges by the return value.
    int iostat = 0;
    return opndir(kWorkUnit, "", 0, 2048, 1, iostat);
}

int readWorkRecord(int rec, WorkRec& r) {
    unsigned char buf[2048];
    if (readDirectRecord(kWorkUnit, rec, buf) != 0) {
        // A failed read hands back a record of default words, so the caller never works on what r
        // held before.
        r.fill(Word{});
        return -1;
    }
    for (size_t i = 0; i < 512; ++i) r[i] = wordFromBytes(buf + 4 * i);
    return 0;
}

int writeWorkRecord(int rec, const WorkRec& r) {
    unsigned char buf[2048];
    for (size_t i = 0; i < 512; ++i) wordToBytes(r[i], buf + 4 * i);
    return writeDirectRecord(kWorkUnit, rec, buf);
}

// Calls fn for entries 1 to nrefl in order, with the record in memory and the entry's position in
// it from 0. nrefl is read once at the start, so it must be set before the call. With write false,
// whatever fn changes in the record is lost.
void forEachWorkRecord(bool write, const std::function<void(WorkRec&, int)>& fn) {
    const int n = nrmcom.nrefl;
    const int nrec = workRecordCount(n);
    WorkRec rec{};
    int done = 0;
    for (int r = 1; r <= nrec; ++r) {
        // The result is not tested: a record that cannot be read reaches fn as default words, and
        // with write on it is then written out.
        readWorkRecord(r, rec);
        // In the last record the loop ends at the last reflection; words after it are written back
        // as they were read.
        for (int e = 0; e < kWorkPerRec && done < n; ++e, ++done) fn(rec, e);
        if (write) writeWorkRecord(r, rec);
    }
}

// ------------------------------------------------------------- set-up

namespace {

// The equivalent positions of the space group in place.
void takeSymmetry() {
    // The number of general positions in the cell: centric = 1 with 4 operators and 2 lattice
    // points gives 16. It turns an occupancy into atoms per cell in fragments, so it must be set
    // first.
    const SpaceGroup& g = spaceGroup();
    nrmcom.equiv = (1 + g.centric) * g.nsym * static_cast<double>(g.points());
}

}  // namespace

namespace {

// The real atom counts of the cell content.
std::array<double, 9> cellCounts() {
    // Species count from 1 and element 0 stays 0.
    std::array<double, 9> n{};
    for (int k = 1; k <= std::min(celcon.nsp, CellContent::kMaxSpecies); ++k)
        n[static_cast<size_t>(k)] = celcon.ncell[static_cast<size_t>(k)];
    return n;
}

// Fragment groups: the atoms matched to the species of the cell content
// (match) and, with a partial structure in use, removed from it. Then the
// scattering-power tables and, with a partial structure, s of the content
// not yet localized.
void fragments(bool match, int& status) {
    // Works on whichever state partfl has: at 0 or -1 nothing is removed from the content, above 0
    // the fragment is taken out. realcnt starts from the full content at each call.
    NrmCom& c = nrmcom;
    const std::array<double, 9> total = cellCounts();
    c.realcnt = total;
    int a = 0;
    for (int g = 1; g <= datcom.nfrag && status >= 0; ++g) {
        const int na = datcom.fragn[static_cast<size_t>(g)];
        if (datcom.fragkind[static_cast<size_t>(g)] == 1 && c.partfl == 1)
            listing("(/,/,' ',78('+'),/,/,20X,'***  partial structure section  ***',/,/,17X,'Previous temperature factor (b) =',F9.5,/,/,5X,'Fragment : known positions for',I5,'  atoms having multiplicity =',F5.1,/,/,8X,'Type',12X,'x',14X,'y',14X,'z',12X,'occ',/)",
                {c.bover, na, c.equiv});
        // a runs on through all groups, because the atoms of successive fragments lie one after
        // another in the site tables.
        for (int i = 0; i < na && status >= 0; ++i) {
            const size_t at = static_cast<size_t>(++a);
            if (at > 200) break;
            if (match) {
                // Both symbols are brought to two characters and lower case, so a one-letter
                // symbol matches in whatever case or padding it was given.
                std::string el = padded(datcom.fragsym[at], 2);
                locase(el, 2);
                c.fragsp[at] = 0;
                for (int k = 1; k <= celcon.nsp && c.fragsp[at] == 0; ++k) {
                    std::string sp = padded(celcon.sym[static_cast<size_t>(k)], 2);
                    locase(sp, 2);
                    if (sp == el) c.fragsp[at] = k;
                }
                if (c.fragsp[at] == 0) {
                    reportError(formatText("(' ',A2,' type not present in the declared content')", {el}), status);
                    return;
                }
            }
            // With match false this is the species found in the first pass, which is why that pass
            // must have run with match true.
            const int k = c.fragsp[at];
            const double occ = pktab.occ[at];
            // Atoms in the whole cell: occupancy 0.33 with 4 positions is 1.32. The integer
            // content loses the rounded 1, while realcnt loses 1.32 and so keeps the fraction.
            const double real = occ * c.equiv;
            const int n = static_cast<int>(std::lround(real));
            if (c.partfl > 0) {
                const size_t ks = static_cast<size_t>(k);
                lists::removeFromContent(k, n);
                c.realcnt[ks] -= real;
                std::string name = padded(celcon.sym[ks], 2);
                upcase(name, 2);
                if (c.partfl == 1)
                    listing("(' ',8X,A2,4F15.4)", {name, static_cast<double>(pktab.x[at]), static_cast<double>(pktab.y[at]),
                                               static_cast<double>(pktab.z[at]), occ});
                // Clears the small rest that subtraction of fractions can leave, so that an
                // exactly used up species is not taken as exceeded by the next test.
                if (std::fabs(c.realcnt[ks]) < 0.001) c.realcnt[ks] = 0.0;
                if (c.realcnt[ks] < 0.0) {
                    // The content is read again before the message, which prints ncell as the
                    // maximum allowed.
                    getl3();
                    reportError(formatText("('The number of atoms in the fragment ','exceedes the cell content.','Type of atom ',A2,' max = ',I8)",
                                          {name, celcon.ncell[ks]}), status);
                    return;
                }
            }
        }
    }
    setScatteringPowerTables(total, c.realcnt);
    if (c.partfl > 0) {
        double s2 = 0.0, s3 = 0.0, left = 0.0;
        for (int k = 1; k <= celcon.nsp; ++k) {
            const double n = c.realcnt[static_cast<size_t>(k)];
            const double z = celcon.atnum[static_cast<size_t>(k)];
            left += n;
            s2 += n * z * z;
            s3 += n * z * z * z;
        }
        // A fragment that uses up the whole content leaves nothing to normalize and would divide
        // by zero below. Written with ! so that a value that is not a number is caught too.
        if (!(left > 0.0) || !(s2 > 0.0)) {
            reportError("Known fragment too big.", status);
            return;
        }
        // The sum of n * z^3 over the 3/2 power of the sum of n * z^2. For N equal atoms z cancels
        // and 1 / sqrt(N) remains, so 100 atoms give 0.1.
        c.snorm = s3 / std::sqrt(s2 * s2 * s2);
    }
}

}  // namespace

// Sets up one pass. partfl carries the state of a partial structure: 0 for none, -1 for a fragment
// given but not yet in use, 1 for a fragment in use. wilfl comes back as -1 when a Wilson fit is
// wanted and 0 when B was given.
void nrmdir(int& wilfl, double& snorm, int& status, int& seed) {
    NrmCom& c = nrmcom;
    status = 0;
    if (c.pass2 != 0) {
        // The second pass of a partial-structure run reads no directive
        // line; the fragment is now taken out of the cell content.
        c.list = 10;
        // The fit is made again in the second pass. snorm and seed are not set on this path, so
        // the caller goes on with the values of the first pass.
        wilfl = -1;
        c.partfl = 1;
        takeSymmetry();
        fragments(false, status);
        return;
    }
    // All settings get their defaults before the lists and directives are read, so nothing from an
    // earlier run stays behind.
    spcini();
    c.list = 10;
    c.prin = 0;
    seed = 67543;
    c.bover = 0.0;
    wilfl = -1;
    c.nzro = 500;
    c.estrong = runctl.radiation == 2 ? 1.0 : 1.2;
    c.eweak = 0.3;
    c.preq = -1;
    c.partfl = 0;
    c.ncond = 0;
    c.pcond.fill(0);
    c.pline.clear();
    clearFragments();
    for (int a = 1; a <= DataCom::kMaxFragAtoms; ++a) lists::setPeakSite(a, 0.0f, 0.0f, 0.0f);

    // The four lists are checked one after another and the return comes after the last, so the
    // user sees all missing ones in a single run.
    if (!listPresent(1)) reportError("No cell parameters present ", status);
    else getl1();
    if (!listPresent(2)) reportError("No Space Group symbol present ", status);
    else if (getl2() < 0) status = -1;
    if (!listPresent(3)) reportError("No cell content present ", status);
    else if (getl3() < 0) status = -1;
    if (!listPresent(7)) reportError("No reflections  present ", status);
    if (status < 0) return;
    takeSymmetry();
    int count = 0, nref = 0, nzro = 0, p25 = 0, p26 = 0;
    // The counts and seed from list 7 replace the defaults above; NREF and NZRO directives can
    // still override the two counts because they are read later.
    opnl7(count, nref, nzro, p25, p26);
    c.nrefl = count;
    c.nref = nref;
    c.nzro = nzro;
    seed = p26;
    c.bover = rflrun.bover;
    c.scale = rflrun.scale;
    snorm = rflrun.snorm;
    c.snorm = rflrun.snorm;
    c.snorm7 = rflrun.snorm;
    // The next value is used when it is positive, else the plain one.
    c.scomp = rflrun.snext > 0.0 ? rflrun.snext : rflrun.snorm;

    for (const DirectiveLine& d : directiveLines()) {
        // The first bad directive ends the reading; those after it are not looked at.
        if (status < 0) break;
        const std::string& copy = d.text;
        const std::string key = d.key();
        const DirReals& rv = d.reals;
        const DirInts& iv = d.ints;
        const int nnum = d.count;
        if (key == "cont") continue;
        if (key == "part") {
            // A fragment file of known atoms; its name is the rest of the line.
            if (d.rem < 0 || datcom.nfrag >= DataCom::kMaxFrag) {
                directiveError(copy, status);
                break;
            }
            // Not yet in use: whether one pass is enough is decided after all directives are read,
            // since it depends on the scale and on BFAC.
            c.partfl = -1;
            openFragment(1);
            int fst = 0;
            std::string back = copy, rest = d.rest, word = d.word;
            frgfil(rest, d.rem, word, back, fst);
            if (fst < 0) status = -1;
            continue;
        }
        if (key == "list") {
            // LIST without a number stands for 1000000.
            if (!d.numbersRead() || nnum > 1 || (nnum == 1 && iv[0] < 0)) directiveError(copy, status);
            else c.list = nnum == 0 ? 1000000 : iv[0];
            continue;
        }
        if (key == "nref" || key == "nzro") {
            // Counts of reflections: a negative one is no count.
            if (!d.numbersRead() || nnum != 1 || iv[0] < 0) directiveError(copy, status);
            else (key == "nref" ? c.nref : c.nzro) = iv[0];
            continue;
        }
        c.perc = 0.0;
        if (key == "perc") {
            if (!d.numbersRead() || nnum != 1) directiveError(copy, status);
            else c.perc = rv[0];
        } else if (key == "prin") {
            if (!d.numbersRead() || nnum != 1) directiveError(copy, status);
            else c.prin = iv[0];
        } else if (key == "bfac") {
            if (!d.numbersRead() || nnum != 1) directiveError(copy, status);
            else {
                c.bover = rv[0];
                // A given B replaces the Wilson fit.
                wilfl = 0;
            }
        } else if (key == "pseu") {
            // A new PSEU line starts from nothing, so conditions of an earlier one do not mix with
            // it.
            c.pcond.fill(0);
            c.preq = 0;
            c.ncond = 0;
            c.pline = copy;
            // At most three conditions of four numbers; the moduli in use
            // come first (a condition without a modulus cannot be tested).
            if (!d.numbersRead() || nnum > 12) {
                directiveError(copy, status);
            } else if (nnum == 1) {
                // A single number from 2 to 72 is taken as the request itself; one outside that
                // range switches the request off without an error. A line with no number leaves
                // preq at 0.
                c.preq = iv[0] >= 2 && iv[0] <= 72 ? iv[0] : -1;
            } else if (nnum > 1) {
                for (int i = 0; i < nnum; ++i) c.pcond[static_cast<size_t>(i)] = iv[i];
                // ncond becomes the count of leading conditions with a modulus. Moduli 2, 3, 0
                // give 2 conditions; 2, 0, 3 meet a modulus after a gap, which sets ncond to -1
                // and makes the line an error.
                bool gap = false;
                for (int q = 0; q < 3; ++q) {
                    const int m = c.pcond[static_cast<size_t>(4 * q + 3)];
                    if (m != 0) {
                        if (gap) c.ncond = -1;
                        if (c.ncond >= 0) ++c.ncond;
                    } else {
                        gap = true;
                    }
                }
                if (c.ncond <= 0) directiveError(copy, status);
                else c.preq = 74;
            }
        } else {
            reportError(formatText("('Wrong directive:',A)", {trimmed(copy)}), status);
        }
    }
    if (status < 0) return;
    // The partial structure wins over the pseudotranslation request, with a warning and no stop.
    if (c.partfl != 0 && c.preq != -1) {
        c.preq = -1;
        reportWarning(formatText("('PSEUDO & PARTIAL directives are not compatible.',' PSEUDO ignored.')", {}));
    }
    // A positive scale from list 7 lets the fragment be used at once, in one pass. Without it
    // partfl stays -1 and the first pass has to find scale and B from a Wilson fit, which BFAC
    // would suppress; hence the error.
    if (c.partfl == -1) {
        if (c.scale > 0.0) {
            c.partfl = 1;
        } else if (wilfl == 0) {
            const std::string t = "BFAC & PARTIAL directives are not compatible.";
            listing("('BFAC & PARTIAL directives are not compatible.')", {});
            reportError(t, status);
            return;
        }
    }
    // Keeps the counts as requested, apart from the working values.
    c.nref0 = c.nref;
    c.nzro0 = c.nzro;
    // Comes after partfl is settled, because its sign decides whether the atoms are removed or
    // just matched to species.
    fragments(true, status);
    if (status < 0) return;
    takeSymmetry();
}

// ------------------------------------------------------------- driver

void normal(int& status) {
    // Runs one pass, or two for a partial structure whose scale is not yet known: the first finds
    // scale and B for the full content, the second repeats the work with the fragment taken out.
    NrmCom& c = nrmcom;
    status = 0;
    clearStatus();
    sectionBanner(
        "(/,/,/,A1,78('+'),/,/,' ZIX97 : Normalization routine         ',26X,'Release  97.01',/,/,' ',20A4,/,' ',"
        "78('+'),/,/)");
    // A missing list 7 is reported with the other missing lists by nrmdir.
    int count = 0, nref = 0, nzro = 0, p25 = 0, p26 = 0;
    if (listPresent(7)) opnl7(count, nref, nzro, p25, p26);
    // List 7 from a run that used either option is refused before the work file is opened.
    if (listPresent(7) && (rflrun.partial != 0.0f || p25 != 0)) {
        listing("(/,/,' *** error ***  PARTIAL or PSEUDO have been used',/,'                in a previous run of ZIX.       ',/,'                Restart from %DATA.             ')",
            {});
        status = -1;
        return;
    }
    c.pcond.fill(0);
    c.pass2 = 0;
    c.peffect = 0;
    c.ppct = 0.0;
    c.pseufl = 0;
    // Once the file is open, errors leave the loop by break and not by return, so that the closing
    // steps after it are reached.
    if (openWorkFile() != 0) {
        reportError("Normalization: the reflection work file cannot be opened", status);
        return;
    }
    double snorm = 0.0;
    int seed = 67543;
    int wilfl = -1;
    // Ends after two turns at the latest: the second pass sets partfl to 1, and the loop goes
    // round again for -1 alone.
    while (status >= 0) {
        nrmdir(wilfl, snorm, status, seed);
        if (status < 0) break;
        const double clatt = spaceGroup().points();  // lattice points c
        // The second pass may bring no new seed, so the one of the first pass is kept.
        if (c.pass2 == 0) c.seed = seed;
        c.wilfl = wilfl;
        c.wildone = 0;
        if (c.partfl == 1) {
            stprog(" Use partial information", 24, 0, 0);
            double left = 0.0;
            for (int k = 1; k <= celcon.nsp; ++k) left += c.realcnt[static_cast<size_t>(k)];
            // Converts s from the whole cell to the primitive cell. With 2 lattice points and
            // snorm = 0.1, scomp is 0.141 and the equivalent number of equal atoms is 1 / (2 *
            // 0.01) = 50.
            c.scomp = std::sqrt(clatt) * c.snorm;
            const int neq = static_cast<int>(std::lround(1.0 / (clatt * c.snorm * c.snorm)));
            listing("(/,11X,'Number of not localized atoms in asymmetric unit   =',F9.2,/,11X,'Equivalent number of equal atoms in primitive cell =',I6)",
                {left / c.equiv, neq});
        }
        if (c.partfl > 0) {
            // The two sums must start at zero before nrmeps and are read right after it; the
            // printed ratio is guarded against an empty denominator.
            c.residnum = c.residden = 0.0;
            nrmeps();
            listing("(/,/,15X,'Resid =',F7.2,'%',3X,'using ',I6,' reflexions',/,/)",
                {c.residden > 0.0 ? 100.0 * c.residnum / c.residden : 0.0, c.nrefl});
        } else {
            // Without a fragment in use the pass starts by building its work data from list 7.
            l7work(status);
            if (status < 0) break;
            nrmeps();
        }
        c.nshell = wilsonShellCount(c.nrefl);
        if (c.nrefl < 1) {
            listing("(/,' *** error *** no reflections supplied')", {});
            status = -1;
            break;
        }
        if (c.prin > 0 && c.wilfl < 0) listing("(' number of points on wilson plot =',I3)", {c.nshell});
        if (c.wilfl < 0) {
            stprog(" Computing Wilson plot", 22, 0, 0);
            c.wildone = 1;
            // fragments has put the value for the remaining atoms in snorm. The fit needs the one
            // from list 7 back; scomp has already been derived from the reduced value.
            if (c.partfl == 1) c.snorm = c.snorm7;
            wilfit(clatt, status);
            if (status < 0) break;
            wplot();
            // A negative B from the fit is replaced by a small positive one. wilfl = 0 then treats
            // it like a given B, so the fitted scale is dropped for 1.0 below.
            if (c.bover < 0.0) {
                c.bover = 0.001;
                c.wilfl = 0;
            }
        } else {
            // B given: the shells of the unobserved reflections are still
            // needed for their expected intensities; no fit is made.
            wilsonShellSums(clatt, false, status);
            if (status < 0) break;
        }
        // B is held doubled for escale and psdsec and halved again before nrmfin. A new step
        // between the two lines sees twice the value, and the path to nrmfin must pass both.
        c.bover *= 2.0;
        if (c.wilfl >= 0) c.scale = 1.0;
        if (c.partfl != 1) {
            escale(c.wildone);
            c.pseufl = 0;
            // The first pass of a two-pass run skips the pseudotranslation statistic.
            if (c.partfl == 0) {
                stprog(" Performing pseudotranslation statistic", 39, 0, 0);
                psdsec(c.psslope, c.psinter, c.psfac, c.pseufl, c.w1, c.w2, status);
                if (status < 0) break;
            }
            if (c.pseufl != 0)
                putl19(std::span<const int>(c.pcond.data(), 12), Word::ofReal(c.w1), Word::ofReal(c.w2));
            if (c.wildone) screen::panwait();
            if (c.peffect != 0 && windowOpen()) {
                const std::string notice = pseudoEffectsNotice(c.ppct);
                screen::warnpan(notice, static_cast<int>(notice.size()));
            }
            listing("(/,/,' ',78('+'))", {});
        }
        c.bover /= 2.0;
        nrmfin(c.pseufl, c.seed);
        // Results are complete unless the fragment is still waiting; then the loop runs once more
        // with pass2 set, which makes nrmdir skip the directives.
        if (c.partfl != -1) {
            dskfls();
            break;
        }
        c.pass2 = 1;
    }
    // Reached after errors in the loop as well as after success.
    closeUnit(kWorkUnit, true);
    // A Wilson panel not yet waited on (the second pass of a partial
    // structure, a section that stopped) is waited on and removed here.
    screen::panwait();
    // The notice of pseudotranslation effects stays up for the user to read
    // while the job goes on (the next command's plan keeps it).
    clearStatus();
    if (status >= 0) {
        std::string res;
        if (c.peffect != 0)
            res = formatText("('B =',F8.3,' There are pseudo effects ( ',I3,'% )')",
                         {c.bover, static_cast<int>(std::lround(100.0 * c.ppct))});
        else
            res = formatText("('B =',F8.3,'                                  ')", {c.bover});
        // The result is set for a valid command position only, and cut to 45 characters.
        if (jobq.curpos >= 1 && jobq.curpos <= JobQ::maxcmd)
            setResultLine(res.substr(0, 45));
        // A positive status, as from a warning, is turned into 0, so the caller sees 0 or a
        // negative value.
        status = 0;
    }
}

// p is a fraction: 0.07 prints as 7 percent. The fixed field of three gives "(  7%)", and the text
// is cut to the length noblnk returns.
std::string pseudoEffectsNotice(double p) {
    std::string pct = formatText("('(',I3,'%)')", {static_cast<int>(std::lround(100.0 * p))});
    int len = 0;
    noblnk(pct, static_cast<int>(pct.size()), len);
    return "There are pseudotranslations effects " + pct.substr(0, static_cast<size_t>(len));
}

}  // namespace zix::relations
