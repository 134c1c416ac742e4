// Entry of the "invariants" command: reads the directive lines and the
// lists, runs the set-up, the triplets, their probabilities and the
// quartets, prints their reports and stores lists 8, 9, 10, 11, 20 and 21.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "control/blocks.h"
#include "control/dirline.h"
#include "control/msgout.h"
#include "control/runctl.h"
#include "control/section.h"
#include "control/stop.h"
#include "platform/workers.h"
#include "crystal/content.h"
#include "lists/crystal_lists.h"
#include "lists/invariant_lists.h"
#include "lists/layout/normalized.h"
#include "lists/liststore.h"
#include "lists/refl_lists.h"
#include "lists/strfile.h"
#include "lists/symmetry.h"
#include "platform/format.h"
#include "platform/text.h"
#include "relations/entries.h"
#include "relations/invariants/section.h"
#include "screen/panels.h"
#include "screen/window.h"

using zix::control::BlockOwner;
using zix::control::DirectiveLine;
using zix::control::directiveLines;
using zix::control::DirInts;
using zix::control::DirReals;
using zix::control::listing;
using zix::control::registerBlockReset;
using zix::control::reportError;
using zix::control::reportWarning;
using zix::control::runctl;
using zix::control::sectionBanner;
using zix::control::stopcode;
using zix::control::stprog;
using zix::lists::celcon;
using zix::lists::deleteListFromDirectory;
using zix::lists::getl19;
using zix::lists::getl1;
using zix::lists::getl2;
using zix::lists::getl3;
using zix::lists::listPresent;
using zix::lists::lstdsc;
using zix::lists::missingListName;
using zix::lists::nxtl7;
using zix::lists::opnl7;
using zix::lists::putinv;
using zix::lists::rflrun;
using zix::lists::SpaceGroup;
using zix::lists::spaceGroup;
using zix::lists::store;
using zix::platform::formatText;
using zix::platform::trimmed;
using zix::platform::Word;

namespace zix::relations {

namespace {

// The psi-zero strong count is kept from one run of the section to the next.
int keptPsiStrong = 0;

// Only the side effect of this initialiser counts. The callback puts the kept count back to 0,
// after which invdir lets the psi-zero count follow nrtr again.
[[maybe_unused]] const bool kResetRegistered =
    registerBlockReset(BlockOwner::relations, [] { keptPsiStrong = 0; });

// Prints the records in the order in which the kernels queued them, then empties the queue so that
// nothing is printed twice. It has to run after a kernel and before an early return, or the text
// explaining a failure stays unprinted.
void flush(InvWork& w) {
    for (const std::string& s : w.lines) listing("(A)", {s});
    w.lines.clear();
}

void progress(const char* text) { stprog(text, static_cast<int>(std::string_view(text).size()), 0, 0); }
// A step whose bar moves by hundredths (InvWork::progress).
void progressBar(const char* text) { stprog(text, static_cast<int>(std::string_view(text).size()), 0, 100); }

}  // namespace

// Starts from fresh defaults on every call, so nothing of an earlier run carries over except
// keptPsiStrong. An unknown directive is reported and skipped without touching status; a line with
// unreadable numbers or the wrong count of them ends the reading at once, and section stops if
// status comes back negative.
void invdir(InvSettings& st, int& status) {
    status = 0;
    st = InvSettings{};
    st.psiStrong = keptPsiStrong;
    for (const DirectiveLine& d : directiveLines()) {
        const std::string copy = d.text;
        const DirReals& rv = d.reals;
        const DirInts& iv = d.ints;
        const int nnum = d.count;
        auto malformed = [&]() { reportError(formatText("(' error in directive : ',A)", {trimmed(copy)}), status); };
        if (!d.numbersRead()) {
            malformed();
            return;
        }
        const std::string key = d.key();
        // This word is tested by its first three letters, and before the table below, because its
        // number is optional. With no number, or with 0 or less, the value is 20000; two or more
        // numbers are an error.
        if (d.word.substr(0, 3) == "big") {
            if (nnum > 1) {
                malformed();
                return;
            }
            st.big = nnum == 1 && iv[0] > 0 ? iv[0] : 20000;
            if (st.big > kTripletCap) {
                const std::string t =
                    formatText("('big',I8,' exceeds the triplet table; at most',I6,' triplets are kept')", {st.big, kTripletCap});
                st.big = kTripletCap;
                reportWarning(t);
            }
            continue;
        }
        const int expect = key == "coch" || key == "nqua" ? 0 : 1;
        static const char* const known[] = {"coch", "nqua", "emin", "nrtr", "corr", "gmin", "prin", "numk", "nrps"};
        if (std::find(std::begin(known), std::end(known), key) == std::end(known)) {
            reportError("Wrong directive on following line:" + trimmed(copy));
            continue;
        }
        if (nnum != expect) {
            malformed();
            return;
        }
        if (key == "coch") {
            // probSwitch stays at 0 until section, after the set-up, replaces it with 2 and sets
            // numk to -1. The order of this word and a numk line therefore does not matter.
            st.cochSwitch = 1;
            st.probSwitch = 0;
        } else if (key == "nqua") {
            st.quartetSwitch = 0;
        } else if (key == "emin") {
            st.emin = static_cast<float>(rv[0]);
        } else if (key == "nrtr") {
            st.nrtr = iv[0];
        } else if (key == "corr") {
            st.corr = static_cast<float>(rv[0]);
        } else if (key == "gmin") {
            // No triplet's G' lies above the largest kept: the search for a
            // threshold that keeps enough triplets starts below it.
            if (static_cast<float>(rv[0]) > kLargestG) {
                malformed();
                return;
            }
            st.gmin = static_cast<float>(rv[0]);
            // A gmin under the enantiomorph threshold is lifted just above it, which keeps the
            // positive triplets out of the band where |G'| counts as small: with a threshold of
            // 0.2, a value of 0.1 becomes 0.2001.
            if (st.gmin < st.esThreshold) st.gmin = st.esThreshold + 0.0001f;
        } else if (key == "prin") {
            st.print = iv[0];
        } else if (key == "numk") {
            st.numk = iv[0];
        } else if (key == "nrps") {
            st.nrps = iv[0];
        }
    }
    // The lower bound on |E| holds even without an emin line, because the default of 0 is raised
    // too: to 1.0 for radiation 2 and to 1.2 otherwise.
    const float floor = runctl.radiation == 2 ? 1.0f : 1.2f;
    if (st.emin < floor) st.emin = floor;
    // The cap on nrtr comes first, so a psiStrong copied from it is also at most 800. If nrtr is
    // still 0, the copy is 0 as well. With both caps, 800 strong and 800 weak positions make 1600,
    // which fits the reflection table of 2000.
    st.nrtr = std::min(st.nrtr, 800);
    if (st.psiStrong == 0) st.psiStrong = st.nrtr;
    st.nrps = std::min(st.nrps, 800);
}

void readInvInput(InvInput& in, int& status) {
    getl1();
    getl2();
    getl3();
    for (int i = 0; i < 6; ++i) in.cell[i] = store(lstdsc.cell + i).r();
    // Elements 3 to 5 are the cell angles, converted from radians to degrees: pi/2 becomes 90.
    for (int i = 3; i < 6; ++i) in.cell[i] *= 180.0 / std::acos(-1.0);
    in.nspecies = std::min(celcon.nsp, 8);
    for (int k = 1; k <= in.nspecies; ++k) {
        in.ncell[static_cast<size_t>(k)] = celcon.ncell[static_cast<size_t>(k)];
        in.atnum[static_cast<size_t>(k)] = celcon.atnum[static_cast<size_t>(k)];
    }
    const SpaceGroup& sg = spaceGroup();
    in.group = sg;
    int count = 0, nref = 0, nzro = 0, p25 = 0, p26 = 0;
    opnl7(count, nref, nzro, p25, p26);
    in.s = rflrun.snorm;
    in.hmax = rflrun.hmax;
    in.kmax = rflrun.kmax;
    in.lmax = rflrun.lmax;
    in.nref = nref;
    in.nzro = nzro;
    in.npseudo = p25;
    in.known = rflrun.known != 0.0f;
    in.radiation = runctl.radiation;
    // A negative scale marks a list 7 without normalized values. The function returns before any
    // record is read, and section gives up on the status.
    if (rflrun.scale < 0.0f) {
        reportError("Reflections are not normalized", status);
        return;
    }
    in.refl.resize(static_cast<size_t>(std::max(count, 0)));
    namespace got = lists::l7::read;
    std::array<Word, got::kLength> rec{};
    const lists::WordView g(rec);
    for (auto& r : in.refl) {
        nxtl7(rec);
        r.h = g.get(got::kIndex[0]);
        r.k = g.get(got::kIndex[1]);
        r.l = g.get(got::kIndex[2]);
        r.e = std::fabs(g.get(got::kE));
        r.w5 = g.get(got::kPhase);
    }
    if (in.npseudo > 0) {
        std::array<int, 12> v{};
        Word a, b;
        if (getl19(std::span<int>(v), a, b)) {
            in.pcond = v;
            in.psSlope = a.r();
            in.psIntercept = b.r();
        } else {
            // Without list 19 there are no conditions and no <E**2> line to apply, so the input
            // says that there are no pseudotranslations instead of stopping the run.
            in.npseudo = 0;
        }
    }
}

namespace {

// The triplet table as list words: records first..first+n-1, three words each.
std::vector<Word> tripletWords(const InvWork& w, int first, int n) {
    // The table is 1-based, so first = 1 takes it from the start. A negative n gives an empty
    // result; without the max it would turn into a huge size in reserve.
    std::vector<Word> out;
    out.reserve(static_cast<size_t>(3 * std::max(n, 0)));
    for (int t = first; t < first + n; ++t)
        for (int x = 0; x < 3; ++x) out.push_back(Word::ofInt(w.trp[static_cast<size_t>(t)][static_cast<size_t>(x)]));
    return out;
}

void storeTriplets(int type, const InvWork& w, int first, int n, int c1, int c2, int c3, int c4) {
    int st = 0;
    const std::vector<Word> items = tripletWords(w, first, n);
    putinv(st, type, n, c1, c2, c3, c4, items);
}

// List 9: per psi-zero triplet (sigma j, -tau m, M) and (i, sigma j, M), the
// group flag on the first triplet of each weak reflection.
void storePsiZero(const InvWork& w) {
    std::vector<Word> items;
    // Table positions start at 1, so the first triplet differs from 0 and gets the flag. Weak
    // positions 801, 801, 802 give true, false, true. This marks groups as long as the triplets of
    // one weak reflection stand together in w.psi.
    int previous = 0;
    for (const auto& r : w.psi) {
        const lists::TripletItem t = lists::TripletItem::unpack(r.data());
        const auto words = lists::PsiZeroItem{t.i, t.sj, t.m3, t.shift, t.i != previous}.pack();
        previous = t.i;
        items.push_back(Word::ofInt(words[0]));
        items.push_back(Word::ofInt(words[1]));
        items.push_back(Word{});
    }
    int st = 0;
    putinv(st, 9, static_cast<int>(w.psi.size()), static_cast<int>(w.psi.size()), w.set.nrps, 0, 0, items);
}

void storeQuartets(int type, const std::vector<int>& words, int n, int c2, int c3) {
    std::vector<Word> items;
    for (int q = 0; q < n; ++q) {
        for (int x = 0; x < 3; ++x) items.push_back(Word::ofInt(words[static_cast<size_t>(3 * q + x)]));
        for (int x = 3; x < 7; ++x) items.push_back(Word{});
    }
    int st = 0;
    putinv(st, type, n, n, c2, c3, 0, items);
}

void printPseudo(const InvWork& w) {
    listing("(/,20X,I1,' pseudo-translation(s) provided',/)", {w.npseudo});
    for (int p = 0; p < w.npseudo; ++p) {
        // Each condition is four numbers, the last one the multiple of n. The field width follows
        // the value because i1 has room for one digit and no sign: (1, 1, 0, 2) prints as
        // 1h+1k+0l= 2n, while -1 needs i2.
        const int* c = &w.pcond[static_cast<size_t>(4 * p)];
        auto field = [](int v) { return v >= 0 && v <= 9 ? std::string("i1") : std::string("i2"); };
        const std::string fmt =
            "(29x," + field(c[0]) + ",2hh+," + field(c[1]) + ",2hk+," + field(c[2]) + ",2hl=,i2,1hn)";
        listing(fmt, {c[0], c[1], c[2], c[3]});
    }
    listing("(/,/,9X,' < E**2 > computed through least squares straight line',/,/,40X,' slope =',F8.3,/,37X,'intercept =',F8.3,/,10X,'   applied coeff. for w-w-w triplets =',F8.3,/,10X,' subgested coeff. for w-w-w triplets =',F8.3,/,/)",
        {static_cast<float>(w.psSlope), static_cast<float>(w.psIntercept), w.set.corr, w.suggested});
}

void printSummary(const InvWork& w) {
    static const char* const names[8] = {"",
                                         "     positive estimated triplets",
                                         "     negative estimated triplets",
                                         " enantiomorph sensitive triplets",
                                         "               psi-zero triplets",
                                         "                  psi-e triplets",
                                         "     negative estimated quartets",
                                         " enantiomorph sensitive quartets"};
    listing("(/,/,41X,'number of relationships',/,41X,'  calculated   stored   ')", {});
    auto cell = [](int v) { return v == 0 ? std::string("       -") : formatText("(I8)", {v}); };
    for (int r = 1; r <= 7; ++r) {
        if (r == 5) continue;
        const std::string a = cell(w.relcnt[static_cast<size_t>(r)][0]), b = cell(w.relcnt[static_cast<size_t>(r)][1]);
        listing("(/,9X,A32,A8,3X,A8)", {names[r], a, b});
    }
}

void section(InvWork& w, int& status);

// Owns the work value for the whole run. When a kernel throws InvarAbort, the queued records must
// be printed here, since w is gone by the time invar catches the exception.
void run(int& status) {
    sectionBanner(
        "(/,/,/,A1,78('+'),/,/,' ZIX97 : Invariants routine            ',26X,'Release  97.01',/,/,' ',20A4,/,' ',"
        "78('+'),/,/)");
    InvWork w;
    w.threads = platform::defaultThreadCount();
    try {
        section(w, status);
    } catch (const InvarAbort&) {
        flush(w);
        throw;
    }
    if (w.warnFlag == 1) screen::warnoff();
}

void section(InvWork& w, int& status) {
    invdir(w.set, status);
    if (status < 0) return;
    for (int t : {1, 2, 3, 7})
        if (!listPresent(t)) {
            reportError(formatText("(' list',I3,' (',A,') is not present')", {t, missingListName(t)}), status);
            return;
        }
    InvInput in;
    readInvInput(in, status);
    if (status < 0) return;
    if (invset(w, in) < 0) {
        flush(w);
        status = -1;
        return;
    }
    // Kept only after a successful set-up, so a run that fails in its directives or lists leaves
    // the earlier count in force.
    keptPsiStrong = w.set.psiStrong;
    if (w.set.probSwitch == 0 && w.set.cochSwitch == 1) {
        w.set.numk = -1;
        w.set.probSwitch = 2;
    }
    w.relcnt = {};
    if (w.npseudo > 0) printPseudo(w);
    if (w.set.print > 0) {
        invlst(w);
        flush(w);
    }

    progress("Set up sigma2 relationships");
    trpgen(w, 0);
    flush(w);
    // This first list 8 holds the sigma2 triplets as trpgen left them. If the probability step
    // fails, it is what remains; if positive triplets come out, the list is stored again below
    // with the sorted G' values.
    storeTriplets(8, w, 1, w.nposStored, w.nposStored, w.set.nrtr, w.set.probSwitch, w.gminStored);
    const int remembered = w.nposStored;
    // The P10 sums and the quartet improvement move the bar by hundredths.
    if (screen::windowOpen()) w.progress = [](int done, int total) { stprog(" ", 1, done, total); };
    progressBar(w.npseudo > 0 ? "Apply P-10 Formula        " : "Apply P-10 formula        ");
    std::string err;
    const int pst = w.npseudo > 0 ? p10ps(w, err) : p10(w, err);
    flush(w);
    // few triplets per reflection: a notice on screen for the rest of the section
    if (!w.notice.empty()) screen::warnpan(w.notice, static_cast<int>(w.notice.size()));
    if (pst < 0) {
        reportError(err, status);
        return;
    }
    const bool acentric = w.group.centric == 0;
    // List 8 takes the whole table, not just the positive part: the sort puts the npos positive
    // triplets first, and npos goes along as a count. Lists 10 and 11 are cut out of the same
    // table at firstNeg and firstEs.
    if (w.npos > 0) storeTriplets(8, w, 1, w.ntrip, w.npos, w.set.nrtr, w.set.probSwitch, w.c4);
    if (w.nneg > 0) storeTriplets(10, w, w.firstNeg, w.nneg, w.nneg, w.set.nrtr, w.set.probSwitch, w.c4);
    if (acentric && w.nes > 0) storeTriplets(11, w, w.firstEs, w.nes, w.nes, w.set.nrtr, w.set.probSwitch, w.c4);
    listing("(/,I6,' strong triplets   found among ',I4,' strongest reflections (E-min =',F6.3,')')",
        {remembered, w.set.nrtr, w.set.emin});
    // Without free vectors there are no separate negative or enantiomorph-sensitive estimates to
    // hand on, so lists 10 and 11 are removed, whether just stored above or left from an earlier
    // run.
    if (w.set.cochSwitch == 1 || w.set.numk <= 0) {
        deleteListFromDirectory(10);
        deleteListFromDirectory(11);
        listing("(25X,'P-3 formula has been used',/)", {});
    } else {
        listing("(25X,'strengthned by ',I3,' free vectors using P-10 formula',/)", {w.set.numk});
    }

    // Psi-zero triplets and quartets.
    const int ntrip8 = w.ntrip, npos8 = w.npos;
    // trpgen in psi-zero mode works in the same table, so the triplets, their keys and both counts
    // are copied first and put back before improveQuartets.
    const std::vector<std::array<int, 3>> trp8 = w.trp;
    const std::vector<float> key8 = w.key;
    progress("Set up psi-zero relationships");
    trpgen(w, 1);
    flush(w);
    storePsiZero(w);
    if (w.set.quartetSwitch == 1) {
        listing("(/,I6,' Psi-zero triplets found among ',I4,' strongest reflections',/,25X,'and the ',I4,'  weakest reflections')",
            {w.psiCount, w.set.psiStrong, w.set.nrps});
        progress("Set up negative quartets  ");
        negq(w);
        flush(w);
        if (acentric && w.n21 > 0) storeQuartets(21, w.list21, w.n21, 0, 0);
        // The improvement reads the triplets of list 8.
        w.trp = trp8;
        w.key = key8;
        w.ntrip = ntrip8;
        w.npos = npos8;
        progressBar("Improve quartets  ");
        improveQuartets(w);
        flush(w);
        if (w.n20 > 0) storeQuartets(20, w.list20, w.n20, ntrip8, npos8);
    }
    progress(" ");
    w.progress = nullptr;
    printSummary(w);
}

}  // namespace

// An internal inconsistency ends in stopcode with the code carried by the exception; failures in
// the input, the set-up or the probabilities come back through status instead.
void invar(int& status) {
    status = 0;
    try {
        run(status);
    } catch (const InvarAbort& a) {
        stopcode(a.code);
    }
    stprog(" ", 1, 0, 0);
}

}  // namespace zix::relations
