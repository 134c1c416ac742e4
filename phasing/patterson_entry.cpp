// Entry of the "patterson" command: the Patterson map with |E|^2, |F|^2 or
// |F||E| coefficients in the Patterson symmetry of the space group, its
// peak search and the peak list.
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "control/dirline.h"
#include "control/runctl.h"
#include "control/section.h"
#include "crystal/speclib.h"
#include "lists/crystal_lists.h"
#include "lists/layout/normalized.h"
#include "lists/liststore.h"
#include "lists/peak_list.h"
#include "lists/refl_lists.h"
#include "lists/symmetry.h"
#include "phasing/entries.h"
#include "phasing/fourier_section.h"
#include "phasing/patterson.h"
#include "phasing/recycle.h"
#include "platform/format.h"

using zix::control::commandLines;
using zix::control::DirectiveLine;
using zix::control::directiveLines;
using zix::control::DirInts;
using zix::control::DirReals;
using zix::control::listing;
using zix::control::sectionBanner;
using zix::crystal::reloadSiteLibrary;
using zix::lists::fouprm;
using zix::lists::getl2;
using zix::lists::kMaxOps;
using zix::lists::listPresent;
using zix::lists::nxtl7;
using zix::lists::opnl7;
using zix::lists::pktab;
using zix::lists::rflrun;
using zix::lists::setSpaceGroup;
using zix::lists::SpaceGroup;
using zix::lists::spaceGroup;
using zix::platform::Word;

namespace zix::phasing {


// Copies g with its rotation parts, appends their negatives when g has no centre, then rebuilds
// the multiplication table. The order matters: the products use the rotations and nopall, so both
// must be final before the table is made.
SpaceGroup pattersonGroup(const SpaceGroup& g) {
    SpaceGroup p = g;
    for (int j = 0; j < kMaxOps; ++j)
        for (int i = 0; i < 3; ++i) {
            // Both forms of the translation are cleared over the full kMaxOps slots, so the
            // appended operations have none either.
            p.trn24[j][i] = 0;
            p.trn[j][i] = 0.0;
        }
    if (g.centric == 0 && 2 * g.nsym <= kMaxOps) {
        // The mate of operation j goes to slot nsym + j: with nsym = 2, slots 2 and 3 hold the
        // negatives of 0 and 1, and nopall becomes 4. The size test keeps these writes inside the
        // kMaxOps slots.
        for (int j = 0; j < g.nsym; ++j)
            for (int a = 0; a < 3; ++a)
                for (int b = 0; b < 3; ++b) p.rot[g.nsym + j][a][b] = -g.rot[j][a][b];
        p.nopall = 2 * g.nsym;
    }
    p.centric = 1;
    for (int a = 0; a < p.nopall; ++a)
        for (int b = 0; b < p.nopall; ++b) {
            int m[3][3] = {};
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    for (int k = 0; k < 3; ++k) m[i][j] += p.rot[a][i][k] * p.rot[b][k][j];
            // Entries count from 1, with 0 for a product not found; the 0 set here also keeps the
            // search below running until its first match. With nsym = 2 and the identity in slot
            // 0, a = 1 and b = 2 give the negative of rotation 1, which sits in slot 3, so the
            // entry is 4.
            p.mult[a][b] = 0;
            for (int c = 0; c < p.nopall && p.mult[a][b] == 0; ++c) {
                bool same = true;
                for (int i = 0; i < 3 && same; ++i)
                    for (int j = 0; j < 3 && same; ++j) same = m[i][j] == p.rot[c][i][j];
                if (same) p.mult[a][b] = c + 1;
            }
        }
    return p;
}

// Starts from fresh settings with E squared as the type and applies the directive lines in order,
// so a later line overrides an earlier one. Words without numbers are settled first; what is left
// must be one of four keywords with the right count of numbers. The first bad line ends the
// reading, with the settings made so far left in run.
void pattdir(FourierRun& run, int& status) {
    FourierSettings& d = run.dir;
    d = FourierSettings{};
    d.psej = true;
    run.pattersonType = 1;
    run.printLevel = 0;
    reloadSiteLibrary();
    // The next Fourier banner goes by these settings.
    keepBannerWords(d);
    status = 0;
    commandLines().markRead();
    for (const DirectiveLine& dl : directiveLines()) {
        const std::string& copy = dl.text;
        const std::string k4 = dl.key(), k3 = dl.word.substr(0, 3);
        if (k4 == "layy" || k4 == "layx" || k4 == "layz") {
            d.layout = k4 == "layy" ? 1 : (k4 == "layx" ? 2 : 3);
            continue;
        }
        if (k4 == "e**2" || k4 == "e*e ") {
            run.pattersonType = 1;
            continue;
        }
        if (k4 == "f**2" || k4 == "f*f ") {
            run.pattersonType = 2;
            continue;
        }
        if (k3 == "f*e" || k3 == "e*f") {
            run.pattersonType = 3;
            continue;
        }
        if (k3 == "map") {
            d.printMap = true;
            continue;
        }
        if (k4 != "peak" && k4 != "grid" && k4 != "prin" && k4 != "limi") {
            listing("(' wrong directive on following line:',/,A)", {copy});
            status = -1;
            return;
        }
        const DirReals& rv = dl.reals;
        const DirInts& iv = dl.ints;
        const int wanted = k4 == "limi" ? 3 : 1;
        // A grid of no positive fineness has no points to compute.
        if (!dl.numbersRead() || dl.count != wanted || (k4 == "grid" && rv[0] <= 0.0)) {
            listing("(22h error in directive : ,a80)", {copy});
            status = -1;
            return;
        }
        if (k4 == "peak") d.peaks = iv[0];
        else if (k4 == "grid") d.grid = rv[0];
        else if (k4 == "prin") run.printLevel = d.printLevel = iv[0];
        else
            for (int i = 0; i < 3; ++i) d.limits[static_cast<size_t>(i)] = std::min(rv[static_cast<size_t>(i)], 1.0);
    }
}

double pattersonCoefficient(int type, double e, double f) {
    if (type == 2) return f * f;
    if (type == 3) return e * f;
    return e * e;
}

// Decides mainly from the number of words after the lattice letter, so the symbol must have blanks
// between its parts. In family 4, p 41 has one such word and gives 4/m, while p 41 21 2 has three
// and gives 4/mmm. Names are padded to five characters for the A5 field of the listing.
void lauecl(const std::string& symbol, int family, std::string& name) {
    if (family <= 0) return;
    std::string lower = symbol;
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    std::istringstream in(lower);
    std::vector<std::string> words;
    std::string w;
    while (in >> w) words.push_back(w);
    // Words after the lattice letter, counted up to three.
    const int after = std::min(3, std::max(0, static_cast<int>(words.size()) - 1));
    // Separates the trigonal classes from the hexagonal ones in family 5: a 3 counts unless it
    // follows a 6, where it belongs to the screw axis 63. So p 63 2 2 gives 6/mmm, while p 31 2 1
    // sets the flag and gives -3m.
    bool three = false;
    for (size_t i = 1; i < words.size(); ++i)
        for (size_t p = 0; p < words[i].size(); ++p)
            if (words[i][p] == '3' && !(p > 0 && words[i][p - 1] == '6')) three = true;
    switch (family) {
        case 1: name = " -1  "; break;
        case 2: name = " 2/m "; break;
        case 3: name = " mmm "; break;
        case 4: name = after == 1 ? " 4/m " : "4/mmm"; break;
        case 5:
            if (three) name = after == 1 ? "  -3 " : " -3m ";
            else name = after == 1 ? " 6/m " : "6/mmm";
            break;
        default: name = after == 2 ? " m-3 " : " m-3m"; break;
    }
}

std::vector<UniqueCoefficient> pattersonTerms(int type) {
    std::vector<UniqueCoefficient> terms;
    int count = 0, nref = 0, nzro = 0, p25 = 0, p26 = 0;
    opnl7(count, nref, nzro, p25, p26);
    namespace got = lists::l7::read;
    std::array<Word, got::kLength> r{};
    const lists::WordView rec(r);
    for (int i = 0; i < count && nxtl7(r) == 0; ++i) {
        UniqueCoefficient t;
        t.h = rec.get(got::kIndex[0]);
        t.k = rec.get(got::kIndex[1]);
        t.l = rec.get(got::kIndex[2]);
        t.a = pattersonCoefficient(type, rec.get(got::kE), rec.get(got::kF));
        // Zero coefficients add nothing to the map. Leaving them out also means that a list with
        // only zeros comes back empty, which patmap reports as an error.
        if (t.a != 0.0) terms.push_back(t);
    }
    return terms;
}

// Expands the coefficients with the group in place at the call, so patterson must have set the
// Patterson group before. It fills run.map from the expansion and then hands the run to mapCycle,
// whose status goes back to the caller.
void patmap(FourierRun& run, int& status) {
    const std::vector<UniqueCoefficient> terms = pattersonTerms(run.pattersonType);
    if (terms.empty()) {
        listing("(/,' *** error *** no reflections supplied')");
        status = -1;
        return;
    }
    const std::array<int, 3> maxIndex{rflrun.hmax, rflrun.kmax, rflrun.lmax};
    const GridChoice g = mapgrd(fouprm.cell, run.dir.grid, maxIndex);
    run.dir.grid = g.fineness;
    ExpandedCoefficients ex = expandCoefficients(terms, coefficientSymmetry(spaceGroup()), g, maxIndex);
    run.map.coefficients = std::move(ex.coefficients);
    run.map.grid = ex.grid;
    run.map.maxIndex = ex.maxIndex;
    run.map.scale = mapScale(ex.sumF);
    mapCycle(run, 1, status);
}


void patterson(int& status) {
    using namespace phasing;
    sectionBanner("(/,/,/,A1,120('+'),/,/,' patterson routine                     ',68X,'Release  97.01',/,/,20X,20A4,/,' ',120('+'),/,/,40X,'***   patterson synthesis section    ***',/)");
    if (!listPresent(7)) {
        listing("(' *** error ***  no reflections in direct access file.')");
        status = -1;
        return;
    }
    if (!mapListsPresent(status)) return;
    int count = 0, nref = 0, nzro = 0, p25 = 0, p26 = 0;
    opnl7(count, nref, nzro, p25, p26);
    mapsiz();
    FourierRun run;
    pattdir(run, status);
    if (status < 0) return;
    run.print = mapPrintOf(run.dir);
    // F squared needs no E values, so type 2 passes without normalized reflections.
    if (rflrun.scale < 0.0f && run.pattersonType != 2) {
        listing("(' *** error ***  reflections must be normalized.')");
        status = -1;
        return;
    }
    getl2();
    // Taken by value, since the next call replaces the group in place; each way out after that has
    // to put this copy back.
    const SpaceGroup original = spaceGroup();
    setSpaceGroup(pattersonGroup(original));
    std::string name = "     ";
    lauecl(std::string(original.symbol, 16), original.family, name);
    static const char* heads[] = {"(/,48X,' /E/**2 coefficients ')", "(/,48X,' /F/**2 coefficients ')",
                                  "(/,48X,' /F/*/E/ coefficients ')"};
    const int type = run.pattersonType;
    listing(heads[type == 2 ? 1 : (type == 3 ? 2 : 0)]);
    listing("(48X,' Laue class: ',A5,/,/)", {name});
    run.crystal = mapset(true);
    patmap(run, status);
    // A negative status ends the command with the group restored. A positive one is not treated as
    // an error: it is cleared, and the peaks in pktab are still listed.
    if (status != 0) {
        setSpaceGroup(original);
        if (status > 0) status = 0;
        else return;
    }
    listing("('  ','peak',2X,'height',5X,'x',6X,'y',6X,'z',3X,' occ. ')");
    for (int i = 1; i <= pktab.npk; ++i) {
        const auto u = static_cast<size_t>(i);
        listing("(I5,I8,2X,3F7.3,F8.4)", {i, static_cast<int>(std::lround(pktab.height[u])), pktab.x[u], pktab.y[u],
                                           pktab.z[u], pktab.occ[u]});
    }
    setSpaceGroup(original);
}

}  // namespace zix::phasing
