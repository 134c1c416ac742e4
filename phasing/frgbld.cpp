/*
 * Groups bonded peaks into fragments, letting the angles at each peak decide which neighbours may
 * stay. bndang must run first, because it stores the angles that frgbld reads from the accepted
 * lists. frgbld then starts from a seed, accepts waiting peaks and makes their neighbours wait, be
 * rejected or be dropped, and finally renumbers the fragments. One state word per peak carries the
 * decisions: 100 untouched, 200 + f waiting in fragment f, 300 + f accepted, 0 dropped, negative
 * rejected. Peak numbers count from 1, while the vectors holding their data start at 0.
 */
#include "phasing/frgbld.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "control/section.h"

using zix::control::listing;

namespace zix::phasing {

// Division truncates toward zero, so both parts keep the sign: 302 gives 3 and 2, -702 gives -7
// and -2.
StateSplit stsplit(int code) { return {code / 100, code % 100}; }

// Dropping the sign first lets a rejected peak still yield its fragment: -702 gives 2.
int frgno(int code) { return std::abs(code) % 100; }

// The group of the central peak i alone selects the range, and both ends belong to it. The answer
// is 2 for a fitting angle, -1 for one outside, and 0 when no usable kind is found, which the
// builder treats as an error and not as a bad angle.
int angok(const FragmentWork& work, int i, int /*j*/, int /*k*/, int angle) {
    if (i < 1 || static_cast<size_t>(i) > work.group.size()) return 0;
    const int g = work.group[static_cast<size_t>(i - 1)];
    if (g < 1 || static_cast<size_t>(g) > work.groupKind.size()) return 0;
    const int kind = work.groupKind[static_cast<size_t>(g - 1)];
    if (kind < 1 || kind > 3) return 0;
    const AngleRange r = kAngleKinds[kind - 1];
    return angle >= r.min && angle <= r.max ? 2 : -1;
}

// Repeats the lookup of angok so that the message can name the kind; 0 appears when the peak or
// its group number is out of range.
std::string angleKindError(const FragmentWork& work, int i, int j, int k) {
    int kind = 0;
    if (i >= 1 && static_cast<size_t>(i) <= work.group.size()) {
        const int g = work.group[static_cast<size_t>(i - 1)];
        if (g >= 1 && static_cast<size_t>(g) <= work.groupKind.size()) kind = work.groupKind[static_cast<size_t>(g - 1)];
    }
    char buf[160];
    std::snprintf(buf, sizeof buf, "fragment building: angle kind %d of the group of peak %d is not 1, 2 or 3 (angle %d-%d-%d)",
                  kind, i, j, i, k);
    return buf;
}

namespace {

// The bond's entry is a position counted from 1 in the neighbour block of peak i. A missing table
// or a number out of range gives null, and bndang then skips the pair.
const NeighbourEntry* entryOf(const FragmentWork& w, int i, const AcceptedBond& b) {
    if (w.table == nullptr || i < 1 || static_cast<size_t>(i) > w.table->blocks.size()) return nullptr;
    const auto& block = w.table->blocks[static_cast<size_t>(i - 1)];
    if (b.entry < 1 || static_cast<size_t>(b.entry) > block.size()) return nullptr;
    return &block[static_cast<size_t>(b.entry - 1)];
}

}  // namespace

// Each angle is computed twice, once under either bond, so that whichever bond becomes the
// reference in the builder carries its own full list. The count returned covers open peaks with at
// least two bonds, even if some of their entries were not found.
int bndang(FragmentWork& work) {
    const double deg = 180.0 / std::acos(-1.0);
    int peaks = 0;
    for (size_t p = 0; p < work.accepted.size(); ++p) {
        AcceptedList& list = work.accepted[p];
        const int i = static_cast<int>(p) + 1;
        // Clearing comes before the test below, so a closed peak or a repeated call keeps no old
        // angles.
        for (auto& a : list.bonds) a.angles.clear();
        if (!list.open || list.bonds.size() < 2) continue;
        ++peaks;
        for (auto& a : list.bonds) {
            const NeighbourEntry* ea = entryOf(work, i, a);
            for (const auto& b : list.bonds) {
                if (b.code == a.code) continue;
                const NeighbourEntry* eb = entryOf(work, i, b);
                if (ea == nullptr || eb == nullptr) continue;
                double den = ea->dist * eb->dist;
                // Keeps the division defined when a neighbour lies at distance zero.
                if (den <= 1e-35) den = 1e-5;
                double c = crystal::gdot(work.g, ea->diff, eb->diff) / den;
                // Rounding can carry the cosine of collinear bonds just past 1 or -1, where acos
                // would return NaN.
                c = std::clamp(c, -1.0, 1.0);
                const double angle = std::acos(c) * deg;
                // The integer is truncated, so 109.47 is stored as 109. The builder tests that
                // integer, while the printout uses the full value.
                a.angles.push_back({b.code, static_cast<int>(angle), angle});
            }
        }
    }
    return peaks;
}

void printBondAngles(const FragmentWork& work, int printLevel) {
    struct Item {
        int a, opa, i, b, opb;
        double angle;
    };
    std::vector<Item> items;
    bool any = false;
    for (size_t p = 0; p < work.accepted.size(); ++p) {
        const AcceptedList& list = work.accepted[p];
        if (!list.open || list.bonds.size() < 2) continue;
        any = true;
        for (const auto& a : list.bonds)
            for (const auto& x : a.angles) {
                const NeighbourCode ca = nbdecv(a.code), cb = nbdecv(x.code);
                // The same angle hangs under both bonds; the copy whose first peak has the higher
                // number is left out.
                if (cb.peak < ca.peak) continue;
                items.push_back({ca.peak, ca.sign * ca.op, static_cast<int>(p) + 1, cb.peak, cb.sign * cb.op, x.degrees});
            }
    }
    if (!any) {
        if (printLevel > 1) listing("(/,1X,' no bond angles in this interpretation',/)");
        return;
    }
    if (printLevel < 2) return;
    listing("(/,1X,' bond angles in this interpretation',/)");
    size_t k = 0;
    // Two angles go on a line: five items give two full lines here, and the fifth is printed after
    // the loop.
    for (; k + 1 < items.size(); k += 2) {
        const Item& x = items[k];
        const Item& y = items[k + 1];
        listing("(1X,2('(',I3,'(',I3,')',' - ',I3,' - ',I3,'(',I3,'))',F6.1,5X))",
                {x.a, x.opa, x.i, x.b, x.opb, x.angle, y.a, y.opa, y.i, y.b, y.opb, y.angle});
    }
    if (k < items.size()) {
        const Item& x = items[k];
        listing("(1X,('(',I3,'(',I3,')',' - ',I3,' - ',I3,'(',I3,'))',F6.1,5X))", {x.a, x.opa, x.i, x.b, x.opb, x.angle});
    }
}

namespace {

// From process, done lets the pass go on to the next peak. From pass, done and nextSeed both lead
// to the choice of a new seed, while restart repeats the pass from the same seed because
// neighbours have changed state.
enum class PassEnd { done, restart, nextSeed, error };

// Reads the work by reference and writes only its own states, so the work must outlive the
// builder. An object serves one run, since run does not set the states back.
class Builder {
public:
    explicit Builder(const FragmentWork& w) : w_(w), n_(static_cast<int>(w.accepted.size())) {
        st_.assign(static_cast<size_t>(n_), 100);
        // A peak marked -99999 in the earlier result starts out negative, so pass steps over it
        // and nextSeed does not pick it.
        for (int p = 1; p <= n_; ++p)
            if (p <= static_cast<int>(w.result.size()) && w.result[static_cast<size_t>(p - 1)] == -99999) st(p) = -101;
    }

    FragmentResult run() {
        int s = 1, f = 1;
        highest_ = 1;
        bool firstPass = true;
        f_ = f;
        // Each restart follows a waiting peak turned accepted or rejected;
        // the bound only guards against a damaged table.
        const long long limit = 8LL * n_ * n_ + 1000;
        long long passes = 0;
        while (n_ > 0 && status_.status == 0) {
            if (++passes > limit) {
                fail("fragment building: the peaks do not settle into fragments");
                break;
            }
            const PassEnd end = pass(s, firstPass);
            if (end == PassEnd::error) break;
            // The seed number stays, and firstPass is left as the pass set it, so a seed already
            // opened is not opened again.
            if (end == PassEnd::restart) continue;
            if (!nextSeed(s, firstPass)) break;
        }
        // Reached after a failure too: the states built so far are returned together with status
        // -1.
        return finish();
    }

private:
    int& st(int p) { return st_[static_cast<size_t>(p - 1)]; }
    bool fixed(int p) const {
        return p >= 1 && static_cast<size_t>(p) <= w_.fixed.size() && w_.fixed[static_cast<size_t>(p - 1)] == 1;
    }
    const std::vector<int>& incons(int p) const {
        // A shared empty list gives the returned reference something that outlives the call.
        static const std::vector<int> none;
        return static_cast<size_t>(p) <= w_.inconsistent.size() ? w_.inconsistent[static_cast<size_t>(p - 1)] : none;
    }
    const AcceptedList& acc(int p) const { return w_.accepted[static_cast<size_t>(p - 1)]; }
    double rel(int p) const {
        return static_cast<size_t>(p) <= w_.relHeight.size() ? w_.relHeight[static_cast<size_t>(p - 1)] : 0.0;
    }
    bool valid(int p) const { return p >= 1 && p <= n_; }
    int hundreds(int p) { return st(p) / 100; }
    bool isAccepted(int p) { return st(p) > 300; }
    void reject(int p, int because) {
        // The word names both the cause and the current fragment: rejection because of peak 7 in
        // fragment 2 gives -702. A fixed peak keeps its state.
        if (!fixed(p)) st(p) = -(100 * because) - f_;
    }
    bool droppedSeed(int s) const {
        // A peak without support is kept if it lies within the heavy limit, if every type is
        // heavy, or if it is fixed.
        return s > w_.heavyLimit && w_.heavyTypes < w_.types && !fixed(s);
    }
    bool anyAcceptedIn(const std::vector<int>& list, int& which) {
        for (int q : list)
            if (valid(q) && isAccepted(q)) {
                which = q;
                return true;
            }
        return false;
    }
    void fail(const std::string& message) {
        // Only the first failure is kept.
        if (status_.status == 0) status_ = {-1, message};
    }
    // Every waiting or accepted peak of fragment `from` joins fragment `to`.
    void joinFragment(int from, int to) {
        // The test leaves out untouched (100), dropped and rejected peaks. Joining 3 to 1 turns
        // 203 into 201 and 303 into 301.
        for (int& v : st_)
            if (v > 100 && v % 100 == from) v = v / 100 * 100 + to;
    }

    // One pass over the peaks from the seed s.
    PassEnd pass(int s, bool& firstPass) {
        for (int i = s; i <= n_; ++i) {
            if (!acc(i).open) {
                // A closed list takes the peak out whatever its state was, even when it is fixed.
                st(i) = -100 - f_;
                continue;
            }
            if (st(i) <= 0) continue;
            int q = 0;
            // This also reaches peaks accepted earlier: one that now lies too close to another
            // accepted peak is rejected unless it is fixed.
            if (anyAcceptedIn(incons(i), q) && !fixed(i)) {
                st(i) = -(100 * q) - f_;
                continue;
            }
            if (i == s && firstPass) {
                firstPass = false;
                bool rejected = false;
                for (int r : incons(s)) {
                    if (!valid(r)) continue;
                    // Between peaks too close together the lower number wins. The seed rejects
                    // higher ones, but gives way to a lower one that is not rejected, even if that
                    // one was dropped to 0.
                    if (r > s && st(r) > 0) {
                        reject(r, s);
                    } else if (r < s && st(r) >= 0 && !fixed(s)) {
                        st(s) = -(100 * r) - f_;
                        rejected = true;
                        break;
                    }
                }
                if (rejected) continue;
                if (acc(s).bonds.empty()) {
                    st(s) = droppedSeed(s) ? 0 : 300 + f_;
                    if (incons(s).empty()) return PassEnd::nextSeed;
                    continue;
                }
                st(s) = 200 + f_;
                const PassEnd e = process(s, true);
                if (e != PassEnd::done) return e;
                continue;
            }
            // Peaks still at 100 are passed by here; they wait until a neighbour draws them in or
            // nextSeed picks them.
            if (hundreds(i) == 2) {
                const PassEnd e = process(i, false);
                if (e != PassEnd::done) return e;
            }
        }
        return PassEnd::done;
    }

    // Inconsistent peaks of a peak that has just been accepted.
    void afterAccepted(int i) {
        if (!isAccepted(i)) return;
        for (int q : incons(i)) {
            if (!valid(q)) continue;
            if (q > i && st(q) > 0)
                reject(q, i);
            else if (q < i && isAccepted(q) && !fixed(i)) {
                st(i) = -(100 * q) - f_;
                return;
            }
        }
    }

    // The state is the hundreds digit (1 untouched, 2 waiting, 3 accepted). The sum a covers the
    // relative heights of the candidate's own neighbours, b those of the competitors it is
    // compatible with.
    struct Candidate {
        int code = 0, state = 0, peak = 0;
        size_t bond = 0;   // its bond in the accepted list of the central peak
        double a = 0.0, b = 0.0, score = 0.0;
    };

    // A waiting peak i is accepted and its neighbours judged.
    PassEnd process(int i, bool seed) {
        // The fragment follows the peak: a waiting 203 makes fragment 3 current and becomes 303.
        if (frgno(st(i)) != 0) f_ = frgno(st(i));
        st(i) = 300 + f_;
        const auto& bonds = acc(i).bonds;
        int ref = -1;
        for (size_t b = 0; b < bonds.size(); ++b) {
            const int j = nbpeak(bonds[b].code);
            if (!valid(j) || st(j) < 0) continue;
            if (seed) {
                int q = 0;
                if (anyAcceptedIn(incons(j), q)) {
                    reject(j, q);
                    continue;
                }
                // A seed may have no accepted neighbour to lean on, so its first neighbour that is
                // neither rejected nor in conflict is set waiting and serves as reference.
                st(j) = 200 + f_;
                ref = static_cast<int>(b);
                if (bonds.size() == 1) {
                    afterAccepted(i);
                    return PassEnd::done;
                }
                break;
            }
            if (isAccepted(j)) {
                const int u = frgno(st(j));
                if (u == 0) {
                    st(j) = 300 + f_;
                } else if (u != f_) {
                    // The bond links two fragments. The current one, including peak i, takes the
                    // neighbour's number, and work goes on under that number.
                    joinFragment(f_, u);
                    f_ = u;
                }
                ref = static_cast<int>(b);
                break;
            }
        }
        if (ref < 0) {
            // Without a reference a light peak is dropped; the next line restores it when it is
            // heavy or when all types are heavy.
            if (!fixed(i)) st(i) = 0;
            if (i <= w_.heavyLimit || w_.heavyTypes == w_.types) st(i) = 300 + f_;
            afterAccepted(i);
            return PassEnd::done;
        }
        const int j1 = nbpeak(bonds[static_cast<size_t>(ref)].code);
        if (bonds.size() == 1) {
            st(j1) = 300 + f_;
            afterAccepted(i);
            return PassEnd::done;
        }

        std::vector<Candidate> cand;
        for (const BondAngle& ang : bonds[static_cast<size_t>(ref)].angles) {
            const int k = nbpeak(ang.code);
            if (!valid(k) || st(k) <= 0) continue;
            int q = 0;
            if (anyAcceptedIn(incons(k), q)) {
                // Dropped to 0 and not rejected, so the state names no cause and no fragment.
                if (!fixed(k)) st(k) = 0;
                continue;
            }
            const int ok = angok(w_, i, j1, k, ang.angle);
            if (ok == 0) {
                fail(angleKindError(w_, i, j1, k));
                return PassEnd::error;
            }
            if (ok < 0) {
                // A bad angle between two accepted neighbours speaks against the central peak, so
                // i gives way. Only when i is fixed is k rejected instead.
                if (isAccepted(k)) {
                    if (!fixed(i))
                        st(i) = -(100 * j1) - f_;
                    else
                        reject(k, j1);
                    afterAccepted(i);
                    return PassEnd::done;
                }
                reject(k, j1);
                continue;
            }
            if (static_cast<int>(cand.size()) >= kMaxCandidates) {
                char buf[160];
                std::snprintf(buf, sizeof buf, "fragment building: more than %d competing neighbours at peak %d",
                              kMaxCandidates, i);
                fail(buf);
                return PassEnd::error;
            }
            Candidate c;
            c.code = ang.code;
            c.state = hundreds(k);
            c.peak = k;
            for (size_t b = 0; b < bonds.size(); ++b)
                if (bonds[b].code == ang.code) c.bond = b;
            for (const auto& kb : acc(k).bonds) c.a += rel(nbpeak(kb.code));
            cand.push_back(c);
        }
        if (cand.empty()) {
            afterAccepted(i);
            return PassEnd::done;
        }
        if (cand.size() == 1) {
            if (!isAccepted(cand[0].peak)) st(cand[0].peak) = 200 + f_;
            afterAccepted(i);
            // The neighbour may have a lower number than i, which this pass has already gone by,
            // so the pass starts again to reach it.
            return PassEnd::restart;
        }
        const size_t m = cand.size();
        // Pairs start as compatible, and a pair with no stored angle stays so; only a tested angle
        // outside the range separates two candidates.
        std::vector<std::vector<bool>> compatible(m, std::vector<bool>(m, true));
        for (size_t x = 0; x < m; ++x)
            for (size_t y = x + 1; y < m; ++y) {
                int angle = -1;
                for (const BondAngle& a : bonds[cand[x].bond].angles)
                    if (a.code == cand[y].code) angle = a.angle;
                if (angle < 0) continue;
                const int ok = angok(w_, i, cand[x].peak, cand[y].peak, angle);
                if (ok == 0) {
                    fail(angleKindError(w_, i, cand[x].peak, cand[y].peak));
                    return PassEnd::error;
                }
                // Two accepted neighbours that exclude each other again count against the centre,
                // unless it is fixed.
                if (ok < 0 && isAccepted(cand[x].peak) && isAccepted(cand[y].peak) && !fixed(i)) {
                    st(i) = -(100 * j1) - f_;
                    return PassEnd::done;
                }
                compatible[x][y] = compatible[y][x] = ok > 0;
            }
        for (size_t x = 0; x < m; ++x) {
            for (size_t y = 0; y < m; ++y)
                if (y != x && compatible[x][y]) cand[x].b += rel(cand[y].peak);
            // Each step of state adds 10. An untouched peak of height 0.8 with a = 1.5 and b = 0.9
            // scores 1.6 + 10 + 0.495 + 0.9 = 12.995.
            cand[x].score = 2.0 * rel(cand[x].peak) + 10.0 * cand[x].state + 0.33 * cand[x].a + cand[x].b;
        }
        // Takes the best candidate first and rejects those incompatible with it. Each round sets
        // at least one score to zero, so the loop ends; on equal scores the earlier candidate
        // wins.
        while (true) {
            size_t best = 0;
            for (size_t x = 1; x < m; ++x)
                if (cand[x].score > cand[best].score) best = x;
            if (cand[best].score < 0.001) break;
            const int b = cand[best].peak;
            if (!isAccepted(b)) st(b) = 200 + f_;
            cand[best].score = 0.0;
            for (size_t x = 0; x < m; ++x)
                if (x != best && !compatible[best][x] && cand[x].score != 0.0) {
                    cand[x].score = 0.0;
                    reject(cand[x].peak, b);
                }
        }
        afterAccepted(i);
        return PassEnd::restart;
    }

    // Chooses the next seed; false when building ends.
    bool nextSeed(int& s, bool& firstPass) {
        int start = 1;
        if (st(s) == 100) {
            st(s) = droppedSeed(s) ? 0 : 300 + f_;
            start = s + 1;
        }
        // Searched from the start and, when nothing is found after it, once
        // more from peak 1, so that no waiting peak is left unprocessed.
        for (int from : {start, 1}) {
            for (int p = from; p <= n_; ++p) {
                if (st(p) == 100) {
                    // Numbers freed by joining are not reused and still count toward the limit. A
                    // fragment number fills the last two digits of a state, so it must stay below
                    // 100.
                    if (highest_ + 1 > kMaxFragments) {
                        char buf[160];
                        std::snprintf(buf, sizeof buf, "fragment building: more than %d fragments", kMaxFragments);
                        fail(buf);
                        return false;
                    }
                    f_ = ++highest_;
                    s = p;
                    firstPass = true;
                    return true;
                }
                if (hundreds(p) == 2) {
                    f_ = frgno(st(p));
                    s = p;
                    // Sends the peak through process as an ordinary waiting peak, without the
                    // conflict checks of a new seed.
                    firstPass = false;
                    return true;
                }
            }
            if (from == 1) break;
        }
        return false;
    }

    // Applies a renumbering of fragments to every state that names one.
    template <typename Map>
    void renumber(Map&& map) {
        for (int& v : st_) {
            // Dropped peaks name no fragment, and -101 is left as it stands. Otherwise the sign
            // and hundreds are kept: moving 2 to 1 turns -702 into -701.
            if (v == 0 || v == -101) continue;
            const int a = std::abs(v), fr = a % 100;
            if (fr == 0) continue;
            const int nv = a - fr + map(fr);
            v = v < 0 ? -nv : nv;
        }
    }
    std::vector<int> counts() {
        std::vector<int> c(kMaxFragments + 1, 0);
        // Only accepted peaks count, so a fragment with nothing but waiting or rejected peaks is
        // empty.
        for (int v : st_)
            if (v > 300) ++c[static_cast<size_t>(v % 100)];
        return c;
    }
    // Empty fragment numbers closed up: later fragments move down.
    void closeUp() {
        const std::vector<int> c = counts();
        std::vector<int> map(kMaxFragments + 1, 0);
        int next = 0;
        for (int fr = 1; fr <= kMaxFragments; ++fr) {
            if (c[static_cast<size_t>(fr)] > 0) ++next;
            // With 4, 0 and 2 accepted peaks in fragments 1 to 3, the new numbers are 1, 1 and 2.
            // States naming an empty fragment move to the last filled one before it, or to 1.
            map[static_cast<size_t>(fr)] = c[static_cast<size_t>(fr)] > 0 ? next : std::max(next, 1);
        }
        renumber([&](int fr) { return map[static_cast<size_t>(fr)]; });
    }

    // The order matters: single peaks are dropped first, then the gaps closed, then the largest
    // fragment put first, and only then are sizes taken from the final numbers.
    FragmentResult finish() {
        FragmentResult out;
        out.status = status_;
        std::vector<int> c = counts();
        int nonEmpty = 0;
        for (int fr = 1; fr <= kMaxFragments; ++fr) nonEmpty += c[static_cast<size_t>(fr)] > 0;
        // A single peak is dropped only beside other fragments, so a result consisting of one lone
        // peak survives.
        if (nonEmpty > 1) {
            for (int fr = 1; fr <= kMaxFragments; ++fr) {
                if (c[static_cast<size_t>(fr)] != 1) continue;
                int peak = 0;
                for (int p = 1; p <= n_; ++p)
                    if (st(p) > 300 && st(p) % 100 == fr) peak = p;
                // Fixed peaks stay, as do those numbered up to one past the heavy limit.
                if (fixed(peak) || peak <= w_.heavyLimit + 1) continue;
                for (int p = 1; p <= n_; ++p)
                    if (st(p) > 100 && st(p) % 100 == fr && !fixed(p)) st(p) = 0;
            }
        }
        closeUp();
        c = counts();
        int largest = 1;
        // The strict comparison leaves the lower number in front when sizes are equal.
        for (int fr = 2; fr <= kMaxFragments; ++fr)
            if (c[static_cast<size_t>(fr)] > c[static_cast<size_t>(largest)]) largest = fr;
        if (largest != 1)
            renumber([&](int fr) { return fr == largest ? 1 : fr == 1 ? largest : fr; });
        // Peaks too close to an accepted peak carry its fragment.
        for (int p = 1; p <= n_; ++p) {
            if (st(p) <= 300) continue;
            const int fr = st(p) % 100;
            for (int q : incons(p)) {
                if (!valid(q) || st(q) == 0 || st(q) > 300) continue;
                const int a = std::abs(st(q));
                // Only the last two digits change, so the cause of a rejection is kept: beside an
                // accepted 302, -703 becomes -702. A peak close to several accepted ones ends with
                // the number of the last.
                const int nv = a - a % 100 + fr;
                st(q) = st(q) < 0 ? -nv : nv;
            }
        }
        closeUp();
        c = counts();
        for (int fr = 1; fr <= kMaxFragments; ++fr)
            if (c[static_cast<size_t>(fr)] > 0) out.count = fr;
        out.size.assign(static_cast<size_t>(out.count), 0);
        out.heightSquares.assign(static_cast<size_t>(out.count), 0.0);
        for (int p = 1; p <= n_; ++p)
            if (st(p) > 300) {
                const size_t fr = static_cast<size_t>(st(p) % 100 - 1);
                ++out.size[fr];
                // Relative heights 0.8 and 0.5 in one fragment add up to 0.64 + 0.25 = 0.89.
                out.heightSquares[fr] += rel(p) * rel(p);
            }
        out.state = st_;
        return out;
    }

    const FragmentWork& w_;
    int n_;
    std::vector<int> st_;
    int f_ = 1, highest_ = 1;
    SearchStatus status_;
};

}  // namespace

// A fresh builder for each call means nothing carries over except what the work itself holds, such
// as the earlier result and the stored angles.
FragmentResult frgbld(const FragmentWork& work, int /*mode*/) {
    Builder b(work);
    return b.run();
}

}  // namespace zix::phasing
