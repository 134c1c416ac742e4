/*
 * Carries data between the words of the list store and the plain structures of the
 * structure-factor pass. loadedPassInput turns loaded lists into a pass input, to which the caller
 * adds reflections from usedReflections or allReflections. modelPassOverAllReflections runs the
 * whole sequence itself, from loading the lists to lsqsfKernel, without refinement.
 * storeReflectionResults writes Fc and phase back by position, so it depends on meeting the
 * records in the same order as usedReflections did with the same table flag.
 */
#include "refine/lsqsf_input.h"

#include <cmath>

#include "crystal/refl6.h"
#include "lists/crystal_lists.h"
#include "lists/layout/atoms.h"
#include "lists/layout/reflections.h"
#include "lists/symmetry.h"
#include "lists/liststore.h"
#include "lists/workstore.h"
#include "phasing/figures.h"
#include "refine/lsqrun.h"
#include "refine/species.h"
#include "refine/weights.h"

using zix::crystal::endl6;
using zix::crystal::getref;
using zix::crystal::kReflectionTableEnd;
using zix::crystal::nxtref;
using zix::crystal::putref;
using zix::crystal::reflectionTable;
using zix::crystal::rewindReflections;
using zix::crystal::rflcur;
using zix::lists::lsqstore;
using zix::lists::lstdsc;
using zix::lists::spaceGroup;

namespace zix::refine {

namespace l5 = lists::l5;
namespace work = lists::l6::work;

std::vector<LsqAtom> loadedAtoms() {
    std::vector<LsqAtom> out;
    for (int a = 0; a < lstdsc.natom; ++a) {
        const lists::WordView r = lsqstore.view(lstdsc.atrec + a * lstdsc.atlen);
        LsqAtom at;
        for (int s = 0; s < kAtomSlots; ++s) at.slot(s) = r.get(l5::atom::kParams[s]);
        at.species = static_cast<int>(r.get(l5::atom::kSpecies));
        out.push_back(at);
    }
    return out;
}

// The lists must be loaded already. Reflections, parameter map, refinement flags and thread count
// keep their defaults until the caller sets them.
SfPassInput loadedPassInput() {
    SfPassInput in;
    in.atoms = loadedAtoms();
    in.species = loadedSpecies();
    in.group = spaceGroup();
    for (int j = 0; j < 6; ++j) in.s2c[static_cast<size_t>(j)] = lsqstore(lstdsc.s2 + j).r();
    in.scale = lsqstore(lstdsc.ovr).r();
    in.weights = loadedScheme();
    return in;
}

namespace {

LsqReflection fromWorkRecord(const lists::WordView& w) {
    LsqReflection r;
    // Indices are rounded, not cut: a stored 2.9999 becomes 3, where a plain cast would give 2.
    r.h = static_cast<int>(std::lround(w.get(work::kIndex[0])));
    r.k = static_cast<int>(std::lround(w.get(work::kIndex[1])));
    r.l = static_cast<int>(std::lround(w.get(work::kIndex[2])));
    r.fo = w.get(work::kFo);
    r.sigma = w.get(work::kSigma);
    return r;
}

}  // namespace

std::vector<LsqReflection> usedReflections(int tableFlag) {
    std::vector<LsqReflection> out;
    if (tableFlag == 1) {
        // A table position of 0 gives an empty result; otherwise the walk ends at the end mark in
        // a record's first word.
        for (int at = reflectionTable(); at > 0 && lsqstore(at).r() != kReflectionTableEnd; at += work::kLength)
            out.push_back(fromWorkRecord(lsqstore.view(at)));
        return out;
    }
    rewindReflections();
    int flag = 0;
    while (nxtref(flag) == 0) out.push_back(fromWorkRecord(lsqstore.view(rflcur.rec)));
    return out;
}

std::vector<LsqReflection> allReflections(std::vector<bool>& used) {
    std::vector<LsqReflection> out;
    used.clear();
    rewindReflections();
    int flag = 0;
    while (getref(flag) == 0) {
        out.push_back(fromWorkRecord(lsqstore.view(rflcur.rec)));
        // Kept in step with out, so used[i] belongs to out[i]; a flag other than 0 means not used.
        used.push_back(flag == 0);
    }
    return out;
}

ModelPass modelPassOverAllReflections() {
    ModelPass out;
    using namespace lists;
    if (!listPresent(4) || !listPresent(5) || !listPresent(6)) return out;
    startWorkStore();
    // The loaders run in list order and stop at the first failure, which leaves ok false.
    if (lsql1() != 0 || lsql2() != 0 || lsql3() != 0 || lsql4() != 0 || lsql5() != 0) return out;
    crystal::lsql6();
    atspec(0);
    out.in = loadedPassInput();
    // A scale that is zero, negative or not a number ends the pass here, since the kernel divides
    // by it.
    if (out.in.atoms.empty() || !(out.in.scale > 0.0)) return out;
    out.in.anomalous = lsqrun.anomalous == 0;
    out.in.refl = allReflections(out.used);
    out.in.threads = phasing::defaultThreadCount();
    // Flagged reflections take part too, so the sums in the result are not limited to the used
    // ones.
    out.res = lsqsfKernel(out.in);
    out.ok = out.res.fc.size() == out.in.refl.size();
    return out;
}

void storeReflectionResults(int tableFlag, const SfPassResult& res) {
    if (tableFlag == 1) {
        size_t i = 0;
        for (int at = reflectionTable(); at > 0 && lsqstore(at).r() != kReflectionTableEnd && i < res.fc.size();
             at += work::kLength, ++i) {
            const lists::WordView w = lsqstore.view(at);
            w.set(work::kFc, res.fc[i]);
            w.set(work::kPhase, res.phase[i]);
        }
        return;
    }
    rewindReflections();
    int flag = 0;
    // Every used record is rewritten in place; reading on to the end record
    // keeps the flagged records behind the last used one.
    for (size_t i = 0; nxtref(flag) == 0; ++i) {
        const lists::WordView w = lsqstore.view(rflcur.rec);
        // Records beyond the end of the results are put back with the values they had.
        if (i < res.fc.size()) {
            w.set(work::kFc, res.fc[i]);
            w.set(work::kPhase, res.phase[i]);
        }
        putref(flag);
    }
    endl6();
}

}  // namespace zix::refine
