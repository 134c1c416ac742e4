// Entry of the "fourier" command: its directives, the E-map of a set of
// phases with its peak search and report and the hand-over to the
// recycling, all on the run value the entry creates.
#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "control/autocont.h"
#include "control/dirline.h"
#include "control/msgout.h"
#include "control/plat.h"
#include "control/runctl.h"
#include "control/seams.h"
#include "control/section.h"
#include "lists/crystal_lists.h"
#include "lists/layout/normalized.h"
#include "lists/liststore.h"
#include "lists/peak_list.h"
#include "lists/refl_lists.h"
#include "lists/strfile.h"
#include "lists/symmetry.h"
#include "phasing/entries.h"
#include "phasing/fourier_section.h"
#include "phasing/interp.h"
#include "phasing/recycle.h"
#include "crystal/speclib.h"
#include "platform/format.h"
#include "platform/text.h"

using zix::control::besideJob;
using zix::control::noteJobInput;
using zix::control::commandLines;
using zix::control::directiveError;
using zix::control::DirectiveLine;
using zix::control::directiveLines;
using zix::control::DirInts;
using zix::control::dirnum;
using zix::control::DirReals;
using zix::control::jobadd;
using zix::control::jobq;
using zix::control::jobrst;
using zix::control::jobsav;
using zix::control::listing;
using zix::control::locase;
using zix::control::msgout;
using zix::control::nxword;
using zix::control::padded;
using zix::control::reportError;
using zix::control::runCommandAgain;
using zix::control::sectionBanner;
using zix::control::splitDirectiveLine;
using zix::control::stprog;
using zix::crystal::sitsym;
using zix::crystal::reloadSiteLibrary;
using zix::crystal::spcini;
using zix::lists::celcon;
using zix::lists::deleteListFromDirectory;
using zix::lists::getl1;
using zix::lists::getl2;
using zix::lists::getl3;
using zix::lists::kMaxPeaks;
using zix::lists::lblpeak;
using zix::lists::listPresent;
using zix::lists::opnl7;
using zix::lists::pktab;
using zix::lists::putl15;
using zix::lists::rflrun;
using zix::lists::setPeakB;
using zix::lists::setPeakEntry;
using zix::lists::setPeakSetChoice;
using zix::lists::setRecyclingScale;
using zix::lists::setRecyclingStateWord;
using zix::lists::SpaceGroup;
using zix::lists::spaceGroup;
using zix::lists::unsetViewOrientation;
using zix::platform::formatText;
using zix::platform::trimmed;

namespace zix::phasing {

namespace {

// Length passed to nxword and dirnum when they scan the text after "radi" or "coor".
constexpr int kLen = 80;

// Species 1..nsp of the cell content whose symbol is the element (the last
// one that matches), 0 for none.
int contentSpecies(const std::string& element) {
    // Both symbols are compared in lower case over two characters, blank-filled, so "C" matches "c
    // " but not "Cl".
    std::string e = element.substr(0, std::min<size_t>(2, element.size()));
    e.resize(2, ' ');
    locase(e, 2);
    int found = 0;
    for (int s = 1; s <= celcon.nsp; ++s) {
        std::string sym = padded(celcon.sym[static_cast<size_t>(s)], 2);
        locase(sym, 2);
        if (sym == e) found = s;
    }
    return found;
}

// Writes a listing line and leaves the status alone; callers that must end the job report an error
// as well.
void elementMissing(const std::string& element) {
    listing("(' Element ',A2,' not present in the declared content')", {padded(element, 2)});
}

void clearStatusText() { stprog(std::string(30, ' '), 30, 0, -1); }

}  // namespace

// Resets the settings and reads this command's directive lines in order, stopping at the first
// that leaves a negative status. Checks that depend on other data, such as sigmas or the cell
// content for "coor", wait until the lines are read. The print settings and banner words are
// derived last, so they see the final values.
void fourdir(FourierRun& run, int& status) {
    FourierSettings& d = run.dir;
    d = FourierSettings{};
    run.fragment = 0;
    InterpretDirectives& interp = run.interpret;
    interp.dmax = 0.0f;
    // A species without a "radi" line keeps -1.
    interp.radius.fill(-1.0f);
    interp.coor.clear();
    reloadSiteLibrary();
    status = 0;
    commandLines().markRead();
    for (const DirectiveLine& dl : directiveLines()) {
        const std::string& copy = dl.text;
        const std::string& line = dl.rest;
        const std::string& word = dl.word;
        const std::string k4 = dl.key(), k3 = word.substr(0, 3), k2 = word.substr(0, 2);
        auto error = [&] { directiveError(copy, status); };
        if (k4 == "verb") {
            d.verbose = true;
        } else if (k4 == "layy" || k4 == "layx" || k4 == "layz") {
            d.layout = k4 == "layy" ? 1 : (k4 == "layx" ? 2 : 3);
        } else if (k4 == "test") {
            d.test = true;
        } else if (k4 == "frag") {
            // Just the existence of the file is tested here; fragin opens and reads it later. The
            // nonzero run.fragment is what makes fourier() take atoms from the file instead of
            // computing a map first.
            const std::string name = trimmed(line);
            const std::string path = trimmed(besideJob(name));
            std::error_code ec;
            if (name.empty() || !std::filesystem::is_regular_file(path, ec)) {
                reportError(formatText("(' Open error, code =',I5,' Fragment file name is ',A)", {2, name}), status);
            } else {
                d.fragmentFile = path;
                noteJobInput(path);
                run.fragment = -41;
            }
        } else if (k4 == "radi" || k4 == "coor") {
            // These two begin with an element symbol, so their numbers are read here and not taken
            // from the line's own. For "coor C 1.2 1.6 2" the element is C, the limits are 1.2 and
            // 1.6, and the type is 2.
            std::string element, numbers = line;
            int r2 = 0, n2 = 0;
            nxword(numbers, kLen, r2, element, 8, n2);
            element = trimmed(element);
            DirReals rv{};
            DirInts iv{};
            int count = 0, st = 0;
            dirnum(numbers, kLen, rv, iv, count, st);
            if (st == -1 || element.empty()) {
                error();
            } else if (k4 == "radi") {
                // Radii are stored by species index, so the element must be in the cell content
                // already at this point; "coor" keeps the symbol and is checked after the loop.
                const int s = contentSpecies(element);
                if (s == 0) {
                    elementMissing(element);
                    error();
                } else if (count != 1) {
                    error();
                } else {
                    interp.radius[static_cast<size_t>(s)] = static_cast<float>(rv[0]);
                }
            } else if (count < 2 || count > 3) {
                error();
            } else if (interp.coor.size() >= static_cast<size_t>(InterpretDirectives::kMaxCoor)) {
                // The table holds a fixed number of entries; more are refused.
                error();
            } else if (rv[1] - rv[0] <= 0.0001) {
                // A maximum that does not exceed the minimum by more than 0.0001 draws a warning:
                // the line is dropped, the status is untouched and reading goes on.
                listing("(' *** warning ***  minimum and maximum are zero or wrong',/,'                  in directive ',A80,/,'                  default values',' for element ',A2,' will be used')",
                        {copy, padded(element, 2)});
            } else {
                // The type is the integer reading of the third number, 0 when just two are given;
                // values outside 0 to 3 are refused.
                const int type = count == 3 ? iv[2] : 0;
                if (type < 0 || type > 3) {
                    listing("(' coordination type = ',I5,'  not expected')", {type});
                    error();
                } else {
                    std::string el = padded(element, 2);
                    locase(el, 2);
                    interp.coor.push_back({el, static_cast<float>(rv[0]), static_cast<float>(rv[1]), type});
                }
            }
        } else {
            const DirReals& rv = dl.reals;
            const DirInts& iv = dl.ints;
            const int count = dl.count;
            if (!dl.numbersRead()) {
                // This list has to name the directives handled in the chain below: one missing
                // here would be reported as a wrong directive when its numbers cannot be read,
                // instead of as a faulty line. Either way reading stops.
                if (k4 == "verb" || k4 == "fomi" || k4 == "sigm" || k4 == "dmin" || k2 == "ls" || k4 == "peak" ||
                    k4 == "prin" || k4 == "dmax" || k4 == "proj" || k4 == "noin" || k4 == "psej" || k3 == "set" ||
                    k3 == "tan" || k3 == "kno" || k3 == "rec" || k4 == "leve" || k4 == "grid" || k4 == "limi" ||
                    k3 == "map" || k4 == "inte")
                    error();
                else
                    reportError(formatText("(' Wrong directive in FOURIER modulus:   ',A)", {copy}), status);
                return;
            }
            // one and none report a wrong number count themselves, so a caller simply skips its
            // assignment when they return false.
            auto one = [&] {
                if (count == 1) return true;
                error();
                return false;
            };
            auto none = [&] {
                if (count == 0) return true;
                error();
                return false;
            };
            if (k4 == "fomi") {
                if (one()) d.fomi = rv[0];
            } else if (k4 == "sigm") {
                if (one()) d.sigm = rv[0];
            } else if (k4 == "dmin") {
                // also the tolerance of the site search from here on
                if (one()) {
                    d.dmin = rv[0];
                    crystal::setSiteTolerance(rv[0]);
                }
            } else if (k2 == "ls" && word[2] == ' ') {
                // Takes its one number without storing it. The third character must be blank, so a
                // longer word starting with "ls" falls through to the wrong-directive message.
                one();
            } else if (k4 == "peak") {
                if (one()) d.peaks = iv[0];
            } else if (k4 == "prin") {
                if (one()) {
                    // Asking for a print level also turns verbose output on.
                    d.printLevel = iv[0];
                    d.verbose = true;
                }
            } else if (k4 == "dmax") {
                if (one()) interp.dmax = static_cast<float>(rv[0]);
            } else if (k4 == "proj") {
                if (one()) d.projections = iv[0];
            } else if (k4 == "noin") {
                none();
            } else if (k4 == "psej") {
                if (none()) d.psej = true;
            } else if (k3 == "set") {
                if (one()) {
                    // setRequested is kept apart from the number because "tan" and "kno" also
                    // write d.set, as 1001 and 1000, yet must not count as a requested set: the
                    // flag quiets the banner and headings unless verbose is on.
                    d.set = iv[0];
                    d.setRequested = true;
                }
            } else if (k3 == "tan") {
                if (none()) d.set = 1001;
            } else if (k3 == "kno") {
                if (none()) d.set = 1000;
            } else if (k3 == "rec") {
                // Stored negative: "rec 5" gives -5, and fourier() drops the sign after the first
                // map. Without exactly one number the setting stays as it was, with no error.
                if (count == 1) d.recycle = -iv[0];
            } else if (k4 == "leve") {
                if (one()) d.level = iv[0];
            } else if (k4 == "grid") {
                // A grid of no positive fineness has no points to compute.
                if (one()) {
                    if (rv[0] > 0.0) d.grid = rv[0];
                    else error();
                }
            } else if (k4 == "limi") {
                // Exactly three numbers are needed, and each is capped at 1.0: 0.5, 1.2, 1 becomes
                // 0.5, 1, 1.
                if (count == 3)
                    for (int i = 0; i < 3; ++i) d.limits[static_cast<size_t>(i)] = std::min(rv[static_cast<size_t>(i)], 1.0);
                else
                    error();
            } else if (k3 == "map") {
                if (none()) d.printMap = true;
            } else if (k4 == "inte") {
                // Numbers after the first are ignored.
                if (count >= 1) d.inte = rv[0];
                else error();
            } else {
                reportError(formatText("(' Wrong directive in FOURIER modulus:   ',A)", {copy}), status);
            }
        }
        // Stops at the first failing line, so later directives are not applied.
        if (status < 0) return;
    }
    if (d.sigm > 0.0 && rflrun.sigflag == 0) {
        listing("(' *** warning ***  no suitable sigma(F) in data',/,'                  SIGMA directive ignored')");
        // Back to a value that is not positive, so the ignored directive leaves no sigma threshold
        // in the settings.
        d.sigm = -1.0;
    }
    // Checked once the lines are read, and before anything is derived from the settings; the first
    // element missing from the content ends the command.
    for (const CoordinationLimit& c : interp.coor)
        if (contentSpecies(c.element) == 0) {
            elementMissing(c.element);
            directiveError("coor " + c.element, status);
            return;
        }
    run.print = mapPrintOf(d);
    // The next Fourier command prints its banner before reading its own directives, so it depends
    // on what is kept here.
    keepBannerWords(d);
    if (d.setRequested) setRerunCount(-1);
}

// Transforms the map of this cycle and then searches it. If the transform fails, the search is
// skipped, the code is returned both in status and in the result, and the peak count of the last
// search stays as it was.
PeakFindResult mapCycle(FourierRun& run, int cycle, int& status) {
    PeakFindResult none;
    const int st = transformMap(run.map, cycle, &run.print);
    if (st != 0) {
        status = st;
        none.status = st;
        return none;
    }
    return searchCycle(run, cycle, status);
}

// Searches run.map as it stands, so the map must have been computed and run.crystal set
// beforehand. It gathers the peak request and the recycling state into one step for storePeaks,
// and updates the run only if that succeeds.
PeakFindResult searchCycle(FourierRun& run, int cycle, int& status) {
    const FourierSettings& d = run.dir;
    RecyclingRun& rcyc = run.recycling;
    const MapCrystal& crystal = run.crystal;
    // The heading belongs to the first cycle outside any sub-cycle; a requested set without
    // verbose suppresses it.
    if (rcyc.subCycle == 0 && cycle == 1 && (d.verbose || !d.setRequested)) {
        if (d.peaks <= 0)
            listing("(2X,'I','  A number of atoms has to be found such that',29X,'I',/,2X,'I','  the sum of site occupancies  ( occ. ) is equal to ',F12.3,10X,'I',/,2X,'+',74('-'),'+')",
                    {atomsPerUnit(crystal)});
        else
            listing("(2X,'I',' Number of peaks to be considered        ',13X,I6,14X,'I',/,2X,'+',74('-'),'+')",
                    {std::min(d.peaks, 480)});
    }
    if (d.projections > 0)
        listing("(/,9X,'number of projections  of each  cluster to be output is',I3)", {d.projections});
    PeakStep step;
    step.cycle = cycle;
    // Passed on without the cap used in the heading: a request of 600 is listed as 480 but goes to
    // storePeaks as 600.
    step.requested = d.peaks;
    step.patterson = run.pattersonType != 0;
    step.overallB = static_cast<float>(run.overallB);
    step.keep.fraction = run.fraction;
    step.keep.subCycle = rcyc.subCycle;
    // Working count of the last successful search; it is replaced further down, after the new
    // search has succeeded.
    step.keep.previous = run.previousPeaks;
    step.keep.recyclingStateSet = rcyc.state != 0;
    step.keep.recyclingCount = d.recycle;
    step.keep.rFactor = rcyc.r;
    step.keep.recyclingStep = run.step != 0;
    PeakFindResult found = storePeaks(run.map, crystal, step);
    if (found.status != 0) {
        status = found.status;
        return found;
    }
    run.previousPeaks = found.working;
    // the peaks are no longer the fragment's atoms
    rcyc.fragment = 0;
    return found;
}

// Reads the fragment file of "frag": atoms of known positions become the
// peak table and list 15. status -1 when the file cannot be read.
void fragin(const FourierRun& run, int& status) {
    // Lines that give no usable atom are skipped silently. The rest are sorted heaviest first,
    // given an occupancy from their site symmetry, and written to the peak table, list 15 and the
    // listing.
    std::ifstream in(run.dir.fragmentFile);
    if (!in) {
        reportError(formatText("(' Open error, code =',I5,' Fragment file name is ',A)", {2, run.dir.fragmentFile}),
                    status);
        return;
    }
    getl1();
    getl2();
    getl3();
    const double eightPi2 = 8.0 * M_PI * M_PI;
    // Emptied first, so a short fragment leaves no entries of an earlier, longer peak list behind
    // it.
    for (int i = 1; i <= kMaxPeaks; ++i) setPeakEntry(i, 0, 0, 0, 0, 0, 0);
    lists::setPeakCount(0);
    struct Atom {
        Peak peak;
        int species = 0;
        float b = 0.0f;
    };
    // Species and B are held beside the peak until the sorted atoms are written to the table.
    std::vector<Atom> atoms;
    for (std::string text; std::getline(in, text) && atoms.size() < static_cast<size_t>(kMaxPeaks);) {
        if (padded(text, 4) == "    ") continue;
        DirectiveLine dl;
        if (!splitDirectiveLine(text, dl)) continue;
        const std::string word = trimmed(dl.word);
        // A label of more than two characters is taken as carbon, atomic number 6; a shorter one
        // must be a symbol of the cell content. So "C12" is a carbon atom, while "N1" is skipped
        // unless the content has such a symbol.
        int atomic = 6;
        if (word.size() <= 2) {
            const int s = contentSpecies(word);
            if (s == 0) continue;
            atomic = celcon.atnum[static_cast<size_t>(s)];
        }
        // The species of the content with that atomic number (the last one).
        int species = 0;
        for (int s = 1; s <= celcon.nsp; ++s)
            if (celcon.atnum[static_cast<size_t>(s)] == atomic) species = s;
        // Reached when a long label was taken as carbon but the content holds none.
        if (species == 0) continue;
        const DirReals& rv = dl.reals;
        const int count = dl.count;
        if (!dl.numbersRead() || count < 3) continue;
        Atom a;
        a.peak.x = static_cast<float>(rv[0]);
        a.peak.y = static_cast<float>(rv[1]);
        a.peak.z = static_cast<float>(rv[2]);
        // Serves as sort key and as the height stored in the table: atomic number 8 with species 3
        // gives 803 and comes before carbon of species 1 at 601.
        a.peak.height = static_cast<float>(100 * atomic + species);
        a.species = species;
        // A fourth number is the atom's own B; without it the overall B applies, so fourier() must
        // set run.overallB before calling.
        a.b = static_cast<float>(count >= 4 ? rv[3] : run.overallB);
        atoms.push_back(a);
    }
    // Heaviest first: the key 100 x atomic number + species index.
    std::vector<Peak> peaks;
    for (const Atom& a : atoms) {
        peaks.push_back(a.peak);
        // The occupancy field carries the atom's index through the sort, because pksort moves the
        // peaks and not the atoms; the loop below reads it back to find species and B. The real
        // occupancy is worked out there.
        peaks.back().occupancy = static_cast<float>(&a - atoms.data());
    }
    pksort(peaks, static_cast<int>(peaks.size()));
    spcini();
    const int n = static_cast<int>(peaks.size());
    for (int i = 1; i <= n; ++i) {
        const Atom& a = atoms[static_cast<size_t>(peaks[static_cast<size_t>(i - 1)].occupancy)];
        int site[144] = {};
        const double atom[11] = {a.peak.x, a.peak.y, a.peak.z, 0, 0, 0, 0, 0, 0, 0, 0};
        double result[11] = {};
        int codes[10] = {};
        sitsym(site, atom, result, codes, std::string(8, ' '), i, 0, 1);
        // Occupancy is the reciprocal of codes[9], held to at least 1 so the division is defined:
        // 2 gives 0.5. The code packs the species as hundreds, so species 3 becomes 301.
        setPeakEntry(i, a.peak.x, a.peak.y, a.peak.z, a.peak.height, static_cast<float>(1.0 / std::max(1, codes[9])),
                     100 * a.species + 1);
        setPeakB(i, a.b);
    }
    lists::setPeakCount(n);
    setPeakSetChoice(1);
    if (putl15(n, 0) != 0) {
        status = -1;
        return;
    }
    const SpaceGroup& g = spaceGroup();
    // Lattice points times symmetry operations, doubled when centric: 2 points and 4 operations
    // give 16.
    const double multiplicity = g.points() * g.nsym * (g.centric != 0 ? 2.0 : 1.0);
    listing("(/,/,2X,'+',68('-'),'+',/,2X,'I',2X,'Fragment : known positions for',I5,'  atoms. Multiplicity =',F5.1,3X,'I',/,2X,'I',68X,'I',/,2X,'I','     Type',6X,'X',8X,'Y',8X,'Z',6X,'Occ',4X,'B(iso)',3X,'U(iso)',6X,'I',/,2X,'I',68X,'I')",
            {n, multiplicity});
    for (int i = 1; i <= n; ++i) {
        const auto u = static_cast<size_t>(i);
        // Integer division recovers the species from the packed code: 301 gives 3.
        std::string el = padded(celcon.sym[static_cast<size_t>(pktab.code[u] / 100)], 2);
        locase(el, 2);
        el[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(el[0])));
        // The last column is U = B / (8 pi squared): a B of 3.0 prints as about 0.038.
        listing("(2X,'I',6X,A2,6F9.4,6X,'I')",
                {el, pktab.x[u], pktab.y[u], pktab.z[u], pktab.occ[u], pktab.b[u], pktab.b[u] / eightPi2});
    }
    listing("(2X,'+',68('-'),'+')");
}


// Runs one Fourier command: directives, then either the fragment's atoms or a map with its peak
// search, then the recycling cycles if requested, and finally labelling and storing the peaks.
// State passes between the steps in the local run value and, for the peaks, in the shared peak
// table. An early return skips the final labelling and storing.
void fourier(int& status) {
    using namespace phasing;
    FourierRun run;
    // A Fourier that the model session queued in front of "%menu".
    run.recycling.editFlag = control::runctl.restart;
    unsetViewOrientation();
    control::unsetModelDisplay();
    setRecyclingStateWord(0, 0);
    // The banner goes by the directives of the previous command; this
    // command's are read below.
    if (fourjob.verbose || !fourjob.setRequested)
        sectionBanner("(/,/,/,A1,78('+'),/,/,' Fourier / Least-Squares Routine       ',26X,'Release  97.01',/,/,' ',20A4)");
    setRecyclingScale(0.0f);
    // Dropped before the directives are read, so these lists are gone even if a faulty directive
    // then ends the command.
    for (int t : {31, 30, 5, 12, 22}) deleteListFromDirectory(t);
    mapsiz();
    status = 0;
    fourdir(run, status);
    if (status < 0) return;
    // With a fragment, list 15 is left for fragin to write.
    if (run.fragment == 0) deleteListFromDirectory(15);
    if ((run.dir.verbose || !run.dir.setRequested) && run.fragment == 0)
        listing("(' ',78('+'),/,/,19X,'***  fast fourier transform section   ***',/)");
    // Must come before opnl7, which reads this list.
    if (!listPresent(7)) {
        reportError(" *** error ***  no reflections in direct access file.", status);
        return;
    }
    if (!mapListsPresent(status)) return;
    int count = 0, nref = 0, nzro = 0, p25 = 0, p26 = 0;
    opnl7(count, nref, nzro, p25, p26);
    // A negative scale sets B to 3.0 whatever bover holds; otherwise a negative bover becomes 0.1.
    // This has to precede fragin, which uses the result for atoms without a B.
    double b = rflrun.bover;
    if (rflrun.scale < 0.0f) b = 3.0;
    if (b < 0.0) b = 0.1;
    run.overallB = b;
    for (int i = 0; i <= kMaxPeaks; ++i) setPeakB(i, static_cast<float>(b));
    run.printLevel = run.dir.printLevel;
    int reflections = 0;
    if (run.fragment != 0) {
        if (run.dir.recycle != 0 && rflrun.scale < 0.0f) {
            // The job runs "%normal" and then this command again.
            const std::string text = "To recycle a fragment you need normalized structure factors";
            msgout(0, text, static_cast<int>(text.size()), 9);
            runCommandAgain();
            // The directive pointer is noted before the job lines are changed, and jobrst gets it
            // back together with the inserted count once "%normal" is in place.
            const int dirptr = jobq.dirptr;
            int inserted = 0, ios = 0;
            jobsav(inserted, ios);
            if (ios < 0) {
                status = -1;
                return;
            }
            jobadd(inserted, "%normal", 7, 7, status);
            jobrst(inserted, dirptr);
            // Leaves before fragin, so the fragment is read when the command runs again.
            return;
        }
        const int savedPrint = run.printLevel;
        if (run.printLevel == 0) run.printLevel = 2;
        fragin(run, status);
        if (status < 0) return;
        // Marks the current peaks as atoms of the fragment; searchCycle clears it once peaks from
        // a map have taken their place.
        run.recycling.fragment = run.fragment;
        setRecyclingScale(1.0f);
        if (putl15(pktab.npk, 0) != 0) {
            status = -1;
            return;
        }
        run.printLevel = savedPrint;
        // Without a first map there is no recycl call here, so the recycling gets the count that
        // opnl7 returned.
        reflections = count;
    }
    if (run.dir.recycle == 0) {
        // With no recycling requested, both R values are set to -1, which no real R factor can be.
        run.recycling.r = -1.0;
        run.recycling.prevR = -1.0;
    }
    PeakCodes codes{};
    // Set for a fragment too, because searchCycle takes the crystal from the run.
    run.crystal = mapset();
    if (run.fragment == 0) {
        stprog(" Compute E-Map", 14, 0, -1);
        const int savedPrint = run.printLevel;
        if (run.printLevel == 0 && run.dir.verbose) run.printLevel = 1;
        run.fraction = 0.66;
        recycl(run, reflections, 1, status);
        if (status != 0) {
            // A positive status ends the command early but is no failure: it is turned into zero
            // so that the job goes on. A negative one is passed up unchanged.
            if (status > 0) status = 0;
            return;
        }
        setPeakSetChoice(run.recycling.setUsed);
        // The returned result is not needed: success is read from status, and the steps below take
        // the peak count from the peak table.
        mapCycle(run, 1, status);
        if (status != 0) {
            if (status > 0) status = 0;
            return;
        }
        outsec(run, codes, run.dir.verbose ? 3 : 2);
        putl15(pktab.npk, 1);
        // The raised level was meant for the map section; the recycling below gets the level from
        // the directives again.
        run.printLevel = savedPrint;
        putmap(run.map);
        clearStatusText();
    }
    // The first search above still saw the negative count from "rec"; from here on it is the plain
    // number of cycles, so -5 becomes 5.
    run.dir.recycle = std::abs(run.dir.recycle);
    if (run.dir.recycle > 0) {
        recyclingRun(run, run.dir.recycle, reflections, codes, status);
        if (status < 0) return;
    }
    // Labels come before the write so that the stored list 15 includes them; this also covers
    // peaks changed by the recycling.
    lblpeak(1, pktab.npk);
    putl15(pktab.npk, 1);
}

}  // namespace zix::phasing
