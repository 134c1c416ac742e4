// The calculated structure-factor file of "%menu" ("calc").
#include <algorithm>
#include <cmath>

#include "control/runctl.h"
#include "control/section.h"
#include "lists/crystal_lists.h"
#include "lists/layout/normalized.h"
#include "lists/liststore.h"
#include "lists/peak_list.h"
#include "lists/refl_lists.h"
#include "lists/symmetry.h"
#include "lists/workstore.h"
#include "phasing/recsf.h"
#include "platform/format.h"
#include "refine/report_files.h"
#include "refine/reports.h"
#include "refine/lsqsf.h"
#include "refine/lsqsf_input.h"
#include "refine/species.h"
#include "phasing/figures.h"
#include "lists/layout/atoms.h"

using zix::control::fnames;
using zix::control::kUnitPeaks;
using zix::control::listing;
using zix::control::fileNameField;
using zix::control::runctl;
using zix::lists::getl15;
using zix::lists::getl1;
using zix::lists::getl2;
using zix::lists::getl3;
using zix::lists::listPresent;
using zix::lists::lsql1;
using zix::lists::lsql2;
using zix::lists::lsql3;
using zix::lists::lsql5;
using zix::lists::lsqstore;
using zix::lists::lstdsc;
using zix::lists::nxtl7;
using zix::lists::opnl7;
using zix::lists::pktab;
using zix::lists::rflrun;
using zix::lists::s2refl;
using zix::lists::spaceGroup;
using zix::lists::startWorkStore;
using zix::platform::formatText;
using zix::platform::Word;

namespace zix::refine {

std::vector<std::string> hkcLines(const std::string& structure, const std::vector<std::string>& crystal,
                                  double onCalcScale, const std::vector<HkcReflection>& rows) {
    const std::string name = structure.empty() ? std::string("structure") : structure;
    std::vector<std::string> out = {
        "data_" + name,
        "# Calculated structure factors of " + name + ": every normalized reflection.",
        "# F_meas, F_sigma: Fo and sigma(Fo) as read; F_calc: |Fc| of the model on the absolute scale;",
        "# F_meas times " + headerNumber(onCalcScale) + " is on the scale of F_calc; phase_calc in degrees"};
    out.insert(out.end(), crystal.begin(), crystal.end());
    for (const char* l : {"loop_", "_refln_index_h", "_refln_index_k", "_refln_index_l", "_refln_F_meas", "_refln_F_calc",
                          "_refln_F_sigma", "_refln_phase_calc"})
        out.push_back(l);
    for (const HkcReflection& r : rows)
        out.push_back(formatText("(3I4,3F8.2,F8.1)", {r.h, r.k, r.l, r.fo, r.fc, r.sigma, static_cast<double>(r.phase)}));
    return out;
}

namespace {

// The normalized reflections of list 7 in list order: the rows of the file
// (Fc and phase still empty) and their E values.
std::vector<HkcReflection> listedReflections(std::vector<double>& e) {
    int count = 0, nref = 0, nzro = 0, p25 = 0, p26 = 0;
    opnl7(count, nref, nzro, p25, p26);
    std::vector<HkcReflection> rows;
    std::array<Word, lists::l7::read::kLength> rec{};
    const lists::WordView r(rec);
    for (int i = 0; i < count && nxtl7(rec) == 0; ++i) {
        const int h = r.get(lists::l7::read::kIndex[0]), kk = r.get(lists::l7::read::kIndex[1]),
                  l = r.get(lists::l7::read::kIndex[2]);
        const double fo = r.get(lists::l7::read::kF);
        rows.push_back({h, kk, l, fo, 0.0, r.get(lists::l7::read::kSigma), 360});
        e.push_back(r.get(lists::l7::read::kE));
    }
    return rows;
}

// The calculated phase as the file writes it: a whole number 1..360.
int filePhase(double phase) {
    const int p = static_cast<int>(std::lround(phase));
    return p >= 1 && p <= 360 ? p : 360;
}

// The refined model of list 5: Fc of its atoms (with their displacement
// parameters and occupancies) on the scale of the observed amplitudes, k |Fc|
// with the overall scale k of list 5, as the refinement computes them.
// R = sum |Fo - k |Fc|| / sum Fo.
double refinedModelRows(std::vector<HkcReflection>& rows) {
    startWorkStore();
    if (lsql1() != 0 || lsql2() != 0 || lsql3() != 0 || lsql5() != 0) return 0.0;
    getl2();
    atspec(0);
    SfPassInput in = loadedPassInput();
    for (int a = 0; a < lstdsc.natom; ++a) {
        const lists::WordView r = lsqstore.view(lstdsc.atrec + a * lstdsc.atlen);
        namespace at = lists::l5::atom;
        listing("(5F10.4,I5,F10.4)", {r.get(at::kX), r.get(at::kY), r.get(at::kZ), r.get(at::kHeight),
                                      r.get(at::kOccupancy), static_cast<int>(r.get(at::kSpecies)) + 1, r.get(at::kB)});
    }
    std::vector<double> e;
    rows = listedReflections(e);
    for (const HkcReflection& r : rows) in.refl.push_back({r.h, r.k, r.l, r.fo, r.sigma});
    in.weights = WeightScheme{6, {}};
    in.threads = phasing::defaultThreadCount();
    const SfPassResult res = lsqsfKernel(in);
    double num = 0.0, den = 0.0;
    for (std::size_t i = 0; i < rows.size() && i < res.fc.size(); ++i) {
        rows[i].fc = in.scale * res.fc[i];
        rows[i].phase = filePhase(res.phase[i]);
        num += std::fabs(rows[i].fo - rows[i].fc);
        den += std::fabs(rows[i].fo);
    }
    return den > 0.0 ? num / den : 0.0;
}

}  // namespace

void hkcout() {
    const std::string name = structureFileName(fnames.bin, "hkc");
    if (listPresent(5)) {
        std::vector<HkcReflection> rows;
        const double r = refinedModelRows(rows);
        listing("(I5,'   reflections,  R =',F7.2,'%, file is ',A)", {static_cast<int>(rows.size()), 100.0 * r, name});
        // Fc are on the scale of Fo already (the overall scale of list 5).
        const std::vector<std::string> crystal = loadedCrystalItems();
        const int ios = writeTextFile(kUnitPeaks, name, hkcLines(runctl.strname, crystal, 1.0, rows));
        if (ios != 0) listing("(' *** error ***  open error, code =',I5,' file is ',A)", {ios, fileNameField(name)});
        return;
    }
    int n = 0, p = 1, bonds = 0;
    if (getl15(n, p, bonds) == 0) lists::setPeakCount(n);
    getl1();
    getl2();
    getl3();
    std::vector<phasing::SfAtom> atoms;
    for (int i = 1; i <= pktab.npk; ++i) {
        const auto u = static_cast<std::size_t>(i);
        const int species = std::abs(pktab.code[u]) / 100;
        listing("(5F10.4,I5,F10.4)", {pktab.x[u], pktab.y[u], pktab.z[u], pktab.height[u], pktab.occ[u], species, pktab.b[u]});
        atoms.push_back({{pktab.x[u], pktab.y[u], pktab.z[u]}, pktab.occ[u], pktab.b[u], species});
    }
    // The normalized reflections, their observed amplitudes on the scale K.
    std::vector<double> e;
    std::vector<HkcReflection> rows = listedReflections(e);
    startWorkStore();
    lsql1();
    const double k = rflrun.scale > 0.0f ? rflrun.scale : 1.0;
    phasing::RecsfInput in;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const HkcReflection& r = rows[i];
        in.refl.push_back({r.h, r.k, r.l, s2refl(r.h, r.k, r.l), std::sqrt(k) * r.fo, e[i], 0.0});
    }
    in.mode = phasing::sfOnly;
    in.cycle = 0;
    in.ncyc = 1;
    in.atoms = atoms;
    in.species = phasing::speciesFromContent();
    in.group = spaceGroup();
    in.cell = phasing::cellFromMapWords();
    // The recycling's scale S, kept with list 15 (1 when no recycling stored one).
    const float stored = lists::recyclingScale();
    in.scale = stored > 0.0f ? static_cast<double>(stored) : 1.0;
    in.wilsonB = rflrun.bover;
    in.radiation = runctl.radiation;
    in.recyclingState = 1;
    in.atomCount = static_cast<int>(atoms.size());
    const phasing::RecsfResult res = phasing::recsfKernel(in);
    for (std::size_t i = 0; i < rows.size() && i < res.fc.size(); ++i) {
        rows[i].fc = res.fc[i];
        rows[i].phase = i < res.phase.size() ? filePhase(res.phase[i]) : 360;
    }
    listing("(I5,'   reflections,  R =',F7.2,'%, file is ',A)", {static_cast<int>(rows.size()), 100.0 * res.r, name});
    // The cell and every operator, and the factor that puts Fo on the scale
    // of Fc (the structure factors take sqrt(K) Fo, divided by the scale S).
    const std::vector<std::string> crystal = loadedCrystalItems();
    const int ios = writeTextFile(kUnitPeaks, name, hkcLines(runctl.strname, crystal, std::sqrt(k) / in.scale, rows));
    if (ios != 0) listing("(' *** error ***  open error, code =',I5,' file is ',A)", {ios, fileNameField(name)});
}

}  // namespace zix::refine
