// The convergence map: the elimination with its map values, the origin and
// the symbols of the starting set, its listing, the starting codes, the
// enantiomorph and the phasing order grown from the starting set.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "control/numeric.h"
#include "lists/refl_lists.h"
#include "phasing/convset.h"
#include "phasing/convset_work.h"
#include "relations/emit.h"

using zix::control::besrat;
using zix::control::sortri;
using zix::control::unphkl;
using zix::lists::phaseRestrictionText;
using zix::platform::formatText;
using zix::platform::FVal;

namespace zix::phasing {

using detail::allowedPhase;
using detail::at;
using detail::dumpVectors;
using detail::inFront;
using detail::restriction;
using relations::emit;

namespace {

// Turns the estimated alphas into a starting set and an order for phasing. Reflections are struck
// out one by one, lowest alpha first, filling iorde from the back, while the origin and then the
// symbols are gathered at its front. The marks, alphas and phases left by this become state codes,
// which the choice of the enantiomorph reflection needs. Weights follow, and the order behind the
// starting set is then grown afresh, largest alpha first. The steps share one PhaseSetup and read
// what earlier ones left there, so the order of calls in divmap matters.
int nint(double x) { return static_cast<int>(x + 0.5); }

bool isOrigin(const PhaseSetup& s, int r) {
    return r != 0 && std::find(s.originRefl.begin(), s.originRefl.end(), r) != s.originRefl.end();
}

// Whether the origin can still be fixed without reflection r (eliminated
// already): 0 when a set is found that keeps the origin reflections held
// at the front; the origin words then take that set.
int originJump(PhaseSetup& s, int r) {
    std::vector<int> held;
    // An alpha of exactly -1.0 marks a reflection held at the front. Such origin reflections have
    // to stay in whatever new set is found.
    for (int o : s.originRefl)
        if (o != 0 && o != r && at(s.alpha, o) == -1.0) held.push_back(o);
    std::array<int, 3> trial{};
    // orgfix is given just one held reflection, so the loop below checks that the others are in
    // the trial set too and makes it a failure if one is missing. originRefl changes only on
    // success.
    int error = orgfix(s, true, held.empty() ? 0 : held.front(), trial);
    for (int o : held)
        if (error == 0 && std::find(trial.begin(), trial.end(), o) == trial.end()) error = -1;
    if (error == 0) s.originRefl = trial;
    return error;
}

// Takes r out of the tail of iorde (positions from..nref) and closes the
// tail up towards the end.
void closeTail(PhaseSetup& s, int from, const std::vector<int>& removed) {
    std::vector<int> kept;
    for (int p = from; p <= s.nref; ++p) {
        const int r = at(s.iorde, p);
        if (r > 0 && std::find(removed.begin(), removed.end(), r) == removed.end()) kept.push_back(r);
        at(s.iorde, p) = 0;
    }
    // The gap left by removed entries and zeros moves to the low end. With nref = 10, from = 3 and
    // six entries kept, they land in 5 .. 10 in their old order, and 3 and 4 stay 0.
    int p = s.nref - static_cast<int>(kept.size()) + 1;
    for (int r : kept) at(s.iorde, p++) = r;
}

double eOf(const PhaseSetup& s, int r) { return 0.01 * (at(s.code, r) / 2000000); }

std::string flagOf(const PhaseSetup& s, int r) {
    if (!s.known) return " ";
    int diff = std::abs(nint(at(s.phase, r)) - at(s.ref, r)) % 360;
    // Differences are folded to 0 .. 180, so a phase of 350 against a reference of 10 counts as
    // 20, not 340. With centric positive any difference is flagged, otherwise only one above 45
    // degrees.
    if (diff > 180) diff = 360 - diff;
    const bool wrong = s.centric > 0 ? diff != 0 : diff > 45;
    return wrong ? "*" : " ";
}

void startingSetListing(const PhaseSetup& s, const std::vector<int>& symbols, std::vector<std::string>& lines) {
    auto row = [&](int r) {
        const auto& x = at(s.hkl, r);
        return std::vector<FVal>{r, x[0], x[1], x[2], eOf(s, r), phaseRestrictionText(restriction(at(s.mark, r)))};
    };
    emit(lines, "(/,/,5X,'Origin fixing reflexion(s)',/)", {});
    emit(lines, "(10X,'                                phase     assigned',/,10X,'code   h   k   l    E        restriction    phase',/)", {});
    for (int o : s.originRefl) {
        if (o == 0) continue;
        auto items = row(o);
        items.push_back(static_cast<int>(at(s.phase, o)));
        emit(lines, "(10X,4I4,F6.2,7X,A9,4X,I6)", items);
    }
    if (s.nOnePhase > 0) {
        emit(lines, "(/,/,5X,'One-phase s.s. phases used       ',/)", {});
        for (int p = 1; p <= s.nOnePhase; ++p) {
            const int r = at(s.iorde, p);
            auto items = row(r);
            items.push_back(static_cast<int>(at(s.phase, r)));
            const std::string flag = flagOf(s, r);
            items.push_back(flag);
            emit(lines, "(10X,4I4,F6.2,7X,A9,4X,I6,A1)", items);
        }
    }
    if (s.kKnown != s.nOnePhase) {
        emit(lines, "(/,/,5X,'Known phases used        ',/)", {});
        for (int p = s.nOnePhase + 1; p <= s.kKnown; ++p) {
            const int r = at(s.iorde, p);
            auto items = row(r);
            items.push_back(static_cast<int>(at(s.phase, r)));
            emit(lines, "(10X,4I4,F6.2,7X,A9,4X,I6)", items);
        }
    }
    if (!s.dir.random) {
        emit(lines, "(/,/,5X,'Selected symbols         ',/)", {});
        emit(lines, "(10X,'                                phase ',/,10X,'code   h   k   l    E        restriction ',/)", {});
        for (int r : symbols) emit(lines, "(10X,4I4,F6.2,7X,A9)", row(r));
    }
}

// The contributors of an included reflection, by kind.
void listContributors(const PhaseSetup& s, int r, std::vector<std::string>& lines) {
    std::vector<FVal> triplets, quartets, pairs;
    for (const auto& c : s.contributors) {
        // The kind shows in the zeros: no second index means a pair, no third a triplet. The
        // second index has to be tested first, because a pair may have a zero third one too.
        if (c.m[1] == 0) {
            for (FVal v : {FVal(c.m[0]), FVal(c.m[1]), FVal(c.m[2]), FVal(c.shift), FVal(c.g)}) pairs.push_back(v);
        } else if (c.m[2] == 0) {
            double value = c.g;
            if (s.known) {
                // With reference phases known, g gives way in the listing to the gap between the
                // cosine expected for it and the one the references give. For g = 2 the expected
                // value is about 0.70; a phase sum of 30 degrees has the cosine 0.87, so 0.17 is
                // listed.
                const double a = std::min(1.0, c.g * (c.g + 0.4807) / (c.g * c.g + 0.8636 * c.g + 1.3943));
                int sum = at(s.ref, r);
                for (int j = 0; j < 2; ++j) {
                    const int m = c.m[static_cast<size_t>(j)];
                    sum -= (m < 0 ? -1 : 1) * at(s.ref, std::abs(m));
                }
                // The shift counts in steps of 15 degrees. A reference of 100 with contributors 5
                // and -8 at 60 and 20 and a shift of 2 leaves 100 - 60 + 20 - 30 = 30.
                sum -= 15 * c.shift;
                value = std::fabs(a - std::cos(sum * 3.14159265358979 / 180.0));
            }
            for (FVal v : {FVal(c.m[0]), FVal(c.m[1]), FVal(value)}) triplets.push_back(v);
        } else {
            for (FVal v : {FVal(c.m[0]), FVal(c.m[1]), FVal(c.m[2])}) quartets.push_back(v);
            quartets.push_back(c.g);
        }
    }
    if (!triplets.empty()) emit(lines, "(35X,5(I6,'*',I4,F6.2))", triplets);
    if (!quartets.empty()) emit(lines, "(36X,4(2(I5,'*'),I4,F6.2))", quartets);
    if (!pairs.empty()) emit(lines, "(36X,3(3I5,I4,F6.2))", pairs);
}

// A. The map: every reflection still in play is eliminated in turn, the
// origin reflections that cannot go being kept at the front. Returns the
// next free front position.
int eliminateAll(PhaseSetup& s, int front, std::vector<std::string>& lines) {
    const PhaseDirectives& d = s.dir;
    const bool skip = s.symbolsLimited;
    int tail = s.nleft;
    int eliminations = 0;
    for (;;) {
        for (int r = 1; r <= s.nref; ++r)
            if (at(s.mark, r) >= 0) at(s.weight, r) = besrat(at(s.alpha, r));
        int best = 0;
        double low = 9.0e9;
        // Negative marks are out already and alpha -1.0 is held, so each round settles one
        // candidate for good and the loop ends. On equal alphas the lowest number goes first.
        for (int r = 1; r <= s.nref; ++r)
            if (at(s.mark, r) >= 0 && at(s.alpha, r) != -1.0 && at(s.alpha, r) < low) {
                best = r;
                low = at(s.alpha, r);
            }
        if (best == 0) break;
        ++eliminations;
        // A mark of 7 becomes -27: negative for eliminated, with 20 added so that it differs from
        // a mark merely changed in sign. It is set before originJump, which tests the origin with
        // this reflection already gone.
        at(s.mark, best) = -(at(s.mark, best) + 20);
        if (!skip && d.origFlag == 0 && isOrigin(s, best)) {
            const int jump = originJump(s, best);
            if (d.printLevel >= 2)
                emit(lines, "(' jump=',I4,I6,I6,' igin=',3I8,10X,'  k  ',I8)",
                     {jump, s.origin.norig, s.symbols, s.originRefl[0], s.originRefl[1], s.originRefl[2], front});
            if (jump != 0) {
                // Takes the elimination back, -27 to 7, and holds the reflection at the front. It
                // gets no map value and no tail position, though the elimination count has gone
                // up.
                at(s.mark, best) = -at(s.mark, best) - 20;
                at(s.iorde, front++) = best;
                at(s.alpha, best) = -1.0;
                at(s.phase, best) = allowedPhase(at(s.mark, best));
                continue;
            }
        }
        // Dividing by the running count lowers the value of late eliminations: an alpha of 2.0
        // gives 5.0 as the fourth and 0.5 as the fortieth. chooseSymbols prefers the lowest
        // values.
        at(s.mapValue, best) = 10.0 * at(s.alpha, best) / eliminations;
        if (d.printLevel >= 2) emit(lines, "(3X,I5,F10.2,I5)", {best, at(s.alpha, best), at(s.mark, best)});
        // The tail is filled backwards, so the reflection eliminated first ends up last. The test
        // keeps the tail from running into the front.
        if (tail >= front) at(s.iorde, tail--) = best;
        alfest(s, 2, best);
        lines.insert(lines.end(), s.trace.begin(), s.trace.end());
        s.trace.clear();
        // An eliminated reflection must not look held: startingCodes tells the two apart by the
        // sign of alpha.
        at(s.alpha, best) = std::fabs(at(s.alpha, best));
    }
    return front;
}

// B. The origin reflections at the front, the given origin phases and the
// general origin reflections beyond the first ones as toggled reflections.
void originAtFront(PhaseSetup& s, int& front) {
    const PhaseDirectives& d = s.dir;
    for (int o : s.originRefl) {
        if (o == 0 || inFront(s, o, front - 1)) continue;
        // Taken out of the tail first, so that o does not stand in iorde twice.
        closeTail(s, front, {o});
        at(s.iorde, front++) = o;
        at(s.alpha, o) = -1.0;
        at(s.phase, o) = allowedPhase(at(s.mark, o));
    }
    if (d.origFlag != 0)
        for (int j = 0; j < d.norigin; ++j) {
            const int o = d.origR[static_cast<size_t>(j)];
            if (o == 0) continue;
            const int phi = d.origPhi[static_cast<size_t>(j)];
            // A phase of 0 is written as 360, because startingCodes reads 0.0 as no phase.
            at(s.phase, o) = phi == 0 ? 360.0 : phi;
            at(s.mark, o) = -at(s.mark, o);
        }
    int generals = 0;
    for (int o : s.originRefl) {
        if (o == 0 || restriction(at(s.mark, o)) != 1) continue;
        // The first savedNorig general origin reflections stay as they are; a later one goes into
        // the first empty slot of nant. With savedNorig = 1, three of them and nant empty, the
        // second takes slot 0 and the third slot 1. When no slot is free it is left unchanged.
        if (++generals <= s.savedNorig) continue;
        for (int slot = s.nant[0] != 0 ? 1 : 0; slot < 4; ++slot)
            if (s.nant[static_cast<size_t>(slot)] == 0) {
                s.nant[static_cast<size_t>(slot)] = o;
                at(s.phase, o) = 45.0;
                break;
            }
    }
}

bool contains(const std::vector<int>& list, int r) { return std::find(list.begin(), list.end(), r) != list.end(); }

// C. The symbols: the permuted reflections, then the lowest map values;
// they close the starting set. False (with the status and message) when an
// origin reflection was to be permuted.
bool chooseSymbols(ConvsetResult& res, int& front, std::vector<int>& symbols) {
    PhaseSetup& s = res.setup;
    PhaseDirectives& d = s.dir;
    auto& lines = res.lines;
    for (int r : d.perm) {
        if (isOrigin(s, r)) {
            res.status = -1;
            res.message = formatText("('  Reflection having code ',I3,' will not be permuted.',/,'  Please do not permute this "
                                 "reflection or force the ',/,'  origin.  Program, anyway, is interrupted. Sorry. ')",
                                 {r});
            return false;
        }
        // A repeated entry counts once. The permuted reflections may outnumber s.symbols, which is
        // then raised to their count below.
        if (!contains(symbols, r)) symbols.push_back(r);
    }
    if (static_cast<int>(symbols.size()) < s.symbols) {
        std::vector<double> key(static_cast<size_t>(s.nref));
        std::vector<int> order(static_cast<size_t>(s.nref));
        for (int r = 1; r <= s.nref; ++r) {
            at(key, r - 1) = at(s.mapValue, r);
            at(order, r - 1) = r;
        }
        sortri(key.data(), order.data(), s.nref);
        auto free = [&](int r) { return !contains(symbols, r) && !inFront(s, r, front - 1); };
        int special = 0;
        for (int r : order) {
            if (special >= d.specialSymbols || static_cast<int>(symbols.size()) >= s.symbols) break;
            // An eliminated general reflection has the mark -21 (1 plus 20) and is passed over
            // here. Up to specialSymbols others are taken first, and the second pass fills the
            // remaining places with either kind.
            if (std::abs(at(s.mark, r)) != 21 && free(r)) {
                symbols.push_back(r);
                ++special;
            }
        }
        for (int r : order) {
            if (static_cast<int>(symbols.size()) >= s.symbols) break;
            if (free(r)) symbols.push_back(r);
        }
    }
    s.symbols = static_cast<int>(symbols.size());
    d.symb = s.symbols;
    s.generalSymbols = 0;
    for (int r : symbols)
        if (restriction(at(s.mark, r)) == 1) ++s.generalSymbols;
    // The symbols leave the tail before they are written at the front, where closing up has made
    // room.
    closeTail(s, front, symbols);
    for (int p = 1; p <= s.kKnown; ++p) at(s.mark, at(s.iorde, p)) = -at(s.mark, at(s.iorde, p));
    for (int r : symbols)
        if (front <= s.nref) at(s.iorde, front++) = r;
    s.startLength = front - 1;
    if (d.random) {
        // A random start takes a block of randomCount positions behind the known and origin
        // reflections: with kKnown = 0, nfix = 3 and randomCount = 20 it is 4 .. 23, unless
        // kMaxPhased or nref ends it sooner.
        const int first = s.kKnown + s.origin.nfix + 1;
        const int last = std::min({first + d.randomCount - 1, kMaxPhased, s.nref});
        s.startLength = last;
        d.symb = last - first;
    }
    if (s.symbolsLimited) s.origin.nfix = 0;
    if (d.printLevel >= 2) {
        emit(lines, "(/,/,'  contenuto dei vettori  z  e  zp dopo','  la scelta dello  starting set ',/,/)", {});
        dumpVectors(s, lines);
        std::vector<int> order(s.iorde.begin() + 1, s.iorde.end());
        emit(lines,
             "(/,/,'  ntot. riflessi nello starting set  =',I4,2I4,/,/,' contenuto del vettore iorde prima della mappa',/,"
             "30(20I4,/))",
             {s.startLength, s.symbols, s.origin.nfix, FVal::ints(order)});
    }
    return true;
}

// E. Starting codes from the markers, the enantiomorph and the reflection
// of "enan" after the starting set. False (with the status) when the
// enantiomorph cannot be fixed.
bool startingCodes(ConvsetResult& res, const std::vector<int>& symbols) {
    PhaseSetup& s = res.setup;
    const PhaseDirectives& d = s.dir;
    auto& lines = res.lines;
    for (int r = 1; r <= s.nref; ++r) {
        // Ordinary eliminated reflections lose alpha, phase and the offset: -27 becomes -7 here
        // and 7 in the loop after next. The others change sign in both loops and so keep their
        // mark.
        if (at(s.mark, r) < -20 && (at(s.alpha, r) >= 0.0 || at(s.phase, r) == 0.0)) {
            at(s.alpha, r) = 0.0;
            at(s.phase, r) = 0.0;
            at(s.mark, r) += 20;
        } else {
            at(s.mark, r) = -at(s.mark, r);
        }
    }
    // Set between the two loops: the first would clear it again, and the second turns it into
    // state -1. startingWeights still looks for the -99.
    for (int r : symbols) at(s.phase, r) = -99.0;
    for (int r = 1; r <= s.nref; ++r) {
        at(s.mark, r) = -at(s.mark, r);
        const double a = at(s.alpha, r), phi = at(s.phase, r);
        int& iz = at(s.state, r);
        // The states used from here on are -1 for a symbol, -100 for a reflection without a phase,
        // and otherwise phase times 1000 plus a weight part. A held origin reflection at 90
        // degrees gets 90200; alpha 0 with phase 45 and weight 0.55 gives 45055.
        if (a == 0.0 && phi < 0.0) {
            iz = -1;
            at(s.weight, r) = 1.0;
        } else if (a == 0.0 && phi == 0.0) {
            iz = -100;
        } else if (a == 0.0) {
            iz = nint(phi) * 1000 + nint(100.0 * std::fabs(at(s.weight, r)));
        } else {
            iz = nint(phi) * 1000 + 200;
            at(s.weight, r) = 1.0;
        }
    }
    if (d.printLevel >= 2) {
        std::vector<FVal> items;
        for (int r = 1; r <= s.nref; ++r) {
            items.push_back(r);
            items.push_back(at(s.state, r));
            items.push_back(at(s.weight, r));
        }
        emit(lines, "(4(I4,'*',I8,F5.2))", items);
    }
    // A preset enantiomorph reflection without a phase gets the state of a symbol. enanfx then
    // does not append it at k0; the block for enan below does.
    if (s.nant[0] != 0 && at(s.state, std::abs(s.nant[0])) < -1) at(s.state, std::abs(s.nant[0])) = -1;
    if (!d.random && !s.symbolsLimited) {
        const int status = enanfx(s, s.symbols, lines, res.message);
        if (status < 0) {
            res.status = status;
            return false;
        }
    } else if (d.random) {
        for (int p = s.startLength + 1; p <= s.nref; ++p) at(s.iorde, p) = 0;
    }
    const int k0 = s.startLength + 1;
    // Has to come after enanfx, which clears iorde from k0 on. The reflection is entered only if
    // enanfx kept it as its choice with either sign, and the other tests keep it from standing in
    // the starting set twice.
    if (d.enan != 0 && d.enan == std::abs(s.nant[0]) && !contains(symbols, d.enan) && !inFront(s, d.enan, s.startLength) &&
        k0 <= s.nref) {
        at(s.iorde, k0) = d.enan;
        at(s.weight, d.enan) = restriction(at(s.mark, d.enan)) == 1 ? 5.5 : 100.0;
    }
    if (s.centric < 0) {
        emit(lines, "(/,/,5X,'Enantiomorph fixed by space group ',/)", {});
    } else if (s.nant[0] != 0) {
        const int r = std::abs(s.nant[0]);
        const auto& x = at(s.hkl, r);
        emit(lines, "(/,/,5X,'Enantiomorph fixing reflexion ',/,/,10X,'code   h   k   l    E',/,/,10X,4I4,F6.2)",
             {s.nant[0], x[0], x[1], x[2], eOf(s, r)});
    }
    return true;
}

// F. Weights of the starting set.
void startingWeights(PhaseSetup& s, int enanRefl) {
    for (int p = 1; p <= s.nref && at(s.iorde, p) != 0; ++p) {
        const int r = at(s.iorde, p);
        if (r == enanRefl) continue;
        if (at(s.phase, r) == -99.0) {
            // A general symbol takes its value from the table by how many general symbols there
            // are, the count being held to 1 .. 12 for the index. A restricted one gets 100.
            const int n = std::clamp(s.generalSymbols, 1, 12);
            at(s.weight, r) = restriction(at(s.mark, r)) == 1 ? kAlphaTable[static_cast<size_t>(n - 1)] : 100.0;
        } else if (at(s.state, r) > 0) {
            // The -1.0 is a marker for the loop below, which then takes the weight from the last
            // three digits of the state: 45055 gives 0.55. Codes ending in 200, as for the origin,
            // get 100 instead.
            at(s.weight, r) = at(s.state, r) % 1000 >= 101 ? 100.0 : -1.0;
        }
    }
    for (int r = 1; r <= s.nref; ++r) {
        double& w = at(s.weight, r);
        if (w < 0.0) w = (at(s.state, r) % 1000) * 0.01;
        else if (w > 1.0) w = besrat(w);
    }
}

// G. The phasing order, grown from the starting set by the reflection of
// the largest estimated alpha, with the listing of the added ones.
void phasingOrder(PhaseSetup& s, int enanRefl, std::vector<std::string>& lines) {
    const PhaseDirectives& d = s.dir;
    const int k0 = s.startLength + 1;
    int preset = s.startLength;
    // The reflection entered at k0 for the enantiomorph is kept next to the starting set; any
    // order left behind it is dropped.
    if (k0 <= s.nref && at(s.iorde, k0) != 0) preset = k0;
    for (int p = preset + 1; p <= s.nref; ++p) at(s.iorde, p) = 0;
    std::vector<char> included(static_cast<size_t>(s.nref) + 1, 0);
    // From here the sign of the mark tells whether a reflection is in the order yet: all start
    // negative and turn positive as they enter, before alfest is called for them.
    for (int r = 1; r <= s.nref; ++r) at(s.mark, r) = -std::abs(at(s.mark, r));
    s.protectedLength = s.startLength;
    for (int pos = 1; pos <= s.nref; ++pos) {
        s.next = pos;
        int r = pos <= preset ? at(s.iorde, pos) : 0;
        // A preset that is empty or already included gives its position to the best remaining
        // reflection, so none enters twice. On equal alphas the highest number wins, because the
        // comparison below uses >=.
        if (r > 0 && at(included, r)) r = 0;
        if (r <= 0) {
            for (int c = 1; c <= s.nref; ++c)
                if (!at(included, c) && (r <= 0 || at(s.alpha, c) >= at(s.alpha, r))) r = c;
        }
        if (r <= 0) break;
        at(s.iorde, pos) = r;
        at(included, r) = 1;
        at(s.mark, r) = std::abs(at(s.mark, r));
        s.contributors.clear();
        alfest(s, 3, r);
        if (pos > preset) {
            const double a = at(s.alpha, r);
            // The weight of an added reflection rises with alpha: 0 gives 0.25, 2 gives 0.55, and
            // from 5 on it is 1. The floor of 0.15 matters just for alphas below about -0.67.
            at(s.weight, r) = a >= 5.0 ? 1.0 : std::max(0.15, 0.25 + 0.15 * a);
        }
        if (pos > s.startLength && pos - s.startLength <= d.list) {
            if (s.firstListing) {
                emit(lines,
                     "(/,/,/,50X,'divergence mapping',/,/,/,'    code','     h    k    l    alfest',6X,'contributors',/)", {});
                s.firstListing = false;
            }
            const auto& x = at(s.hkl, r);
            emit(lines, "(' -',2I6,2I5,2F10.2)", {r, x[0], x[1], x[2], at(s.alpha, r), at(s.weight, r)});
            listContributors(s, r, lines);
        }
    }
    // start holds running ends, so its last entry is the total number of contributors.
    s.ncontr = at(s.start, s.nref);
    for (int p = 1; p <= s.kKnown; ++p) at(s.weight, at(s.iorde, p)) = -std::fabs(at(s.weight, at(s.iorde, p)));
    for (int p = s.startLength + 1; p <= s.nref; ++p)
        if (at(s.iorde, p) > 0 && at(s.iorde, p) != enanRefl) at(s.phase, at(s.iorde, p)) = 0.0;
    if (d.printLevel >= 2) {
        std::vector<int> order(s.iorde.begin() + 1, s.iorde.end());
        emit(lines, "(30(20I4,/))", {FVal::ints(order)});
        std::vector<int> pointers(s.start.begin() + 1, s.start.end());
        emit(lines, "(12(10I10,/))", {FVal::ints(pointers)});
        std::vector<FVal> items;
        for (int r = 1; r <= s.nref; ++r) {
            items.push_back(r);
            items.push_back(at(s.phase, r));
            items.push_back(at(s.alpha, r));
            items.push_back(at(s.state, r));
            items.push_back(at(s.weight, r));
        }
        emit(lines, "(' ',2(I4,'*',2E12.3,I8,F5.2))", items);
    }
}

}  // namespace

void divmap(ConvsetResult& res) {
    PhaseSetup& s = res.setup;
    // A. The map.
    int front = eliminateAll(s, s.next, res.lines);
    // B. The origin.
    originAtFront(s, front);
    // C. The symbols.
    std::vector<int> symbols;
    // A failure here or in startingCodes returns with a negative status in res, and the weights
    // and the phasing order are then not built. The lines gathered so far stay in res.lines.
    if (!chooseSymbols(res, front, symbols)) return;
    // D. The starting set on the listing.
    startingSetListing(s, symbols, res.lines);
    // E. Starting codes and the enantiomorph.
    if (!startingCodes(res, symbols)) return;
    // F. Weights of the starting set.
    const int enanRefl = std::abs(s.nant[0]);
    startingWeights(s, enanRefl);
    // G. The phasing order.
    phasingOrder(s, enanRefl, res.lines);
}

namespace {

// Sum of the remainders mod 2 of the components (signed).
int parity(const std::array<int, 3>& v) { return v[0] % 2 + v[1] % 2 + v[2] % 2; }

// r = 0 gives the zero vector, so a missing second origin reflection adds nothing to a parity sum.
std::array<int, 3> classVector(const PhaseSetup& s, int r) {
    int a = 0, b = 0, c = 0;
    if (r > 0) unphkl(at(s.cls, r), a, b, c);
    return {a, b, c};
}

std::array<int, 3> plus(std::array<int, 3> a, const std::array<int, 3>& b) {
    for (int j = 0; j < 3; ++j) a[static_cast<size_t>(j)] += b[static_cast<size_t>(j)];
    return a;
}

// Matches the codes that startingCodes gives to reflections with a nonzero alpha, phase times 1000
// plus 200.
bool originType(const PhaseSetup& s, int r) { return at(s.state, r) % 1000 == 200; }

}  // namespace

// Fixes the enantiomorph through a small state machine: Look judges nant[0], Prepare and Search
// find a candidate, Pick and Parity work out the sign to test, and Sign accepts or rejects it. The
// choice ends up in nant[0], with that sign. Returns 0, or -1 with a message when no general
// reflection is left to fall back on. Needs the states from startingCodes.
int enanfx(PhaseSetup& s, int nsymbols, std::vector<std::string>& lines, std::string& message) {
    const int k0 = s.startLength + 1;
    const int nref = s.nref;
    auto& E = s.nant[0];
    int mode = 0;
    int sign = 1;
    int best = 0;
    double bestValue = 0.0;
    enum class Step { Look, Prepare, Search, Pick, Parity, Sign, Refused, Finish, Fallback };
    Step step = Step::Look;
    // A candidate that fails is set aside; the user's choice is replaced.
    auto reject = [&]() {
        // A negative psi sets the candidate aside, since Search and Pick look for positive values.
        // A preset reflection is refused outright, in mode 0 the search is repeated, and otherwise
        // Pick goes on to the reflections behind the starting set.
        at(s.psi, best) = -at(s.psi, best);
        if (E > 0) return Step::Refused;
        if (mode == 0) return Step::Search;
        best = 0;
        return Step::Pick;
    };
    for (;;) {
        switch (step) {
            case Step::Look:
                // A negative entry has its sign settled already, and a positive one with a state
                // of 0 or more has its phase, so both are finished. With centric nonzero nothing
                // is searched for, and a preset without a phase is refused.
                if (E < 0) {
                    step = Step::Finish;
                } else if (E == 0) {
                    step = s.centric != 0 ? Step::Finish : Step::Prepare;
                } else {
                    best = E;
                    bestValue = at(s.psi, E);
                    if (at(s.state, E) >= 0) step = Step::Finish;
                    else step = s.centric != 0 ? Step::Refused : Step::Prepare;
                }
                break;
            case Step::Prepare: {
                for (int r = 1; r <= nref; ++r) at(s.psi, r) = std::fabs(at(s.psi, r));
                mode = 0;
                sign = 1;
                // Mode 1 turns on the parity tests. It needs lattice P and a 2 in the last nfix
                // entries of m: with nfix = 2 those are m[1] and m[2], and with nfix = 0 the
                // lattice alone decides.
                bool allTwo = s.group.lattice == lists::Lattice::P;
                for (int j = 3 - s.origin.nfix; j < 3 && allTwo; ++j)
                    if (j >= 0 && s.origin.m[static_cast<size_t>(j)] != 2) allTwo = false;
                if (allTwo) mode = 1;
                step = Step::Search;
                break;
            }
            case Step::Search: {
                if (E != 0) {
                    best = E;
                    step = Step::Pick;
                    break;
                }
                if (nsymbols == 0) {
                    step = Step::Fallback;
                    break;
                }
                best = 0;
                bestValue = 0.0;
                bool found = false;
                // Goes through the order up to the first unphased reflection with a usable
                // contributor and takes, among its contributors in state -1, the one with the
                // largest psi. Mode 1 leaves out general reflections.
                for (int n = 1; n <= nref && !found; ++n) {
                    const int r = at(s.iorde, n);
                    if (r <= 0 || at(s.state, r) != -100) continue;
                    // The contributors of r begin after start[r - 1] and end at start[r]: 10 and
                    // 14 mean entries 11 .. 14.
                    for (int q = at(s.start, r - 1) + 1; q <= at(s.start, r); ++q) {
                        const Unpacked u = depacc(s, r, at(s.contrib, q));
                        for (int j = 0; j < 3; ++j) {
                            const int x = std::abs(u.m[static_cast<size_t>(j)]);
                            if (x == 0) continue;
                            if (at(s.state, x) == -1 && at(s.psi, x) > bestValue && !(mode == 1 && at(s.mark, x) == 1)) {
                                best = x;
                                bestValue = at(s.psi, x);
                                found = true;
                                if (s.dir.printLevel >= 2)
                                    emit(lines, "(5X,' max',I3,' ila',I3,' ira',I3,' i',I3)",
                                         {best, std::abs(u.m[0]), std::abs(u.m[1]), n});
                            }
                        }
                    }
                }
                if (found) step = Step::Pick;
                else if (mode != 0) {
                    best = 0;
                    step = Step::Pick;
                } else {
                    step = Step::Fallback;
                }
                break;
            }
            case Step::Pick:
                if (mode == 0) {
                    sign = 1;
                    step = Step::Sign;
                    break;
                }
                if (best == 0) {
                    // Without a candidate from the search, the first reflection behind the
                    // starting set that is neither general nor set aside is tried. If there is
                    // none, mode 2 repeats the search with general ones allowed, and after that
                    // only the fallback remains.
                    for (int p = k0; p <= nref && best == 0; ++p) {
                        const int r = at(s.iorde, p);
                        if (r > 0 && at(s.psi, r) > 0.0 && at(s.mark, r) != 1) best = r;
                    }
                    if (best == 0) {
                        if (mode == 2) {
                            step = Step::Fallback;
                        } else {
                            mode = 2;
                            step = Step::Search;
                        }
                        break;
                    }
                }
                step = Step::Parity;
                break;
            case Step::Parity: {
                // The class of the candidate is added to that of one origin reflection, then to
                // that of two, and at last to all together, until the remainders sum to zero or
                // less. The marks of the origin reflections used then give q.
                const auto b = classVector(s, best);
                auto acc = b;
                int t = 0, count = 0;
                int q = -1;
                bool rejected = false;
                for (int i = 1; i <= nref && q < 0; ++i) {
                    if (!originType(s, i)) continue;
                    ++count;
                    const auto c = classVector(s, i);
                    if (parity(plus(b, c)) <= 0) {
                        q = std::abs(at(s.mark, i) - 7);
                        break;
                    }
                    int j = 0;
                    // The last origin reflection is paired with the first, so three of them give
                    // the pairs 1-2, 2-3 and 3-1.
                    for (int x = count == s.origin.nfix ? 1 : i + 1; x <= nref; ++x)
                        if (originType(s, x)) {
                            j = x;
                            break;
                        }
                    const auto dv = classVector(s, j);
                    if (parity(plus(plus(b, c), dv)) <= 0) {
                        q = std::abs((at(s.mark, i) + (j > 0 ? at(s.mark, j) : 0) - 2) % 12 - 6);
                        break;
                    }
                    acc = plus(acc, c);
                    t += at(s.mark, i) - 1;
                    if (s.dir.printLevel >= 2)
                        emit(lines, "(I10,'***',4I8)",
                             {best, b[0], b[1], b[2], at(s.mark, best), i, c[0], c[1], c[2], at(s.mark, i), j, dv[0], dv[1],
                              dv[2], j > 0 ? at(s.mark, j) : 0, count, acc[0], acc[1], acc[2]});
                }
                if (q < 0) {
                    const int p = parity(acc);
                    if (p < 0) rejected = true;
                    else if (p > 0) sign = 1;
                    else q = std::abs(t % 12 - 6);
                }
                // A small q means the origin marks used add up to near 90 degrees. One mark of 7
                // gives q = 0 and sign -1; marks 7 and 7 together give |(14 - 2) % 12 - 6| = 6 and
                // sign 1.
                if (q >= 0) sign = q < 3 ? -1 : 1;
                step = rejected ? reject() : Step::Sign;
                break;
            }
            case Step::Sign: {
                const int m = at(s.mark, best);
                bool accept = false;
                // General reflections pass with either sign. Marks 5 .. 9, with allowed phases of
                // 60 to 120, need sign 1 and the remaining ones need -1, so mark 13 passes only
                // with -1.
                if (m <= 1) accept = true;
                else if (std::abs(m - 7) < 3) accept = sign > 0;
                else accept = sign < 0;
                if (accept) {
                    E = sign * best;
                    step = Step::Finish;
                    break;
                }
                step = reject();
                break;
            }
            case Step::Refused:
                emit(lines, "(/,' ****  warning :  enantiomorph fixing reflexion chosen by the user does not fix the enantiomorph',/,/)",
                     {});
                // The next preset moves up and a 0 comes in at the end, so after repeated refusals
                // nant[0] is 0 and the automatic search takes over. E refers to nant[0] and sees
                // the new value.
                s.nant = {s.nant[1], s.nant[2], s.nant[3], 0};
                step = E >= 0 ? Step::Look : Step::Finish;
                break;
            case Step::Fallback: {
                emit(lines, "(/,' ****  warning :  the reflexions in the starting set will not define the enantiomorph',/,"
                            "'                  the last general  reflexion eliminated by converge is added to the starting set.')",
                     {});
                int r = 0;
                // iorde still has the elimination order here, last eliminated foremost, so the
                // first general reflection behind the starting set is the one wanted.
                for (int p = k0; p <= nref && r == 0; ++p)
                    if (at(s.iorde, p) > 0 && at(s.mark, at(s.iorde, p)) == 1) r = at(s.iorde, p);
                if (r == 0) {
                    message = formatText("(' The enantiomorph can not be fixed.',' The program is killed')", {});
                    return -1;
                }
                E = r;
                step = Step::Finish;
                break;
            }
            case Step::Finish: {
                for (int r = 1; r <= nref; ++r) at(s.psi, r) = std::fabs(at(s.psi, r));
                // The elimination order has served its purpose once the choice is made;
                // phasingOrder grows its own behind the starting set.
                for (int p = k0; p <= nref; ++p) at(s.iorde, p) = 0;
                if (s.centric == 0 && E != 0) {
                    const int r = std::abs(E);
                    // A state below -1 means that the reflection is outside the starting set, so
                    // it is put right behind it. A symbol, already in state -1, is not added
                    // again.
                    if (at(s.state, r) < -1 && k0 <= nref) {
                        at(s.iorde, k0) = r;
                        at(s.state, r) = -1;
                        at(s.weight, r) = std::abs(at(s.mark, r)) == 1 ? 5.5 : 100.0;
                    }
                }
                return 0;
            }
        }
    }
}

}  // namespace zix::phasing
