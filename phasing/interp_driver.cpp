/*
 * Turns the stored peak table into interpreted atoms and bonds and writes them back once the
 * checks have passed. `pkint` has `gatherInput` copy the structure lists, peaks, fixed flags and
 * connectivity into an `InterpInput`, hands it to `interpret`, checks the result and stores it.
 * `interpret` runs `pkprep`, `Maincl` and `pkback` in that order on one `InterpWork`, which
 * carries the 1-based peaks, codes, bonds and listing lines from step to step. With two peaks or
 * fewer `Maincl` is skipped and the codes set by `pkprep` stand. An `InterpFailure` thrown on the
 * way becomes a status of -1 with a message, which `pkint` reports before it has changed any list.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "control/blocks.h"
#include "control/runctl.h"
#include "control/section.h"
#include "lists/layout/atoms.h"
#include "lists/layout/cell.h"
#include "lists/layout/content.h"
#include "lists/liststore.h"
#include "phasing/interp.h"
#include "phasing/interp_kernel.h"
#include "phasing/interp_main.h"
#include "platform/format.h"

using zix::control::BlockOwner;
using zix::control::listing;
using zix::control::registerBlockReset;
using zix::control::reportError;
using zix::control::runctl;
using zix::lists::Connectivity;
using zix::lists::connls;
using zix::lists::FetchedList;
using zix::lists::fetchList;
using zix::lists::getl2;
using zix::lists::kMaxPeaks;
using zix::lists::latticePoints;
using zix::lists::listPresent;
using zix::lists::pktab;
using zix::lists::spaceGroup;
using zix::lists::store;
using zix::platform::FVal;
using zix::platform::listDirectedLine;

namespace zix::phasing {

InterpretAniso pkaniso;

// Starting state of the displacement parameters handed to the model display.
[[maybe_unused]] const bool kInterpResetRegistered =
    registerBlockReset(BlockOwner::phasing, [] { pkaniso = InterpretAniso{}; });

namespace {

// Lowest print level for each mode 1..5, with slot 0 unused. A call in mode 1 or 4 prints at level
// 3 or above even when the caller asks for 0.
constexpr int kMinPrint[6] = {0, 3, 0, 1, 3, 0};

// The fixed width of four matters because later tests compare whole words such as "c   ". A
// one-letter symbol without the padding would not match.
std::string lowerSymbolWord(const std::string& s) {
    std::string t = s.substr(0, 4);
    t.resize(4, ' ');
    for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return t;
}

// What the preparation leaves beside the work area.
struct Prepared {
    // Set for two peaks or fewer. `Maincl`, the oxygen corrections and the replacement of the bond
    // list are then left out.
    bool tooFew = false;
    int lightest = 0;  // cell-content index of the lightest species above the key threshold
};

// Fills the work area from the input. Peak and species vectors get an extra slot 0 so that indices
// run from 1. The local `mode` keeps the clamped request, while `w.mode` may fall back to 2
// further down, and `pkback` goes by `w.mode`.
Prepared pkprep(InterpWork& w, const InterpInput& in) {
    Prepared pr;
    const int mode = std::clamp(in.mode, 1, 5);
    w.mode = mode;
    w.print = std::max(in.print, kMinPrint[mode]);
    w.radiation = in.radiation;
    w.lastR = in.directives.lastR;
    w.dmaxDirective = in.directives.dmax > 0.5f ? in.directives.dmax : 0.0;
    w.frame = neighbourFrame(in.cell, in.group);
    // The number of equivalent general positions is operations times lattice points, doubled for a
    // centric group. Four operations, two lattice points and a centre give 16, so `invNgp` is
    // 1/16. `oxfill` uses it to turn cell contents into contents per asymmetric unit.
    const int mult = std::max(1, latticePoints(in.group.lattice)) * (in.group.centric ? 2 : 1);
    w.invNgp = 1.0 / (std::max(1, in.group.nsym) * mult);

    // Species with their scattering-power keys.
    const int nsp = static_cast<int>(in.species.size());
    if (nsp < 1) InterpWork::fail("peak interpretation: the cell content holds no species");
    const bool xray = in.radiation == 0;
    // The key a species must exceed to count as the lightest. The value 1.0 keeps hydrogen, whose
    // x-ray key is 1, out of modes 1 to 3. Modes 4 and 5 admit it, and for other radiation the
    // threshold is set to 0 below.
    double threshold = xray && mode >= 4 ? 0.0 : 1.0;
    const bool hydrogenLast = xray && mode <= 3 && in.species.front().atnum < 1.5;
    std::vector<WorkSpecies> sp(static_cast<size_t>(nsp) + 1);
    for (int s = 1; s <= nsp; ++s) {
        const InterpSpecies& c = in.species[static_cast<size_t>(s) - 1];
        WorkSpecies& t = sp[static_cast<size_t>(s)];
        t.sym = lowerSymbolWord(c.sym).substr(0, 2);
        t.ncell = c.ncell;
        t.atnum = c.atnum;
        t.radius = c.radius;
        t.cellIndex = s;
        // The key is the size of the neutron length for radiation 1, the electron key for
        // radiation 2 and the atomic number otherwise. The sign of a neutron length is dropped so
        // that a negative scatterer ranks by its strength.
        t.key = in.radiation == 1 ? std::fabs(c.neutronLength) : in.radiation == 2 ? c.electronKey : c.atnum;
        const float radi = static_cast<size_t>(s) < in.directives.radius.size() ? in.directives.radius[static_cast<size_t>(s)] : 0.0f;
        if (radi > 0.0f) {
            t.radius = radi;
            t.radiusGiven = true;
        }
    }
    if (!xray) threshold = 0.0;
    int smallest = 9999;
    for (int s = 1; s <= nsp; ++s) {
        const int key = static_cast<int>(sp[static_cast<size_t>(s)].key);
        // Both comparisons are strict, so a key equal to the threshold is passed over and the
        // earlier of two equal species is kept. If none qualifies, species 1 is taken after the
        // loop.
        if (key > threshold && key < smallest) {
            smallest = key;
            pr.lightest = s;
        }
        if (w.print > 3)
            w.put("(I5,')',1X,A2,3F10.3)", {s, sp[static_cast<size_t>(s)].sym, sp[static_cast<size_t>(s)].ncell,
                                             sp[static_cast<size_t>(s)].key, sp[static_cast<size_t>(s)].radius});
    }
    if (pr.lightest == 0) pr.lightest = 1;

    // The peak work table.
    const int n = static_cast<int>(in.peaks.size());
    w.n = n;
    w.peaks.assign(static_cast<size_t>(n) + 1, WorkPeak{});
    w.codes.assign(static_cast<size_t>(n) + 1, 0);
    w.fixed.assign(static_cast<size_t>(n) + 1, 0);
    for (int i = 1; i <= n && static_cast<size_t>(i) <= in.fixed.size(); ++i) w.fixed[static_cast<size_t>(i)] = in.fixed[static_cast<size_t>(i) - 1];
    bool anyFixed = false;
    for (int i = 1; i <= n; ++i) anyFixed = anyFixed || w.fixed[static_cast<size_t>(i)] != 0;
    // The existing bonds are carried along only when at least one atom is fixed. Otherwise
    // `w.conn` is not filled here.
    if (in.connectivity && anyFixed) w.conn = in.conn;
    // One atom with a sixth parameter above 1e-5 makes the whole run anisotropic. That also
    // switches off the change of high hydrogen peaks to carbon below.
    for (const InterpAtom& a : in.atoms) w.aniso = w.aniso || a.b[5] > 1e-5;
    // Takes the species from a peak-table code whatever its sign: 312 and -312 both give species
    // 3. An index outside 1..nsp gives 0, meaning no species.
    auto speciesOfCode = [&](int code) {
        const int s = std::abs(code) / 100;
        return s >= 1 && s <= nsp ? s : 0;
    };
    bool anyCode = false;
    for (const InterpPeak& p : in.peaks) anyCode = anyCode || speciesOfCode(p.code) != 0;
    // Species given to the peaks until a code says otherwise. In modes 1 to 3 it stays the same
    // for all peaks: species 1, or 2 when hydrogen comes first. In modes 4 and 5 it starts from
    // the first usable code. The clamp covers a cell content of hydrogen alone, where 2 would lie
    // past the end.
    int current = 1 + (hydrogenLast ? 1 : 0);
    if (mode >= 4 && anyCode)
        for (const InterpPeak& p : in.peaks)
            if (speciesOfCode(p.code) != 0) {
                current = speciesOfCode(p.code);
                break;
            }
    current = std::clamp(current, 1, nsp);
    for (int i = 1; i <= n; ++i) {
        const InterpPeak& p = in.peaks[static_cast<size_t>(i) - 1];
        WorkPeak& r = w.peaks[static_cast<size_t>(i)];
        bool noSpecies = false;
        if (mode >= 4 && anyCode) {
            if (speciesOfCode(p.code) != 0)
                current = speciesOfCode(p.code);
            else
                noSpecies = true;
        }
        // Type indices run against the cell-content order: with four species, species 4 becomes
        // type 1 and species 1 becomes type 4. A peak without a usable code still gets the symbol
        // of the preceding species, but its code marks it as neglected.
        w.codes[static_cast<size_t>(i)] = noSpecies ? kNeglectedPeak : nsp - current + 1;
        r.sym = lowerSymbolWord(sp[static_cast<size_t>(current)].sym);
        r.serial = i;
        r.x = p.x;
        r.b = p.b;
        r.occ = p.occ > 0.0 ? p.occ : 1.0;
        // A missing height is replaced by one that grows with the species index, so species 3 gets
        // 300.
        r.height = p.height > 0.0 ? p.height : 100.0 * current;
        // Atoms and peaks are matched by position, so atom k of list 5 must belong to peak k.
        // Peaks beyond the atom list keep the isotropic value from the peak table.
        if (w.aniso && static_cast<size_t>(i) <= in.atoms.size()) {
            const InterpAtom& a = in.atoms[static_cast<size_t>(i) - 1];
            r.b = a.b[0];
            for (size_t k = 0; k < 5; ++k) r.bij[k] = a.b[k + 1];
            r.esd = a.esd;
        }
    }
    // A hydrogen peak as high as a carbon one is carbon.
    if (!w.aniso) {
        // The limit is a quarter of the mean carbon height: with a mean of 200, a hydrogen peak
        // above 50 is renamed. The mean is finished before the renaming starts, so renamed peaks
        // do not shift it. Only the symbol changes here, not the code.
        double sum = 0.0;
        int count = 0;
        for (int i = 1; i <= n; ++i)
            if (w.peaks[static_cast<size_t>(i)].sym == "c   ") {
                sum += w.peaks[static_cast<size_t>(i)].height;
                ++count;
            }
        if (count > 0)
            for (int i = 1; i <= n; ++i) {
                WorkPeak& r = w.peaks[static_cast<size_t>(i)];
                if (r.sym == "h   " && r.height > 0.25 * sum / count) r.sym = "c   ";
            }
    }
    // Modes 4 and 5 depend on species codes in the peak table. When no peak has a usable one, all
    // codes are set to 100 and the run goes on in mode 2, which also bypasses the oxygen
    // corrections in `pkback`.
    if (mode >= 4 && !anyCode) {
        for (int i = 1; i <= n; ++i) w.codes[static_cast<size_t>(i)] = 100;
        w.mode = 2;
    }

    // Species by decreasing key.
    w.species = sp;
    // Sorting starts behind the unused slot 0. Equal keys keep their cell-content order, and
    // `cellIndex` still tells where each species came from.
    std::stable_sort(w.species.begin() + 1, w.species.end(), [](const WorkSpecies& a, const WorkSpecies& b) { return a.key > b.key; });
    if (w.print > 3) w.text(listDirectedLine({"c--sort decrease-z mode", 1, nsp, 22}));

    // These codes are final because `Maincl` will not run. They carry fragment 0: with four
    // species and the lightest at index 2, modes up to 3 give 100 * (4 - 2 + 1) = 300, while modes
    // 4 and 5 multiply the type index already set by 100.
    if (n <= 2) {
        pr.tooFew = true;
        for (int i = 1; i <= n; ++i) {
            int& c = w.codes[static_cast<size_t>(i)];
            if (c == kNeglectedPeak) continue;
            c = w.mode <= 3 ? 100 * (nsp - pr.lightest + 1) : 100 * c;
        }
    }
    for (const CoordinationLimit& c : in.directives.coor) {
        InterpWork::Coor e;
        e.element = lowerSymbolWord(c.element).substr(0, 2);
        e.dmin = c.dmin;
        e.dmax = c.dmax;
        e.kind = c.kind;
        // The stored index refers to the sorted species, so this must come after the sort by key.
        // The entries are then ordered by that index.
        for (int s = 1; s <= nsp; ++s)
            if (w.species[static_cast<size_t>(s)].sym == e.element) e.species = s;
        w.coor.push_back(e);
    }
    std::stable_sort(w.coor.begin(), w.coor.end(), [](const InterpWork::Coor& a, const InterpWork::Coor& b) { return a.species < b.species; });
    return pr;
}

// Cell-content index of the species whose atomic number rounds to z, or 0.
int speciesOfNumber(const InterpInput& in, int z) {
    for (size_t s = 0; s < in.species.size(); ++s)
        if (std::lround(in.species[s].atnum) == z) return static_cast<int>(s) + 1;
    return 0;
}

// Counts bond ends, so an entry that joins a peak to itself counts twice.
int bondCount(const InterpWork& w, int p) {
    int c = 0;
    for (const auto& b : w.bonds) c += (b.first == p) + (b.second == p);
    return c;
}

// An oxygen with more than two bonds becomes carbon (nitrogen, boron).
void oxval(InterpWork& w, const InterpInput& in, std::vector<int>& speciesCodes) {
    // The replacement is carbon, else nitrogen, else boron. If the cell content has none of them,
    // or the peak's code is not positive, the warning is printed and the atom stays oxygen.
    const int nsp = static_cast<int>(in.species.size());
    const int o = speciesOfNumber(in, 8);
    if (o == 0) return;
    int rep = speciesOfNumber(in, 6);
    if (rep == 0) rep = speciesOfNumber(in, 7);
    if (rep == 0) rep = speciesOfNumber(in, 5);
    for (int i = 1; i <= w.n; ++i) {
        WorkPeak& p = w.peaks[static_cast<size_t>(i)];
        if (p.sym != "o   " || bondCount(w, i) <= 2) continue;
        if (w.print > 1) w.put("(' Warning!! Atom o(',I3,'). An oxigen',' is bonded to more than two atoms ')", {p.serial});
        int& code = w.codes[static_cast<size_t>(i)];
        if (rep == 0 || code <= 0) continue;
        const std::string old = p.sym.substr(0, 2);
        p.sym = lowerSymbolWord(in.species[static_cast<size_t>(rep) - 1].sym);
        const int f = code % 100;
        // Both codes keep the fragment but number the species in opposite directions. With four
        // species, carbon as species 2 and fragment 3, the work code becomes 303 and the
        // peak-table code 203.
        code = 100 * (nsp - rep + 1) + f;
        speciesCodes[static_cast<size_t>(i) - 1] = 100 * rep + f;
        if (w.print > 3)
            w.put("(' atom ',A2,'(',I5,') was changed in ',A2,'(',I5,')')", {old, p.serial, p.sym.substr(0, 2), p.serial});
    }
}

// While fewer oxygens than expected are found, a carbon with one short bond becomes oxygen.
void oxfill(InterpWork& w, const InterpInput& in, std::vector<int>& speciesCodes) {
    const int nsp = static_cast<int>(in.species.size());
    const int o = speciesOfNumber(in, 8);
    if (o == 0) return;
    // Oxygens expected per asymmetric unit: 32 in the cell with 16 general positions give 2. The
    // count found is a sum of occupancies, and nothing is changed when it is zero or already
    // reaches the expected number.
    const double expected = in.species[static_cast<size_t>(o) - 1].ncell * w.invNgp;
    double found = 0.0;
    for (int i = 1; i <= w.n; ++i)
        if (w.peaks[static_cast<size_t>(i)].sym == "o   ") found += w.peaks[static_cast<size_t>(i)].occ;
    if (found == 0.0 || found >= expected) return;
    std::vector<std::vector<int>> bonded(static_cast<size_t>(w.n) + 1);
    for (const auto& b : w.bonds) {
        if (b.first >= 1 && b.first <= w.n) bonded[static_cast<size_t>(b.first)].push_back(b.second);
        if (b.second >= 1 && b.second <= w.n) bonded[static_cast<size_t>(b.second)].push_back(b.first);
    }
    // Measures between the coordinates as they stand, without trying symmetry copies. The lower
    // bound of 0 keeps rounding from putting a negative number under the root.
    auto distance = [&](int a, int b) {
        const Vec3 d = crystal::vsub(w.peaks[static_cast<size_t>(a)].x, w.peaks[static_cast<size_t>(b)].x);
        return std::sqrt(std::max(0.0, crystal::gdot(w.frame.g, d, d)));
    };
    for (int i = 1; i <= w.n; ++i) {
        WorkPeak& p = w.peaks[static_cast<size_t>(i)];
        if (p.sym != "c   ") continue;
        // The sum is truncated before the test. With 2 expected and 1 found, a full carbon gives 2
        // and may change, and the next gives 3 and ends the whole loop, whatever its bonds are.
        if (static_cast<int>(p.occ + found) > expected) break;
        auto& mine = bonded[static_cast<size_t>(i)];
        int& code = w.codes[static_cast<size_t>(i)];
        const int speciesCode = speciesCodes[static_cast<size_t>(i) - 1];
        // An unbonded carbon is paired with the first peak in table order between 1.0 and 1.3
        // away, not with the nearest. Without such a peak it stays carbon.
        if (mine.empty() && speciesCode > 0) {
            int partner = 0;
            for (int q = 1; q <= w.n && partner == 0; ++q) {
                if (q == i) continue;
                const double d = distance(i, q);
                if (d > 1.0 && d <= 1.3) partner = q;
            }
            if (partner == 0) continue;
            // The atom joins its partner's fragment and its code turns positive: -302 beside a
            // partner with 105 becomes 305. This must precede the change to oxygen, which reads
            // the fragment from this code.
            code = 100 * (std::abs(code) / 100) + std::abs(w.codes[static_cast<size_t>(partner)]) % 100;
            w.bonds.push_back({std::min(i, partner), std::max(i, partner), 0});
            // The neighbour lists were built once before the loop, so the new bond is entered at
            // both ends for the carbons still to come.
            mine.push_back(partner);
            bonded[static_cast<size_t>(partner)].push_back(i);
            std::vector<FVal> items{FVal(static_cast<int>(w.bonds.size()))};
            for (const auto& b : w.bonds) {
                items.emplace_back(b.first);
                items.emplace_back(b.second);
                items.emplace_back(b.code);
            }
            w.put("(6(3I4))", std::span<const FVal>(items));
        } else if (mine.size() >= 2 || (mine.size() == 1 && distance(i, mine.front()) > 1.3)) {
            continue;
        }
        p.sym = "o   ";
        found = static_cast<int>(p.occ + found);
        if (code > 0) {
            const int f = code % 100;
            code = 100 * (nsp - o + 1) + f;
            speciesCodes[static_cast<size_t>(i) - 1] = 100 * o + f;
        }
    }
}

// Moves the results from the work area to the output. The oxygen corrections must run before the
// copying, since they change codes and bonds.
void pkback(InterpWork& w, const InterpInput& in, const Prepared& pr, InterpResult& res) {
    // Back within a cell of the origin.
    for (size_t a = 0; a < 3; ++a) {
        double mean = 0.0;
        for (int i = 1; i <= w.n; ++i) mean += w.peaks[static_cast<size_t>(i)].x[a];
        mean /= std::max(1, w.n);
        // All peaks move together by whole cells, which leaves the distances between them
        // unchanged. A mean of 1.6 gives a shift of 1 and a mean of -2.3 a shift of -2.
        if (std::fabs(mean) > 1.0) {
            const double shift = std::trunc(mean);
            for (int i = 1; i <= w.n; ++i) w.peaks[static_cast<size_t>(i)].x[a] -= shift;
        }
    }
    // The species codes start as those read from the peak table, and the oxygen corrections
    // overwrite single entries by index, so the list must be filled first.
    for (const InterpPeak& p : in.peaks) res.speciesCodes.push_back(p.code);
    if (w.mode >= 4 && !pr.tooFew) {
        oxval(w, in, res.speciesCodes);
        oxfill(w, in, res.speciesCodes);
    }
    for (int i = 1; i <= w.n; ++i) {
        const WorkPeak& p = w.peaks[static_cast<size_t>(i)];
        res.x.push_back(p.x);
        res.height.push_back(p.height);
        res.codes.push_back(w.codes[static_cast<size_t>(i)]);
        res.fixed.push_back(w.fixed[static_cast<size_t>(i)]);
    }
    res.aniso = w.aniso;
    if (w.aniso)
        for (int i = 1; i <= w.n; ++i) {
            const WorkPeak& p = w.peaks[static_cast<size_t>(i)];
            const bool isAniso = static_cast<size_t>(i) <= in.atoms.size() && in.atoms[static_cast<size_t>(i) - 1].b[5] > 0.0;
            res.anisoFlag.push_back(isAniso ? 1 : -1);
            res.anisoB.push_back({p.b, p.bij[0], p.bij[1], p.bij[2], p.bij[3], p.bij[4]});
        }
    // Leaves before `bondsReplaced` is set, so `pkint` does not write a new bond list for so few
    // peaks.
    if (pr.tooFew) return;
    std::vector<crystal::BondTriple> bonds = w.bonds;
    // `w.conn` holds bonds only when some atom is fixed. They are merged into a sorted copy, and a
    // negative return from the merge ends the interpretation as a failure.
    if (!w.conn.empty()) {
        std::stable_sort(bonds.begin(), bonds.end(), [](const crystal::BondTriple& a, const crystal::BondTriple& b) {
            return a.first != b.first ? a.first < b.first : a.second < b.second;
        });
        if (crystal::bndmrg(bonds, w.conn, InterpWork::kMaxBonds) < 0)
            InterpWork::fail("peak interpretation: more than 9800 bonds with the connectivity list");
    }
    res.bonds = std::move(bonds);
    res.bondsReplaced = true;
}

}  // namespace

// Works on its arguments alone and does not touch the stored lists. A failure discards the partial
// result, but the listing lines gathered up to then are still handed back, because they are moved
// out after the catch.
InterpResult interpret(const InterpInput& in) {
    InterpResult res;
    InterpWork w;
    w.capture = in.captureListing;
    try {
        if (in.peaks.size() > static_cast<size_t>(kMaxPeaks)) InterpWork::fail("peak interpretation: more than 500 peaks");
        const Prepared pr = pkprep(w, in);
        if (!pr.tooFew) Maincl(w);
        pkback(w, in, pr, res);
        res.mode = w.mode;
        res.print = w.print;
        res.fragments = w.nf;
        for (int k = 1; k <= w.nf; ++k) res.fragmentSizes.push_back(w.sizes[static_cast<size_t>(k)]);
        res.polymericPairs = w.polymeric;
        for (int k = 1; k <= w.nf && static_cast<size_t>(k) < w.rings.size(); ++k) res.rings.push_back(w.rings[static_cast<size_t>(k)]);
        for (int g = 1; g <= w.ng; ++g) {
            const PeakGroup& gr = w.groups[static_cast<size_t>(g)];
            res.groups.push_back({gr.firstPeak, gr.lastPeak, gr.kind, gr.lastType});
        }
    } catch (const InterpFailure& f) {
        res = InterpResult{};
        res.status = -1;
        res.message = f.text;
    }
    res.lines = std::move(w.lines);
    return res;
}

// ------------------------------------------------------------ the entry

namespace {

// The interpretation's input from the structure file and the peak table.
int gatherInput(InterpInput& in, const InterpretDirectives& directives, const FixedAtoms& fixed) {
    namespace l1 = lists::l1;
    namespace l3 = lists::l3;
    namespace l5 = lists::l5;
    // Lists 1, 2 and 3 are required. List 5 is optional and adds only displacement parameters.
    if (!listPresent(1) || !listPresent(2) || !listPresent(3)) {
        reportError("peak interpretation: the cell, the symmetry or the cell content is not stored");
        return -1;
    }
    {
        const FetchedList got = fetchList(1);
        const lists::WordView v = got.view();
        for (int k = 0; k < 3; ++k) {
            in.cell[static_cast<size_t>(k)] = v.get(l1::kCell[k]);
            // The stored angles are in radians and the input wants degrees.
            in.cell[static_cast<size_t>(k) + 3] = v.get(l1::kAngles[k]) * 180.0 / 3.14159265358979323846;
        }
    }
    if (getl2() < 0) return -1;
    in.group = spaceGroup();
    {
        const FetchedList got = fetchList(3);
        const lists::WordView v = got.view();
        const int nsp = v.count(l3::kSpeciesCount), off = v.count(l3::kRecordOffset), len = v.count(l3::kRecordLength);
        // Checked before any record is read: each record must be long enough for the fields used,
        // and all of them must end within the fetched list.
        if (nsp < 1 || len < l3::sp::kLength || off + nsp * len > got.length()) {
            reportError("peak interpretation: the cell content list is damaged");
            return -1;
        }
        for (int s = 1; s <= nsp; ++s) {
            const lists::WordView r = store.view(got.first + l3::recordWord(off, len, s) - 1);
            InterpSpecies sp;
            sp.sym = r.get(l3::sp::kSymbol);
            sp.ncell = r.get(l3::sp::kInCell);
            sp.atnum = r.get(l3::sp::kAtomicNumber);
            sp.radius = r.get(l3::sp::kCovalentRadius);
            sp.neutronLength = r.get(l3::sp::kWave1);
            sp.electronKey = r.get(l3::sp::kOrder);
            in.species.push_back(sp);
        }
    }
    if (listPresent(5)) {
        const FetchedList got = fetchList(5);
        const lists::WordView v = got.view();
        const int off = v.count(l5::kAtomOffset), len = v.count(l5::kAtomLength), n = v.count(l5::kAtomCount);
        // A list 5 that fails these bounds is passed over without an error, and the run goes on
        // isotropically.
        if (off >= l5::kHeaderLength && len >= l5::atom::kLength && n >= 0 && off + n * len <= got.length()) {
            bool anyAniso = false;
            std::vector<InterpAtom> atoms;
            for (int k = 0; k < n; ++k) {
                const lists::WordView r = store.view(got.first + off + k * len);
                InterpAtom a;
                for (int q = 0; q < 6; ++q) a.b[static_cast<size_t>(q)] = r.get(l5::atom::kParams[3 + q]);
                for (int q = 0; q < 10; ++q) a.esd[static_cast<size_t>(q)] = r.get(lists::RealWord{21 + q});
                anyAniso = anyAniso || a.b[5] > 1e-5;
                atoms.push_back(a);
            }
            // Either all atoms are passed on or none. The isotropic ones must stay in the list
            // because `pkprep` matches atoms to peaks by position.
            if (anyAniso) in.atoms = std::move(atoms);
        }
    }
    in.radiation = runctl.radiation;
    in.directives = directives;
    // the residual of the last recycling cycle (a fraction; not above 0
    // before any recycling)
    in.directives.lastR = static_cast<float>(runctl.lastr);
    for (int i = 1; i <= pktab.npk; ++i) {
        InterpPeak p;
        p.x = {pktab.x[static_cast<size_t>(i)], pktab.y[static_cast<size_t>(i)], pktab.z[static_cast<size_t>(i)]};
        p.height = pktab.height[static_cast<size_t>(i)];
        p.occ = pktab.occ[static_cast<size_t>(i)];
        p.code = pktab.code[static_cast<size_t>(i)];
        p.b = pktab.b[static_cast<size_t>(i)];
        in.peaks.push_back(p);
        in.fixed.push_back(fixed.flag[static_cast<size_t>(i)]);
    }
    // A count of zero is an empty list that exists, while a negative count means there is no list.
    in.connectivity = connls.count >= 0;
    for (int k = 1; k <= connls.count && k <= Connectivity::kMaxBonds; ++k) {
        const auto& e = connls.e[static_cast<size_t>(k)];
        in.conn.push_back({e[0], e[1], e[2]});
    }
    return 0;
}

// Difference of two fractional coordinates with whole cells ignored: 0.98 and 0.02 differ by 0.04,
// not 0.96. The fixed-atom check needs this because `pkback` may shift everything by whole cells.
double cellDiff(double a, double b) {
    double d = std::fmod(a - b, 1.0);
    if (d > 0.5) d -= 1.0;
    if (d < -0.5) d += 1.0;
    return std::fabs(d);
}

}  // namespace

// All error returns come before the first write, so a failed run leaves the peak table, the bonds
// and `pkaniso` alone. Keep new checks above the write-back. `mode` is only read, so a fallback to
// mode 2 does not reach the caller.
int pkint(PeakCodes& codes, int& mode, int printLevel, const InterpretDirectives& directives,
          const FixedAtoms& fixed) {
    const int n = std::min(pktab.npk, kMaxPeaks);
    if (n < 1) {
        listing("(A)", {listDirectedLine({" No peaks to be interpretated Maincl can not run"})});
        return 0;
    }
    InterpInput in;
    in.mode = mode;
    in.print = printLevel;
    if (gatherInput(in, directives, fixed) < 0) return -1;
    const InterpResult res = interpret(in);
    if (res.status < 0) {
        reportError(res.message);
        return -1;
    }
    // The fixed atoms must come back as they went in.
    for (int i = 1; i <= n; ++i) {
        const int before = in.fixed[static_cast<size_t>(i) - 1], after = res.fixed[static_cast<size_t>(i) - 1];
        if (before != after) {
            listing("(A)", {listDirectedLine({" errore i,old,new ", i, before, after})});
            reportError("peak interpretation: the fixed-atom flag of a peak changed");
            return -1;
        }
        // Only a flag of exactly 1 holds an atom in place. It may move by up to 0.1 of the cell
        // edge along each axis before the run is refused.
        if (before != 1) continue;
        const auto& x = res.x[static_cast<size_t>(i) - 1];
        const auto& x0 = in.peaks[static_cast<size_t>(i) - 1].x;
        if (cellDiff(x[0], x0[0]) > 0.1 || cellDiff(x[1], x0[1]) > 0.1 || cellDiff(x[2], x0[2]) > 0.1) {
            const InterpPeak& p = in.peaks[static_cast<size_t>(i) - 1];
            listing("(A)", {listDirectedLine({" errore atomo ", i})});
            listing("(A)", {listDirectedLine({x[0], x[1], x[2], res.height[static_cast<size_t>(i) - 1], p.occ})});
            listing("(A)", {listDirectedLine({x0[0], x0[1], x0[2], p.height, p.occ})});
            reportError("peak interpretation: a fixed atom was moved");
            return -1;
        }
    }
    if (static_cast<int>(res.bonds.size()) > Connectivity::kMaxBonds) {
        reportError("peak interpretation: the bond list does not fit the connectivity list");
        return -1;
    }
    // Write-back.
    for (int i = 1; i <= n; ++i) {
        const size_t k = static_cast<size_t>(i) - 1;
        // The caller's codes count types from the end of the cell content, whereas the peak table
        // receives codes by cell-content index. The two must not be exchanged.
        codes[static_cast<size_t>(i)] = res.codes[k];
        lists::setPeakSite(i, static_cast<float>(res.x[k][0]), static_cast<float>(res.x[k][1]), static_cast<float>(res.x[k][2]));
        lists::setPeakHeight(i, static_cast<float>(res.height[k]));
        lists::setPeakCode(i, res.speciesCodes[k]);
    }
    // Cleared after every successful interpretation, so that parameters of an earlier anisotropic
    // run do not outlive an isotropic one.
    pkaniso = InterpretAniso{};
    if (res.aniso) {
        pkaniso.count = n;
        for (int i = 1; i <= n && static_cast<size_t>(i) <= res.anisoFlag.size(); ++i) {
            pkaniso.flag[static_cast<size_t>(i)] = static_cast<float>(res.anisoFlag[static_cast<size_t>(i) - 1]);
            for (size_t q = 0; q < 6; ++q)
                pkaniso.b[static_cast<size_t>(i)][q] = static_cast<float>(res.anisoB[static_cast<size_t>(i) - 1][q]);
        }
    }
    // Without fixed atoms the bonds handed in count for nothing.
    if (std::none_of(in.fixed.begin(), in.fixed.end(), [](int f) { return f != 0; })) lists::setBondCount(0);
    // When no new list was made, the old bonds survive if some atom is fixed, and otherwise the
    // count has just been set to 0.
    if (res.bondsReplaced) {
        lists::setBondCount(static_cast<int>(res.bonds.size()));
        for (size_t k = 0; k < res.bonds.size(); ++k)
            lists::setBond(static_cast<int>(k + 1), res.bonds[k].first, res.bonds[k].second, res.bonds[k].code);
    }
    return 0;
}

}  // namespace zix::phasing
