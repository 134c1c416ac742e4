/*
 * Divides the peak table into groups that may hold the same species, and derives the distance
 * limits that decide which peaks can be bonded. One of two builders fills the shared InterpWork:
 * grpset works from the cell content and steps in peak height, grpknw from the symbols the peaks
 * already carry. Both finish by turning radii into limits per type and per pair of groups.
 * applyCoorEntries has to follow a builder, since it overwrites those limits with user values, and
 * the listing functions print whatever then stands. Types, groups and peaks count from 1, with
 * slot 0 of their vectors as filler.
 */
#include "phasing/interp_groups.h"

#include <algorithm>
#include <cmath>
#include <string>

using zix::platform::formatText;
using zix::platform::FVal;
using zix::platform::listDirectedLine;

namespace zix::phasing {

namespace {

// Slack on a sum of two radii: the lower limit is the sum less 0.35, the upper one the sum plus
// 0.41. Radii of 0.77 and 0.66 thus give 1.08 to 1.84.
constexpr double kLowerTol = 0.35;
constexpr double kUpperTol = 0.41;
// Floor under the derived lower limits of types and pairs, whatever the radii and tolerance. A
// user entry may still go below it.
constexpr double kShortestBond = 0.8;

// Appends a group and makes it the current one. The resize may move the vector and leave earlier
// PeakGroup references dangling, so callers copy what they still need beforehand and fetch groups
// again by index.
PeakGroup& newGroup(InterpWork& w) {
    if (w.ng >= InterpWork::kMaxGroups)
        InterpWork::fail("peak interpretation: more than 9 groups of peaks");
    ++w.ng;
    w.groups.resize(static_cast<size_t>(w.ng) + 1);
    return w.groups[static_cast<size_t>(w.ng)];
}

// Cut or padded to exactly two characters, so a one-letter symbol still fills an A2 field.
std::string upperSymbolPair(const std::string& s) {
    std::string t = s.substr(0, 2);
    t.resize(2, ' ');
    for (char& c : t) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return t;
}

std::string capital2(const std::string& s) {
    std::string t = s.substr(0, 2);
    t.resize(2, ' ');
    t[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(t[0])));
    return t;
}

// Type limits from the radii, pair limits from the group radii.
void typeLimits(InterpWork& w, double rmin, double rmax, double tol) {
    // A type's partner is not known here, so the range runs from the partner with the smallest
    // radius to the one with the largest. The maximum with dmin keeps the range from turning
    // inside out when the 0.8 floor applies.
    for (int t = 1; t <= w.nt; ++t) {
        SpeciesType& ty = w.types[static_cast<size_t>(t)];
        ty.dmin = std::max(ty.radius + rmin - tol, kShortestBond);
        ty.dmax = std::max(ty.radius + rmax + kUpperTol, ty.dmin);
    }
}

// Limits between groups, from the extreme radii of the types each may hold, so the type ranges of
// the groups must be final. Radii 0.66 to 0.77 in one group and 1.14 in the other give 1.45 to
// 2.32 with a tolerance of 0.35.
void pairLimits(InterpWork& w, double tol) {
    for (int g = 1; g <= w.ng; ++g) {
        PeakGroup& gr = w.groups[static_cast<size_t>(g)];
        gr.rmin = 1.0e30;
        gr.rmax = -1.0e30;
        for (int t = gr.firstType; t <= gr.lastType; ++t) {
            gr.rmin = std::min(gr.rmin, w.types[static_cast<size_t>(t)].radius);
            gr.rmax = std::max(gr.rmax, w.types[static_cast<size_t>(t)].radius);
        }
        // An empty type range would leave the 1e30 start values in place; zero radii keep the pair
        // limits finite.
        if (gr.firstType > gr.lastType) gr.rmin = gr.rmax = 0.0;
    }
    for (int g1 = 1; g1 <= w.ng; ++g1)
        for (int g2 = 1; g2 <= w.ng; ++g2) {
            const PeakGroup& a = w.groups[static_cast<size_t>(g1)];
            const PeakGroup& b = w.groups[static_cast<size_t>(g2)];
            double lo = std::max(a.rmin + b.rmin - tol, kShortestBond);
            w.pairMin[static_cast<size_t>(g1)][static_cast<size_t>(g2)] = lo;
            w.pairMax[static_cast<size_t>(g1)][static_cast<size_t>(g2)] = std::max(a.rmax + b.rmax + kUpperTol, lo);
        }
}

double heightOf(const InterpWork& w, int p) { return w.peaks[static_cast<size_t>(p)].height; }

}  // namespace

// Takes occupancies off c until nothing is left, so a partly used peak still counts as the cut.
// With full occupancies c = 2.5 gives peak 3. The result is n when the peaks run out first.
int htcut(const InterpWork& w, double c) {
    double rest = c;
    for (int i = 1; i <= w.n; ++i) {
        rest -= w.peaks[static_cast<size_t>(i)].occ;
        if (rest <= 0.0) return i;
    }
    return w.n;
}

// Sets up the types by decreasing key, then cuts the peak list where the height drops sharply
// after the expected atoms of a heavy type. The cuts presume peaks listed from high to low. Kind 1
// marks a clearly separated heavy group, kind 3 a doubtful mixture and kind 2 the light remainder.
void grpset(InterpWork& w) {
    const int nsp = static_cast<int>(w.species.size()) - 1;
    int nt = nsp;
    // A last species with a key below 1.5 gets no type unless the data are neutron data, so no
    // peaks are expected of it.
    if (nt > 0 && w.species[static_cast<size_t>(nt)].key < 1.5 && w.radiation != 1) --nt;
    w.types.assign(static_cast<size_t>(nt) + 1, SpeciesType{});
    int heavy = 0;
    double sum = 0.0;
    for (int t = 1; t <= nt; ++t) {
        const WorkSpecies& sp = w.species[static_cast<size_t>(t)];
        if (sp.key >= 11.0 && w.radiation == 0) ++heavy;
        SpeciesType& ty = w.types[static_cast<size_t>(t)];
        ty.expected = sp.ncell * w.invNgp;
        ty.radius = sp.radius;
        ty.key = sp.key;
        ty.species = t;
        ty.angleKind = 2;
        sum += ty.expected;
        // The species so far account for all n peaks. Later ones are dropped and this type keeps
        // only what fills the table: expected counts of 4, 12 and 10 against 20 peaks leave 4 for
        // the third.
        if (sum >= w.n) {
            // On the last species an excess that rounds away, such as 20.3 against 20 peaks, is
            // left as it is.
            if (std::lround(sum) == w.n && t == nt) continue;
            nt = t;
            ty.expected -= sum - w.n;
            break;
        }
    }
    w.nt = nt;
    // Removes the slots past nt, because the sorts below run to the end of the vector and would
    // mix empty types in.
    w.types.resize(static_cast<size_t>(nt) + 1);
    w.nheavy = heavy;
    if (nt < 1) InterpWork::fail("peak interpretation: the cell content holds no species for the peaks");

    // Global limits from the radii (types sorted by decreasing radius), then
    // the types in order of decreasing key.
    auto first = w.types.begin() + 1;
    std::stable_sort(first, w.types.end(), [](const SpeciesType& a, const SpeciesType& b) { return a.radius > b.radius; });
    const double rmax = w.types[1].radius, rmin = w.types[static_cast<size_t>(nt)].radius;
    // Squared limits for the neighbour searches. A smallest radius of 0.77 gives a lower distance
    // of 1.19, stored as 1.4161. The user's maximum replaces the derived one only when it exceeds
    // 0.5.
    w.dmin2 = std::pow(2.0 * rmin - kLowerTol, 2);
    w.dmax2 = w.dmaxDirective > 0.5 ? w.dmaxDirective * w.dmaxDirective : std::pow(2.0 * rmax + kUpperTol, 2);
    // Key order puts the heavy types at positions 1 to heavy, which the loops below rely on. The
    // radius order was needed only to read off rmax and rmin.
    std::stable_sort(first, w.types.end(), [](const SpeciesType& a, const SpeciesType& b) { return a.key > b.key; });
    for (int t = 1; t <= nt; ++t) {
        SpeciesType& ty = w.types[static_cast<size_t>(t)];
        // How far a heavy type's key stands above the next one, 35 over 8 being 4.375. The last
        // type has no successor and uses its own key.
        if (t <= heavy)
            ty.ratio = t < nt ? ty.key / w.types[static_cast<size_t>(t) + 1].key : ty.key;
        else
            ty.ratio = 0.0;
        if (w.species[static_cast<size_t>(t)].atnum > 18.0) ty.angleKind = 1;
    }
    typeLimits(w, rmin, rmax, kLowerTol);

    // Groups: one to start with; each clear height break after the peaks of a
    // heavy type closes one.
    w.ng = 0;
    w.groups.assign(1, PeakGroup{});
    {
        PeakGroup& g = newGroup(w);
        g.firstType = 1;
        g.lastType = nt;
        g.firstPeak = 1;
        g.lastPeak = w.n;
        g.kind = 2;
    }
    // pcut holds the peak at which types 1 to t are used up, thr the height ratio demanded at that
    // cut. Both are needed again after the loop if the last heavy type leaves its group open.
    std::vector<int> pcut(static_cast<size_t>(nt) + 2, 0);
    std::vector<double> thr(static_cast<size_t>(nt) + 2, 0.0);
    bool lastClosed = false;
    double cum = 0.0;
    for (int t = 1; t <= heavy; ++t) {
        const SpeciesType& ty = w.types[static_cast<size_t>(t)];
        cum += ty.expected;
        const int p = htcut(w, cum);
        pcut[static_cast<size_t>(t)] = p;
        lastClosed = false;
        // Keys this close together are not tested for a height step; the type stays in the open
        // group and its thr remains 0.
        if (ty.ratio < 1.35) continue;
        // The demanded step grows more slowly than the key ratio: 4.375 asks for about 2.14
        // between the heights of peak p and the next.
        thr[static_cast<size_t>(t)] = 0.222 * ty.ratio + 1.167;
        if (p >= w.n) continue;  // no peak after the cut to compare with
        const double ratio = heightOf(w, p) / heightOf(w, p + 1);
        if (thr[static_cast<size_t>(t)] > ratio) continue;
        PeakGroup& g = w.groups[static_cast<size_t>(w.ng)];
        g.lastType = t;
        g.lastPeak = p;
        g.kind = 1;
        // If two heavy types are used up at the same peak, the second group would start after its
        // own end; it is given a single peak instead.
        if (g.firstPeak > g.lastPeak) {
            if (w.print > 1) w.put("(' Possible error in the unit cell content')");
            g.lastPeak = g.firstPeak;
        }
        const int nextPeak = p + 1;
        PeakGroup& ng = newGroup(w);
        ng.firstType = t + 1;
        ng.lastType = nt;
        ng.firstPeak = nextPeak;
        ng.lastPeak = w.n;
        ng.kind = 2;
        lastClosed = true;
    }
    const bool allHeavy = heavy == nt;
    // The last heavy type showed no clear step, so the open group still mixes types. The strongest
    // key step in it is chosen, and leading peaks that stand clear of the first peak past that cut
    // are split off as a firm heavy group.
    if (heavy > 0 && !lastClosed) {
        const int cur = w.ng;
        PeakGroup& g = w.groups[static_cast<size_t>(cur)];
        int s = 0;
        double best = 0.0;
        for (int t = g.firstType; t <= heavy; ++t) {
            if (pcut[static_cast<size_t>(t)] <= 1) continue;
            if (w.types[static_cast<size_t>(t)].ratio > best) {
                best = w.types[static_cast<size_t>(t)].ratio;
                s = t;
            }
        }
        if (s == 0) s = g.firstType;
        g.kind = 3;
        g.lastType = heavy;
        g.lastPeak = pcut[static_cast<size_t>(heavy)];
        const int ps = pcut[static_cast<size_t>(s)];
        // Peaks at or below this height are not clearly above the first peak past the cut. With a
        // factor of 1.6 and a height of 30 there, the limit is 48, so among heights 100, 90 and 40
        // the third is the first doubtful one.
        const double limit = ps + 1 <= w.n && s <= nt ? heightOf(w, ps + 1) * thr[static_cast<size_t>(s)] : 0.0;
        int found = 0;
        for (int p = g.firstPeak; p <= ps; ++p)
            if (heightOf(w, p) <= limit) {
                found = p;
                break;
            }
        if (found > 0) {
            int target = cur;
            // Firm peaks ahead of the doubtful one keep the current group, and the doubtful ones
            // get a new group. Without firm peaks the current group itself becomes the doubtful
            // one.
            if (g.firstPeak <= found - 1) {
                g.lastType = s;
                g.lastPeak = found - 1;
                g.kind = 1;
                newGroup(w);
                target = w.ng;
            }
            PeakGroup& t = w.groups[static_cast<size_t>(target)];
            t.kind = 3;
            t.firstPeak = found;
            t.lastPeak = allHeavy ? w.n : pcut[static_cast<size_t>(heavy)];
            // A doubtful peak may still belong to a type of the group before it or to the first
            // light type, so the type range overlaps in both directions.
            t.firstType = target == 1 ? 1 : w.groups[static_cast<size_t>(target) - 1].firstType;
            t.lastType = allHeavy ? heavy : heavy + 1;
        } else if (g.lastPeak >= w.n) {
            g.lastType = nt;
        }
        PeakGroup& last = w.groups[static_cast<size_t>(w.ng)];
        if (!allHeavy && last.lastPeak < w.n) {
            // Read before newGroup, which may move the group that last refers to.
            const int after = last.lastPeak + 1;
            PeakGroup& lg = newGroup(w);
            lg.firstType = heavy + 1;
            lg.lastType = nt;
            lg.firstPeak = after;
            lg.lastPeak = w.n;
            lg.kind = 2;
        }
    } else if (heavy > 0 && lastClosed) {
        // The final step opened a group for types after nt, which do not exist. It is removed and
        // its peaks return to the group before.
        if (allHeavy) {
            w.groups.pop_back();
            --w.ng;
            w.groups[static_cast<size_t>(w.ng)].lastPeak = w.n;
        } else {
            PeakGroup& g = w.groups[static_cast<size_t>(w.ng)];
            g.lastType = nt;
            g.lastPeak = w.n;
            g.kind = 2;
        }
    }
    // Whichever branch ran, the groups must reach peak n, or the tail of the table would be left
    // without a group.
    w.groups[static_cast<size_t>(w.ng)].lastPeak = w.n;

    // Masks, peak groups, first result codes and the heavy-peak limit.
    w.typeMask.assign(static_cast<size_t>(nt) + 1, 0);
    w.peakGroup.assign(static_cast<size_t>(w.n) + 1, 0);
    w.heavyLimit = 1;
    for (int g = 1; g <= w.ng; ++g) {
        const PeakGroup& gr = w.groups[static_cast<size_t>(g)];
        // Each group owns one decimal digit of the mask, so a type allowed in groups 1 and 2 gets
        // 11.
        int pow10 = 1;
        for (int k = 1; k < g; ++k) pow10 *= 10;
        for (int t = std::max(gr.firstType, 1); t <= std::min(gr.lastType, nt); ++t) w.typeMask[static_cast<size_t>(t)] += pow10;
        for (int p = std::max(gr.firstPeak, 1); p <= std::min(gr.lastPeak, w.n); ++p) {
            w.peakGroup[static_cast<size_t>(p)] = g;
            // The first guess is the last type of the group, the one with the smallest key. Peaks
            // already marked as neglected keep that mark.
            if (w.codes[static_cast<size_t>(p)] != kNeglectedPeak) w.codes[static_cast<size_t>(p)] = gr.lastType;
        }
        // Groups are visited in ascending order, so this ends as the last peak of the last kind 1
        // group, or stays 1 without one.
        if (gr.kind == 1) w.heavyLimit = gr.lastPeak;
    }
    pairLimits(w, kLowerTol);
    // Outside X-ray data no type counts as heavy, so one group of kind 2 arrives here. A single
    // type with atomic number above 18 turns it into kind 1, while heavyLimit, already set, stays
    // 1.
    if (w.radiation != 0)
        for (int g = 1; g <= w.ng; ++g) {
            PeakGroup& gr = w.groups[static_cast<size_t>(g)];
            for (int t = gr.firstType; t <= gr.lastType; ++t)
                if (w.species[static_cast<size_t>(w.types[static_cast<size_t>(t)].species)].atnum > 18.0) gr.kind = 1;
        }
}

// Makes one type and one group for each species that some peak carries, so type and group numbers
// coincide. Peaks of a species need not be adjacent: firstPeak and lastPeak only bracket them, and
// peakGroup tells which ones belong.
void grpknw(InterpWork& w) {
    // A lastR between 0 and 0.15 widens the lower tolerance to 0.54 and puts the types in angle
    // kind 1. Zero counts as no value.
    const bool lowR = w.lastR > 0.0 && w.lastR < 0.15;
    const double tol = lowR ? 0.54 : kLowerTol;
    const int nsp = static_cast<int>(w.species.size()) - 1;
    auto carried = [&](int s) {
        for (int i = 1; i <= w.n; ++i)
            if (w.peaks[static_cast<size_t>(i)].sym.substr(0, 2) == w.species[static_cast<size_t>(s)].sym.substr(0, 2)) return true;
        return false;
    };
    // Only species without peaks are taken off, so nt is at least the number of groups made below,
    // and the later minimum with ng yields the last group.
    int nt = nsp;
    for (int s = 1; s <= nsp; ++s)
        if (w.species[static_cast<size_t>(s)].sym.substr(0, 2) == "h " && !carried(s)) --nt;
    w.ng = 0;
    w.groups.assign(1, PeakGroup{});
    w.types.assign(1, SpeciesType{});
    w.peakGroup.assign(static_cast<size_t>(w.n) + 1, 0);
    w.nheavy = 0;
    for (int s = 1; s <= nsp; ++s) {
        const WorkSpecies& sp = w.species[static_cast<size_t>(s)];
        // Counted before the test for peaks, so a heavy species that no peak carries is included.
        if (sp.key >= 11.0 && w.radiation == 0) ++w.nheavy;
        if (!carried(s)) continue;
        SpeciesType ty;
        ty.radius = sp.radius;
        ty.key = sp.key;
        ty.species = s;
        ty.angleKind = lowR || sp.atnum > 18.0 ? 1 : 2;
        PeakGroup& g = newGroup(w);
        // Pushed right after newGroup, which keeps both vectors in step and lets ng serve as the
        // type number.
        w.types.push_back(ty);
        g.firstType = g.lastType = w.ng;
        g.kind = ty.angleKind;
        double occ = 0.0;
        for (int i = 1; i <= w.n; ++i) {
            if (w.peaks[static_cast<size_t>(i)].sym.substr(0, 2) != sp.sym.substr(0, 2)) continue;
            if (g.firstPeak == 0) g.firstPeak = i;
            g.lastPeak = i;
            occ += w.peaks[static_cast<size_t>(i)].occ;
            w.peakGroup[static_cast<size_t>(i)] = w.ng;
        }
        // Here the expected count is the occupancy actually found, not a figure from the cell
        // content.
        w.types.back().expected = occ;
    }
    if (w.ng == 0) {
        if (w.print >= 0) w.put("(' Given peaks cannot be recognized ')");
        InterpWork::fail("Given peaks cannot be recognized");
    }
    w.nt = w.ng;
    // A peak of no known species goes with the last group.
    for (int i = 1; i <= w.n; ++i)
        if (w.peakGroup[static_cast<size_t>(i)] == 0) w.peakGroup[static_cast<size_t>(i)] = std::min(nt, w.ng);
    double rmin = 1.0e30, rmax = -1.0e30;
    for (int t = 1; t <= w.nt; ++t) {
        rmin = std::min(rmin, w.types[static_cast<size_t>(t)].radius);
        rmax = std::max(rmax, w.types[static_cast<size_t>(t)].radius);
    }
    w.dmin2 = std::pow(2.0 * rmin - tol, 2);
    w.dmax2 = std::pow(2.0 * rmax + kUpperTol, 2);
    typeLimits(w, rmin, rmax, tol);
    w.typeMask.assign(static_cast<size_t>(w.nt) + 1, 0);
    int pow10 = 1;
    for (int g = 1; g <= w.ng; ++g, pow10 *= 10) w.typeMask[static_cast<size_t>(g)] = pow10;
    w.heavyLimit = 1;
    pairLimits(w, tol);
}

// Must run before the neighbour table is built, since it may enlarge the search radius. An entry
// whose species has no type is passed over.
void applyCoorEntries(InterpWork& w) {
    for (const InterpWork::Coor& e : w.coor) {
        int t = 0;
        for (int k = 1; k <= w.nt; ++k)
            if (w.types[static_cast<size_t>(k)].species == e.species && e.species > 0) t = k;
        if (t == 0) continue;
        for (int g = 1; g <= w.ng; ++g) {
            PeakGroup& gr = w.groups[static_cast<size_t>(g)];
            if (t < gr.firstType || t > gr.lastType) continue;
            // In modes 1 to 3 a group takes conditions for one species, the one with the lower
            // number. With species 2 in place an entry for 3 is refused, while one for 1 takes
            // over; the message names the loser. In modes 4 and 5 a later entry simply overwrites.
            if (w.mode <= 3 && gr.userSpecies != 0) {
                const int shown = e.species >= gr.userSpecies ? e.species : gr.userSpecies;
                w.put("(1X,'input conditions about the ',A2,' specie can not be ','applied',/)",
                      {w.species[static_cast<size_t>(shown)].sym});
                if (e.species >= gr.userSpecies) continue;
            }
            gr.userSpecies = e.species;
            SpeciesType& ty = w.types[static_cast<size_t>(t)];
            // Distances up to 0.3 count as not given and leave the derived limit standing.
            if (e.dmin > 0.3) ty.dmin = e.dmin;
            if (e.dmax > 0.3) ty.dmax = e.dmax;
            if (e.kind >= 1 && e.kind <= 3) gr.kind = e.kind;
            for (int g2 = 1; g2 <= w.ng; ++g2) {
                auto& lo1 = w.pairMin[static_cast<size_t>(g)][static_cast<size_t>(g2)];
                auto& lo2 = w.pairMin[static_cast<size_t>(g2)][static_cast<size_t>(g)];
                auto& hi1 = w.pairMax[static_cast<size_t>(g)][static_cast<size_t>(g2)];
                auto& hi2 = w.pairMax[static_cast<size_t>(g2)][static_cast<size_t>(g)];
                // The search must reach every bond the limits admit.
                const double reach = std::max(hi1, e.dmax > 0.3 ? e.dmax : 0.0);
                // The radius is only raised: with 1.95 in force, an entry maximum of 2.6 brings
                // dmax2 to 6.76.
                if (std::sqrt(w.dmax2) < reach) w.dmax2 = reach * reach;
                if (e.dmin > 0.3) lo1 = lo2 = e.dmin;
                if (e.dmax > 0.3) hi1 = hi2 = e.dmax;
            }
        }
    }
}

void listAssumedLimits(InterpWork& w) {
    if (w.radiation == 0)
        w.put("(/,1X,'Assumed atomic parameters and limits for',' interatomic bonds and angles',/,16X,"
              "'   (interspecies and intraspecies)',/,/,23X,'distances',12X,'angles',7X,'  atomic  ',4X,'user',/,"
              "1X,'type',3X,'radius',4X,'minimum   maximum',4X,'minimum  maximum',4X,'number',4X,'conditions',/)");
    else
        w.put("(/,1X,'Assumed atomic parameters and limits for',' interatomic bonds and angles',/,16X,"
              "'   (interspecies and intraspecies)',/,/,23X,'distances',12X,'angles',7X,' effective ',4X,'user',/,"
              "1X,'type',3X,'radius',4X,'minimum   maximum',4X,'minimum  maximum',4X,'lenght',4X,'conditions',/)");
    for (int t = 1; t <= w.nt; ++t) {
        const SpeciesType& ty = w.types[static_cast<size_t>(t)];
        // With modes 1 to 3 a type that expects no peaks gets no row.
        if (ty.expected <= 0.0 && w.mode <= 3) continue;
        const WorkSpecies& sp = w.species[static_cast<size_t>(ty.species)];
        bool user = sp.radiusGiven;
        // The user mark appears if either the radius was given or an entry names the species.
        for (const InterpWork::Coor& e : w.coor) user = user || e.species == ty.species;
        const AngleRange& ang = kAngleKinds[std::clamp(ty.angleKind, 1, 3) - 1];
        w.put("(2X,A2,F9.3,1X,2F10.2,1X,2F10.2,F10.3,8X,A2)",
              {upperSymbolPair(sp.sym), ty.radius, ty.dmin, ty.dmax, static_cast<double>(ang.min), static_cast<double>(ang.max), ty.key,
               user ? "* " : "  "});
    }
}

void listGroupLimits(InterpWork& w) {
    w.put("(' ')");
    w.put("(' ')");
    w.text(listDirectedLine({" Tentative of peak labelling in terms of atomic", " species"}));
    w.put("(/,'  group',3X,'   peaks',3X,'   possible    ',3X,' species',3X,'  range of ')");
    w.put("(' number',3X,'included',2X,'chemical species',3X,'assigned',3X,'bond angles')");
    for (int g = 1; g <= w.ng; ++g) {
        const PeakGroup& gr = w.groups[static_cast<size_t>(g)];
        int count = 0;
        // Counted through peakGroup rather than the peak range, which may also span peaks of other
        // groups.
        for (int i = 1; i <= w.n; ++i) count += w.peakGroup[static_cast<size_t>(i)] == g;
        std::string text;
        if (gr.kind == 3) {
            text = "    any        ";
        } else {
            for (int t = gr.firstType; t <= gr.lastType && t <= w.nt; ++t)
                text += capital2(w.species[static_cast<size_t>(w.types[static_cast<size_t>(t)].species)].sym) + " ";
            // Each type takes three characters, so the field shows five types and cuts off the
            // rest.
            text.resize(15, ' ');
        }
        // Shown as assigned is the group's last type, the same one grpset writes into the codes.
        // The clamp keeps the index valid for an empty type range.
        const int lt = std::clamp(gr.lastType, 1, w.nt);
        const AngleRange& ang = kAngleKinds[std::clamp(gr.kind, 1, 3) - 1];
        w.put("(1X,I4,4X,3X,I3,6X,A15,3X,2X,A2,3X,4X,F4.0,' - ',F4.0)",
              {g, count, text, upperSymbolPair(w.species[static_cast<size_t>(w.types[static_cast<size_t>(lt)].species)].sym),
               static_cast<double>(ang.min), static_cast<double>(ang.max)});
    }
    w.put("(/,' range of bond distances used to build fragments')");
    // Prints columns c1 to c2 of the pair limits. The table is symmetric, so cells below the
    // diagonal stay blank.
    auto block = [&](int c1, int c2, int rows) {
        std::vector<FVal> head;
        std::vector<int> cols;
        for (int c = c1; c <= c2; ++c) cols.push_back(c);
        for (int& c : cols) {
            head.emplace_back(" group");
            head.emplace_back(c);
        }
        w.put("(3X,'group',8(6X,A6,I2,1X))", std::span<const FVal>(head));
        for (int r = 1; r <= rows; ++r) {
            std::vector<std::string> cells;
            for (int c = c1; c <= c2; ++c) {
                if (c < r) {
                    cells.emplace_back(15, ' ');
                    continue;
                }
                cells.push_back(formatText("(2X,'(',F4.1,' -',F4.1,' )')",
                                       {w.pairMin[static_cast<size_t>(r)][static_cast<size_t>(c)],
                                        w.pairMax[static_cast<size_t>(r)][static_cast<size_t>(c)]}));
            }
            std::vector<FVal> items{FVal(r)};
            for (const std::string& s : cells) items.emplace_back(s);
            w.put("(2X,I4,2X,8A15)", std::span<const FVal>(items));
        }
    };
    // Six groups print as columns 1 to 4 with four rows, then columns 5 and 6 with six rows.
    const int first = std::min(4, w.ng);
    block(1, first, first);
    if (w.ng > 4) block(5, w.ng, w.ng);
}

}  // namespace zix::phasing
