/*
 * Runs one peak interpretation on a shared InterpWork and supplies its output, failure and search
 * helpers. Maincl groups the peaks, applies the user's limits, builds a neighbour table and then
 * narrows it: tooclo marks contacts that are too short, bndacc keeps the distances that pass as
 * bonds, and buildFragments joins them. Each step reads what the one before left in the work
 * object, so their order is fixed. Peak arrays here count from 1 and lose their filler slot when
 * handed to the search and fragment code.
 */
#include "phasing/interp_main.h"

#include <algorithm>
#include <cmath>

#include "control/section.h"
#include "phasing/interp_groups.h"
#include "phasing/interp_report.h"

using zix::control::listing;
using zix::platform::formatRecords;
using zix::platform::FVal;

namespace zix::phasing {

void InterpWork::put(std::string_view fmt, std::initializer_list<FVal> items) {
    put(fmt, std::span<const FVal>(items.begin(), items.size()));
}

// When capturing, the formatted records are collected in lines and nothing goes to the listing.
// Both overloads end here.
void InterpWork::put(std::string_view fmt, std::span<const FVal> items) {
    if (capture) {
        std::vector<std::string> recs;
        formatRecords(fmt, items, recs);
        lines.insert(lines.end(), recs.begin(), recs.end());
    } else
        listing(fmt, items);
}

// Takes a finished line and does not treat it as a format, so quotes and brackets in it do no
// harm.
void InterpWork::text(const std::string& line) {
    if (capture)
        lines.push_back(line);
    else
        listing("(A)", {line});
}

// Does not return: the exception unwinds the whole interpretation, so callers need no status check
// after it.
void InterpWork::fail(std::string text) { throw InterpFailure{std::move(text)}; }

// Rebuilds the zero-based positions on each call, so coordinates changed since the last search are
// picked up. The result refers to this object's frame and fixed flags and must not outlive it. It
// takes the distance limits in force at the moment of the call.
NeighbourSearch InterpWork::search() {
    positions.resize(static_cast<size_t>(n));
    for (int i = 1; i <= n; ++i) positions[static_cast<size_t>(i) - 1] = peaks[static_cast<size_t>(i)].x;
    NeighbourSearch s;
    s.frame = &frame;
    s.peaks = positions;
    s.fixed = std::span<const int>(fixed).subspan(1);
    s.dmin2 = dmin2;
    s.dmax2 = dmax2;
    return s;
}

std::vector<NeighbourImage> InterpWork::images(int i, int j, int tolerance) {
    std::vector<NeighbourImage> found;
    const SearchStatus st = nbrsch(search(), i, j, tolerance, found);
    if (st.status < 0) fail(st.message);
    return found;
}

// Peak number 0 goes with the extra point argument: the search starts from the centre of fragment
// f instead of a peak.
std::vector<NeighbourImage> InterpWork::imagesNearCentre(int f, int j) {
    std::vector<NeighbourImage> found;
    const SearchStatus st = nbrsch(search(), 0, j, 0, found, &centres[static_cast<size_t>(f) - 1]);
    if (st.status < 0) fail(st.message);
    return found;
}

std::vector<NeighbourImage> InterpWork::centreImages(int f, int k) {
    // The two centres as the peaks of a search of their own.
    const std::vector<Vec3> two{centres[static_cast<size_t>(f) - 1], centres[static_cast<size_t>(k) - 1]};
    // Built by hand rather than by search(), because the peaks here are the two centres, numbered
    // 1 and 2, and the fixed flags of the real peaks do not apply to them.
    NeighbourSearch s;
    s.frame = &frame;
    s.peaks = two;
    s.dmin2 = dmin2;
    s.dmax2 = dmax2;
    std::vector<NeighbourImage> found;
    const SearchStatus st = nbrsch(s, 1, 2, 0, found);
    if (st.status < 0) fail(st.message);
    return found;
}

namespace {

int groupOf(const InterpWork& w, int p) { return w.peakGroup[static_cast<size_t>(p)]; }
bool isFixed(const InterpWork& w, int p) { return w.fixed[static_cast<size_t>(p)] == 1; }

// The flag guards the list, so a peak found too close several times is listed once, in the order
// of first discovery.
void neglect(InterpWork& w, int p) {
    if (w.isNeglected[static_cast<size_t>(p)]) return;
    w.isNeglected[static_cast<size_t>(p)] = 1;
    w.neglected.push_back(p);
}

// The peaks examined for group g.
std::vector<int> groupPeaks(const InterpWork& w, int g) {
    std::vector<int> out;
    const PeakGroup& gr = w.groups[static_cast<size_t>(g)];
    for (int i = 1; i <= w.n; ++i) {
        if (w.fixed[static_cast<size_t>(i)] < 0) continue;
        // Modes 1 and 2 go by the group's peak range, the others by the group recorded for each
        // peak.
        const bool in = w.mode <= 2 ? i >= gr.firstPeak && i <= gr.lastPeak : groupOf(w, i) == g;
        if (in) out.push_back(i);
    }
    return out;
}

// The peak neighbour table: images of every peak near every peak, searched
// up to at least 2.4 Angstrom.
void neighbours(InterpWork& w) {
    // The table reaches at least 2.4, whose square is 5.76, even when the bond limit is shorter.
    // The bond limit is put back before the status test, so later searches use it again.
    const double bond = w.dmax2;
    w.dmax2 = std::max(w.dmax2, 5.76);
    w.searchRadius = std::sqrt(w.dmax2);
    NeighbourTable table = neighbourTable(w.search(), w.nfixed > 0 ? std::span<const crystal::BondTriple>(w.conn)
                                                                    : std::span<const crystal::BondTriple>());
    w.dmax2 = bond;
    if (table.status.status < 0) InterpWork::fail(table.status.message);
    // Gives each peak a block, possibly empty, so lookups up to n stay in range.
    table.blocks.resize(static_cast<size_t>(w.n));
    w.maxNeighbours = table.largest;
    w.table = std::move(table);
}

}  // namespace

// Copies the work arrays into the zero-based form of the fragment code, computes bond angles,
// builds the fragments and brings states and sizes back with a filler in slot 0.
void buildFragments(InterpWork& w) {
    FragmentWork fw;
    fw.g = w.frame.g;
    fw.table = &w.table;
    // Moved out to avoid a copy and moved back after frgbld, ahead of the failure tests. In
    // between, w.accepted must not be read.
    fw.accepted = std::move(w.accepted);
    fw.inconsistent.assign(w.incons.begin() + 1, w.incons.end());
    fw.group.assign(w.peakGroup.begin() + 1, w.peakGroup.end());
    for (int g = 1; g <= w.ng; ++g) fw.groupKind.push_back(w.groups[static_cast<size_t>(g)].kind);
    fw.relHeight.assign(w.relh.begin() + 1, w.relh.end());
    fw.heavyLimit = w.heavyLimit;
    fw.heavyTypes = w.nheavy;
    fw.types = w.nt;
    fw.fixed.assign(w.fixed.begin() + 1, w.fixed.end());
    fw.result.assign(w.codes.begin() + 1, w.codes.end());
    bndang(fw);
    // This printout gets no access to w.lines, so it is left out while capturing.
    if (!w.capture) printBondAngles(fw, w.print);
    FragmentResult r = frgbld(fw, 1);
    w.accepted = std::move(fw.accepted);
    if (r.status.status < 0) InterpWork::fail(r.status.message);
    // The result codes keep the fragment number in their last two digits, which leaves room for
    // 99.
    if (r.count > InterpWork::kMaxFragments) InterpWork::fail("peak interpretation: more than 99 fragments");
    w.state.assign(1, 0);
    w.state.insert(w.state.end(), r.state.begin(), r.state.end());
    w.state.resize(static_cast<size_t>(w.n) + 1, 0);
    w.nf = r.count;
    w.sizes.assign(1, 0);
    w.sizes.insert(w.sizes.end(), r.size.begin(), r.size.end());
    w.sizes.resize(static_cast<size_t>(w.nf) + 1, 0);
}

// Finds contacts shorter than 0.9 times the pair minimum, 1.071 for a minimum of 1.19. Two free
// peaks are recorded as inconsistent with each other; against a fixed peak the free one is
// neglected. Must run before bndacc, which skips neglected peaks.
void tooclo(InterpWork& w) {
    w.incons.assign(static_cast<size_t>(w.n) + 1, {});
    for (int g = 1; g <= w.ng; ++g)
        for (int i : groupPeaks(w, g)) {
            std::vector<int>& list = w.incons[static_cast<size_t>(i)];
            list.clear();
            for (const NeighbourEntry& e : w.block(i)) {
                if (e.code == 0) continue;
                const int k = nbpeak(e.code);
                const bool fi = isFixed(w, i), fk = isFixed(w, k);
                if (fi && fk) continue;
                const int h = groupOf(w, k);
                if (e.dist >= 0.9 * w.pairMin[static_cast<size_t>(h)][static_cast<size_t>(g)]) continue;
                if (!fi && !fk) {
                    // Compares with the last entry only, which drops repeats when images of one
                    // peak follow each other.
                    if (list.empty() || list.back() != k) list.push_back(k);
                } else if (fi) {
                    neglect(w, k);
                } else {
                    neglect(w, i);
                }
            }
        }
}

// Chooses the neighbour entries that count as bonds. A free peak marked as neglected gets a closed
// list, which later turns its result code into the neglected mark; fixed peaks are kept
// regardless.
void bndacc(InterpWork& w) {
    w.accepted.assign(static_cast<size_t>(w.n), AcceptedList{});
    for (int g = 1; g <= w.ng; ++g)
        for (int i : groupPeaks(w, g)) {
            const bool fi = isFixed(w, i);
            if (w.isNeglected[static_cast<size_t>(i)] && !fi) {
                w.acc(i).open = false;
                continue;
            }
            w.acc(i).open = true;
            std::vector<AcceptedBond>& list = w.acc(i).bonds;
            list.clear();
            const auto& entries = w.block(i);
            for (size_t pos = 0; pos < entries.size(); ++pos) {
                const NeighbourEntry& e = entries[pos];
                if (e.code == 0) continue;
                const int k = nbpeak(e.code);
                const bool fk = isFixed(w, k);
                if (w.isNeglected[static_cast<size_t>(k)] && !fk) continue;
                const int h = groupOf(w, k);
                const double u = w.pairMin[static_cast<size_t>(h)][static_cast<size_t>(g)];
                const double top = w.pairMax[static_cast<size_t>(h)][static_cast<size_t>(g)];
                bool accept = false;
                // A fixed neighbour has no lower limit here. A fixed peak with a free neighbour
                // accepts down to 0.9 of the minimum, and two free peaks need the full minimum.
                if (fk || e.dist >= u)
                    accept = e.dist <= top;
                else if (fi)
                    accept = e.dist <= top && e.dist > 0.9 * u;
                else {
                    // Too short: a peak of a light group next to a heavy one goes.
                    if (k < i || w.groups[static_cast<size_t>(g)].kind != 1 || w.groups[static_cast<size_t>(h)].kind == 1)
                        continue;
                    neglect(w, k);
                    // Peaks before i may already have accepted k, so it is taken out of their
                    // lists. Later ones see the neglected flag.
                    for (int p = 1; p < i; ++p) {
                        auto& other = w.acc(p).bonds;
                        std::erase_if(other, [&](const AcceptedBond& b) { return nbpeak(b.code) == k; });
                    }
                    continue;
                }
                // The entry number counts from 1 and includes skipped entries, so it leads
                // straight back into the neighbour block.
                if (accept) list.push_back(AcceptedBond{static_cast<int>(pos) + 1, e.code, {}});
            }
        }
}

// Prints five neighbours to a row, with the peak number on the first row only: twelve neighbours
// make rows of 5, 5 and 2. A peak without neighbours gets no row.
void nblist(InterpWork& w, bool acceptedOnly) {
    for (int i = 1; i <= w.n; ++i) {
        std::vector<FVal> items{FVal(i)};
        std::vector<int> ints;
        std::vector<double> dists;
        auto add = [&](const NeighbourEntry& e) {
            const NeighbourCode c = nbdecv(e.code);
            ints.push_back(c.peak);
            ints.push_back(c.sign * c.op);
            dists.push_back(e.dist);
        };
        if (acceptedOnly) {
            for (const AcceptedBond& b : w.acc(i).bonds) add(w.block(i)[static_cast<size_t>(b.entry) - 1]);
        } else {
            for (const NeighbourEntry& e : w.block(i))
                if (e.code != 0) add(e);
        }
        const size_t m = dists.size();
        for (size_t k = 0; k < m; k += 5) {
            std::vector<FVal> row;
            if (k == 0) row.emplace_back(i);
            for (size_t q = k; q < std::min(m, k + 5); ++q) {
                row.emplace_back(ints[2 * q]);
                row.emplace_back(ints[2 * q + 1]);
                row.emplace_back(dists[q]);
            }
            w.put(k == 0 ? "(I4,')',5(I5,'(',I2,')',F6.2))" : "(4X,5(I5,'(',I2,')',F6.2))", std::span<const FVal>(row));
        }
    }
}

// Carries out the interpretation in sequence and leaves codes, coordinates and fragments in w. At
// least one peak is required, as the heights are scaled by the first.
void Maincl(InterpWork& w) {
    // Fixed peaks count only with a connectivity list to keep.
    w.nfixed = 0;
    for (int i = 1; i <= w.n; ++i) {
        int& f = w.fixed[static_cast<size_t>(i)];
        if (f < 0) f = 0;
        if (!w.conn.empty() && f == 1) ++w.nfixed;
    }
    w.relh.assign(static_cast<size_t>(w.n) + 1, 0.0);
    w.relhSum = 0.0;
    const double h1 = w.peaks[1].height;
    for (int i = 1; i <= w.n; ++i) {
        // Heights 200, 100 and 50 become 1, 0.5 and 0.25, and relhSum, a sum of squares, 1.3125. A
        // first height of zero gives zeros instead of a division.
        w.relh[static_cast<size_t>(i)] = h1 != 0.0 ? w.peaks[static_cast<size_t>(i)].height / h1 : 0.0;
        w.relhSum += w.relh[static_cast<size_t>(i)] * w.relh[static_cast<size_t>(i)];
    }
    w.isNeglected.assign(static_cast<size_t>(w.n) + 1, 0);
    w.neglected.clear();
    if (w.mode <= 3)
        grpset(w);
    else
        grpknw(w);
    // The user's limits have to be in place before the neighbour search, because they can extend
    // its radius.
    applyCoorEntries(w);

    neighbours(w);
    tooclo(w);
    bndacc(w);

    if (w.print > 1) listAssumedLimits(w);
    if (w.print > 2) listGroupLimits(w);
    if (w.print > 1) {
        w.put("(1X,78('-'))");
        if (w.maxNeighbours > 0) {
            w.put("(2X,'interpeak distances up to ',F5.2,/)", {w.searchRadius});
            nblist(w, false);
        }
    }
    bool anyAccepted = false;
    for (int i = 1; i <= w.n; ++i) anyAccepted = anyAccepted || !w.acc(i).bonds.empty();
    if (w.print > 2) {
        w.put("(' ')");
        if (anyAccepted) {
            w.put("(44h  accepted distances in this interpretation ,/)");
            nblist(w, true);
        } else {
            w.put("(46h no accepted distances in this interpretation ,/)");
        }
    }
    if (w.print > 1) {
        w.put("(' ')");
        w.put("(' list of unconsistent peaks  ')");
        for (int i = 1; i <= w.n; ++i) {
            const auto& list = w.incons[static_cast<size_t>(i)];
            if (list.empty()) continue;
            std::vector<FVal> items{FVal(i)};
            for (int q : list) items.emplace_back(q);
            w.put("(1X,I4,' with ',18I4)", std::span<const FVal>(items));
        }
        std::vector<FVal> items;
        for (int p : w.neglected) items.emplace_back(p);
        w.put("(/,' the following peaks have been neglected: ',9I4,/,5(20I4,/))", std::span<const FVal>(items));
    }

    buildFragments(w);

    // Result codes from the peak states: accepted peaks carry their type and
    // fragment, visited ones the negative of that; a peak without accepted
    // list (neglected) or without species is left out.
    if (w.nf > 0) {
        for (int i = 1; i <= w.n; ++i) {
            int& c = w.codes[static_cast<size_t>(i)];
            const int s = w.state[static_cast<size_t>(i)];
            if (c == kNeglectedPeak || !w.hasAcc(i)) {
                c = kNeglectedPeak;
                continue;
            }
            const int f = w.fragmentOf(s);
            // At this point c holds a type number. Type 2 in fragment 1 becomes 201 when its state
            // is above 300, otherwise -201.
            c = s > 300 ? 100 * c + f : -(100 * c + f);
        }
        frgtab(w);
        bndpts(w);
        int sw = w.print > 0 ? 0 : -1;
        frgplt(w, sw);
        frgrep(w, sw);
    } else {
        for (int i = 1; i <= w.n; ++i) {
            int& c = w.codes[static_cast<size_t>(i)];
            // Without fragments, peaks are coded as visited ones of fragment 1, type 2 giving
            // -201. Codes already negative stay.
            if (c >= 0) c = -(100 * std::abs(c)) - 1;
        }
        for (int i = 1; i <= w.n; ++i) {
            if (isFixed(w, i)) continue;
            // Brings free peaks into the unit cell, -0.25 becoming 0.75. Fixed peaks keep their
            // given position.
            for (double& x : w.peaks[static_cast<size_t>(i)].x) x -= std::floor(x);
        }
    }
    if (w.print > 0) {
        w.put("(1X,78('-'))");
        w.put("(1X,78('-'))");
        w.put("(' ')");
    }
}

}  // namespace zix::phasing
