// Entry of the "weight" command and the weighting-scheme analysis on the
// lists: the directive lines through the directive scratch file, the
// analysis of scheme 2 (refine/wtanal.h) on the used reflections of list 6,
// its report and list 4.
#include "refine/weight_entry.h"

#include <cmath>
#include <string>
#include <vector>

#include "control/blocks.h"
#include "control/dirline.h"
#include "control/msgout.h"
#include "control/runctl.h"
#include "control/section.h"
#include "crystal/refl6.h"
#include "lists/crystal_lists.h"
#include "lists/layout/atoms.h"
#include "lists/layout/reflections.h"
#include "lists/layout/weighting.h"
#include "lists/strfile.h"
#include "lists/workstore.h"
#include "platform/format.h"
#include "platform/units.h"
#include "refine/directive_text.h"
#include "refine/entries.h"
#include "refine/lsqrun.h"
#include "refine/parmap.h"
#include "refine/weights.h"

using zix::control::BlockOwner;
using zix::control::kUnitListing;
using zix::control::kUnitPeaks;
using zix::control::listing;
using zix::control::lnorm;
using zix::control::locase;
using zix::control::registerBlockReset;
using zix::control::reportError;
using zix::crystal::kReflectionTableEnd;
using zix::crystal::lsql6;
using zix::crystal::mkl106;
using zix::crystal::nxtref;
using zix::crystal::reflectionTable;
using zix::crystal::rewindReflections;
using zix::crystal::rflcur;
using zix::lists::lsqhdr;
using zix::lists::lsql12;
using zix::lists::lsql1;
using zix::lists::lsql22;
using zix::lists::lsql2;
using zix::lists::lsql3;
using zix::lists::lsql5;
using zix::lists::lsqsto;
using zix::lists::lsqstore;
using zix::lists::lstctl;
using zix::lists::lstdsc;
using zix::lists::setWorkStoreNext;
using zix::lists::startWorkStore;
using zix::platform::closeUnit;
using zix::platform::formatText;
using zix::platform::opnseq;
using zix::platform::rdline;
using zix::platform::rewindUnit;
using zix::platform::writeFormatted;

namespace zix::refine {

// Runs the weighting-scheme analysis from directive lines to an updated list 4. The lines go
// through a scratch unit to wgtana, which turns them into settings in the shared wgtctl; wgtrun
// then loads the lists and wgtscl analyses the Fo and Fc values. Two parameter sets may be stored
// in turn: wgtscl writes the rescaled ones, and wgtfit replaces them with the fitted ones unless
// the Fo distribution is bad. The order matters, because wgtscl reads the scheme, the scale and
// the reflections that wgtrun has set up. Failures come back as a status of -1 or through
// reportError.
void weight(int& status) { weightDirectives(directiveText(), status); }

// Settings shared by the directive reader, the analysis and the listing code. wgtana puts them
// back to defaults at each call, so directives of one run do not carry over to the next.
WeightControl wgtctl;

void weightDirectives(const std::vector<std::string>& lines, int& status) {
    constexpr int kUnit = kUnitPeaks;  // the directive scratch file
    int ios = 0;
    if (opnseq(kUnit, "", 0, 0, 1, 1, ios) != 0) {
        listing("(' *** error ***  open error #',I5,' on file ',A)", {ios, std::string(80, ' ')});
        status = -1;
        return;
    }
    for (const std::string& line : lines) writeFormatted(kUnit, "(a80)", {line});
    // wgtana reads from the current position, so the unit must be back at its first line.
    rewindUnit(kUnit);
    wgtana(kUnit, 0, status);
    closeUnit(kUnit);
}

namespace {

// The value is never read; the variable exists so that its initialiser registers the reset of
// wgtctl with the refine blocks.
[[maybe_unused]] const bool kWeightResetRegistered =
    registerBlockReset(BlockOwner::refine, [] { wgtctl = WeightControl{}; });

// The scheme of list 4 as fetched: P1 .. Pn.
std::vector<float> loadedParameters() {
    // Must run before storeScheme2, which replaces list 4 and fetches it again. A count of zero
    // gives an empty vector.
    std::vector<float> p;
    for (int k = 0; k < lsqwgt.count; ++k) p.push_back(lsqstore(lsqwgt.first + k).r());
    return p;
}

// List 4 with scheme 2 and the parameters, eleven words, and fetched again.
void storeScheme2(const std::vector<float>& p) {
    // The record is built at the next position of the work store. That position is put back before
    // lsql4 fetches the list, so the temporary record does not keep its space.
    const int save = lstctl.lsqnxt;
    const int i = lstctl.lsqnxt;
    lsqhdr(4);
    const lists::WordView list = lsqstore.view(i);
    list.clear(6, lists::l4::kDefaultLength);
    list.set(lists::l4::kScheme, 2.0);
    list.set(lists::l4::kParamCount, static_cast<double>(p.size()));
    for (size_t k = 0; k < p.size() && k < 4; ++k) list.set(lists::l4::param(static_cast<int>(k) + 1), p[k]);
    lsqsto(4, lists::l4::kDefaultLength);
    setWorkStoreNext(save);
    lsql4();
}

// Fo and Fc of the used reflections, in list order: from the refinement
// reflection table, or from list 6 when the table did not fit.
std::vector<WeightReflection> tableReflections(int table) {
    std::vector<WeightReflection> out;
    const int t = reflectionTable();
    // Only table equal to 1 together with a positive table address selects the in-memory table;
    // otherwise the reflections are read from list 6.
    if (table != 1 || t <= 0) {
        rewindReflections();
        int flag = 0;
        // The view is taken once, before the loop, and relies on nxtref delivering each reflection
        // into the same record at rflcur.rec.
        const lists::WordView rec = lsqstore.view(rflcur.rec);
        while (nxtref(flag) == 0) out.push_back({rec.get(lists::l6::work::kFo), rec.get(lists::l6::work::kFc)});
        rewindReflections();
        return out;
    }
    // The end marker stands in the first word of an entry, so that word is tested before Fo and Fc
    // are read. A table holding only the marker gives an empty vector.
    for (int i = t; lsqstore(i).r() != kReflectionTableEnd; i += lists::l6::work::kLength) {
        const lists::WordView rec = lsqstore.view(i);
        out.push_back({rec.get(lists::l6::work::kFo), rec.get(lists::l6::work::kFc)});
    }
    return out;
}

void parameterLines(const std::vector<float>& p) {
    for (size_t k = 0; k < p.size(); ++k) listing("(' P(',I1,') =',F10.5)", {static_cast<int>(k) + 1, p[k]});
}

// Lists the cycles and stores the final parameters. The sign of unit selects the detail: above 0
// adds cycle numbers and the minimised function, 0 leaves these out, and below 0 also omits the
// final parameters. Without verbose the parameters are still stored.
void wgtfit(int unit, const WeightAnalysis& w, bool silent) {
    const bool verbose = wgtctl.verbose;
    if (verbose) {
        listing("(' ')");
        listing("(a)", {std::string(unit > 0 ? " Starting parameters" : " Weighting parameters")});
        parameterLines(w.starting);
    }
    for (const WeightCycle& c : w.cycles) {
        if (!verbose || !c.shown) continue;
        if (unit > 0) listing("(/,a,i3)", {std::string(" Cycle"), c.cycle});
        listing("(/,' Range #',8X,'Nref',9X,' Fo Range',9X,'  < wd2 > ')");
        for (size_t i = 0; i < c.ranges.size(); ++i) {
            const WeightRange& r = c.ranges[i];
            listing("(I5,I15,6X,F5.1,' - ',F5.1,F17.5)", {static_cast<int>(i) + 1, r.count, r.foLow, r.foHigh, r.v});
        }
        // With a bad distribution the listing stops after the range table of the first shown
        // cycle, without its summary.
        if (w.badDistribution) break;
        listing("(' ')");
        listing("(' Min. < wd2 >     = ',F10.5,/,' Max. < wd2 >     = ',F10.5,/,' Average < wd2 >  = ',F10.5,/,"
                "' Difference in %  = ',F10.5)",
                {c.minV, c.maxV, c.average, c.spread});
        if (unit > 0) listing("(' Minim. Function  = ',F10.5)", {c.f});
    }
    // Returning here keeps the rescaled parameters in list 4 and the goodness of fit that wgtscl
    // set before the call.
    if (w.badDistribution) {
        if (!silent) listing("(/,' Warning: bad fo-distribution!',/,' weighting scheme analisys terminated.')");
        return;
    }
    storeScheme2(w.final);
    lsqres.goof[0] = w.finalGoof;
    if (unit >= 0 && verbose) {
        listing("(/,a)", {std::string(" Final parameters")});
        parameterLines(w.final);
        listing("(' S (G.o.F.) ',F7.3)", {w.finalGoof});
    }
}

}  // namespace

// Returns -1 when the analysis fails, before list 4 is touched, and 0 otherwise, even after a bad
// distribution. silent suppresses the failure text, the warning and the closing rule; the tables
// depend on wgtctl.verbose instead.
int wgtscl(int unit, int table, bool silent) {
    std::vector<WeightReflection> refl = tableReflections(table);
    const float scale = lsqstore.view(lstdsc.l5first).get(lists::l5::kScale);
    const WeightAnalysis w = analyseWeights(refl, scale, lsqres.refined, loadedParameters(), wgtctl, unit < 0);
    if (w.failure != WeightFailure::None) {
        const char* why = w.failure == WeightFailure::TooFew ? " Too few reflections for the weighting analysis"
                          : w.failure == WeightFailure::NoMisfit ? " No differences between Fo and Fc to weight"
                                                                  : " The weighting scheme has no Fo term";
        if (!silent) listing("(a)", {std::string(why)});
        return -1;
    }
    lsqres.goof[0] = w.goofBefore;
    if (wgtctl.verbose) {
        listing("(' ',78('-'))");
        listing("(a)", {std::string(" Weighting scheme analysis ")});
        listing("(a,/)", {std::string(" wd2 = SQRT( w*(Fo-Fc)**2 / Nref )")});
        listing("(' R(F)%........',F7.3)", {w.r});
        listing("(' wR(F)%.......',F7.3)", {w.wr});
        listing("(' S (G.o.F.)...',F7.3)", {w.s});
    }
    lsqres.goof[0] = w.s;
    // Stored before wgtfit, so that list 4 holds a usable scheme if the fit is abandoned.
    storeScheme2(w.rescaled);
    wgtfit(unit, w, silent);
    if (!silent) listing("(' ',78('-'))");
    return 0;
}

// Loads what the analysis needs and stops at the first list that fails. status is only written on
// failure, so the caller sets it to 0 beforehand.
void wgtrun(int unit, int& status) {
    if (lsql1() != 0 || lsql2() != 0 || lsql3() != 0 || lsql4() != 0) {
        status = -1;
        return;
    }
    // Checked as soon as list 4 is loaded, since the analysis and storeScheme2 deal with scheme 2
    // only.
    if (lsqwgt.scheme != 2) {
        const std::string text = " The weighting scheme is not Cruickshank criterion";
        listing("(a)", {text});
        reportError(text, status);
        return;
    }
    int ps = 0;
    if (lsql5() != 0) {
        status = -1;
        return;
    }
    lsql6();
    if (lsql12() != 0 || parmap(ps) != 0 || lsql22() != 0) {
        listing("(a)", {std::string(" errore in lista 12 o in iopen")});
        status = -1;
        return;
    }
    int table = 0;
    mkl106(table);
    if (wgtscl(unit, table) != 0) status = -1;
}

// Mode 1 only resets the settings. A negative unit skips the directives and runs a verbose
// analysis; otherwise lines are read until the input ends, "end" is met or readWeightDirective
// returns 1.
void wgtana(int unit, int mode, int& status) {
    wgtctl = WeightControl{};
    status = 0;
    if (mode == 1) return;
    startWorkStore();
    if (unit < 0) {
        wgtctl.verbose = true;
        wgtrun(unit, status);
        return;
    }
    std::string line;
    while (rdline(unit, line) == 0) {
        // The fixed width of 80 is what lnorm and locase are told to work on, and it lets the test
        // for "end" cope with an empty line.
        line.resize(80, ' ');
        writeFormatted(kUnitListing, "(a,a80,a)", {std::string("$:"), line, std::string("$")});
        // Tested before locase, so only a lower case "end" in column 1 stops here; other spellings
        // go on to readWeightDirective.
        if (line.compare(0, 3, "end") == 0) break;
        std::string norm = line;
        int n = 0;
        lnorm(norm, 80, n);
        locase(norm, 80);
        const int got = readWeightDirective(norm, wgtctl);
        if (got == 1) break;
        if (got < 0) {
            // The original line is quoted, not the normalised one. With n = 5 the message shows
            // its first 7 characters; with n = 0 it shows none. The analysis is then not run.
            const std::string text = formatText("(' Error in Wgt modulus: ',A)", {line.substr(0, n > 0 ? static_cast<size_t>(n + 2) : 0)});
            reportError(text, status);
            return;
        }
    }
    wgtrun(unit, status);
}

}  // namespace zix::refine
