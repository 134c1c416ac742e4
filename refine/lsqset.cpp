// The set-up of the least-squares section: the lists the refinement needs,
// fetched or created, the section's directive lines, the parameter map and
// the block layout, the cutoff pass, the automatic fit of weighting scheme
// 2 and the report of what the passes will do.
#include "refine/lsqset.h"

#include <cmath>
#include <string>
#include <vector>

#include "control/dirline.h"
#include "control/msgout.h"
#include "control/runctl.h"
#include "control/section.h"
#include "crystal/refl6.h"
#include "lists/crystal_lists.h"
#include "lists/layout/atoms.h"
#include "lists/layout/cell.h"
#include "lists/layout/conditions.h"
#include "lists/layout/reflections.h"
#include "lists/liststore.h"
#include "lists/symmetry.h"
#include "lists/strfile.h"
#include "lists/workstore.h"
#include "phasing/figures.h"
#include "refine/atomsel.h"
#include "refine/block_layout.h"
#include "refine/conditions.h"
#include "refine/defcon.h"
#include "refine/lsq_directives.h"
#include "refine/lsqrun.h"
#include "refine/lsqsf.h"
#include "refine/lsqsf_input.h"
#include "refine/parmap.h"
#include "refine/shifts.h"
#include "refine/work_lists.h"
#include "refine/species.h"
#include "refine/weight_entry.h"
#include "refine/weights.h"
#include "platform/text.h"

using zix::control::CommandLines;
using zix::control::commandLines;
using zix::control::directiveError;
using zix::control::DirectiveLine;
using zix::control::listing;
using zix::control::lnorm;
using zix::control::reportError;
using zix::control::splitDirectiveLine;
using zix::crystal::endl6;
using zix::crystal::getref;
using zix::crystal::lsql6;
using zix::crystal::mkl106;
using zix::crystal::mkl6;
using zix::crystal::putref;
using zix::crystal::rflcur;
using zix::crystal::updl6;
using zix::lists::defl4;
using zix::lists::listPresent;
using zix::lists::lsql12;
using zix::lists::lsql1;
using zix::lists::lsql22;
using zix::lists::lsql2;
using zix::lists::lsql3;
using zix::lists::lsql5;
using zix::lists::lsqstore;
using zix::lists::lstctl;
using zix::lists::lstdsc;
using zix::lists::makeAtomListFromPeaks;
using zix::lists::putl4;
using zix::lists::setWorkStoreNext;
using zix::lists::spaceGroup;
using zix::lists::startWorkStore;
using zix::platform::formatText;
using zix::platform::FVal;
using zix::platform::trimmed;

namespace zix::refine {
namespace {

namespace l5 = lists::l5;

constexpr int kLineLength = 80;
constexpr float kAutoFitBelow = 15.0f;  // R(F)% at 3 sigma under which scheme 2 is fitted again

int atomCount() { return loadedList5().count(l5::kAtomCount); }

// "anis" and "iso": the atoms named after the keyword (all without a name)
// made anisotropic or isotropic. False when a name selects no atom.
bool convertAtoms(const std::string& rest, bool anisotropic, bool& changed) {
    const int n = atomCount();
    std::vector<SelectableAtom> atoms;
    for (int k = 1; k <= n; ++k) {
        const lists::WordView a = loadedAtom(k);
        std::string label = l5::atom::label(a);
        std::string sym = a.get(l5::atom::kSymbol);
        for (char& ch : label) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        for (char& ch : sym) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        while (!label.empty() && label.back() == ' ') label.pop_back();
        while (!sym.empty() && sym.back() == ' ') sym.pop_back();
        atoms.push_back({label, sym});
    }
    std::vector<std::string> species;
    for (const SelectableAtom& a : atoms) species.push_back(a.species);
    const AtomSelection sel = selatm(0, rest, 1, atoms, species);
    if (sel.status != 0) return false;
    const std::array<double, 6> g = loadedMetric(), c = loadedS2Coefficients();
    for (int k = 1; k <= n; ++k) {
        if (!sel.selected[static_cast<size_t>(k - 1)]) continue;
        const lists::WordView a = loadedAtom(k);
        const bool aniso = a.get(l5::atom::kParams[8]) > 0.0f;
        if (anisotropic && !aniso && atoms[static_cast<size_t>(k - 1)].species != "h") {
            const std::array<double, 6> b = anisotropicFromB(a.get(l5::atom::kB), c);
            for (int j = 0; j < 6; ++j) a.set(l5::atom::kParams[3 + j], b[static_cast<size_t>(j)]);
            changed = true;
        } else if (!anisotropic && aniso) {
            std::array<double, 6> b{};
            for (int j = 0; j < 6; ++j) b[static_cast<size_t>(j)] = a.get(l5::atom::kParams[3 + j]);
            a.set(l5::atom::kB, equivalentB(b, g));
            for (int j = 1; j < 6; ++j) a.set(l5::atom::kParams[3 + j], 0.0);
            changed = true;
        }
    }
    storeLoadedList5();
    return true;
}

// The cutoff pass: every record flagged by Fo - n sigma(Fo) < 0.
void cutoffPass(double n) {
    lsql6();
    int flag = 0, count = 0, flagged = 0;
    const lists::WordView rec = lsqstore.view(rflcur.rec);
    while (getref(flag) == 0) {
        const double fo = rec.get(lists::l6::work::kFo), sigma = rec.get(lists::l6::work::kSigma);
        flag = fo - n * sigma < 0.0 ? 1 : 0;
        if (flag == 1) ++flagged;
        putref(flag);
        ++count;
    }
    endl6();
    const int none[3] = {0, 0, 0};
    updl6(n, flagged, none, none, 0, 0, none);
}

// Whether the loaded conditions ask for the diagonal matrix.
bool cardsAskDiagonal() { return lsqstore.view(lstdsc.l12first).get(lists::l12::kMatrixKind) < 0.0f; }

// The layout of one refinement: the parameter map of the cards, its
// listing at verbosity 3, the blocks; the fall-back to the diagonal matrix
// when the blocks do not fit. 0, or -1 (reported).
int layout(int components) {
    lsqrun.components = components;
    const int mark = lstctl.lsqnxt;
    for (int attempt = 0;; ++attempt) {
        int st = 0;
        if (lsql12() != 0 || parmap(st) != 0 || lsql22() != 0) return -1;
        if (lsqrun.verbosity >= 3) prpmap();
        int cell = 0;
        if (lsqblk(cell) == 0) return 0;
        if (attempt > 0 || cardsAskDiagonal()) return -1;
        setWorkStoreNext(mark);
        if (lsql12() != 0) return -1;
        st = 0;
        if (setdiag(st) < 0 || st < 0) return -1;
        setWorkStoreNext(mark);
    }
}

// The section's directive lines. 0, or -1 after a directive error
// (reported); iso is set when "iso" changed an atom.
int readDirectives(int& table, bool& iso) {
    listing("(' Used directives:',/)");
    const CommandLines lines = commandLines();
    const int last = lines.count;
    bool handedBack = false;
    for (int ln = 1; ln <= last; ++ln) {
        std::string norm = lines.line(ln - 1);
        int n = 0;
        lnorm(norm, kLineLength, n);
        if (n < 0) continue;
        if (!handedBack) listing("(2X,A)", {norm.substr(0, static_cast<size_t>(n))});
        handedBack = false;
        DirectiveLine d;
        splitDirectiveLine(lines.line(ln - 1), d);
        const LsqDirective dir = readLsqDirective(d);
        int status = 0;
        if (dir.error) {
            directiveError(d.text, status);
            return -1;
        }
        switch (dir.key) {
            case LsqKey::End:
            case LsqKey::Hydr:
                break;
            case LsqKey::Anom:
                lsqrun.anomalous = dir.anomalous;
                break;
            case LsqKey::Anis:
            case LsqKey::Iso: {
                bool changed = false;
                if (!convertAtoms(d.rest, dir.key == LsqKey::Anis, changed)) {
                    reportError(formatText("(' Wrong directive in LSQ modulus:   ',A)", {trimmed(d.text)}), status);
                    return -1;
                }
                if (dir.key == LsqKey::Iso) {
                    if (changed) iso = true;
                    lsql5();
                }
                break;
            }
            case LsqKey::Cards: {
                int cs = 0, line = ln;
                const int leftOut = sr12(cs, line, last);
                if (cs == -2 || cardSectionStatus(cs, leftOut) < 0) {
                    if (cs == -2) directiveError(d.text, status);
                    return -1;
                }
                if (cs == 0) return 0;
                if (cs == 1) handedBack = true;
                ln = line;
                break;
            }
            case LsqKey::Numb:
                lsqrun.numb = dir.ivalue;
                break;
            case LsqKey::Prin:
                lsqrun.print = 0;
                break;
            case LsqKey::Refi:
                lsqrun.refine = 0;
                lsqrun.scalePass = -1;
                break;
            case LsqKey::Scal:
                lsqrun.refine = -1;
                lsqrun.scalePass = 0;
                break;
            case LsqKey::Damp:
                lsqrun.dampCoord = lsqrun.dampOther = static_cast<float>(dir.value);
                break;
            case LsqKey::Cycl:
                lsqrun.cyclesLeft = dir.ivalue;
                lsqrun.convergence = 0;
                break;
            case LsqKey::Verb:
                lsqrun.verbosity = dir.ivalue;
                break;
            case LsqKey::Cuto:
                lsqrun.cutoffFlag = 1;
                lsqrun.cutoff = static_cast<float>(dir.value);
                break;
            case LsqKey::Calc:
                lsqrun.refine = -1;
                lsqrun.scalePass = -1;
                break;
            case LsqKey::Weig: {
                const int mark = lstctl.lsqnxt;
                const int got = dir.count < 0 ? defl4(dir.scheme, 0) : putl4(dir.scheme, dir.count, dir.params);
                setWorkStoreNext(mark);
                if (got != 0 || lsql4() != 0) return -1;
                table = 0;
                lsql6();
                break;
            }
            case LsqKey::Unknown:
                reportError(formatText("(' Wrong directive in LSQ modulus:   ',A)", {trimmed(d.text)}), status);
                return -1;
        }
    }
    return 0;
}

void report() {
    if (lsqrun.verbosity < 0) return;
    listing("(' Structure factor least squares',5X,'(Vers. 2496)')");
    listing("(' Weighting scheme no. ',I3)", {lsqwgt.scheme});
    if (lsqwgt.count > 0) {
        listing("(' Parameter(s) provided',I3)", {lsqwgt.count});
        listing("(6X,4('p(',I1,')',8X))", {1, 2, 3, 4});
        std::vector<FVal> p;
        std::vector<float> v;
        for (int k = 0; k < lsqwgt.count; ++k) v.push_back(lsqstore(lsqwgt.first + k).r());
        for (float x : v) p.emplace_back(x);
        listing("(1X,10F12.5)", p);
    }
    if (lsqrun.savedRefine == 0) {
        if (lsqrun.convergence == 0) listing("(' Cycle(s) requested  ',I3)", {lsqrun.cyclesLeft});
        else listing("(' Cycle(s) requested ',I3,' or up to convergence')", {lsqrun.cyclesLeft});
    }
    if (lsqrun.scalePass == 0) listing("(' Scale refinement requested')");
}

// The structure factors of the model as it stands, for the automatic fit
// of scheme 2: Fc and phase of every used reflection into the table (or
// list 6), and, when list 5 does not know the scale yet, the least-squares
// scale into the work copy of list 5 (not stored: the section's scale pass
// still comes first). Returns R(F)% of the reflections with Fo >= 3
// sigma(Fo). The fit must see the differences of this model: the Fc that
// list 6 holds are those of the last pass, before any atom was added,
// moved or made anisotropic since, or none at all for a model just made.
double currentModelFc(int table) {
    // The default conditions may have fetched list 5 again since the
    // species were assigned.
    atspec(0);
    SfPassInput in = loadedPassInput();
    const bool scaleKnown = in.scale > 0.0;
    if (!scaleKnown) in.scale = in.scale < 0.0 ? -in.scale : 1.0;
    in.anomalous = lsqrun.anomalous == 0;
    in.refl = usedReflections(table);
    in.threads = phasing::defaultThreadCount();
    in.scalePass = !scaleKnown;
    SfPassResult res = lsqsfKernel(in);
    if (!scaleKnown && res.s2 != 0.0) {
        in.scale += res.s1 / res.s2;
        in.scalePass = false;
        res = lsqsfKernel(in);
        lsqstore(lstdsc.ovr).setr(in.scale);
    }
    storeReflectionResults(table, res);
    constexpr int kThreeSigma = 3;  // the level of Fo >= 3 sigma(Fo)
    return agreementRows(res.levels, in.scale, 0, {}).r[kThreeSigma];
}

}  // namespace

void lsqset(int& status, int& table, int mode) {
    status = 0;
    // Building list 6 from list 7 takes the whole work store: it comes
    // before the lists are loaded there.
    if (!listPresent(6) && listPresent(7)) mkl6();
    startWorkStore();
    if (lsql1() != 0 || lsql2() != 0 || lsql3() != 0) {
        status = -1;
        return;
    }
    if ((!listPresent(5) && makeAtomListFromPeaks() != 0) || lsql5() != 0) {
        status = -1;
        return;
    }
    if (lstdsc.natom <= 0) {
        reportError("the atomic parameters (list 5) hold no atoms: there is nothing to refine", status);
        return;
    }
    if (!listPresent(6)) mkl6();  // without list 7 its reader says what is missing
    lsql6();
    if (!listPresent(4)) {
        const int mark = lstctl.lsqnxt;
        defl4(2, 0);
        setWorkStoreNext(mark);
    }
    if (lsql4() != 0) {
        status = -1;
        return;
    }
    atspec(0);
    if (!listPresent(12) && defcon(1) < 0) {
        directiveError("", status);
        return;
    }
    resetLsqRun();
    table = 0;
    if (mode == 1) {
        lsqrun.refine = -1;
        lsqrun.verbosity = -1;
        lsqrun.convergence = 0;
    }
    bool iso = false;
    if (mode == 0 && readDirectives(table, iso) != 0) {
        status = -1;
        return;
    }
    if (iso) {
        int st = 0;
        if (lsql12() != 0 || isocon(st) < 0) {
            status = -1;
            return;
        }
    }
    const int refineFlag = lsqrun.refine;
    const int mark = lstctl.lsqnxt;
    if (layout(1) != 0) {
        status = -1;
        return;
    }
    {
        int st = 0;
        if (spcon(st) < 0 || st < 0) {
            directiveError("", status);
            return;
        }
    }
    setWorkStoreNext(mark);
    lsqrun.refine = refineFlag;
    lsqrun.bijvoet = lsqrun.anomalous == 0 && spaceGroup().centric == 0 ? 1 : 0;
    if (lsqrun.cutoffFlag == 1) cutoffPass(lsqrun.cutoff);
    if (lsqwgt.scheme == 2) {
        mkl106(table);
        if (currentModelFc(table) < kAutoFitBelow) {
            int ws = 0;
            wgtana(0, 1, ws);
            if (wgtscl(1, table, mode == 1) == 0 && lsqrun.verbosity >= 0)
                listing("(' Weighting scheme 2 fitted to the differences of this model: its parameters replace those of list 4')");
        }
    }
    startWorkStore();
    if (lsql1() != 0 || lsql2() != 0 || lsql3() != 0 || lsql4() != 0 || lsql5() != 0) {
        status = -1;
        return;
    }
    lsql6();
    atspec(0);
    lsqrun.savedRefine = lsqrun.refine;
    if (loadedList5().get(l5::kScale) < 0.0f) {
        loadedList5().set(l5::kScale, -loadedList5().get(l5::kScale));
        lsqrun.scalePass = 0;
        lsqrun.refine = -1;
    }
    if (lsqrun.savedRefine >= 0) {
        const int c = spaceGroup().centric != 0 ? 1 : 0;
        const int a = lsqrun.anomalous == 0 ? 0 : -1;
        if (layout((2 - c) * (a + 2)) != 0) {
            status = -1;
            return;
        }
    }
    mkl106(table);
    report();
}

}  // namespace zix::refine
