// Entry of the "seminvariants" command: reads the directive lines, lists 2
// and 7, runs the recognition and the one- and two-phase routines, prints
// their report and stores lists 26 and 27.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "control/blocks.h"
#include "control/dirline.h"
#include "control/msgout.h"
#include "control/runctl.h"
#include "control/section.h"
#include "control/stop.h"
#include "crystal/datsec.h"
#include "lists/crystal_lists.h"
#include "lists/layout/normalized.h"
#include "lists/liststore.h"
#include "lists/refl_lists.h"
#include "lists/seminv_lists.h"
#include "lists/strfile.h"
#include "lists/symmetry.h"
#include "platform/format.h"
#include "platform/text.h"
#include "relations/entries.h"
#include "relations/seminv.h"

using zix::control::BlockOwner;
using zix::control::commandLines;
using zix::control::DirectiveLine;
using zix::control::directiveLines;
using zix::control::DirInts;
using zix::control::DirReals;
using zix::control::JobQ;
using zix::control::jobq;
using zix::control::listing;
using zix::control::padded;
using zix::control::registerBlockReset;
using zix::control::reportError;
using zix::control::sectionBanner;
using zix::control::stopcode;
using zix::control::sethdr;
using zix::control::setResultLine;
using zix::control::stprog;
using zix::lists::getl2;
using zix::lists::listPresent;
using zix::lists::nxtl7;
using zix::lists::opnl7;
using zix::lists::phaseRestrictionText;
using zix::lists::rflrun;
using zix::lists::SpaceGroup;
using zix::lists::spaceGroup;
using zix::platform::formatText;
using zix::platform::FVal;
using zix::platform::Word;

namespace zix::relations {


namespace {

// The text is passed on only while the job queue points at a command slot between 1 and
// JobQ::maxcmd. With curpos outside that range there is no command to attach a result to, so the
// text is dropped without an error.
void setResult(const std::string& text) {
    if (jobq.curpos >= 1 && jobq.curpos <= JobQ::maxcmd)
        setResultLine(text);
}

void clearStatusLine() { stprog(std::string(30, ' '), 30, 0, -1); }

// The directive lines of the running command. status -1 after an unknown
// keyword; a line whose numbers do not fit its keyword ends the reading.
void semdir(SemSettings& s, int& status) {
    // Every run starts from the defaults, so no setting from an earlier command carries over. The
    // one value that outlives a run is the kappa store further down, which is not part of the
    // settings.
    s = SemSettings{};
    status = 0;
    commandLines().markRead();
    bool stopped = false;
    for (const DirectiveLine& d : directiveLines()) {
        // A line whose numbers could not be read ends the loop, as does a count mismatch noted by
        // the previous line. Lines after that point are not looked at, while settings already
        // taken from earlier lines stay in force and status remains 0.
        if (stopped || !d.numbersRead()) {
            stopped = true;
            break;
        }
        const std::string key = d.key();
        const int count = d.count;
        const DirReals& rv = d.reals;
        const DirInts& iv = d.ints;
        // Checks that the line carries exactly k numbers. On a mismatch it sets stopped and
        // returns false, so the setting keeps its old value and the loop ends at the next line.
        // For example, "glim" with two numbers leaves glim at 0.8 and stops the reading.
        auto wants = [&](int k) {
            if (count == k) return true;
            stopped = true;
            return false;
        };
        // The word is compared by its first three letters and before the keyword chain, because an
        // "end" line would otherwise fall through to the unknown-keyword error. It is skipped, not
        // taken as the end of the loop.
        if (d.word.substr(0, 3) == "end") continue;
        if (key == "nss1") {
            if (wants(0)) s.onePhase = 0;
        } else if (key == "nss2") {
            if (wants(0)) s.twoPhase = 0;
        } else if (key == "nopt") {
            if (wants(0)) s.nopt = 0;
        } else if (key == "firs") {
            // This test must stand before the plain "nrs1" and "nrs2" branches, which would accept
            // a negative number. It applies to a single number only: "nrs1 -5" is an error,
            // whereas "nrs1 -5 3" reaches the later branch and ends the reading through wants.
            if (wants(0)) s.formula = 1;
        } else if ((key == "nrs1" || key == "nrs2") && count == 1 && iv[0] < 0) {
            // A negative count of reflections is no count.
            reportError(formatText("(' Error in directive : ',A)", {platform::trimmed(d.text)}), status);
            return;
        } else if (key == "nrs1") {
            if (wants(1)) s.searchCount = iv[0];
        } else if (key == "list") {
            if (wants(0)) s.listSearched = 1;
        } else if (key == "both") {
            if (wants(0)) s.both = 1;
        } else if (key == "prin") {
            if (wants(1)) s.printLevel = iv[0];
        } else if (key == "epli") {
            if (wants(1)) s.epli = rv[0];
        } else if (key == "glim") {
            if (wants(1)) s.glim = rv[0];
        } else if (key == "nrs2") {
            if (wants(1)) s.freeCount = iv[0];
        } else if (key == "code") {
            // Unlike the other keywords, this one takes a variable count of numbers. One number
            // sets the first serial and leaves the second at 0, and numbers after the second are
            // ignored.
            if (count < 1) {
                stopped = true;
            } else {
                s.trace[0] = iv[0];
                if (count > 1) s.trace[1] = iv[1];
            }
        } else {
            const std::string text = formatText("(' wrong directive on following line:',/,A)", {d.text});
            reportError(text, status);
            return;
        }
    }
    // The two derived settings below are worked out only after a complete reading. When a misfit
    // ended the loop, both and searchThreshold keep the values they had.
    if (stopped) return;
    if (s.printLevel > 1) s.both = 1;
    // A count given by "nrs1" brings its own lower limit on |E|: "nrs1 200" yields 200 reflections
    // and 1.4. Without a count, both stay 0 here and are left to the recognition, which completes
    // the search settings.
    if (s.searchCount != 0) s.searchThreshold = 1.4;
}

// Copies list 7 into memory so that the kernels need no list access. The list is opened first and
// the rflrun fields are taken after that, before the records are read one after another.
SemData dataFromList7() {
    SemData d;
    int count = 0, nref = 0, nzro = 0, p25 = 0, p26 = 0;
    opnl7(count, nref, nzro, p25, p26);
    d.nref = nref;
    d.pseudo = p25;
    d.hmax = rflrun.hmax;
    d.kmax = rflrun.kmax;
    d.lmax = rflrun.lmax;
    d.known = rflrun.known != 0.0f;
    d.snorm = rflrun.snorm;
    namespace got = lists::l7::read;
    std::array<Word, got::kLength> r{};
    const lists::WordView rec(r);
    // Reading stops at the announced count or at the first record that nxtl7 does not deliver,
    // whichever comes first, so refl can be shorter than count. Records are appended in reading
    // order without skipping, which keeps serial i at index i - 1.
    for (int i = 0; i < count && nxtl7(r) == 0; ++i) {
        SemRefl x;
        x.h = {rec.get(got::kIndex[0]), rec.get(got::kIndex[1]), rec.get(got::kIndex[2])};
        x.e = rec.get(got::kE);
        // Phase and restriction code stay packed in one word here. By the layout given for w5, a
        // phase of 180 with code 1 is 32 x 180 + 1 = 5761.
        x.w5 = rec.get(got::kPhase);
        d.refl.push_back(x);
    }
    return d;
}

// Both forms are eight characters wide, so a dash for zero lines up with the I8 numbers under the
// A8 columns of the final table.
std::string countText(int n) { return n == 0 ? std::string("       -") : formatText("(I8)", {n}); }

// The three columns of the list of searched reflections.
void listSearched(const std::vector<SearchedRefl>& rows) {
    // Holds one output line while its columns are filled. It is written when the next row begins,
    // and once more after the loop for the last, possibly incomplete, row.
    std::string line;
    for (const SearchedRefl& r : rows) {
        const std::string t = formatText("(I5,')',2X,3I4,F8.3,I5,I3)", {r.serial, r.h[0], r.h[1], r.h[2], r.e, r.phase, r.code});
        // The column follows from the serial, not from the position in rows: serials 1, 2, 3 go to
        // columns 0, 1, 2 and serial 4 starts a new line. The layout therefore counts on
        // consecutive serials.
        const int col = r.serial % 3 == 1 ? 0 : (r.serial % 3 == 2 ? 1 : 2);
        if (col == 0 && !line.empty()) {
            listing("(A)", {line});
            line.clear();
        }
        // Each entry is 36 characters wide and columns are 40 apart, starting at offsets 1, 41 and
        // 81. Serial 5 goes to column 1, hence offset 41. The line is widened with blanks first
        // because replace needs the offset to lie within the string.
        const size_t at = 1 + 40 * static_cast<size_t>(col);
        if (line.size() < at + t.size()) line.resize(at + t.size(), ' ');
        line.replace(at, t.size(), t);
    }
    if (!line.empty()) listing("(A)", {line});
}

void semprt(const SemContext& c, const SpaceGroup& g) {
    std::vector<FVal> words;
    // The condition text is brought to exactly 16 characters so that the eight two-character
    // pieces below exist even when the text is short. Three pieces are printed before the gap and
    // five after it.
    const std::string t = padded(std::string(g.semtxt, g.semtxt + 16), 16);
    listing("(' ')", {});
    listing("(5X,'Seminvariant condition : ',3A2,4X,5A2)",
         {t.substr(0, 2), t.substr(2, 2), t.substr(4, 2), t.substr(6, 2), t.substr(8, 2), t.substr(10, 2),
          t.substr(12, 2), t.substr(14, 2)});
    listing("(' ')", {});
    listing("(5X,'First rank seminvariant condition(s) :')", {});
    listing("(' ')", {});
    for (const auto& cls : c.classes) {
        // One matrix stands for its whole class, since the condition is printed once per class.
        // This needs every class to be non-empty. Matrix numbers count from 1 and mat has an
        // unused entry 0, so m indexes it directly.
        const int m = cls.front();
        const std::string txt = cndtxt(c.mat[static_cast<size_t>(m)].r);
        // The 16 characters from cndtxt are split to fit the sentence: the first 10 are the index
        // expression and the last 6 the modulus with its closing text.
        listing("(5X,A10,' congruent to 0 mod. (',A6,'  because of matrix n. ',I2)", {txt.substr(0, 10), txt.substr(10, 6), m});
    }
    listing("(' ')", {});
}

// Explains why the recognition gave up. The caller sets status 1 afterwards; this function only
// writes texts.
void declineText(const SemContext& c) {
    switch (c.decline) {
        case SemDecline::P1:
            listing("(/,/,5X,'* Warning *  No seminvariants are estimated',5X,'                when the space group is P 1',/)", {});
            setResult(formatText("('    No seminvariants in P 1 !!!')", {}));
            break;
        case SemDecline::Pseudo:
            listing("(/,/,5X,'* Warning *  No seminvariants are estimated',5X,'             when zix handles pseudotranslations',/)",
                {});
            setResult(formatText("('    No seminvariants if pseudo is used')", {}));
            break;
        // The super-index table would be too small for these index limits. The listing shows the
        // limits, the two constants, the largest super-index and the allowed size, so the
        // shortfall can be read off. No result line is set in this case, unlike the two above.
        case SemDecline::Table:
            listing("(1X,'maximum value for   h k l   = ',3I5,/,/,1X,'costants value to compute the addres=',2I8,/,/,1X,'value for the maximum addres   =',I10,/,/,1X,'maximum allowed value  = ',I6,/,/,1X,'change the dimension of isr vector',1X,'and the corrispondent value of lfl',/,/,1X,'seminvariants cannot be estimated.')",
                {c.hmax, c.kmax, c.lmax, c.d1, c.d2, c.smax, kSemMaxSuper});
            break;
        case SemDecline::None:
            break;
    }
}

void printRecognition(const SemContext& c, const SemSettings& s, bool listStillOn, bool listAsked) {
    // The class analysis and the matrix lines were collected as text during the recognition,
    // because the kernels do not write the listing. Printing them around the list of searched
    // reflections fixes their order here.
    for (const std::string& l : c.classLines) listing("(A)", {l});
    if (listAsked) {
        listing("(/,/,/,22X,'list of reflection to search seminvariant',/,22X,'-----------------------------------------',/,/)", {});
        listSearched(c.searched);
        if (listStillOn) listing("(/,/)", {});
    }
    for (const std::string& l : c.matchLines) listing("(A)", {l});
    for (const ManyMatrices& m : c.many)
        listing("(' seminvariant ',3I4,'  code = ',I4,' uses more than 5 matrices. (',I3,4(',',I3),' ). they are enough.')",
            {m.h[0], m.h[1], m.h[2], m.serial, m.mats[0], m.mats[1], m.mats[2], m.mats[3], m.mats[4]});
    if (s.printLevel != 0)
        listing("('  number of first rank seminvariants recognized  =',I5,/,'  number of first rank seminvariants to estimate =',I5)",
            {static_cast<int>(c.recognised.size()), static_cast<int>(c.selected.size())});
}

// The one-phase report and list 26. Returns the number stored.
int reportOnePhase(const SemContext& c, const SemSettings& s, const OnePhaseResult& r, int counts[2][2]) {
    listing("(/,/,/,' ',78('+'),/,/,19X,'***   One-phase seminvariants section   ***',/,/)", {});
    if (s.formula == 1) listing("(5X,'First representation formula will be used',/)", {});
    else listing("(5X,'Second representation formula will be used',/)", {});
    listing("(5X,'n. of reflections to search s.s.i. = ',I5,'  with  /E/ .ge.',F7.3,/)", {r.searchCount, r.searchThreshold});
    if (s.formula == 2)
        listing("(5X,'n. of free vectors used            = ',I5,'  with  /E/ .ge.',F7.3,/)", {r.freeCount, r.freeThreshold});
    for (const std::string& l : r.detail) listing("(A)", {l});
    // The detailed lines are already out at this point, so the listing shows how far the estimates
    // got before the run is ended with the code and its own lines.
    if (r.stopCode != 0) {
        for (const std::string& l : r.stopLines) listing("(A)", {l});
        stopcode(r.stopCode);
    }
    // s1list
    if (r.noneSelected) {
        listing("(/,/,' **********  warning  **********',/,' *  no one-phase seminv. exist * ',/,' *******************************',/,/)",
            {});
        return 0;
    }
    // Both early exits return 0 before list 26 is stored and before counts is filled. The section
    // entry takes 0 as the signal to end without the two-phase routine.
    if (r.stored.empty()) return 0;
    listing("(/,/,15X,' List of One-phase structure seminvariants estimated',/,/,'  code     H        E     alpha phase    ','  code     H        E     alpha phase',/,' ',77('-'),/)",
        {});
    listing("(' ')", {});
    std::vector<FVal> items;
    // Only the first nine entries are printed, as a sample of the sorted list; the storing further
    // down goes through all of them.
    for (size_t n = 0; n < r.stored.size() && n < 9; ++n) {
        const OnePhaseItem& it = r.stored[n];
        for (FVal v : {FVal(it.serial), FVal(it.h[0]), FVal(it.h[1]), FVal(it.h[2]), FVal(it.e), FVal(it.alpha),
                       FVal(it.phase)})
            items.push_back(v);
        items.emplace_back(it.general ? "g" : " ");
        items.emplace_back(it.wrong ? "*" : " ");
    }
    // Every entry supplies nine values, matching one repeat of the group, which is used twice per
    // line. Nine entries thus give four full lines and one half line. A value added to the entry
    // needs a matching field in the format.
    listing("(2(I5,')',3I3,2X,F6.3,1X,F7.3,1X,I4,A1,A1,3X))", items);
    if (r.stored.size() > 9) listing("(/,' .... and so on',/)", {});
    listing("(' ',/)", {});
    if (r.anyGeneral && s.printLevel != 0)
        listing("(5X,'for reflections with  \"g\"-phase  alpha is equal to 1/2   the argument of  io bessel  function',/,/)", {});
    if (c.known) {
        listing("(5X,'reflections marked with  *  are wrongly estimated',/)", {});
        if (s.printLevel != 0) listing("(60X,'ari = ',F8.4)", {r.ari});
    }
    std::vector<lists::OnePhaseSeminv> words;
    for (const OnePhaseItem& it : r.stored) words.push_back(lists::OnePhaseSeminv::of(it.serial, it.general, it.alpha, it.phase));
    lists::storeOnePhaseSeminvariants(words, r.reliable);
    const int stored = static_cast<int>(r.stored.size());
    counts[0][0] = r.calculated;
    counts[0][1] = stored;
    if (s.printLevel != 0) {
        listing("(' ')", {});
        listing("(20X,'n. of first rank s.s.i   (restricted-phase)   =',I5)", {r.restrictedCount});
        if (r.generalCount != 0) listing("(20X,'n. of first rank s.s.i.    (general phase)    =',I5)", {r.generalCount});
        listing("(20X,'n. of s.s.i. stored      = ',I5)", {stored});
    }
    return stored;
}

int codeOfSerial(const SemContext& c, int serial) {
    // cp packs 1000 x restriction code + phase, so 3090 gives code 3, and the remainder 90 is the
    // phase used by the report. A serial outside the tabulated range 1..1500 gets code 1 instead
    // of reading past the table.
    return serial >= 1 && serial <= kSemMaxSerial ? c.cp[static_cast<size_t>(serial)] / 1000 : 1;
}

void reportTwoPhase(const SemContext& c, SemSettings& s, const TwoPhaseResult& r, int counts[2][2]) {
    for (const std::string& l : r.trace) listing("(A)", {l});
    if (r.candidates == 0)
        listing("(/,/,' **********  warning  **********',/,'     no seminvariants exist     ',/,'        program is killed       ',/,'********************************',/,/)",
            {});
    if (r.noRelations)
        listing("(/,/,' **********  warning  **********',/,'         no sigma2 exist        ',/,'        program is killed       ',/,'********************************',/,/)",
            {});
    listing("(/,/,/,' ',78('+'),/,/,19X,'***   Two-phase seminvariants section   ***',/,/)", {});
    listing("(5X,'First representation formula will be used',/)", {});
    listing("(5X,'n. of reflections to search s.s.i. = ',I5,'  with  /E/ .ge.',F7.3,/)", {r.searchCount, r.searchThreshold});
    counts[1][0] = r.candidates;
    // The candidate count is already entered, so the final table can show calculated pairs with a
    // dash for stored ones. List 27 is not written in this case.
    if (r.stored.empty()) {
        listing("(/,/,' **********  warning  **********',/,' * no two-phase seminv. exist * ',/,' *******************************',/,/)",
            {});
        return;
    }
    listing("(/,/,15X,' List of Two-phase structure',' seminvariants estimated',/,/)", {});
    if (c.known)
        listing("('  code     H(1)    E  ph.t.',4X,'code     H(2)    E  ph.t.','  ph.t.  ph.c.  alpha',/,' ',78('-'))", {});
    else
        listing("('  code     H(1)     E   ph.rest.',2X,' code     H(2)     E   ph.rest.',' phase   alpha',/,' ',78('-'))", {});
    for (size_t n = 0; n < r.stored.size() && n < 10; ++n) {
        const TwoPhaseItem& it = r.stored[n];
        // The sign of a serial belongs to the indices: serial -12 of a reflection 1 2 3 is printed
        // as -1 -2 -3. The tables are addressed by the absolute serial, and the sign is applied
        // only to the printed indices.
        const int ia = std::abs(it.a), ib = std::abs(it.b);
        const int sa = it.a < 0 ? -1 : 1, sb = it.b < 0 ? -1 : 1;
        const Hkl ha = c.eqv(ia, 1), hb = c.eqv(ib, 1);
        // ee holds |E| in thousandths and may carry a sign, hence the absolute value: an entry of
        // -1850 prints as 1.850.
        const double ea = std::abs(c.ee[static_cast<size_t>(ia)]) * 0.001;
        const double eb = std::abs(c.ee[static_cast<size_t>(ib)]) * 0.001;
        if (c.known) {
            const int pa = c.cp[static_cast<size_t>(ia)] % 1000, pb = c.cp[static_cast<size_t>(ib)] % 1000;
            listing("(I5,')',1X,3I3,F7.3,I4,2X,I5,')',1X,3I3,F7.3,I4,2X,I5,2X,I5,F8.2,A1)",
                {it.a, sa * ha[0], sa * ha[1], sa * ha[2], ea, pa, it.b, sb * hb[0], sb * hb[1], sb * hb[2], eb, pb,
                 it.phase, it.refsum, it.alpha, std::string(it.wrong ? "*" : " ")});
        } else {
            listing("(I5,')',1X,3I3,F7.3,A9,1X,I5,')',1X,3I3,F7.3,A9,I5,F9.3)",
                {it.a, sa * ha[0], sa * ha[1], sa * ha[2], ea, std::string(phaseRestrictionText(codeOfSerial(c, ia))), it.b,
                 sb * hb[0], sb * hb[1], sb * hb[2], eb, std::string(phaseRestrictionText(codeOfSerial(c, ib))), it.phase, it.alpha});
        }
    }
    if (r.stored.size() > 10) listing("(/,' .... and so on',/)", {});
    listing("(' ',/)", {});
    if (r.general > 0 && s.printLevel != 0)
        listing("(5X,'for nrp seminvariants alpha is equal to  1/2','  the argument of  io bessel  function',/,/)", {});
    if (c.known) listing("(5X,'seminvariants marked with * are wrongly estimated',/)", {});
    std::vector<lists::TwoPhaseSeminv> items;
    for (const TwoPhaseItem& it : r.stored)
        items.push_back(lists::TwoPhaseSeminv::of(it.a, it.b, it.alpha, it.phase, it.refsum));
    lists::storeTwoPhaseSeminvariants(items, r.reliable);
    counts[1][1] = r.restricted + r.general;
    if (c.known && r.restricted > 0 && s.printLevel != 0) {
        listing("(60X,'ari = ',F8.4,/)", {r.ari});
        listing("(60X,'foms2 = ',F8.4,/)", {r.foms2});
    }
    if (s.printLevel != 0) {
        listing("(20X,'n. of first rank s.s.i   (restricted-phase)   =',I6)", {r.restricted});
        if (r.general > 0) listing("(20X,'n. of first rank s.s.i.    (general phase)    =',I6)", {r.general});
        if (c.known) {
            listing("(/,/,1X,'serial number of the first wrong ','relationship =',I5,/,/)", {r.firstWrong});
            // relpr1 turns the sums into means in place, while r is constant. Working on a copy
            // leaves the accumulated sums in the result untouched, so they are not divided a
            // second time if it is printed again.
            RefStats stats = r.stats;
            std::vector<std::string> lines;
            if (c.ic == 2) stats.relpr2(lines);
            else stats.relpr1(lines);
            for (const std::string& l : lines) listing("(A)", {l});
        }
    }
    s.printLevel = 0;
}

// kappa values of the last two-phase run (kept for "nopt").
std::vector<double> keptKappa;

// Starting state: no kappa values kept.
[[maybe_unused]] const bool kResetRegistered = registerBlockReset(BlockOwner::relations, [] { keptKappa.clear(); });

}  // namespace

void seminvSection(int& status) {
    sectionBanner(
        "(/,/,/,A1,78('+'),/,/,' ZIX97 : Seminvariants routine         ',26X,'Release  97.01',/,/,' ',20A4,/,' ',"
        "78('+'),/)");
    status = 0;
    // Rows are the one-phase and two-phase routines, columns the calculated and stored numbers. A
    // routine that is switched off leaves its zeros, which appear as dashes in the final table.
    int counts[2][2] = {{0, 0}, {0, 0}};
    SemSettings s;
    semdir(s, status);
    if (status < 0) return;

    // semset: the lists, the recognition, the relations and the E table.
    if (!listPresent(2)) reportError("No Space Group symbol present ", status);
    else if (getl2() < 0) status = -1;
    // Tested only when the space group was obtained, so a missing list 2 does not bring a second
    // message about list 7. The return below relies on status being negative after a reported
    // error.
    if (status >= 0 && !listPresent(7)) reportError("No reflections  present ", status);
    if (status < 0) return;
    const SemData data = dataFromList7();
    // The data section's list 7 holds no E values yet.
    if (rflrun.scale < 0.0f) {
        reportError("Reflections are not normalized", status);
        return;
    }
    const SpaceGroup& group = spaceGroup();
    // Noted before the recognition, which takes the settings by reference and may change them.
    // printRecognition gets both the original request and the state afterwards.
    const bool listAsked = s.listSearched != 0;
    SemContext ctx = semrec(group, data, s);
    if (ctx.decline != SemDecline::None) {
        declineText(ctx);
        status = 1;
        return;
    }
    printRecognition(ctx, s, s.listSearched != 0, listAsked);
    SemRelations rels;
    // The relations are formed from the recognition alone and are needed only by the two-phase
    // routine, so rels stays empty when that routine is switched off.
    if (s.twoPhase != 0) {
        rels = ss2set(ctx, s);
        for (const std::string& l : rels.lines) listing("(A)", {l});
    }
    // Adds the |E| table to the context. This has to come before ss1 and ss2, which receive the
    // completed context.
    semetb(ctx, group, data);

    sethdr(4, 1, status);
    if (status != 0) return;
    semprt(ctx, group);
    if (s.printLevel != 0) {
        listing("(/,5X,'the number of reflexions is',I6,'   with   ','h(max) =',I4,3X,'k(max) =',I4,3X,'l(max) =',I4)",
            {ctx.nrefl, ctx.hmax, ctx.kmax, ctx.lmax});
        listing("(/,5X,'the number of atoms in primitive cell is ',I5)", {ctx.nat});
    }
    listing("(/,'     The following routines will be executed:')", {});
    if (s.onePhase == 1) listing("(18X,'> One-phase seminvariants routine')", {});
    if (s.twoPhase == 1) listing("(18X,'> Two-phase seminvariants routine')", {});

    if (s.onePhase != 0) {
        stprog("Set up One-Phase Seminvariants", 30, 0, -1);
        const OnePhaseResult one = ss1(ctx, s);
        // Without stored one-phase estimates the section ends here, before the two-phase routine
        // and the final table. Status is still 0, so the caller sees a normal run.
        if (reportOnePhase(ctx, s, one, counts) == 0) {
            listing("(/,/,5X,'**** warning ****  no seminvariants have been estimated . Sorry.',/,/)", {});
            return;
        }
    }
    if (s.twoPhase != 0) {
        stprog("Set up Two-Phase Seminvariants", 30, 0, -1);
        std::vector<lists::OnePhaseSeminv> l26;
        int reliable = 0;
        // The one-phase results are read back from the store, not handed over from ss1. With
        // "nss1" the two-phase routine can therefore use a list 26 that is already there, and its
        // absence is an error.
        if (!lists::fetchOnePhaseSeminvariants(l26, reliable)) {
            reportError("No one-phase seminvariants present ", status);
            return;
        }
        std::vector<List26Entry> entries;
        for (const lists::OnePhaseSeminv& x : l26) {
            List26Entry e;
            e.serial = x.serial;
            e.general = x.general;
            e.alpha = x.alpha();
            // Phases are brought to the range 1..360 that the two-phase items use, so 0 becomes
            // 360 while 180 stays as it is.
            e.phase = x.phase() == 0 ? 360 : x.phase();
            entries.push_back(e);
        }
        // keptKappa is handed over by reference and outlives this call, so values left there by
        // one run are available to a later one until the registered block reset clears them.
        const TwoPhaseResult two = ss2(ctx, s, rels, entries, keptKappa);
        reportTwoPhase(ctx, s, two, counts);
    }
    listing("(/,/,' ',78('+'),/,/,26X,'***   Output   section   ***',/,/)", {});
    listing("(/,41X,'number of relationships',/,41X,'  calculated   stored  ',/)", {});
    const char* labels[2] = {"     One-phase seminvariants    ", "     Two-phase seminvariants    "};
    for (int row = 0; row < 2; ++row)
        listing("(/,9X,A32,A8,3X,A8)", {std::string(labels[row]), countText(counts[row][0]), countText(counts[row][1])});
    clearStatusLine();
}


void seminv(int& status) { relations::seminvSection(status); }

}  // namespace zix::relations
