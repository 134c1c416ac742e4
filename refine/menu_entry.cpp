// Entry of the "menu" command: the final residual of the structure, the
// model hand-over and the exchange files of other programs (the atom file,
// the plot file and, on "calc", the calculated structure factors).
#include "refine/entries.h"

#include <cmath>
#include <string>

#include "control/runctl.h"
#include "control/seams.h"
#include "control/section.h"
#include "crystal/refl6.h"
#include "crystal/speclib.h"
#include "lists/layout/reflections.h"
#include "lists/liststore.h"
#include "lists/peak_list.h"
#include "lists/refl_lists.h"
#include "lists/strfile.h"
#include "screen/menutab.h"
#include "screen/window.h"
#include "crystal/spacegroup.h"
#include "lists/crystal_lists.h"
#include "lists/layout/atoms.h"
#include "lists/layout/content.h"
#include "lists/symmetry.h"
#include "lists/workstore.h"
#include "refine/export_files.h"
#include "refine/report_files.h"
#include "refine/reports.h"
#include "refine/weights.h"
#include "platform/text.h"

using zix::control::besideJob;
using zix::control::DirectiveLine;
using zix::control::directiveLines;
using zix::control::fnames;
using zix::control::jobq;
using zix::control::kUnitInput;
using zix::control::kUnitPeaks;
using zix::control::kUnitPlot;
using zix::control::kUnitRefl;
using zix::control::listing;
using zix::control::reportError;
using zix::control::fileNameField;
using zix::control::runctl;
using zix::control::sectionBanner;
using zix::control::setLastResidual;
using zix::control::setRadiation;
using zix::control::setReflectionUnit;
using zix::control::titleWords;
using zix::crystal::sitsym;
using zix::crystal::spcini;
using zix::lists::dirget;
using zix::lists::dskfls;
using zix::lists::dskrd;
using zix::lists::getl15;
using zix::lists::getl2;
using zix::lists::listPresent;
using zix::lists::lsql1;
using zix::lists::lsql3;
using zix::lists::lsql5;
using zix::lists::lsqstore;
using zix::lists::lstdsc;
using zix::lists::opnl7;
using zix::lists::pklab;
using zix::lists::pkrun;
using zix::lists::pktab;
using zix::lists::putl15;
using zix::lists::rflrun;
using zix::lists::SpaceGroup;
using zix::lists::spaceGroup;
using zix::lists::startWorkStore;
using zix::platform::formatText;
using zix::platform::stripped;
using zix::platform::Word;
using zix::screen::grfgeom;

namespace zix::refine {

namespace {

// The residual recorded in list 6's header (per cent), or -1 without it.
double list6Residual() {
    if (!listPresent(6)) return -1.0;
    int times = 0, first = 0, last = 0, hdrlen = 0, length = 0;
    dirget(6, times, first, last, hdrlen, length);
    if (first <= 0 || hdrlen < lists::l6::kLastR.word) return -1.0;
    std::array<Word, 1> w{};
    dskrd(first + lists::l6::kLastR.word - 1, w, 1);
    return w[0].r();
}

}  // namespace

// The final R of the model for the menu: from list 6's header when lists 5
// and 6 exist; shown in the status area in window mode. Returns the residual
// in per cent, -1 without a window.
double finmod() {
    if (grfgeom.wmode != 1) return -1.0;
    double r = -9999.0;
    if (listPresent(5)) {
        const double l6 = list6Residual();
        r = l6 >= 0.0 ? 0.01 * l6 : 0.0;
    }
    int n = 0, p = 1, bonds = 0;
    if (listPresent(15) && getl15(n, p, bonds) == 0) {
        lists::setPeakCount(n);
        if (r > 0.0) setLastResidual(r);
        putl15(pktab.npk, bonds);
    }
    dskfls();
    const double residual = 100.0 * runctl.lastr;
    if (residual > 0.1) {
        screen::setStatusText(formatText("(5h R = ,f5.2,1h%)", {residual}), 11);
    }
    // The session's Restart sets the word again when it queues a section.
    control::setRestartWord(0);
    control::molwin(3);
    dskfls();
    return residual;
}


namespace {

namespace l3 = lists::l3;
namespace l5 = lists::l5;

// The settings of "%menu" read by menudr.
struct MenuSettings {
    int selector = 0;     // 0 SHELX-93, 1 CRYSTALS, -1 an interface format
    int ifmode = 0;       // 0 none, 1 MolEN, 2 TeXan
    int plot = 2;         // 1 MOLDRAW, 2 SCHAKAL, 4 Cartesian
    bool comp = false;    // the complete CRYSTALS input
    bool calc = false;    // the calculated structure-factor file
    int print = 0;
    std::string atomFile, plotFile;
};

// The directives of "%menu". status -1 after a wrong directive; false when
// the section is to end.
bool menudr(MenuSettings& m, int& status) {
    setRadiation(0);
    for (const DirectiveLine& d : directiveLines()) {
        const std::string key = d.key();
        const std::string name = stripped(d.rest);
        if (key == "neut") {
            setRadiation(1);
        } else if (key == "crys") {
            m.selector = 1;
            if (!name.empty()) m.atomFile = besideJob(name);
        } else if (key == "comp") {
            m.selector = 1;
            m.comp = true;
        } else if (key == "shel") {
            m.selector = 0;
            if (!name.empty()) m.atomFile = besideJob(name);
        } else if (key == "texa" || key == "mole") {
            m.selector = -1;
            m.ifmode = key == "texa" ? 2 : 1;
            if (!name.empty()) m.atomFile = besideJob(name);
        } else if (key == "mold" || key == "scha" || key == "xyz ") {
            m.plot = key == "mold" ? 1 : key == "scha" ? 2 : 4;
            if (!name.empty()) m.plotFile = besideJob(name);
        } else if (key == "calc") {
            m.calc = true;
        } else if (key == "pri " && d.count >= 1) {
            m.print = d.ints[0];
        } else {
            if (!d.numbersRead()) return false;
            listing("(22h error in directive : ,a80)", {d.text});
            status = -1;
            return false;
        }
    }
    return true;
}

// The model to export: the cell, symmetry and content of lists 1 to 3, the
// atoms of list 5 when it exists (else the atoms of the peak table) and the
// peaks of the peak table.
ExportModel exportModel() {
    ExportModel m;
    getl2();
    startWorkStore();
    lsql1();
    lsql3();
    const double deg = 180.0 / 3.14159265358979323846;
    for (int k = 0; k < 3; ++k) {
        m.cell[static_cast<std::size_t>(k)] = lsqstore(lstdsc.cell + k).r();
        m.cell[static_cast<std::size_t>(k + 3)] = lsqstore(lstdsc.cell + 3 + k).r() * deg;
        m.recip[static_cast<std::size_t>(k)] = lsqstore(lstdsc.rcell + k).r();
    }
    const lists::WordView l3v = lsqstore.view(lstdsc.l3first);
    m.wavelength = l3v.get(l3::kWavelength);
    if (lsql4() == 0) {
        const WeightScheme w = loadedScheme();
        m.weightScheme = w.scheme;
        m.weights = w.p;
    }
    for (int k = 0; k < lstdsc.nsp; ++k) {
        const lists::WordView r = lsqstore.view(lstdsc.sprec + k * lstdsc.splen);
        m.species.push_back({r.get(l3::sp::kSymbol).substr(0, 2), static_cast<int>(r.get(l3::sp::kInCell)),
                             static_cast<int>(std::lround(r.get(l3::sp::kAtomicNumber)))});
    }
    const SpaceGroup& g = spaceGroup();
    m.centric = g.centric == 1;
    m.lattice = g.lattice;
    m.symbol = std::string(g.symbol, 16);
    m.ops = exportOperators(g);
    m.title = titleWords();
    m.wilsonB = rflrun.bover;
    m.scaleK = rflrun.scale;
    m.lastR = runctl.lastr;
    m.setNumber = pkrun.setch;
    m.reflectionFile = fnames.hkl;
    for (std::size_t k = 0; k < m.header.size(); ++k) m.header[k] = runctl.hdrblk[k + 1];
    auto speciesOf = [&](const std::string& symbol) {
        for (std::size_t s = 0; s < m.species.size(); ++s)
            if (m.species[s].symbol == symbol) return static_cast<int>(s) + 1;
        return 0;
    };
    const bool fromList5 = listPresent(5) && lsql5() == 0;
    if (fromList5) {
        for (int k = 0; k < lstdsc.natom; ++k) {
            const lists::WordView r = lsqstore.view(lstdsc.atrec + k * lstdsc.atlen);
            ExportEntry e;
            e.number = k + 1;
            for (int w = 0; w < l5::atom::kLabel.count; ++w) e.label += r.get(l5::atom::kLabel[w]).substr(0, 2);
            e.species = speciesOf(r.get(l5::atom::kSymbol).substr(0, 2));
            e.code = 100 * e.species;
            e.x = {r.get(l5::atom::kX), r.get(l5::atom::kY), r.get(l5::atom::kZ)};
            e.occupancy = r.get(l5::atom::kOccupancy);
            e.b = r.get(l5::atom::kB);
            e.height = r.get(l5::atom::kHeight);
            e.anisotropic = r.get(l5::atom::kParams[8]) > 1e-6f;
            for (int j = 0; j < 6; ++j) e.bij[static_cast<std::size_t>(j)] = r.get(l5::atom::kParams[3 + j]);
            if (e.species > 0) m.entries.push_back(e);
        }
    }
    for (int i = 1; i <= pktab.npk; ++i) {
        const auto u = static_cast<std::size_t>(i);
        const int species = std::abs(pktab.code[u]) / 100;
        if (fromList5 && species != 0) continue;
        ExportEntry e;
        e.number = i;
        e.label = pklab.lab[u];
        e.species = species;
        e.code = pktab.code[u];
        e.x = {pktab.x[u], pktab.y[u], pktab.z[u]};
        e.occupancy = pktab.occ[u];
        e.b = pktab.b[u];
        e.height = pktab.height[u];
        m.entries.push_back(e);
    }
    return m;
}

// The sites of the entries from the special-positions library.
std::vector<ExportSite> exportSites(const ExportModel& m) {
    std::vector<ExportSite> out;
    for (const ExportEntry& e : m.entries) {
        int site[144] = {}, codes[10] = {};
        double atom[11] = {e.x[0], e.x[1], e.x[2]}, result[11] = {};
        ExportSite s;
        if (sitsym(site, atom, result, codes, "", e.number, 0, 2) < 0) {
            s.invMultiplicity = codes[9] > 0 ? 1.0 / codes[9] : 1.0;
            for (int k = 0; k < 9; ++k) s.codes[static_cast<std::size_t>(k)] = codes[k];
        }
        out.push_back(s);
    }
    return out;
}

// Writes lines to a file of the menu; the open-error line when it fails.
bool writeMenuFile(int unit, const std::string& name, const std::vector<std::string>& lines) {
    const int ios = writeTextFile(unit, name, lines);
    if (ios == 0) return true;
    listing("(' *** error ***  open error, code =',I5,' file is ',A)", {ios, fileNameField(name)});
    return false;
}

// The main menu of the model session without its last item; the
// refinement-parameter menu without "Ride" (its OK and Cancel move up).
void offerSessionMenus() {
    using screen::menutab;
    const int first = menutab.first[1];
    if (first > 0 && menutab.last[1] - first + 1 > 18) screen::setMenuRange(1, first, first + 17);
    const int p = menutab.first[35];
    if (p > 0 && menutab.last[35] - p + 1 == 7) {
        for (int i = p + 4; i <= p + 5; ++i)
            screen::setMenuItem(i, menutab.caption[i + 1], menutab.width[i + 1], menutab.offset[i + 1]);
        screen::setMenuRange(35, p, p + 5);
    }
}

}  // namespace


void menu(int& status) {
    status = 0;
    if (runctl.reflunit == kUnitInput) setReflectionUnit(kUnitRefl);
    offerSessionMenus();
    if (jobq.curpos == 1)
        sectionBanner("(/,/,/,A1,78('+'),/,/,' ZIX97 : Menu routine                  ',26X,'Release  97.01',/,/,' ',"
                      "20A4,/,' ',78('+'),/)");
    if (!listPresent(15)) {
        listing("(/,' *** error *** No coordinates in direct access file',/)");
        status = -1;
        return;
    }
    spcini();
    int n = 0, p = 1, bonds = 0;
    if (getl15(n, p, bonds) != 0) {
        status = -1;
        return;
    }
    lists::setPeakCount(n);
    finmod();
    // The session queued a section of its own in front of this command,
    // which comes again after it.
    if (runctl.restart != 0) return;
    refine::MenuSettings settings;
    settings.atomFile = stripped(fnames.ins);
    settings.plotFile = stripped(fnames.plt);
    if (!refine::menudr(settings, status) || status < 0) return;
    // An export never goes over the structure's own files, the job or its data.
    for (const std::string* file : {&settings.atomFile, settings.selector >= 0 ? &settings.plotFile : nullptr}) {
        if (file == nullptr) continue;
        const std::string role = refine::ownFileRole(*file);
        if (role.empty()) continue;
        reportError(" The file " + *file + " is " + role + "; the exports are not written over it",
                    status);
        return;
    }
    if (listPresent(7)) {
        int count = 0, nref = 0, nzro = 0, p25 = 0, p26 = 0;
        opnl7(count, nref, nzro, p25, p26);
    } else {
        setLastResidual(0.0);
    }
    // A refined model (list 5) is reported by the R of its last refinement,
    // which list 6 records, and by its own atom count; the peaks' R and
    // count are the solution's.
    int atomCount = pktab.npk;
    if (listPresent(5)) {
        const double refined = list6Residual();
        if (refined > 0.0) setLastResidual(0.01 * refined);
    }
    const refine::ExportModel model = refine::exportModel();
    if (listPresent(5)) atomCount = lstdsc.natom;
    std::vector<std::string> atomLines;
    if (settings.selector == 1) atomLines = refine::wrcrys(model, settings.comp);
    else if (settings.selector == 0) atomLines = refine::wrshlx(model);
    else if (settings.ifmode == 1) atomLines = refine::wrmoln(model, refine::exportSites(model));
    else atomLines = refine::wrtexn(model);
    if (!refine::writeMenuFile(kUnitPeaks, settings.atomFile, atomLines)) return;
    const double r = 100.0 * runctl.lastr;
    if (r > 0.0) listing("(/,/,3X,'Final R value using',I4,' atoms is ',F7.2,'%')", {atomCount, r});
    if (settings.selector < 0) {
        listing(settings.ifmode == 1 ? "('   MolEN         ',A)" : "('   TeXan         ',A)", {settings.atomFile});
    } else {
        listing("(/,/,/,'   Atoms informations files produced:',/,/,'   Format        File Name ',/)");
        listing(settings.selector == 1 ? "('   CRYSTALS      ',A)" : "('   SHELX-93      ',A)", {settings.atomFile});
        std::vector<std::string> plotLines;
        const char* caption = "('   SCHAKAL       ',A)";
        if (settings.plot == 1) {
            plotLines = refine::wrmold(model);
            caption = "('   MOLDRAW       ',A)";
        } else if (settings.plot == 4) {
            plotLines = refine::wrcart(model);
            caption = "('   Cartesian     ',A)";
        } else {
            plotLines = refine::wrschk(model);
        }
        listing(caption, {settings.plotFile});
        refine::writeMenuFile(kUnitPlot, settings.plotFile, plotLines);
    }
    if (settings.calc) refine::hkcout();
}

}  // namespace zix::refine
