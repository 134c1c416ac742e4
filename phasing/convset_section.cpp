// Section side of the convergence set-up: the lists in, the report out.
#include <algorithm>
#include <array>
#include <span>
#include <string_view>
#include <vector>

#include "control/runctl.h"
#include "control/seams.h"
#include "control/section.h"
#include "lists/crystal_lists.h"
#include "lists/layout/normalized.h"
#include "lists/liststore.h"
#include "lists/refl_lists.h"
#include "lists/symmetry.h"
#include "phasing/convset.h"
#include "screen/panels.h"

using zix::control::commandLines;
using zix::control::DirectiveLine;
using zix::control::directiveLines;
using zix::control::fatal;
using zix::control::listing;
using zix::control::reportError;
using zix::control::runctl;
using zix::control::sethdr;
using zix::lists::getinv;
using zix::lists::getl2;
using zix::lists::listPresent;
using zix::lists::nxtl7;
using zix::lists::opnl7;
using zix::lists::relationshipItemSize;
using zix::lists::rflrun;
using zix::lists::spaceGroup;
using zix::lists::updl7;
using zix::platform::Word;

namespace zix::phasing {

namespace {

// Gathers the stored reflection and relationship lists and the run's directives into one
// ConvsetInput, runs the estimate and, when that succeeds and the partial flag is off, builds the
// convergence map on the same result. The lists come first because the directives are read against
// the number of reflections to phase, which is taken from list 8 when it is there. Values that
// outlast the call go back through the run words and the stored seed. Report lines are written
// before a failure is handled, so a stopped run still shows how far it got.
constexpr std::string_view kOriginNotice = "The origin can not be fixed correctly";

// The items of relationship list t as raw words, `words` per item; the
// header values in c. False when the list is absent or cannot be read.
template <size_t N>
bool readRelations(int t, std::vector<std::array<int, N>>& items, std::array<int, 4>& c) {
    items.clear();
    c = {0, 0, 0, 0};
    if (!listPresent(t)) return false;
    int w = 0, s = 0, n = 0;
    relationshipItemSize(t, w, s);
    // The first call has no buffer and serves to learn n; the second fills a buffer of n times s
    // words. Room for one item is made even when n is 0.
    if (getinv(-1, t, n, c[0], c[1], c[2], c[3], {}) != 0 || n < 0) return false;
    std::vector<Word> words(static_cast<size_t>(std::max(n, 1)) * static_cast<size_t>(s));
    if (getinv(0, t, n, c[0], c[1], c[2], c[3], words) != 0) return false;
    for (int i = 0; i < n; ++i) {
        std::array<int, N> item{};
        // Items lie s words apart but hold w values: with w = 3 and s = 4, item 2 starts at word 8
        // and word 11 is skipped. Entries of the array beyond w stay 0.
        for (size_t j = 0; j < N && static_cast<int>(j) < w; ++j) item[j] = words[static_cast<size_t>(i * s) + j].i();
        items.push_back(item);
    }
    return true;
}

}  // namespace

// A negative limit reads the whole list. Reading also ends quietly at the first nonzero return of
// nxtl7, so the result can be shorter than the count from opnl7.
std::vector<NormalizedReflection> list7Records(int limit) {
    int count = 0, nref = 0, nzro = 0, p25 = 0, p26 = 0;
    opnl7(count, nref, nzro, p25, p26);
    std::vector<NormalizedReflection> out;
    namespace got = lists::l7::read;
    std::array<Word, got::kLength> r{};
    const lists::WordView rec(r);
    for (int i = 0; i < count && (limit < 0 || i < limit) && nxtl7(r) == 0; ++i) {
        NormalizedReflection x;
        x.h = rec.get(got::kIndex[0]);
        x.k = rec.get(got::kIndex[1]);
        x.l = rec.get(got::kIndex[2]);
        x.e = rec.get(got::kE);
        x.f = rec.get(got::kF);
        x.u = rec.get(got::kU);
        x.v = rec.get(got::kV);
        x.phaseWord = rec.get(got::kPhase);
        x.sigma = rec.get(got::kSigma);
        out.push_back(x);
    }
    return out;
}

ConvsetResult convsetSection(int& status, PhaseRunWords& run) {
    ConvsetInput in;
    if (getl2() < 0) {
        status = -1;
        return {};
    }
    in.group = spaceGroup();
    int count = 0, nref = 0, nzro = 0, p25 = 0, p26 = 0;
    opnl7(count, nref, nzro, p25, p26);
    in.nref = nref;
    in.seed = p26;
    in.hmax = rflrun.hmax;
    in.kmax = rflrun.kmax;
    in.lmax = rflrun.lmax;
    in.known = rflrun.known > 0.0f;
    in.partial = rflrun.partial != 0.0f;
    in.partialS = 0.5 * (rflrun.snext > 0.0 ? rflrun.snext : rflrun.snorm);
    in.refl = list7Records();

    // Relationship lists.
    StoredRelations& L = in.lists;
    std::array<int, 4> c{};
    std::vector<std::array<int, 1>> one;
    // Each call first clears c, so an absent list leaves zero header values, and the next call
    // overwrites them; they have to be copied out in between.
    L.has26 = readRelations(26, one, c);
    for (const auto& x : one) L.l26.push_back(x[0]);
    L.l26Reliable = c[0];  // the reliable count stands in the first writer value (lists/layout/seminvariants.h)
    L.has8 = readRelations(8, L.l8, c);
    L.l8Count = c[0];
    L.l8Strong = c[1];
    L.l8SmallestG = c[3];
    L.has27 = readRelations(27, L.l27, c);
    L.l27Reliable = c[0];
    L.has10 = readRelations(10, L.l10, c);
    L.has20 = readRelations(20, L.l20, c);
    // Directives.
    const std::vector<DirectiveLine> lines = directiveLines();
    commandLines().markRead();
    // the reflections to phase are those the triplets were formed among
    const int nr = std::min(L.has8 ? L.l8Strong : nref, kMaxPhased);
    PhadirResult dir = phadir(lines, nr, runctl.radiation == 2, in.partial, run.fixe);
    if (dir.status < 0) {
        reportError(dir.message, status);
        return {};
    }
    in.dir = dir.values;
    run.fixe = in.dir.fixe;
    // A seed from the directives replaces the stored one only when it is positive and different;
    // otherwise in.seed keeps the value read from list 7.
    if (in.dir.seed > 0 && in.dir.seed != p26) {
        updl7(in.dir.seed);
        in.seed = in.dir.seed;
    }

    in.firstListing = run.firstListing;

    // The origin warning stays on screen as a notice while the convergence
    // map runs.
    ConvsetResult res = convsetEstimate(in);
    if (res.setup.originNotice) screen::warnpan(kOriginNotice, static_cast<int>(kOriginNotice.size()));
    // divmap can itself turn res.status negative, which is why the failure branch stands after it.
    if (res.status >= 0 && !res.setup.partial) divmap(res);
    if (res.setup.originNotice) screen::warnoff();
    // Copied back before the failure test, so the state of the listing heading survives a failed
    // run.
    run.firstListing = res.setup.firstListing;
    for (const std::string& l : res.lines) listing("(A)", {l});
    if (res.status < 0) {
        if (res.fatal) fatal(res.message);
        if (!res.message.empty()) reportError(res.message, status);
        status = -1;
        return res;
    }
    sethdr(3, res.setup.symbols, status);
    return res;
}

}  // namespace zix::phasing
