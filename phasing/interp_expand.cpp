/*
 * Moves the peaks of a structure model onto symmetry images so that bonded peaks lie side by side.
 * frgexp drives the work in three stages: it grows each fragment from a seed or from its rings,
 * shifts later fragments next to earlier ones, then places the peaks that were not accepted. For
 * rings it calls polchk, which walks the members through polscn and collects bonds that close only
 * through symmetry. nearim picks the image, and movpk writes the new position into the shared
 * InterpWork. Codes, sizes and link tables must be filled beforehand, and each stage relies on
 * positions left by the one before.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "phasing/interp_report.h"

using zix::platform::FVal;

namespace zix::phasing {

namespace {

// Once the list is full, further pairs are dropped without notice and the walk goes on.
constexpr int kMaxPolymericPairs = 200;
// Has to stay above any ring count, because marks from 3 to 39 are read as branch peaks not yet
// entered.
constexpr int kEnteredBranch = 40;

// State of the ring walk of one fragment.
struct RingWalk {
    int k = 0;
    // 0 is outside the rings, 2 an unvisited ring peak, 3 to 39 an unvisited branch peak and 40 an
    // entered branch. Negative marks are peaks already walked: -2 for plain ones, -3 for branches.
    std::vector<int> mark;   // 1..n
    std::vector<int> stack;  // peaks, the start of a walk negated
    std::vector<std::array<int, 2>> pairs;
};

// The range test comes first, so p may be any integer, including 0 for "no peak".
bool isFixed(const InterpWork& w, int p) { return p >= 1 && p <= w.n && w.fixed[static_cast<size_t>(p)] == 1; }

int groupCode(const InterpWork& w, int p) { return w.codes[static_cast<size_t>(p)]; }

// A positive code marks an accepted peak and its last two digits give the fragment: 203 belongs to
// fragment 3, while -203 belongs to none here.
bool inFragment(const InterpWork& w, int p, int k) {
    const int c = groupCode(w, p);
    return c > 0 && c % 100 == k;
}

// Call it only when im.moved is 1, which implies that an image was found and its code can be
// unpacked.
void moveToImage(InterpWork& w, int j, const NearImage& im) {
    const NeighbourCode c = nbdecv(im.code);
    movpk(w, j, im.position, c.op, c.sign);
}

bool pairListed(const RingWalk& rw, int a, int b) {
    return std::any_of(rw.pairs.begin(), rw.pairs.end(),
                       [&](const std::array<int, 2>& p) { return (p[0] == a && p[1] == b) || (p[0] == b && p[1] == a); });
}

// Next member of the walk from the current member c (walk start ws).
int polscn(InterpWork& w, RingWalk& rw, int ws, int c) {
    const InterpWork::Member* m = w.member(rw.k, c);
    if (m == nullptr || m->links.empty()) return 0;
    int r = ws;
    int chosen = 0;
    double chosenScore = 0.0;
    std::vector<double> earlier;
    // Within a walk the entry below the top of the stack is the peak before c. Leaving it out
    // stops the walk from stepping straight back; abs undoes the negated walk starts.
    const int excluded = rw.stack.size() >= 2 ? std::abs(rw.stack[rw.stack.size() - 2]) : 0;
    for (int link : m->links) {
        // A link packs the peak number and one further digit: 124 is peak 12 with digit 4.
        const int q = link / 10;
        if (q < 1 || q > w.n || rw.mark[static_cast<size_t>(q)] == 0) continue;
        if (excluded != 0 && q == excluded) continue;
        if (q == ws) r = c;
        // Stays true for a peak linked to itself: that bond leads to its own symmetry copy, so it
        // can be listed without an image search.
        bool differs = true;
        double dist = 0.0;
        if (q != c) {
            const NearImage im = nearim(w, r, q);
            differs = im.moved == 1;
            dist = im.distance;
        }
        const int mq = rw.mark[static_cast<size_t>(q)];
        // A negative mark means q has already been walked. If the bond needs another image of it,
        // the ring cannot close within the present copy.
        if (differs && mq < 0 && static_cast<int>(rw.pairs.size()) < kMaxPolymericPairs && !pairListed(rw, c, q))
            rw.pairs.push_back({c, q});
        if (q != c && mq > 0) {
            // The extra 100 lets unvisited peaks win over entered branches: an entered branch at
            // 1.5 scores 101.5 and gives way to a fresh peak at 2.0.
            const double score = dist + (mq == kEnteredBranch ? 100.0 : 0.0);
            if (mq == kEnteredBranch && !earlier.empty()) continue;
            if (chosen == 0) {
                chosen = q;
                chosenScore = score;
            } else if (std::any_of(earlier.begin(), earlier.end(), [&](double e) { return score < e; })) {
                chosen = q;
                chosenScore = score;
            }
            earlier.push_back(score);
        }
    }
    (void)chosenScore;
    return chosen;
}

// Walks the ring members of fragment k, moving each next to the member it
// was reached from, and lists the ring bonds that close only through symmetry.
void polchk(InterpWork& w, int k, RingData& rd) {
    RingWalk rw;
    rw.k = k;
    rw.mark.assign(static_cast<size_t>(w.n) + 1, 0);
    int start = 0;
    // Fixed peaks cannot move, so the walk has to begin beside one. A fixed ring member is
    // preferred to a fixed peak elsewhere.
    if (w.nfixed > 0) {
        for (int p = 1; p <= w.n && start == 0; ++p)
            if (isFixed(w, p) && rd.counts[static_cast<size_t>(p)] > 1) start = p;
        for (int p = 1; p <= w.n && start == 0; ++p)
            if (isFixed(w, p)) start = p;
    }
    int t = 0;
    for (int p = 1; p <= w.n; ++p) {
        const int c = rd.counts[static_cast<size_t>(p)];
        rw.mark[static_cast<size_t>(p)] = c <= 1 ? 0 : c;
        t = std::max(t, rw.mark[static_cast<size_t>(p)]);
    }
    // t is the mark the scan looks for. It begins at the highest count, but at no less than 3 when
    // the rings have branch peaks.
    t = std::max(t, rd.branch.empty() ? 2 : 3);
    if (start != 0) {
        // Only the first peak with mark t is brought next to the fixed one. The scan below starts
        // with that same peak, so the rest of the ring follows it.
        for (int p = 1; p <= w.n; ++p)
            if (rw.mark[static_cast<size_t>(p)] == t) {
                const NearImage im = nearim(w, start, p);
                if (im.moved == 1 && !isFixed(w, p)) moveToImage(w, p, im);
                break;
            }
    }
    // Every step changes a mark or advances the scan; the guard only stops a
    // walk that a damaged link table could keep going.
    long long guard = 64LL * (w.n + 1) * (w.n + 1) + 1000;
    int u = 1;
    bool done = false;
    while (!done) {
        int p = 0;
        for (int q = u; q <= w.n; ++q)
            if (rw.mark[static_cast<size_t>(q)] == t) {
                p = q;
                break;
            }
        // With no peak left at mark t, the scan goes on to entered branches and then to finished
        // ones: 3, 40, -3, end. Rings without branches end directly at 2.
        if (p == 0) {
            if (t == -3 || t == 2) break;
            t = t == kEnteredBranch ? -3 : kEnteredBranch;
            u = 1;
            continue;
        }
        int& mp = rw.mark[static_cast<size_t>(p)];
        if (t == kEnteredBranch) {
            // A second start from an entered branch uses it up. It is stacked negated to show
            // where a new walk begins.
            mp = -3;
            rw.stack.push_back(-p);
        } else if (t >= 3 && t < kEnteredBranch) {
            mp = kEnteredBranch;
            rw.stack.push_back(p);
            t = kEnteredBranch;
        } else if (t == 2) {
            mp = -2;
            rw.stack.push_back(p);
        }
        int c = p;
        for (;;) {
            if (--guard < 0) InterpWork::fail("peak interpretation: the ring walk of a fragment does not end");
            const int v = polscn(w, rw, p, c);
            if (v == 0) {
                // At a dead end, a scan of finished branches moves on past p, a ring without
                // branches is complete, and otherwise the scan restarts at peak 1 for entered
                // branches.
                if (t == -3) {
                    u = p + 1;
                    if (p >= w.n) done = true;
                } else if (t == 2) {
                    done = true;
                } else {
                    u = 1;
                }
                break;
            }
            // A finished branch still had an open neighbour, so the next scan must look for
            // entered branches again.
            if (t == -3) t = kEnteredBranch;
            const NearImage im = nearim(w, c, v);
            int& mv = rw.mark[static_cast<size_t>(v)];
            // Reaching an entered branch closes this walk. That peak was placed earlier, so it is
            // neither moved nor stacked again.
            if (mv == kEnteredBranch) {
                mv = -3;
                u = 1;
                break;
            }
            // The image is measured from c, which already stands in its final place, so the chain
            // stays connected. Fixed peaks are walked through but never moved.
            if (im.moved == 1 && !isFixed(w, v)) moveToImage(w, v, im);
            if (mv >= 3 && mv < kEnteredBranch)
                mv = kEnteredBranch;
            else if (mv == 2)
                mv = -2;
            rw.stack.push_back(v);
            c = v;
        }
    }
    // frgexp takes a count of 2 as placed, so walked branch peaks with higher counts are brought
    // down to 2.
    for (int p = 1; p <= w.n; ++p) {
        const int m = rw.mark[static_cast<size_t>(p)];
        if (m == -2 || m == -3) rd.counts[static_cast<size_t>(p)] = 2;
    }
    // A pair listed twice closes within one copy after all.
    std::vector<std::array<int, 2>> kept;
    for (size_t a = 0; a < rw.pairs.size(); ++a) {
        int twice = 0;
        for (size_t b = 0; b < rw.pairs.size(); ++b)
            if (a != b && ((rw.pairs[a][0] == rw.pairs[b][0] && rw.pairs[a][1] == rw.pairs[b][1]) ||
                           (rw.pairs[a][0] == rw.pairs[b][1] && rw.pairs[a][1] == rw.pairs[b][0])))
                ++twice;
        if (twice == 0) kept.push_back(rw.pairs[a]);
    }
    if (!kept.empty() && w.print >= 1) {
        std::vector<FVal> items;
        for (const auto& pr : kept) {
            items.emplace_back(pr[0]);
            items.emplace_back(pr[1]);
        }
        w.put("(1X,'interpretation finds a polimeric structure through',' bond(s) ',3(2I3,4X),/,3(8(2I3,4X),/))",
              std::span<const FVal>(items));
    }
    // Appended rather than assigned, because frgexp clears the list once and then gathers the
    // bonds of all fragments in it.
    w.polymeric.insert(w.polymeric.end(), kept.begin(), kept.end());
}

// The image nearest to the central point among those of one search.
NeighbourImage nearestImage(const std::vector<NeighbourImage>& images, bool& found) {
    // Callers must test found: with an empty list the returned image is only a default object.
    // Among equal distances the last one wins.
    found = false;
    NeighbourImage best;
    double bound = 1.0e6;
    for (const NeighbourImage& im : images)
        if (im.d2 <= bound) {
            bound = im.d2;
            best = im;
            found = true;
        }
    return best;
}

}  // namespace

// Finds the image of peak j nearest to the current position of peak i and changes no peak itself.
// The result therefore depends on i having been placed first.
NearImage nearim(InterpWork& w, int i, int j) {
    NearImage out;
    double bound = 100000.0;
    for (const NeighbourImage& im : w.images(i, j, 0))
        if (im.d2 <= bound) {
            bound = im.d2;
            out.found = true;
            out.code = im.code;
            out.position = im.image;
            // Rounding can leave a squared distance slightly below zero, which sqrt would turn
            // into NaN.
            out.distance = std::sqrt(std::max(0.0, im.d2));
        }
    if (!out.found) return out;
    const Vec3& xj = w.peaks[static_cast<size_t>(j)].x;
    // The tolerance absorbs rounding: 0.2500 against 0.2504 counts as the same place, 0.2500
    // against 1.2500 as moved.
    for (size_t a = 0; a < 3; ++a)
        if (std::fabs(out.position[a] - xj[a]) > 0.001) out.moved = 1;
    return out;
}

void movpk(InterpWork& w, int j, const Vec3& position, int op, int sign) {
    (void)sign;
    w.peaks[static_cast<size_t>(j)].x = position;
    if (w.aniso) movani(w, j, op);
}

// Turns the displacement tensor with the rotation of operation op, counted from 1. Translations
// and an inversion leave such a tensor unchanged, so neither is passed in.
void movani(InterpWork& w, int j, int op) {
    if (op < 1 || op > static_cast<int>(w.frame.ops.size())) return;
    WorkPeak& pk = w.peaks[static_cast<size_t>(j)];
    // The last component serves as the test for an anisotropic peak. Written as a negation, it
    // also turns away NaN.
    if (!(pk.bij[4] > 1e-5)) return;
    const lists::Mat33& r = w.frame.ops[static_cast<size_t>(op) - 1].r;
    // The first of the six components lives in b and the other five in bij; they must go in and
    // come back in the same order.
    const std::array<double, 6> b = crystal::anitrf(r, {pk.b, pk.bij[0], pk.bij[1], pk.bij[2], pk.bij[3], pk.bij[4]});
    pk.b = b[0];
    for (size_t k = 0; k < 5; ++k) pk.bij[k] = b[k + 1];
    // E.s.d.s follow the axes they belong to; they stay positive.
    const Vec3 sx = crystal::rowmv3(r, {pk.esd[0], pk.esd[1], pk.esd[2]});
    for (size_t k = 0; k < 3; ++k) pk.esd[k] = std::fabs(sx[k]);
    // Slots 0 to 2 hold the errors of the position, slots 3 to 8 those of the six tensor
    // components.
    const std::array<double, 6> sb =
        crystal::anitrf(r, {pk.esd[3], pk.esd[4], pk.esd[5], pk.esd[6], pk.esd[7], pk.esd[8]});
    for (size_t k = 0; k < 6; ++k) pk.esd[k + 3] = std::fabs(sb[k]);
}

void frgexp(InterpWork& w) {
    const int n = w.n;
    // 0 is a peak of no concern to the current fragment, 1 one waiting to be placed, 2 one already
    // placed.
    std::vector<int> mark(static_cast<size_t>(n) + 1, 0);
    // Centres are stored from index 0, so fragment k is at k - 1, while sizes and rings are
    // indexed by k itself.
    w.centres.assign(static_cast<size_t>(w.nf), Vec3{});
    const double keep = w.dmax2;
    // Widened for the whole routine and restored on the last line; a return added in between would
    // leave the large value in w.
    w.dmax2 = 10000.0;
    w.polymeric.clear();
    w.rings.assign(static_cast<size_t>(w.nf) + 1, {});

    // Stage 1: each fragment grows bond by bond from a seed (or along its rings).
    for (int k = 1; k <= w.nf; ++k) {
        const int size = w.sizes[static_cast<size_t>(k)];
        if (size == 0) continue;
        for (int p = 1; p <= n; ++p)
            if (mark[static_cast<size_t>(p)] != 2) mark[static_cast<size_t>(p)] = inFragment(w, p, k) ? 1 : 0;
        Vec3 sum{};
        auto addSum = [&](const Vec3& x) {
            for (size_t a = 0; a < 3; ++a) sum[a] += x[a];
        };
        RingData rd = ringfd(w, k, false);
        w.rings[static_cast<size_t>(k)] = rd.ring;
        bool seeded = false;
        if (!rd.ring.empty()) {
            polchk(w, k, rd);
            // Runs after polchk, so the sum takes the positions to which the ring peaks were
            // moved.
            for (int p = 1; p <= n; ++p)
                if (mark[static_cast<size_t>(p)] == 1 && (rd.counts[static_cast<size_t>(p)] == 2 || isFixed(w, p))) {
                    mark[static_cast<size_t>(p)] = 2;
                    addSum(w.peaks[static_cast<size_t>(p)].x);
                }
            seeded = true;
        }
        // One pass may not be enough when a chain runs against the numbering. For 5-4-3 seeded at
        // 5, the first pass places 4, the second places 3 and the third finds nothing and ends the
        // loop.
        for (bool placed = true; placed;) {
            placed = false;
            for (int j = 1; j <= n; ++j) {
                // Without rings one peak starts the growth: the first waiting one, or the first
                // fixed one if the model has fixed peaks.
                if (!seeded && mark[static_cast<size_t>(j)] == 1 && (isFixed(w, j) || w.nfixed == 0)) {
                    seeded = true;
                    mark[static_cast<size_t>(j)] = 2;
                    addSum(w.peaks[static_cast<size_t>(j)].x);
                    placed = true;
                }
                if (mark[static_cast<size_t>(j)] != 2 || !inFragment(w, j, k)) continue;
                const InterpWork::Member* m = w.member(k, j);
                if (m == nullptr) continue;
                for (int link : m->links) {
                    // Only links ending in 0 carry the growth: 120 leads to peak 12, 124 is passed
                    // over.
                    if (link % 10 != 0) continue;
                    const int q = link / 10;
                    if (q < 1 || q > n || isFixed(w, q) || mark[static_cast<size_t>(q)] != 1) continue;
                    const NearImage im = nearim(w, j, q);
                    if (im.moved == 1) moveToImage(w, q, im);
                    addSum(w.peaks[static_cast<size_t>(q)].x);
                    mark[static_cast<size_t>(q)] = 2;
                    placed = true;
                }
            }
        }
        for (size_t a = 0; a < 3; ++a) w.centres[static_cast<size_t>(k) - 1][a] = sum[a] / size;
    }

    // Stage 2: each later fragment moves as a whole next to an earlier one.
    for (int k = 2; k <= w.nf; ++k) {
        if (w.sizes[static_cast<size_t>(k)] == 0) continue;
        bool any = false;
        NeighbourImage best;
        double bound = 1.0e6;
        // Only fragments with lower numbers are compared, since their positions are already final.
        for (int j = 1; j < k; ++j) {
            if (w.sizes[static_cast<size_t>(j)] == 0) continue;
            for (const NeighbourImage& im : w.centreImages(j, k))
                if (im.d2 <= bound) {
                    bound = im.d2;
                    best = im;
                    any = true;
                }
        }
        // Without a usable image the fragment keeps the place and centre it got in stage 1.
        if (!any || best.code == 0) continue;
        const NeighbourCode c = nbdecv(best.code);
        if (c.op < 1 || c.op > static_cast<int>(w.frame.ops.size())) continue;
        const SymmetryOperator& op = w.frame.ops[static_cast<size_t>(c.op) - 1];
        const Vec3& tq = w.frame.lattice.t[static_cast<size_t>(std::max(c.lattice, 1)) - 1];
        Vec3 sum{};
        for (int p = 1; p <= n; ++p) {
            if (!inFragment(w, p, k)) continue;
            if (!isFixed(w, p)) {
                const Vec3 r = crystal::rowmv3(op.r, w.peaks[static_cast<size_t>(p)].x);
                Vec3 x{};
                // One operation serves the whole fragment, which keeps its shape. With sign -1,
                // rotated coordinate 0.2, translation 0.5, shift 1 and no lattice part, the result
                // is -0.7 + 1 = 0.3.
                for (size_t a = 0; a < 3; ++a) x[a] = c.sign * (r[a] + op.t[a]) + best.shift[a] + tq[a];
                movpk(w, p, x, c.op, c.sign);
            }
            // Fixed peaks stay put but still count towards the centre.
            for (size_t a = 0; a < 3; ++a) sum[a] += w.peaks[static_cast<size_t>(p)].x[a];
        }
        // Later fragments are measured against this centre, so it must follow the move.
        for (size_t a = 0; a < 3; ++a) w.centres[static_cast<size_t>(k) - 1][a] = sum[a] / w.sizes[static_cast<size_t>(k)];
    }

    // Stage 3: peaks not accepted go next to their nearest placed neighbour,
    // or else next to the nearest fragment centre.
    for (int i = 1; i <= n; ++i) {
        int& code = w.codes[static_cast<size_t>(i)];
        if (code > 0 || isFixed(w, i)) continue;
        int q = 0;
        double bound = 1.0e6;
        for (const NeighbourEntry& e : w.block(i)) {
            if (e.code == 0) continue;
            const int p = nbpeak(e.code);
            // Peaks moved in this stage do not receive mark 2, so they never serve as anchors for
            // one another.
            if (p < 1 || p > n || !(mark[static_cast<size_t>(p)] == 2 || isFixed(w, p))) continue;
            if (e.dist < bound) {
                bound = e.dist;
                q = p;
            }
        }
        // Keeps the hundreds and replaces the fragment digits: -304 gives 300, and next to
        // fragment 2 the code becomes -302.
        const int typeDigits = 100 * (std::abs(code) / 100);
        bool found = false;
        NeighbourImage im;
        int fragment = 0;
        if (q != 0) {
            // The anchor may be a fixed peak with a negative code, hence abs before the digits are
            // taken.
            fragment = std::abs(groupCode(w, q)) % 100;
            im = nearestImage(w.images(q, i, 0), found);
        } else {
            double best = 1.0e6;
            for (int f = 1; f <= w.nf; ++f) {
                if (w.sizes[static_cast<size_t>(f)] == 0) continue;
                bool got = false;
                const NeighbourImage cand = nearestImage(w.imagesNearCentre(f, i), got);
                if (got && cand.d2 <= best) {
                    best = cand.d2;
                    im = cand;
                    fragment = f;
                    found = true;
                }
            }
            // With no centre in reach the peak stays where it is and its fragment digits become 0.
            if (!found) fragment = 0;
        }
        // A peak without species keeps its mark; the others take the fragment.
        if (code != kNeglectedPeak) code = -typeDigits - fragment;
        if (found) {
            const NeighbourCode c = nbdecv(im.code);
            movpk(w, i, im.image, c.op, c.sign);
        }
    }
    w.dmax2 = keep;
}

}  // namespace zix::phasing
