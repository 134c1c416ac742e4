/*
 * Turns the peaks of a map into a trial atom list, computes structure factors on it and maps the
 * outcome back onto the peak table. Both kernels work on their own copy: they settle which entries
 * keep a code, scale the occupancies for the trial, reduce the codes to bare species numbers,
 * recount the atoms and only then call the structure factors. Afterwards the signed codes and the
 * unscaled occupancies come back from a saved copy, while entries dropped on the way stay at code
 * 0. Peak entries count from 1, and entry 0 of the B values holds the overall B. A code is species
 * x 100 plus a two-digit flag, with a sign, until it is reduced for the trial.
 */
#include "phasing/recycling_steps.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/format.h"
#include "relations/emit.h"

using zix::lists::PeakTable;
using zix::lists::SpaceGroup;
using zix::platform::FVal;
using zix::platform::listDirectedLine;

namespace zix::phasing {

using relations::emit;

namespace {

// Slack for sums of atoms per cell, so that a peak which just fills the content still counts
// although its float occupancy is rounded.
constexpr double kTwelfth = 1.0 / 12.0;

inline size_t u(int i) { return static_cast<size_t>(i); }

// Codes 203 and -203 both give species 2; a code below 100 in size gives 0, no species.
int speciesOf(int code) { return std::abs(code) / 100; }

// Two blanks for a species out of range keep the A2 column of the listing formats in place.
std::string symbolOf(const RecyclingStepInput& in, int sp) {
    return sp >= 1 && sp <= static_cast<int>(in.symbol.size()) ? in.symbol[u(sp - 1)] : "  ";
}

// A species out of range reads as 0, which the callers treat as no weight or no radius.
double speciesValue(const std::vector<double>& v, int sp) {
    return sp >= 1 && sp <= static_cast<int>(v.size()) ? v[u(sp - 1)] : 0.0;
}

int speciesAtnum(const RecyclingStepInput& in, int sp) {
    return sp >= 1 && sp <= static_cast<int>(in.sf.species.size()) ? in.sf.species[u(sp - 1)].atnum : 0;
}

// The table's entries as the structure factors' atoms (codes already
// reduced to species numbers).
std::vector<SfAtom> atomsOf(const PeakTable& t) {
    std::vector<SfAtom> atoms(u(t.npk));
    for (int i = 1; i <= t.npk; ++i) {
        SfAtom& a = atoms[u(i - 1)];
        a.site = {t.x[u(i)], t.y[u(i)], t.z[u(i)]};
        a.occ = t.occ[u(i)];
        a.b = t.b[u(i)];
        // A negative code would end up as species 0 here, so the kernels must strip the sign
        // before the table is passed on.
        a.species = std::max(t.code[u(i)], 0);
    }
    return atoms;
}

// Runs the structure factors on the table and takes back coordinates, B
// values, removed species and the overall B.
RecsfResult structureFactors(PeakTable& t, const RecyclingStepInput& in, RecsfMode mode, int ncyc, int atomCount) {
    // The input is const and may serve again, so the run words and atoms are set on a copy.
    RecsfInput sf = in.sf;
    sf.mode = mode;
    sf.cycle = in.mode;
    sf.ncyc = ncyc;
    sf.atoms = atomsOf(t);
    sf.overallB = t.b[0];
    sf.atomCount = atomCount;
    // Restriction codes matter only when positions are refined. They are pushed in the order of
    // the atoms, one triple for each; without a siteCodes function the list stays empty.
    sf.siteCodes.clear();
    if (mode >= xyzOnly && in.siteCodes)
        for (const SfAtom& a : sf.atoms) sf.siteCodes.push_back(in.siteCodes(a));
    RecsfResult res = recsfKernel(sf);
    // On a break the table keeps its trial values, and nothing of the unfinished result is copied
    // in.
    if (res.stop != 0) return res;
    for (int i = 1; i <= t.npk; ++i) {
        const SfAtom& a = res.atoms[u(i - 1)];
        t.x[u(i)] = static_cast<float>(a.site.x);
        t.y[u(i)] = static_cast<float>(a.site.y);
        t.z[u(i)] = static_cast<float>(a.site.z);
        t.b[u(i)] = static_cast<float>(a.b);
        // Only a removal is taken over from the result; any other species number stays as the
        // table has it.
        if (a.species == 0) t.code[u(i)] = 0;
    }
    t.b[0] = static_cast<float>(res.overallB);
    return res;
}

}  // namespace

int generalMultiplicity(const SpaceGroup& g) { return (1 + g.centric) * g.nsym * g.points(); }

int firstAtomSpecies(const std::vector<SfSpecies>& species, int radiation) {
    return !species.empty() && species[0].atnum == 1 && radiation == 0 ? 2 : 1;
}

// With X-ray data and a content of H 40, C 32, O 8 the sum starts at species 2 and gives 40. If
// hydrogen is the only species the loop does not run and the result is 0.
int expectedAtoms(const std::vector<SfSpecies>& species, int radiation) {
    int n = 0;
    for (size_t j = u(firstAtomSpecies(species, radiation) - 1); j < species.size(); ++j) n += species[j].ncell;
    return n;
}

int ghstct(const PeakTable& t, int& atomCount, int printLevel, std::vector<std::string>& lines) {
    int a = 0;
    for (int i = 1; i <= t.npk; ++i)
        if (t.code[u(i)] != 0) ++a;
    // With no coded entry left, atomCount keeps its former value although the function returns 0.
    if (a > 0) {
        const int ghosts = atomCount - a;
        atomCount = a;
        if (printLevel > 1 && ghosts > 0) lines.push_back(listDirectedLine({ghosts, " ghost(s) rejected"}));
    }
    return a;
}

// Ranks the peaks against the cell content, turns rank and height into trial occupancies, and runs
// one structure-factor pass with the surviving peaks set to the last species, unless a known
// fragment is being used.
RecyclingStepResult rcstp1Kernel(const RecyclingStepInput& in) {
    RecyclingStepResult out;
    out.table = in.table;
    PeakTable& t = out.table;
    out.atomCount = in.sf.atomCount;
    const int nsp = static_cast<int>(in.sf.species.size());
    const int mg = generalMultiplicity(in.sf.group);
    const int ncell = expectedAtoms(in.sf.species, in.sf.radiation);
    const bool xray = in.sf.radiation == 0;

    // 3. Peaks counted as atoms until the content is filled; saved codes.
    const PeakTable saved = t;
    double q = 0.0;
    int kc = 0, n0 = 0;
    bool filling = true;
    for (int i = 1; i <= t.npk; ++i) {
        // Uncoded entries are counted to the end of the table, so the loop must go on after the
        // content is full; ns below depends on the complete n0.
        if (t.code[u(i)] == 0) {
            ++n0;
            continue;
        }
        if (!filling) continue;
        // Occupancy times general multiplicity is the number of atoms in the cell. With
        // multiplicity 8 and content 40, five peaks of occupancy 1 reach 40 and give kc = 5; the
        // sixth makes 48 and ends the filling.
        q += t.occ[u(i)] * mg;
        if (q - ncell < kTwelfth)
            ++kc;
        else
            filling = false;
    }
    const int ns = t.npk - n0;
    // 4. The K-th peak with a species and its height.
    int r = 0;
    // If no peak fits the content, kc is 0 and r stays 0, so every coded peak is weighted through
    // its height relative to the first coded one.
    double hr = 0.0;
    for (int i = 1, j = 0; i <= t.npk; ++i) {
        if (t.code[u(i)] == 0) continue;
        if (hr == 0.0) hr = t.height[u(i)];  // without K the first one serves
        if (++j == kc) {
            r = i;
            hr = t.height[u(i)];
            break;
        }
    }
    // 5. Weights by rank and height.
    std::vector<double> weight(u(t.npk + 1), 0.0);
    for (int i = 1, j = 0; i <= t.npk; ++i) {
        if (t.code[u(i)] == 0) continue;
        ++j;
        // Falls from 0.8 for the first coded peak to 0.8 / sqrt(ns) for the last: with ns = 16, j
        // = 13 gives 0.8 x sqrt(4 / 16) = 0.4. Uncoded entries do not advance j. There is no
        // division by zero, since a coded entry means ns is at least 1.
        const double frank = 0.8 * std::sqrt(static_cast<double>(ns - j + 1) / ns);
        const bool negative = t.code[u(i)] < 0;
        // Up to the K-th peak a positive code keeps full weight and a negative one is reduced by
        // rank. Beyond it the height relative to hr counts as well, so a positive peak half as
        // high as hr gets 0.33.
        if (i <= r)
            weight[u(i)] = negative ? frank : 1.0;
        else
            weight[u(i)] = (hr > 0.0 ? 0.667 * t.height[u(i)] / hr : 0.0) * (negative ? frank : 1.0);
    }
    // 6. Relative heights.
    int first = 0, lastSp = 0;
    for (int i = 1; i <= t.npk; ++i)
        if (t.code[u(i)] != 0) {
            if (first == 0) first = i;
            lastSp = speciesOf(t.code[u(i)]);
        }
    const double h1 = t.npk >= 1 ? t.height[1] : 0.0;
    // The reference species is that of peak 1, or of the first coded peak when peak 1 has no code.
    const int s1 = t.npk >= 1 && t.code[1] != 0 ? speciesOf(t.code[1]) : (first > 0 ? speciesOf(t.code[u(first)]) : 0);
    const double w1 = speciesValue(in.weight, s1);
    // Ratio of the last coded peak's scattering weight to the reference, times 0.667. Weights 6
    // and 16 give 0.25; if the reference has no weight, plain 0.667 is used.
    const double rho = w1 > 0.0 ? 0.667 * speciesValue(in.weight, lastSp) / w1 : 0.667;
    std::vector<double> rh(u(t.npk + 1), 0.0);
    double href = 0.0;
    for (int i = 1; i <= t.npk; ++i) {
        if (t.code[u(i)] == 0) continue;
        // Once a peak has fallen below rho, the later ones are scaled from it by a square root,
        // which lets them fade more slowly. With rho 0.667 and h1 100, heights 90, 60, 30 give
        // 0.9, 0.667 and 0.667 x sqrt(0.5) = 0.47.
        if (href > 0.0) {
            rh[u(i)] = rho * std::sqrt(std::max(0.0, t.height[u(i)] / href));
            continue;
        }
        rh[u(i)] = h1 > 0.0 ? t.height[u(i)] / h1 : 0.0;
        if (rh[u(i)] < rho) {
            href = t.height[u(i)];
            rh[u(i)] = rho;
            if (href <= 0.0) href = -1.0;  // later peaks then get no height
        }
    }
    // 7. Species, occupancies and the peaks too weak to count.
    const bool knownFragment = in.fragmentAtoms != 0 && in.mode == 2;
    const int zLast = nsp > 0 ? in.sf.species[u(nsp - 1)].atnum : 0;
    for (int i = 1; i <= t.npk; ++i) {
        if (t.code[u(i)] == 0) continue;
        t.code[u(i)] = speciesOf(t.code[u(i)]);
        if (knownFragment) continue;
        t.occ[u(i)] = static_cast<float>(t.occ[u(i)] * rh[u(i)] * weight[u(i)]);
        // The species is not decided in this phase: each coded peak enters the trial as the last
        // species, and its saved code returns after the pass.
        if (t.code[u(i)] > 0) t.code[u(i)] = nsp;
        // The peak's share of the last species' atomic number. With Z 8, relative height 0.4 and
        // weight 0.3 it is 0.96, below one electron, and the peak is dropped for X-ray data.
        const double e = zLast * rh[u(i)] * weight[u(i)];
        if (e < 1.0 && xray) {
            t.code[u(i)] = 0;
            if (in.printLevel > 2)
                emit(out.lines, "(' atom ',I3,' rejected',6F10.5)",
                     {i, static_cast<double>(saved.occ[u(i)]), static_cast<double>(t.height[u(i)]), weight[u(i)],
                      rh[u(i)], rho, e});
        }
    }
    // 8., 9. Atom count and structure factors.
    ghstct(t, out.atomCount, in.printLevel, out.lines);
    out.sf = structureFactors(t, in, sfOnly, 1, out.atomCount);
    // The table goes back here with trial occupancies and bare species numbers, so a caller must
    // not store it when stop is 1.
    if (out.sf.stop != 0) {
        out.stop = 1;
        return out;
    }
    // 10. Codes and occupancies put back.
    for (int i = 1; i <= t.npk; ++i) {
        // Only entries still coded get their old code, which keeps rejected peaks out. The
        // occupancies return for all entries, as the scaled ones were meant for this pass alone.
        if (t.code[u(i)] != 0) t.code[u(i)] = saved.code[u(i)];
        t.occ[u(i)] = saved.occ[u(i)];
    }
    return out;
}

// Gives each peak, from the top down, the first species in rank order that has enough atoms left
// and whose expected height fits. Peaks beyond k, and peaks that fit nowhere, keep the species
// they came with.
void spasgn(PeakTable& t, int k, const RecyclingStepInput& in) {
    const int nsp = static_cast<int>(in.sf.species.size());
    // Without species there is nothing to hand out, and species[0] below must exist.
    if (nsp == 0) return;
    const bool xray = in.sf.radiation == 0;
    const int mg = generalMultiplicity(in.sf.group);
    double lo = 0.6, hi = 1.4;
    // At a low residual the height window opens: its lower edge drops to 0.4 and its upper edge
    // hardly limits any more.
    if (in.r < 0.2) lo = 0.4, hi = 10000.0;
    // Species by rank: rank 1 is the last species of the content.
    const int dprime = in.sf.species[0].atnum == 1 && xray ? 1 : 0;
    // Hydrogen as species 1 has the last rank, so shortening the range by one is enough to leave
    // it out for X-ray data.
    const int ranks = nsp - dprime;
    std::vector<int> count(u(nsp + 1), 0);
    std::vector<double> w(u(nsp + 1), 0.0);
    for (int rank = 1; rank <= nsp; ++rank) {
        // With nsp 4, rank 1 is species 4 and rank 4 is species 1; the same formula turns a rank
        // back into a species at the end.
        const int sp = nsp - rank + 1;
        const SfSpecies& s = in.sf.species[u(sp - 1)];
        count[u(rank)] = s.ncell;
        w[u(rank)] = s.atnum > 1 ? s.atnum : (xray ? 0.0 : speciesValue(in.weight, sp));
    }
    const double h1 = t.npk >= 1 ? t.height[1] : 0.0;
    std::vector<int> rankOf(u(t.npk + 1), 0);
    for (int i = 1; i <= t.npk; ++i)
        if (t.code[u(i)] != 0) rankOf[u(i)] = nsp - speciesOf(t.code[u(i)]) + 1;
    for (int i = 1; i <= std::min(k, t.npk); ++i) {
        if (t.code[u(i)] == 0) continue;
        // Atoms per cell that this peak uses up: occupancy 0.5 with multiplicity 8 takes 4.
        const int m = static_cast<int>(std::lround(t.occ[u(i)] * mg));
        bool exhausted = false;
        for (int rank = 1; rank <= ranks; ++rank) {
            exhausted = false;
            if (count[u(rank)] == 0) continue;
            if (count[u(rank)] - m < 0) {
                exhausted = true;
                continue;
            }
            // The atoms are taken before the height test and returned below on a misfit, so a rank
            // that was merely tried loses none.
            count[u(rank)] -= m;
            // Height expected for this rank, scaled from the top peak by scattering weight. With
            // weights 8 and 16 and h1 200 it is 100, and the usual window runs from 60 to 140. A
            // rank of almost no weight is taken without the test.
            const double he = w[1] > 0.0 ? w[u(rank)] / w[1] * h1 : 0.0;
            const double h = t.height[u(i)];
            if ((lo * he < h && h < hi * he) || w[u(rank)] < 0.01) {
                rankOf[u(i)] = rank;
                break;
            }
            count[u(rank)] += m;
        }
        if (exhausted) break;  // no counts left for any later peak
    }
    for (int i = 1; i <= t.npk; ++i) {
        const int c = t.code[u(i)];
        if (c == 0) continue;
        const int flag = std::abs(c) % 100;
        // The species part is rebuilt from the rank while flag and sign stay: nsp 4, rank 1 and
        // flag 1 give 401.
        const int code = (nsp - rankOf[u(i)] + 1) * 100 + flag;
        t.code[u(i)] = c < 0 ? -code : code;
    }
}

// Compares each coded peak with its nearest later coded neighbour only, so one value of i removes
// at most one entry and always the later one. Entries removed earlier in the pass are skipped on
// both sides.
void shrtct(PeakTable& t, const RecyclingStepInput& in, std::vector<std::string>& lines) {
    const auto metric = cellMetricWords(in.sf.cell);
    for (int i = 1; i < t.npk; ++i) {
        if (t.code[u(i)] == 0) continue;
        const lists::Fractional pi{t.x[u(i)], t.y[u(i)], t.z[u(i)]};
        double dmin = 9999.0;
        // Entries start at 1, so 0 can stand for no neighbour found.
        int nearest = 0;
        for (int j = i + 1; j <= t.npk; ++j) {
            if (t.code[u(j)] == 0) continue;
            const double d = imageDistance(pi, lists::Fractional{t.x[u(j)], t.y[u(j)], t.z[u(j)]}, in.sf.group, metric);
            if (d < dmin) {
                dmin = d;
                nearest = j;
            }
        }
        if (nearest == 0) continue;
        const int si = speciesOf(t.code[u(i)]), sj = speciesOf(t.code[u(nearest)]);
        // Radii of 0.8 and 0.7 give a limit of 1.0: a neighbour at 0.9 is rejected, one at 1.2
        // stays.
        const double limit = speciesValue(in.radius, si) + speciesValue(in.radius, sj) - 0.5;
        const bool rejected = limit > dmin;
        if (rejected) t.code[u(nearest)] = 0;
        if (in.printLevel > 0)
            emit(lines, "(2(' ',A2,I4),2F10.4,2X,A8)",
                 {symbolOf(in, si), i, symbolOf(in, sj), nearest, limit, dmin, rejected ? "rejected" : "        "});
    }
    if (in.printLevel >= 1) {
        std::vector<FVal> items;
        std::vector<int> values;
        values.reserve(u(2 * t.npk));
        for (int i = 1; i <= t.npk; ++i) {
            values.push_back(i);
            values.push_back(t.code[u(i)]);
        }
        for (int v : values) items.emplace_back(v);
        // Five pairs of entry number and code a line; 1h) is a Hollerith constant that prints the
        // closing bracket.
        emit(lines, "(5(i4,1h),i5,5x))", items);
    }
}

// Pairs old atoms with new ones in the order of the old list, each new atom at most once, then
// moves the new atoms onto their partners. Codes and heights of the new table are not changed.
void lstcmp(PeakTable& t, const RecyclingStepInput& in, std::vector<std::string>& lines) {
    const PeakTable& old = in.previous;
    const auto metric = cellMetricWords(in.sf.cell);
    auto entryLine = [&](const PeakTable& p, int i) {
        const int sp = speciesOf(p.code[u(i)]);
        const double h = p.height[u(i)], x = p.x[u(i)], y = p.y[u(i)], z = p.z[u(i)];
        if (sp != 0)
            emit(lines, "(2x,a2,i5,f8.1,3f10.3)", {symbolOf(in, sp), i, h, x, y, z});
        else
            emit(lines, "(2x,2x,i5,f8.1,3f10.3)", {i, h, x, y, z});
    };
    if (in.printLevel >= 3) {
        lines.push_back(listDirectedLine({" vecchia lista "}));
        for (int i = 1; i <= old.npk; ++i) entryLine(old, i);
        lines.push_back(listDirectedLine({" nuova lista "}));
        for (int i = 1; i <= t.npk; ++i) entryLine(t, i);
    }
    const double overallB = t.b[0];
    std::vector<int> match(u(t.npk + 1), 0);
    // New atoms without a partner end up with the overall B.
    std::vector<double> newB(u(t.npk + 1), overallB);
    for (int i = 1; i <= old.npk; ++i) {
        const int so = speciesOf(old.code[u(i)]);
        if (so == 0) continue;
        const lists::Fractional po{old.x[u(i)], old.y[u(i)], old.z[u(i)]};
        double dmin = 9999.0;
        int nearest = 0;
        for (int j = 1; j <= t.npk; ++j) {
            // A new atom already paired is out of reach, so an earlier old atom has first choice.
            if (t.code[u(j)] == 0 || match[u(j)] > 0) continue;
            const double d = imageDistance(po, lists::Fractional{t.x[u(j)], t.y[u(j)], t.z[u(j)]}, in.sf.group, metric);
            if (d < in.dmin && d < dmin) {
                dmin = d;
                nearest = j;
            }
        }
        if (nearest == 0) continue;
        match[u(nearest)] = i;
        const int sn = speciesOf(t.code[u(nearest)]);
        if (sn == so) {
            newB[u(nearest)] = old.b[u(i)];
        } else {
            const int zo = speciesAtnum(in, so), zn = speciesAtnum(in, sn);
            // When the species differs, the old B is scaled by the atomic numbers and averaged
            // with the overall B: B 4 going from Z 8 to Z 16 gives 2, and with an overall B of 3
            // the result is 2.5.
            newB[u(nearest)] = zn > 0 ? (old.b[u(i)] * zo / zn + overallB) / 2.0 : overallB;
            if (in.printLevel > 2)
                emit(lines, "(' Era ',A2,I4,F5.0,F7.3,5F8.3,'  e sara'' ',A2,I4,F5.0,F7.3,5F8.3)",
                     {symbolOf(in, so), i, static_cast<double>(zo), static_cast<double>(old.b[u(i)]),
                      static_cast<double>(old.x[u(i)]), static_cast<double>(old.y[u(i)]),
                      static_cast<double>(old.z[u(i)]), static_cast<double>(old.height[u(i)]),
                      static_cast<double>(old.occ[u(i)]), symbolOf(in, sn), nearest, static_cast<double>(zn),
                      newB[u(nearest)], static_cast<double>(t.x[u(nearest)]), static_cast<double>(t.y[u(nearest)]),
                      static_cast<double>(t.z[u(nearest)]), static_cast<double>(t.height[u(nearest)]),
                      static_cast<double>(t.occ[u(nearest)])});
        }
    }
    for (int j = 1; j <= t.npk; ++j) {
        if (t.code[u(j)] == 0) continue;
        const int i = match[u(j)];
        if (in.printLevel > 2) {
            const int sn = speciesOf(t.code[u(j)]);
            if (i > 0)
                emit(lines, "(2X,A2,I4,4F10.3,10X,A2,I4,4F10.3,10X)",
                     {symbolOf(in, sn), j, static_cast<double>(t.x[u(j)]), static_cast<double>(t.y[u(j)]),
                      static_cast<double>(t.z[u(j)]), newB[u(j)], symbolOf(in, speciesOf(old.code[u(i)])), i,
                      static_cast<double>(old.x[u(i)]), static_cast<double>(old.y[u(i)]),
                      static_cast<double>(old.z[u(i)]), static_cast<double>(old.b[u(i)])});
            else
                emit(lines, "(2X,A2,I4,4F10.3,10X)",
                     {symbolOf(in, sn), j, static_cast<double>(t.x[u(j)]), static_cast<double>(t.y[u(j)]),
                      static_cast<double>(t.z[u(j)]), newB[u(j)]});
        }
        // The listing above shows the new site next to the old one, so it has to be written before
        // the carry-over replaces the new coordinates.
        t.b[u(j)] = static_cast<float>(newB[u(j)]);
        if (i > 0) {
            t.x[u(j)] = old.x[u(i)];
            t.y[u(j)] = old.y[u(i)];
            t.z[u(j)] = old.z[u(i)];
            t.occ[u(j)] = old.occ[u(i)];
        }
    }
}

// Assigns species afresh, cleans up contacts, ties the atoms to the previous cycle and refines
// positions and B values. Unlike the first phase, it returns moved coordinates and a new species
// assignment.
RecyclingStepResult rcstp2Kernel(const RecyclingStepInput& in) {
    RecyclingStepResult out;
    out.table = in.table;
    PeakTable& t = out.table;
    out.atomCount = in.sf.atomCount;
    const int mg = generalMultiplicity(in.sf.group);
    const int d = firstAtomSpecies(in.sf.species, in.sf.radiation);
    const int ncell = expectedAtoms(in.sf.species, in.sf.radiation);
    const bool xray = in.sf.radiation == 0;

    // 2. Every peak an atom of the first species; K from the content.
    for (int i = 1; i <= t.npk; ++i) t.code[u(i)] = 100 * d + 1;
    double q = 0.0;
    int kc = 0;
    for (int i = 1; i <= t.npk && q <= ncell; ++i) {
        q += t.occ[u(i)] * mg;
        // kc is the last peak whose running sum still fits the content; when not even the first
        // fits, all peaks are treated as inside it.
        if (q - ncell < kTwelfth) kc = i;
    }
    const int k = kc == 0 ? t.npk : kc;
    // 3. Species, short contacts, the previous cycle's atoms.
    spasgn(t, k, in);
    // The contact limits depend on the species, so this follows spasgn. It precedes lstcmp so that
    // a rejected peak cannot claim an old atom.
    shrtct(t, in, out.lines);
    if (in.sf.recyclingState != 1) lstcmp(t, in, out.lines);
    // 4. Mean height of up to three peaks of peak K's species, from K upwards.
    double hsum = 0.0;
    int hn = 0;
    if (k >= 1 && k <= t.npk) {
        const int sk = speciesOf(t.code[u(k)]);
        for (int i = k; i >= 1 && hn < 3; --i)
            if (t.code[u(i)] != 0 && speciesOf(t.code[u(i)]) == sk) {
                hsum += t.height[u(i)];
                ++hn;
            }
    }
    // If peak K lost its code to a short contact, no height is summed and invH is 0, which drops
    // all coded peaks beyond K.
    const double invH = hsum > 0.0 ? hn / hsum : 0.0;
    // 5. Occupancies from heights beyond K.
    const PeakTable saved = t;
    const double cubeR = std::cbrt(std::max(in.r, 0.0));
    for (int i = 1; i <= t.npk; ++i) {
        const int sp = speciesOf(t.code[u(i)]);
        double f1 = 1.0;
        if (t.code[u(i)] != 0) {
            if (i > k) {
                // With R 0.216 the cube root is 0.6: a peak beyond K at 0.8 of the mean height
                // gets 0.48 of its occupancy, while one at 0.4 gets 0.24 and is dropped for X-ray
                // data. For other radiation it stays with the small occupancy.
                f1 = cubeR * t.height[u(i)] * invH;
                if (f1 <= 0.3 && xray) f1 = 0.0;
            }
            // The exact comparison works because the cut above assigns 0.0 itself.
            if (f1 == 0.0) t.code[u(i)] = 0;
            const double oldOcc = t.occ[u(i)];
            t.occ[u(i)] = static_cast<float>(t.occ[u(i)] * f1);
            if (t.code[u(i)] != 0) t.code[u(i)] = sp;
            if (in.printLevel > 1)
                emit(out.lines, "(I4,')',2X,A2,2X,F8.1,4F10.3,F10.8,F6.2,F8.4,3F8.4)",
                     {i, symbolOf(in, sp), static_cast<double>(t.height[u(i)]), 1.0, invH, 100.0 * in.r, 0.333, f1,
                      oldOcc, static_cast<double>(t.occ[u(i)]), f1});
        } else if (in.printLevel > 1) {
            emit(out.lines, "(I4,')',6X,F8.1,4F10.3,F10.8,F6.2,F8.4,3F8.4)",
                 {i, static_cast<double>(t.height[u(i)]), 1.0, invH, 100.0 * in.r, 0.333, f1,
                  static_cast<double>(t.occ[u(i)]), static_cast<double>(t.occ[u(i)]), f1});
        }
    }
    // 6. Atom count and the least squares.
    ghstct(t, out.atomCount, in.printLevel, out.lines);
    out.sf = structureFactors(t, in, xyzAndB, 7, out.atomCount);
    if (out.sf.stop != 0) {
        out.stop = 1;
        return out;
    }
    // The refinement can remove atoms, so its count replaces the one from ghstct.
    out.atomCount = out.sf.atomCount;
    // 7. Codes with their saved sign and flag, occupancies put back.
    for (int i = 1; i <= t.npk; ++i) {
        if (t.code[u(i)] != 0) {
            const int c = saved.code[u(i)];
            // The saved copy was taken after assignment and carry-over, so its sign, flag and
            // occupancy belong to this cycle. Coordinates and B values stay as refined.
            const int code = t.code[u(i)] * 100 + std::abs(c) % 100;
            t.code[u(i)] = c < 0 ? -code : code;
        }
        t.occ[u(i)] = saved.occ[u(i)];
    }
    return out;
}

}  // namespace zix::phasing
