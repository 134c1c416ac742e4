// Entry of the "agreement" command and the reader of its directives (the
// update directive "agre" hands its remaining lines to agrana).
#include "refine/entries.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "control/dirline.h"
#include "control/runctl.h"
#include "control/section.h"
#include "crystal/refl6.h"
#include "lists/crystal_lists.h"
#include "lists/layout/atoms.h"
#include "lists/layout/reflections.h"
#include "lists/liststore.h"
#include "lists/workstore.h"
#include "refine/agreement.h"
#include "refine/conditions.h"
#include "refine/parmap.h"
#include "refine/report_entries.h"
#include "refine/weights.h"

using zix::control::CommandLines;
using zix::control::commandLines;
using zix::control::directiveError;
using zix::control::listing;
using zix::control::lnorm;
using zix::control::locase;
using zix::crystal::lsql6;
using zix::crystal::nxtref;
using zix::crystal::rewindReflections;
using zix::crystal::rflcur;
using zix::lists::listPresent;
using zix::lists::lsql1;
using zix::lists::lsql5;
using zix::lists::lsqstore;
using zix::lists::lstdsc;
using zix::lists::s2refl;
using zix::lists::startWorkStore;

namespace zix::refine {


namespace {

// The reflections of list 6 that are not flagged, with s^3 and their
// weights under the scheme of list 4 (unit weights without it).
std::vector<AgreementReflection> agreementReflections() {
    WeightScheme scheme{6, {}};
    if (listPresent(4) && lsql4() == 0) scheme = loadedScheme();
    if (scheme.scheme < 1 || scheme.scheme > kWeightSchemes) scheme = {6, {}};
    std::vector<AgreementReflection> out;
    // Through the refinement's reader of list 6, which knows either form
    // of the list and skips the flagged records.
    namespace work = lists::l6::work;
    lsql6();
    const lists::WordView r = lsqstore.view(rflcur.rec);
    int flag = 0;
    while (nxtref(flag) == 0) {
        AgreementReflection a;
        a.h = static_cast<int>(std::lround(r.get(work::kIndex[0])));
        a.k = static_cast<int>(std::lround(r.get(work::kIndex[1])));
        a.l = static_cast<int>(std::lround(r.get(work::kIndex[2])));
        a.fo = r.get(work::kFo);
        a.sigma = r.get(work::kSigma);
        a.fc = r.get(work::kFc);
        const double s2 = s2refl(a.h, a.k, a.l);
        a.s3 = std::pow(std::max(s2, 0.0), 1.5);
        const double root = rootWeight(scheme, a.fo, a.sigma, a.fc, std::pow(a.s3, 0.3333)).root;
        a.w = root * root;
        out.push_back(a);
    }
    rewindReflections();
    return out;
}

}  // namespace

void agrana(const std::vector<std::string>& lines, int& status) {
    status = 0;
    AgreementControl ctl;
    for (const std::string& raw : lines) {
        std::string l = raw;
        locase(l, static_cast<int>(std::max<std::size_t>(l.size(), 1)));
        int n = 0;
        lnorm(l, static_cast<int>(std::max<std::size_t>(l.size(), 1)), n);
        if (l.compare(0, 3, "end") == 0) break;
        const int r = readAgreementDirective(l, ctl);
        if (r == 1) break;
        if (r < 0) {
            directiveError(raw, status);
            return;
        }
    }
    // The parameter map of the model's conditions; a model whose cards
    // do not make one is not analysed.
    if (listPresent(5) && listPresent(12)) {
        if (loadParameterMap() != 0) {
            listing("(a)", {"  errore in lista 12"});
            const auto end = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
                return l.find_first_not_of(' ') != std::string::npos && l.substr(l.find_first_not_of(' '), 3) == "end";
            });
            directiveError(end == lines.end() ? std::string("end") : *end, status);
            return;
        }
    }
    startWorkStore();
    lsql1();
    double k = 1.0;
    if (listPresent(5) && lsql5() == 0) k = lsqstore.view(lstdsc.l5first).get(lists::l5::kScale);
    if (!(k > 0.0)) k = 1.0;  // a list 5 never scaled
    for (const std::string& l : agreementTables(agreementReflections(), k, ctl)) listing("(a)", {l});
}


void agreement(int& status) {
    std::vector<std::string> lines;
    const CommandLines cl = commandLines();
    for (int k = 0; k < cl.count; ++k) lines.push_back(cl.line(k));
    cl.markRead();
    lines.push_back("end");
    refine::agrana(lines, status);
}

}  // namespace zix::refine
