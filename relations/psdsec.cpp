// Pseudotranslation section: classes of reflections defined by congruences
// on h, k, l, their mean normalized intensities, the mean fraction of
// scattering power (m.f.s.p.) that obeys a pseudotranslation, the automatic
// search for conditions, and the renormalization of an adopted class.
//
// A condition (a, b, c, m) holds for h, k, l when a h + b k + c l is
// divisible by m; a class is one to three conditions, unused ones (1, 1, 1, 1).
// Slots 1..72 are the fixed classes, slot 73 the class analysed at run time.
#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>
#include <vector>

#include "control/msgout.h"
#include "control/runctl.h"
#include "control/section.h"
#include "lists/symmetry.h"
#include "platform/format.h"
#include "platform/text.h"
#include "relations/normal.h"
#include "relations/psdsec.h"

using zix::control::directiveError;
using zix::control::listing;
using zix::control::listingWithTitle;
using zix::control::runctl;
using zix::control::stprog;
using zix::lists::Lattice;
using zix::lists::SpaceGroup;
using zix::lists::spaceGroup;
using zix::platform::FVal;
using zix::platform::writeFormatted;

namespace zix::relations {

namespace {

// This tolerance serves two purposes: a summed multiplicity below it counts as no data, and an f
// closer to 1 than this would make the divisor 1 - f vanish.
constexpr double kTiny = 1e-5;

using Cond = std::array<int, 4>;
constexpr Cond kAll = {1, 1, 1, 1};

// Only the first n conditions are tested or multiplied, but the rest must still be kAll, because
// chooseClasses compares the whole array when it looks for a fixed class with the same conditions.
struct ClassRow {
    int n = 1;
    std::array<Cond, 3> c{kAll, kAll, kAll};
};

// A class number is its position here: 1 is all reflections, 2 to 8 have modulus 2, 9 to 21
// modulus 3, 22 to 49 modulus 4, 50 to 58 modulus 6, 59 to 64 modulus 12, 65 to 71 two conditions
// and 72 three. The pairs in equivalence() and the listing loops address classes by these numbers,
// so reordering a table means changing those too.
std::array<ClassRow, 75> fixedClasses() {
    std::array<ClassRow, 75> t{};
    auto one = [&](int i, Cond c) {
        t[static_cast<size_t>(i)].n = 1;
        t[static_cast<size_t>(i)].c = {c, kAll, kAll};
    };
    one(1, {1, 1, 1, 1});
    const Cond m2[] = {{1, 0, 0, 2}, {0, 1, 0, 2}, {0, 0, 1, 2}, {1, 1, 1, 2}, {1, 1, 0, 2}, {1, 0, 1, 2}, {0, 1, 1, 2}};
    for (int i = 0; i < 7; ++i) one(2 + i, m2[i]);
    const Cond m3[] = {{1, 0, 0, 3}, {0, 1, 0, 3}, {0, 0, 1, 3}, {1, 1, 0, 3}, {1, 0, 1, 3}, {0, 1, 1, 3}, {1, 1, 1, 3},
                       {1, 1, 2, 3}, {1, 2, 1, 3}, {2, 1, 1, 3}, {1, 2, 0, 3}, {1, 0, 2, 3}, {0, 1, 2, 3}};
    for (int i = 0; i < 13; ++i) one(9 + i, m3[i]);
    const Cond m4[] = {{0, 0, 1, 4}, {0, 1, 0, 4}, {1, 0, 0, 4}, {1, 1, 0, 4}, {1, 0, 1, 4}, {0, 1, 1, 4}, {1, 1, 1, 4},
                       {2, 2, 1, 4}, {2, 1, 2, 4}, {1, 2, 2, 4}, {2, 1, 1, 4}, {1, 2, 1, 4}, {1, 1, 2, 4}, {1, 2, 0, 4},
                       {1, 0, 2, 4}, {0, 1, 2, 4}, {2, 1, 0, 4}, {2, 0, 1, 4}, {0, 2, 1, 4}, {3, 3, 1, 4}, {3, 1, 3, 4},
                       {1, 3, 3, 4}, {1, 2, 3, 4}, {1, 3, 2, 4}, {3, 1, 2, 4}, {1, 3, 0, 4}, {1, 0, 3, 4}, {0, 1, 3, 4}};
    for (int i = 0; i < 28; ++i) one(22 + i, m4[i]);
    // One condition of modulus 6 can join a condition of modulus 2 with one of modulus 3. For
    // 3k+2l = 6n, the remainder by 2 forces k to be even and the remainder by 3 forces l to be a
    // multiple of 3.
    const Cond m6[] = {{0, 3, 2, 6}, {0, 2, 3, 6}, {2, 3, 0, 6}, {3, 2, 0, 6}, {3, 0, 2, 6},
                       {2, 0, 3, 6}, {2, 2, 3, 6}, {3, 2, 3, 6}, {3, 3, 2, 6}};
    for (int i = 0; i < 9; ++i) one(50 + i, m6[i]);
    // The same device with moduli 3 and 4: 4k+3l = 12n holds exactly when k is a multiple of 3 and
    // l a multiple of 4.
    const Cond m12[] = {{0, 4, 3, 12}, {4, 0, 3, 12}, {4, 3, 0, 12}, {0, 3, 4, 12}, {3, 4, 0, 12}, {3, 0, 4, 12}};
    for (int i = 0; i < 6; ++i) one(59 + i, m12[i]);
    const Cond h2 = {1, 0, 0, 2}, k2 = {0, 1, 0, 2}, l2 = {0, 0, 1, 2};
    const Cond hk2 = {1, 1, 0, 2}, hl2 = {1, 0, 1, 2}, kl2 = {0, 1, 1, 2};
    const Cond two[7][2] = {{h2, k2}, {h2, l2}, {k2, l2}, {h2, kl2}, {k2, hl2}, {l2, hk2}, {hk2, hl2}};
    for (int i = 0; i < 7; ++i) {
        ClassRow& r = t[static_cast<size_t>(65 + i)];
        r.n = 2;
        r.c = {two[i][0], two[i][1], kAll};
    }
    t[72].n = 3;
    t[72].c = {h2, k2, l2};
    return t;
}

// Class -> representative, per crystal family (pairs "class, representative").
std::array<int, 75> equivalence(int family) {
    std::array<int, 75> e{};
    // A class without a pair for the family stands for itself. Each pair leads directly to a class
    // that has no pair of its own in that row, and this must stay so: sums are gathered only where
    // rep(c) == c, and a chain of two steps would copy from a class that was never summed.
    for (int i = 0; i < 75; ++i) e[static_cast<size_t>(i)] = i;
    static const std::vector<std::pair<int, int>> rows[7] = {
        {},
        {},
        {{17, 15}, {18, 16}, {19, 12}, {21, 14}, {42, 28}, {43, 41}, {45, 34}, {46, 34}, {47, 25}, {49, 27}},
        {{16, 15}, {17, 15}, {18, 15}, {19, 12}, {20, 13}, {21, 14}, {41, 28}, {42, 28}, {43, 28}, {44, 33},
         {45, 34}, {46, 34}, {47, 25}, {48, 26}, {49, 27}},
        {{3, 2},   {8, 7},   {10, 9},  {14, 13}, {16, 15}, {17, 15}, {18, 15}, {19, 12}, {20, 13}, {21, 13},
         {24, 23}, {27, 26}, {31, 30}, {33, 32}, {37, 36}, {38, 35}, {40, 39}, {41, 28}, {42, 28}, {43, 28},
         {44, 32}, {45, 34}, {46, 34}, {47, 25}, {48, 26}, {49, 26}, {53, 52}, {54, 50}, {55, 51}, {60, 59},
         {63, 61}, {64, 62}, {67, 66}, {69, 68}},
        {{3, 2},   {6, 2},   {7, 5},   {8, 5},   {10, 9},  {12, 9},  {14, 13}, {16, 13}, {20, 15}, {21, 15},
         {24, 23}, {25, 23}, {27, 26}, {31, 30}, {36, 34}, {37, 34}, {38, 35}, {39, 29}, {40, 29}, {41, 26},
         {42, 33}, {43, 32}, {44, 32}, {45, 30}, {46, 30}, {47, 35}, {48, 28}, {49, 28}, {50, 11}, {54, 11},
         {55, 51}, {56, 51}, {58, 11}, {60, 59}, {64, 62}, {66, 4},  {67, 4},  {69, 68}, {70, 4},  {71, 68}},
        {{3, 2},   {4, 2},   {7, 6},   {8, 6},   {10, 9},  {11, 9},  {12, 6},  {13, 6},  {14, 6},  {16, 15},
         {17, 15}, {18, 15}, {19, 6},  {20, 6},  {21, 6},  {23, 22}, {24, 22}, {26, 25}, {27, 25}, {30, 29},
         {31, 29}, {33, 32}, {34, 32}, {37, 35}, {38, 36}, {39, 35}, {40, 36}, {41, 28}, {42, 28}, {43, 28},
         {44, 32}, {45, 32}, {46, 32}, {47, 25}, {48, 25}, {49, 25}, {52, 51}, {53, 50}, {54, 51}, {55, 50},
         {58, 57}, {61, 59}, {62, 60}, {63, 60}, {64, 59}, {66, 65}, {67, 65}, {68, 5},  {69, 5},  {70, 5}},
    };
    if (family >= 1 && family <= 6)
        for (const auto& [c, r] : rows[family]) e[static_cast<size_t>(c)] = r;
    return e;
}

// The remainder is compared with zero only, so negative indices and coefficients work although %
// keeps the sign: (1, 1, 0, 2) on (-3, 1, 5) gives -2 % 2 = 0 and holds. A zero modulus is
// answered before the division.
bool holds(const Cond& c, const int h[3]) {
    if (c[3] == 0) return false;
    return (c[0] * h[0] + c[1] * h[1] + c[2] * h[2]) % c[3] == 0;
}

// This product scales the share of obeying index vectors to the factor f: class 65, with two
// conditions of modulus 2, gives 4, and class 72 gives 8.
int moduliProduct(const ClassRow& r) {
    int q = 1;
    for (int i = 0; i < r.n; ++i) q *= std::abs(r.c[static_cast<size_t>(i)][3]);
    return q;
}

// The G transformed index vectors of one reflection.
void hrtab(int h, int k, int l, std::vector<std::array<int, 3>>& out) {
    // The indices are multiplied as a row vector from the left of each rotation matrix. The
    // caller's vector is resized and overwritten, so one buffer can serve a whole pass over the
    // work file.
    const SpaceGroup& g = spaceGroup();
    out.resize(static_cast<size_t>(g.nopall));
    for (int op = 0; op < g.nopall; ++op)
        for (int j = 0; j < 3; ++j)
            out[static_cast<size_t>(op)][static_cast<size_t>(j)] =
                h * g.rot[op][0][j] + k * g.rot[op][1][j] + l * g.rot[op][2][j];
}

// Counts the transformed vectors that satisfy all conditions of the class at once; the result runs
// from 0 to the number of operations.
int condcnt(const ClassRow& r, const std::vector<std::array<int, 3>>& hv) {
    int g = 0;
    for (const auto& v : hv) {
        bool ok = true;
        for (int i = 0; i < r.n && ok; ++i) ok = holds(r.c[static_cast<size_t>(i)], v.data());
        g += ok ? 1 : 0;
    }
    return g;
}

}  // namespace

// Adds a reflection to the group whose f agrees within 0.001, or opens a new group, whose f stays
// that of its first reflection. The table holds 12 groups; a thirteenth value of f is not stored,
// and the overflow flag stays set so that evaluateClasses refuses an estimate from the incomplete
// sums.
bool fgrpacc(FGroups& g, double f, double m, double e2) {
    for (int j = 0; j < g.n; ++j)
        if (std::fabs(g.f[static_cast<size_t>(j)] - f) <= 0.001) {
            g.sm[static_cast<size_t>(j)] += m;
            g.se[static_cast<size_t>(j)] += m * e2;
            return true;
        }
    if (g.n >= 12) {
        g.overflow = true;
        return false;
    }
    g.f[static_cast<size_t>(g.n)] = f;
    g.sm[static_cast<size_t>(g.n)] = m;
    g.se[static_cast<size_t>(g.n)] = m * e2;
    ++g.n;
    return true;
}

// With mean E**2 = p f + q and p + q = 1, each group yields q = (mean - f) / (1 - f). For f = 2
// and a mean of 1.6 this is -0.4 / -1 = 0.4, hence p = 0.6. The result is the sum of these q
// values times their multiplicities, not yet a mean; the caller divides by the weight.
double groupExcessSum(const FGroups& g, bool fitRule, double* weight) {
    double a = 0.0, b = 0.0;
    for (int j = 0; j < g.n; ++j) {
        const double sm = g.sm[static_cast<size_t>(j)], f = g.f[static_cast<size_t>(j)];
        if (sm < kTiny) continue;
        // Both rules leave out f = 1, where the quotient has no value. Without fitRule the groups
        // with f above 1 are left out too, so the estimate then rests on the reflections that the
        // pseudotranslation weakens.
        if (fitRule ? std::fabs(1.0 - f) < kTiny : 1.0 - f < kTiny) continue;
        a += sm * (g.se[static_cast<size_t>(j)] / sm - f) / (1.0 - f);
        b += sm;
    }
    if (weight) *weight = b;
    return a;
}

// The text is always 36 characters, right-justified, to fit the A36 fields of the listings; a
// longer one loses its left end. Zero coefficients are omitted and a coefficient of 1 is not
// written, so (1, 2, 0, 4) becomes "h+2k = 4n".
std::string classConditionText(int n, const std::array<std::array<int, 4>, 3>& conds) {
    std::string out;
    const char letters[3] = {'h', 'k', 'l'};
    for (int i = 0; i < n; ++i) {
        const auto& c = conds[static_cast<size_t>(i)];
        std::string t;
        for (int j = 0; j < 3; ++j) {
            const int v = c[static_cast<size_t>(j)];
            if (v == 0) continue;
            if (!t.empty()) t += "+";
            if (v != 1) t += std::to_string(v);
            t += letters[j];
        }
        char mod[8];
        // The remainder by 100 keeps the number within two digits and a possible minus sign, which
        // fits the small buffer.
        std::snprintf(mod, sizeof mod, "%2d", c[3] % 100);
        t += std::string(" =") + mod + "n";
        if (i > 0) out += " &  ";
        out += t;
    }
    if (out.size() >= 36) return out.substr(out.size() - 36);
    return std::string(36 - out.size(), ' ') + out;
}

// Finds the modulus that the weights in hist, indexed by index value or difference, favour; 1
// means none. A candidate f must occur itself and leave less than 30 % of the total weight on
// values it does not divide. The histogram is altered on the way, so a caller must refill it
// before using it again.
int modfind(std::array<double, 257>& hist) {
    auto counts = [&](int v) { return hist[static_cast<size_t>(v)] >= 0.01; };
    double tot = 0.0;
    for (int v = 1; v <= 256; ++v) tot += hist[static_cast<size_t>(v)];
    // An empty histogram ends here, before the division by the total.
    if (!(tot > 0.0)) return 1;
    std::array<double, 257> s{};
    for (int f = 2; f <= 256; ++f) {
        if (!counts(f)) continue;
        for (int v = 1; v <= 256; ++v)
            if (v % f != 0 && counts(v)) s[static_cast<size_t>(f)] += hist[static_cast<size_t>(v)];
    }
    int m = 1;
    double best = 1e7;
    for (int f = 2; f <= 256; ++f) {
        if (!counts(f)) continue;
        const double sf = s[static_cast<size_t>(f)];
        if (sf / tot < 0.3) {
            // The candidate with the least contradicting weight wins, and on a tie the larger one,
            // since f rises. With weights 10 at 2, 10 at 4 and 1 at 3, the value 2 misses 1/21 and
            // is kept, while 4 misses 11/21 and 3 misses 20/21.
            if (sf <= best) {
                best = sf;
                m = f;
            }
        } else {
            // A rejected value is cleared so that the loop below cannot take it up as a multiple
            // of m.
            hist[static_cast<size_t>(f)] = 0.0;
        }
    }
    // Moves on to larger multiples that also passed the 30 % test. With weight 2 at 4 and 10 at 8,
    // the value 4 misses nothing and wins at first, but 8 misses only 2/12, so the result becomes
    // 8.
    for (int v = 2; v <= 256; ++v)
        if (counts(v) && v % m == 0) m = v;
    return m;
}

namespace {

struct Found {
    Cond c;
    // The share of the summed E**2 that breaks the condition, in millionths, so lower is better;
    // single-index entries keep 0.
    int score;
    int kind;  // 1 single index, 2 pair, 3 three indices
};

}  // namespace

// Derives up to three conditions from the strong reflections and returns their number. Index
// values suggest single-index conditions; differences between reflections suggest moduli from
// which mixed conditions are built and then tested. At most six candidates are held, and the first
// three that survive go to result in the order they were added.
int psdsrch(std::array<std::array<int, 4>, 3>& result) {
    NrmCom& nc = nrmcom;
    listing("(/,/,11X,'*** program searched for pseudo-translational symmetry ***',/)", {});
    // The lattice centring imposes these conditions on its own, so condtst must refuse them;
    // otherwise ordinary centring would be reported as pseudosymmetry.
    std::vector<Cond> centring;
    switch (spaceGroup().lattice) {
        case Lattice::A: centring = {{0, 1, 1, 2}}; break;
        case Lattice::B: centring = {{1, 0, 1, 2}}; break;
        case Lattice::C: centring = {{1, 1, 0, 2}}; break;
        case Lattice::I: centring = {{1, 1, 1, 2}}; break;
        case Lattice::F: centring = {{0, 1, 1, 2}, {1, 0, 1, 2}, {1, 1, 0, 2}}; break;
        case Lattice::R: centring = {{-1, 1, 1, 3}}; break;
        case Lattice::P: break;
    }
    // Strong reflections and their index histograms.
    std::array<std::array<double, 257>, 3> hist{};
    std::vector<std::array<int, 3>> sh;
    std::vector<double> se;
    const int nrec = workRecordCount(nc.nrefl);
    WorkRec rec{};
    // Counts entries over all records, because the last record may be only partly filled.
    int done = 0;
    for (int r = 1; r <= nrec && sh.size() < 1000; ++r) {
        readWorkRecord(r, rec);
        for (int e = 0; e < kWorkPerRec && done < nc.nrefl && sh.size() < 1000; ++e, ++done) {
            const double e2 = workWord(rec, e, 8).r();
            // A negative E**2 is treated as zero before the root, so it cannot give an invalid
            // number in the comparison.
            if (std::sqrt(std::max(e2, 0.0)) < nc.estrong) continue;
            const std::array<int, 3> hv = {workWord(rec, e, 1).i(), workWord(rec, e, 2).i(), workWord(rec, e, 3).i()};
            for (int j = 0; j < 3; ++j) {
                const int a = std::abs(hv[static_cast<size_t>(j)]);
                // Index 0 is divisible by every modulus and tells nothing, and values above 256
                // have no bin. Such reflections still enter sh and take part in the later tests.
                if (a >= 1 && a <= 256) hist[static_cast<size_t>(j)][static_cast<size_t>(a)] += e2;
            }
            sh.push_back(hv);
            se.push_back(e2);
        }
    }
    std::vector<Found> rec6;
    for (int j = 0; j < 3; ++j) {
        const int m = modfind(hist[static_cast<size_t>(j)]);
        if (m >= 2 && rec6.size() < 6) {
            Cond c = {0, 0, 0, m};
            c[static_cast<size_t>(j)] = 1;
            rec6.push_back({c, 0, 1});
        }
    }
    // Difference histograms of pairs of strong reflections on one index.
    for (auto& h : hist) h.fill(0.0);
    for (size_t i = 0; i < sh.size(); ++i)
        for (size_t k = i + 1; k < sh.size(); ++k) {
            // Only pairs that differ in a single index count, since their difference isolates that
            // index's coefficient. Under 2h+k = 4n, differences in h alone are multiples of 2 and
            // those in k alone multiples of 4. With at most 1000 strong reflections there are at
            // most 499500 pairs.
            int d[3];
            for (int j = 0; j < 3; ++j) d[j] = std::abs(sh[i][static_cast<size_t>(j)] - sh[k][static_cast<size_t>(j)]);
            for (int j = 0; j < 3; ++j)
                if (d[j] != 0 && d[(j + 1) % 3] == 0 && d[(j + 2) % 3] == 0 && d[j] <= 256)
                    hist[static_cast<size_t>(j)][static_cast<size_t>(d[j])] += se[i] + se[k];
        }
    int mod[3] = {1, 1, 1};
    for (int j = 0; j < 3; ++j) {
        // The modulus already recorded for this index is removed first, so that the differences do
        // not simply propose the same value again.
        for (const Found& f : rec6)
            if (f.kind == 1 && f.c[static_cast<size_t>(j)] != 0 && f.c[3] <= 256)
                hist[static_cast<size_t>(j)][static_cast<size_t>(f.c[3])] = 0.0;
        mod[j] = modfind(hist[static_cast<size_t>(j)]);
    }
    // Accepts a condition if at most 30 % of the strong reflections' summed E**2 breaks it and
    // there is room among the six entries. An accepted one is appended with kind 0, and the caller
    // must set its kind through rec6.back() at once. Without strong reflections the share counts
    // as 1 and the condition is refused.
    auto condtst = [&](const Cond& c) -> bool {
        if (spaceGroup().lattice != Lattice::P)
            for (const Cond& z : centring)
                if (z == c) return false;
        double bad = 0.0, all = 0.0;
        for (size_t i = 0; i < sh.size(); ++i) {
            all += se[i];
            if (!holds(c, sh[i].data())) bad += se[i];
        }
        const double r = all > 0.0 ? bad / all : 1.0;
        if (r <= 0.3 && rec6.size() < 6) {
            rec6.push_back({c, static_cast<int>(1000000.0 * r), 0});
            return true;
        }
        return false;
    };
    int big = 0;
    for (int j = 0; j < 3; ++j) big += mod[j] >= 2 ? 1 : 0;
    int npair = 0;
    if (big >= 2) {
        const int pairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
        for (const auto& p : pairs) {
            if (npair >= 2) break;
            const int m1 = mod[p[0]], m2 = mod[p[1]];
            if (m1 < 2 || m2 < 2) continue;
            // The coefficients turn two separate moduli into one condition with their least common
            // multiple: moduli 2 for h and 4 for k give 4/2 = 2 and 4/4 = 1, that is 2h+k = 4n.
            const int lm = std::lcm(m1, m2);
            Cond c = {0, 0, 0, lm};
            c[static_cast<size_t>(p[0])] = lm / m1;
            c[static_cast<size_t>(p[1])] = lm / m2;
            bool ok = condtst(c);
            // The comma keeps both the kind and the count under the if.
            if (ok) rec6.back().kind = 2, ++npair;
            // The opposite sign is tried only if the first form failed. For modulus 2 it would be
            // the same condition, because -1 and 1 leave the same remainder class.
            if (!ok && lm != 2) {
                c[static_cast<size_t>(p[1])] = -lm / m2;
                if (condtst(c)) rec6.back().kind = 2, ++npair;
            }
        }
    }
    bool three = false;
    if (big == 3) {
        const int lm = std::lcm(std::lcm(mod[0], mod[1]), mod[2]);
        // Four sign pairs suffice with l kept positive, because reversing all three signs does not
        // change divisibility. The first combination accepted ends the search.
        const int signs[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
        for (const auto& s : signs) {
            const Cond c = {s[0] * lm / mod[0], s[1] * lm / mod[1], lm / mod[2], lm};
            if (condtst(c)) {
                rec6.back().kind = 3;
                three = true;
                break;
            }
        }
    }
    // Pairs and a three-index condition are rival descriptions, so only one kind stays. The pairs
    // win if any of them has a score no worse than that of the three-index condition.
    if (npair > 0 && three) {
        int s3 = 0;
        for (const Found& f : rec6)
            if (f.kind == 3) s3 = f.score;
        bool pairBetter = false;
        for (const Found& f : rec6)
            if (f.kind == 2 && f.score <= s3) pairBetter = true;
        const int drop = pairBetter ? 3 : 2;
        rec6.erase(std::remove_if(rec6.begin(), rec6.end(), [&](const Found& f) { return f.kind == drop; }), rec6.end());
    }
    // A single-index condition that a mixed condition already implies goes.
    for (int i = static_cast<int>(rec6.size()) - 1; i >= 0; --i) {
        if (rec6[static_cast<size_t>(i)].kind != 1) continue;
        int j = 0;
        while (j < 3 && rec6[static_cast<size_t>(i)].c[static_cast<size_t>(j)] == 0) ++j;
        bool drop = false;
        for (const Found& f : rec6) {
            if (f.kind == 1 || f.c[static_cast<size_t>(j)] == 0) continue;
            const int e = std::abs(f.c[static_cast<size_t>(j)]);
            const int o1 = f.c[static_cast<size_t>((j + 1) % 3)], o2 = f.c[static_cast<size_t>((j + 2) % 3)];
            int d = 1;
            // Looks for the largest d up to 9 that divides the modulus and both other
            // coefficients; the term of index j must then be divisible by d as well. In h+2k = 4n,
            // d is 2 for h, so h must be even, and a single condition on h is dropped.
            for (int t = 9; t >= 1; --t)
                if (o1 % t == 0 && o2 % t == 0 && f.c[3] % t == 0) {
                    d = t;
                    break;
                }
            if (d != 1 && d % e == 0) drop = true;
        }
        // The index runs downwards, so erasing here does not shift entries still to be visited.
        if (drop) rec6.erase(rec6.begin() + i);
    }
    int n = 0;
    for (const Found& f : rec6)
        if (f.c[3] != 0 && n < 3) result[static_cast<size_t>(n++)] = f.c;
    // The unused places are filled as in the fixed classes, which the comparison in chooseClasses
    // depends on.
    for (int i = n; i < 3; ++i) result[static_cast<size_t>(i)] = kAll;
    return n;
}

namespace {

// The classes looked at: the fixed classes 2..72 and, in place 73, the
// class asked for by number or by "pseu" conditions, or the one the search
// found when no fixed class has its conditions.
struct ClassChoice {
    std::array<ClassRow, 75> cls = fixedClasses();
    // The range includes both ends. Class 1 lies outside it because it takes in every reflection
    // and leaves none to compare with.
    int lo = 2, hi = 72;
};

// The classes to look at, as the normalization's settings ask.
ClassChoice chooseClasses(const NrmCom& nc) {
    ClassChoice ch;
    std::array<ClassRow, 75>& cls = ch.cls;
    // A fixed class asked for by number is analysed as a copy in place 73. There it stands for
    // itself, so its own statistics are gathered even when the family's equivalences would give it
    // a representative.
    if (nc.preq >= 2 && nc.preq <= 72) {
        cls[73] = cls[static_cast<size_t>(nc.preq)];
        ch.lo = ch.hi = 73;
    } else if (nc.preq == 74) {
        // The conditions lie one after another in pcond, four numbers each, as psdsec also writes
        // them back. A count below 1 is raised to 1.
        ClassRow r;
        r.n = std::max(nc.ncond, 1);
        for (int i = 0; i < 3; ++i)
            r.c[static_cast<size_t>(i)] = i < r.n ? Cond{nc.pcond[static_cast<size_t>(4 * i)], nc.pcond[static_cast<size_t>(4 * i + 1)],
                                                        nc.pcond[static_cast<size_t>(4 * i + 2)], nc.pcond[static_cast<size_t>(4 * i + 3)]}
                                                  : kAll;
        cls[73] = r;
        ch.lo = ch.hi = 73;
    } else {
        std::array<std::array<int, 4>, 3> found{};
        const int k = psdsrch(found);
        if (k > 0) {
            ClassRow r;
            r.n = k;
            for (int i = 0; i < 3; ++i) r.c[static_cast<size_t>(i)] = found[static_cast<size_t>(i)];
            bool match = false;
            // The conditions are compared place by place, not as a set, and this includes the
            // unused places.
            for (int c = 2; c <= 72 && !match; ++c) match = cls[static_cast<size_t>(c)].c == r.c;
            if (!match) {
                cls[73] = r;
                // Only the upper end moves, so the class found by the search competes with all the
                // fixed classes.
                ch.hi = 73;
            }
        }
    }
    return ch;
}

// The class whose statistics stand for class c under the family's
// equivalences (class 73 stands for itself).
struct ClassRepresentative {
    std::array<int, 75> eqv;
    int operator()(int c) const { return c >= 73 ? c : eqv[static_cast<size_t>(c)]; }
};

// One class's statistics: multiplicities and sums of E**2 inside and
// outside, the groups of f, a flag (1 nothing outside, 2 no estimate),
// the mean E**2 inside (relative) and outside, the figure of merit and the
// estimated fractions p and q of N(eq).
struct ClassStat {
    double nin = 0, nout = 0, sin = 0, sout = 0;
    FGroups g;
    int flag = 0;
    double ein = 0, eout = 0, fom = 0, pneq = 0, qneq = 0;
};

// The statistics of every class, which reflections each selects, and the
// mean E**2 of all.
struct ClassStatistics {
    std::array<ClassStat, 75> st{};
    // Which reflections each class selects: classes that differ in their
    // conditions may select the same reflections under the lattice centring.
    std::array<std::vector<bool>, 75> member{};
    double eall = 1.0;
};

// Gathers each representative class's sums over the work file.
void gatherClassSums(const ClassChoice& ch, const ClassRepresentative& rep, ClassStatistics& cs) {
    // The lower limit of 1 protects the division that forms f.
    const int gcount = std::max(spaceGroup().nopall, 1);
    double nall = 0.0, sall = 0.0;
    std::vector<std::array<int, 3>> hv;
    forEachWorkRecord(false, [&](WorkRec& rec, int e) {
        const double m = workMultiplicity(rec, e);
        const double e2 = workWord(rec, e, 8).r();
        nall += m;
        sall += m * e2;
        hrtab(workWord(rec, e, 1).i(), workWord(rec, e, 2).i(), workWord(rec, e, 3).i(), hv);
        for (int c = ch.lo; c <= ch.hi; ++c) {
            if (rep(c) != c) continue;
            ClassStat& s = cs.st[static_cast<size_t>(c)];
            const int g = condcnt(ch.cls[static_cast<size_t>(c)], hv);
            // f is the product of the moduli times the share of symmetry-transformed vectors that
            // obey. For h = 2n and four operations, f is 2 if all obey, 1 if two do and 0 if none
            // does.
            const double f = static_cast<double>(moduliProduct(ch.cls[static_cast<size_t>(c)])) * g / gcount;
            fgrpacc(s.g, f, m, e2);
            // One entry is added per reflection, in work-file order, for each representative
            // class. The vectors therefore line up, and two classes select the same reflections
            // exactly when their vectors are equal.
            cs.member[static_cast<size_t>(c)].push_back(g >= 1);
            // One obeying vector is enough to place the reflection inside the class, whereas f
            // above records how many obey.
            if (g >= 1) {
                s.nin += m;
                s.sin += m * e2;
            } else {
                s.nout += m;
                s.sout += m * e2;
            }
        }
    });
    cs.eall = nall > 0.0 ? sall / nall : 1.0;
}

// Each class's means, fractions and figure of merit; an equivalent class
// takes its representative's counts with no figure of merit.
void evaluateClasses(const ClassChoice& ch, const ClassRepresentative& rep, double neq, ClassStatistics& cs) {
    for (int c = ch.lo; c <= ch.hi; ++c) {
        if (rep(c) != c) continue;
        ClassStat& s = cs.st[static_cast<size_t>(c)];
        // Without reflections inside, the divisor 1 is used and the mean becomes 0.
        s.ein = s.sin / ((s.nin < kTiny ? 1.0 : s.nin) * cs.eall);
        if (s.nout <= kTiny) s.flag = 1;
        else s.eout = s.sout / s.nout;
        double b = 0.0;
        const double a = groupExcessSum(s.g, false, &b);
        // With no usable group below f = 1, or with a group table that overflowed, no fractions
        // can be derived. This replaces an earlier flag of 1.
        if (std::fabs(b) < kTiny || s.g.overflow) {
            s.flag = 2;
        } else {
            // a / b is the mean q, and p takes the remainder so that both add up to N(eq). If the
            // reflections with f = 0 average E**2 = 0.4, q is 0.4 and p 0.6 of N(eq). An average
            // above 1 makes p negative, which is flagged as no estimate.
            s.qneq = neq * a / b;
            s.pneq = neq - s.qneq;
            if (s.pneq < 0.0) s.flag = 2;
        }
        // A merit above zero needs a valid estimate and a weakened outside, with its mean in the
        // range 0.001 to below 1. Means of 1.5 inside and 0.5 outside give 3.
        s.fom = s.flag == 0 && s.eout >= 0.001 && s.eout < 1.0 ? s.ein / s.eout : 0.0;
    }
    // This second pass must follow the first, since it copies finished values. The zero merit
    // keeps equivalent classes out of the listing, so a family of equal classes appears only once.
    for (int c = ch.lo; c <= ch.hi; ++c)
        if (rep(c) != c) {
            const ClassStat& r = cs.st[static_cast<size_t>(rep(c))];
            cs.st[static_cast<size_t>(c)].nin = r.nin;
            cs.st[static_cast<size_t>(c)].ein = r.ein;
            cs.st[static_cast<size_t>(c)].fom = 0.0;
        }
}

// Classes 1..74 by decreasing figure of merit: diminishing gaps, each pass
// repeated until nothing moves.
std::array<int, 74> classesByMerit(const ClassStatistics& cs) {
    std::array<int, 74> order{};
    for (int i = 0; i < 74; ++i) order[static_cast<size_t>(i)] = i + 1;
    auto fomOf = [&](int i) { return cs.st[static_cast<size_t>(order[static_cast<size_t>(i)])].fom; };
    // The gaps are 37, 18, 9, 4, 2 and 1. The passes at gap 1 run until no neighbours are out of
    // order, which completes the sorting; the strict comparison leaves equal merits alone, so the
    // loop ends.
    for (int gap = 74 / 2; gap >= 1; gap /= 2) {
        bool swapped = true;
        while (swapped) {
            swapped = false;
            for (int i = 0; i + gap < 74; ++i)
                if (fomOf(i) < fomOf(i + gap)) {
                    std::swap(order[static_cast<size_t>(i)], order[static_cast<size_t>(i + gap)]);
                    swapped = true;
                }
        }
    }
    return order;
}

// Lists the likely classes among the first (at most ten) distinct sets of
// reflections, those with a fraction of 13 % or more; the best of them, 0
// for none.
int listLikelyClasses(const ClassChoice& ch, const ClassStatistics& cs, const std::array<int, 74>& order, double neq) {
    const int nrange = ch.hi - ch.lo + 1;
    const int ltop = std::min(nrange, 10);
    int best = 0;
    // The first ltop distinct sets of reflections are looked at; a class
    // that selects the same reflections as one before it is passed over.
    std::vector<int> seen;
    for (int i = 0; i < 74 && static_cast<int>(seen.size()) < ltop; ++i) {
        const int c = order[static_cast<size_t>(i)];
        const ClassStat& s = cs.st[static_cast<size_t>(c)];
        // Only classes with a merit are compared. Those without one may be equivalents with an
        // empty member vector, which would all look alike.
        if (s.fom > 0.0) {
            const auto& mc = cs.member[static_cast<size_t>(c)];
            if (std::any_of(seen.begin(), seen.end(), [&](int o) { return cs.member[static_cast<size_t>(o)] == mc; }))
                continue;
        }
        // Classes that are then skipped for zero merit or a small fraction still use up one of the
        // ltop places; repeated sets do not.
        seen.push_back(c);
        if (!(s.fom > 0.0)) continue;
        const double p = s.pneq / neq;
        // The percentage is truncated, so 12.9 counts as 12 and is passed over.
        const int pct = static_cast<int>(100.0 * p);
        if (pct < 13) continue;
        if (best == 0)
            listing("(3X,'class(es) of reflections probably affected',' by pseudotranslational effects:',/,/,28X,'condition   number of   <E**2>  figure   (m.f.s.p.)',/,28X,11X,'reflections         of merit',/)",
                {});
        const ClassRow& row = ch.cls[static_cast<size_t>(c)];
        listing("(' ',A36,3X,I6,5X,F6.3,3X,F5.2,4X,I5,' %',I5)",
            {classConditionText(row.n, row.c), static_cast<int>(std::lround(s.nin)), s.ein, s.fom, pct});
        // Since the order is by falling merit, the first class listed is the best one, even if a
        // later one has a larger fraction.
        if (best == 0) best = c;
    }
    return best;
}

// Lists "no pseudo-translational symmetry" and forgets the class asked for.
void noPseudotranslation(NrmCom& nc) {
    listing("(/,11X,'***  no pseudo-translational symmetry has been',' found   ***',/)", {});
    nc.preq = -1;
}

// Lists class 73 on the line of its condition count, one-digit fields
// widened for coefficients that need two.
void listExtraClass(const ClassRow& r, double count, double eavg) {
    // These are Fortran-style formats, one per condition count. Their fields must match the items
    // built below: the class number, four numbers per condition, the count and the mean.
    static const char* fmts[3] = {
        "(i3,1h),1x,i1,2hh+,i1,2hk+,i1,2hl=,i2,i6,f6.3,11x)",
        "(19x,i3,1h),1x,i1,2hh+,i1,2hk+,i1,2hl=,i2,6hn  &  ,1x,i1,2hh+,i1,2hk+,i1,2hl=,i2,1hn,i6,f6.3)",
        "(8x,i3,1h),i2,2hh+,i1,2hk+,i1,2hl=,i2,6hn  &  ,i2,2hh+,i1,2hk+,i1,2hl=,i2,6hn  &  ,i2,2hh+,i1,2hk+,i1,2hl=,i2,1hn,i6,f6.3)"};
    const int nc3 = std::clamp(r.n, 1, 3);
    std::string fmt = fmts[nc3 - 1];
    // Every one-digit coefficient field whose value needs two digits is
    // widened (the k-th "i1" of the text belongs to the k-th coefficient).
    std::vector<int> coefs;
    for (int i = 0; i < nc3; ++i)
        for (int j = 0; j < 3; ++j) coefs.push_back(r.c[static_cast<size_t>(i)][static_cast<size_t>(j)]);
    std::vector<FVal> items;
    items.emplace_back(73);
    for (int i = 0; i < nc3; ++i)
        for (int j = 0; j < 4; ++j) items.emplace_back(r.c[static_cast<size_t>(i)][static_cast<size_t>(j)]);
    items.emplace_back(static_cast<int>(std::lround(count)));
    items.emplace_back(eavg);
    // Field k of the text is matched to coefficient k by counting, so every coefficient field must
    // be counted even if it is not changed. A value such as -1 or 12 turns i1 into i2, which keeps
    // the text length and thus the scan position.
    for (size_t k = 0, field = 0; k + 2 < fmt.size(); ++k) {
        if (fmt[k] == 'i' && fmt[k + 1] == '1' && fmt[k + 2] == ',') {
            if (field < coefs.size()) {
                const int v = coefs[field];
                if (v < 0 || v > 9) fmt[k + 1] = '2';
            }
            ++field;
        } else if (fmt[k] == 'i' && fmt[k + 1] == '2' && fmt[k + 2] == ',' && k >= 1 && fmt[k - 1] == ',' &&
                   fmt.compare(k + 3, 3, "2hh") == 0) {
            ++field;  // the two-digit first coefficient of the three-condition line
        }
    }
    writeFormatted(runctl.lstunit, fmt, std::span<const FVal>(items));
}

// Lists the count and mean E**2 of every class after the renormalization.
void listRenormalizedClasses(const ClassChoice& ch, const ClassRepresentative& rep) {
    // Reads word 10, which psnorm fills, so it must run after psnorm. All classes from 1 up are
    // summed here, even if only class 73 was analysed.
    const std::array<ClassRow, 75>& cls = ch.cls;
    const int hi = ch.hi;
    std::array<double, 75> ncnt{}, scnt{};
    double nall2 = 0.0, sall2 = 0.0;
    std::vector<std::array<int, 3>> hv;
    forEachWorkRecord(false, [&](WorkRec& rec, int e) {
        const double m = workMultiplicity(rec, e);
        const double e2 = workWord(rec, e, 10).r();
        nall2 += m;
        sall2 += m * e2;
        hrtab(workWord(rec, e, 1).i(), workWord(rec, e, 2).i(), workWord(rec, e, 3).i(), hv);
        for (int c = 1; c <= hi; ++c) {
            if (rep(c) != c) continue;
            if (condcnt(cls[static_cast<size_t>(c)], hv) >= 1) {
                ncnt[static_cast<size_t>(c)] += m;
                scnt[static_cast<size_t>(c)] += m * e2;
            }
        }
    });
    const double mean2 = nall2 > 0.0 ? sall2 / nall2 : 1.0;
    std::array<double, 75> eavg{};
    for (int c = 1; c <= hi; ++c) {
        const int rc = rep(c);
        // The mean is taken relative to that of all reflections, and the limit of 1 on the count
        // avoids a division by zero for an empty class. Overwriting ncnt in the loop does no harm,
        // because a representative only receives its own count.
        eavg[static_cast<size_t>(c)] = scnt[static_cast<size_t>(rc)] / (std::max(ncnt[static_cast<size_t>(rc)], 1.0) * mean2);
        ncnt[static_cast<size_t>(c)] = ncnt[static_cast<size_t>(rc)];
    }
    listing("(/,/,/,15X,'Pseudo-translation statistic after renormalization',/,/,' ',2X,2(18X,'number <E**2>    '))", {});
    // Classes 1 to 64 have one condition each and are printed two to a line; the two-condition
    // classes, class 72 and class 73 need line layouts of their own.
    for (int c = 1; c <= 64; c += 2) {
        std::vector<FVal> items;
        for (int cc = c; cc <= c + 1; ++cc) {
            const Cond& q = cls[static_cast<size_t>(cc)].c[0];
            items.emplace_back(cc);
            for (int j = 0; j < 4; ++j) items.emplace_back(q[static_cast<size_t>(j)]);
            items.emplace_back(static_cast<int>(std::lround(ncnt[static_cast<size_t>(cc)])));
            items.emplace_back(eavg[static_cast<size_t>(cc)]);
        }
        writeFormatted(runctl.lstunit, "(2(4X,I3,')',1X,I1,'h+',I1,'k+',I1,'l=',I2,'n',I6,F6.3,2X))", std::span<const FVal>(items));
    }
    listing("(/,' ',38X,'           number <E**2>                ')", {});
    for (int c = 65; c <= 71; ++c) {
        const auto& q = cls[static_cast<size_t>(c)].c;
        listing("(14X,I3,')',1X,I1,'h+',I1,'k+',I1,'l=',I2,'n','   &  ',1X,I1,'h+',I1,'k+',I1,'l=',I2,'n',I6,F6.3)",
            {c, q[0][0], q[0][1], q[0][2], q[0][3], q[1][0], q[1][1], q[1][2], q[1][3],
             static_cast<int>(std::lround(ncnt[static_cast<size_t>(c)])), eavg[static_cast<size_t>(c)]});
    }
    {
        const auto& q = cls[72].c;
        listing("(/,48X,'           number <E**2>',/,4X,I3,')',1X,I1,'h+',I1,'k+',I1,'l=',I2,'n','   &  ',1X,I1,'h+',I1,'k+',I1,'l=',I2,'n','   &  ',1X,I1,'h+',I1,'k+',I1,'l=',I2,'n',I6,F6.3)",
            {72, q[0][0], q[0][1], q[0][2], q[0][3], q[1][0], q[1][1], q[1][2], q[1][3], q[2][0], q[2][1], q[2][2],
             q[2][3], static_cast<int>(std::lround(ncnt[72])), eavg[72]});
    }
    if (hi == 73) {
        listing("(' ','                   ')", {});
        listExtraClass(cls[73], ncnt[73], eavg[73]);
    }
}

}  // namespace

// Selects the class, estimates its fractions and, if a class was asked for, renormalizes with it.
// On each early return rfac stays 1 and pseufl 0, meaning that nothing was renormalized. w1 and w2
// are assigned only after a best class has been found.
void psdsec(double& slope, double& intercept, double& rfac, int& pseufl, double& w1, double& w2, int& status) {
    NrmCom& nc = nrmcom;
    status = 0;
    slope = intercept = 0.0;
    rfac = 1.0;
    nc.peffect = 0;
    nc.ppct = 0.0;
    // This must be read before nc.preq is overwritten with the class chosen.
    const bool automatic = nc.preq == -1;
    listingWithTitle("(/,/,' ',78('+'),/,/,22X,'***   pseudotranslation section   ***',/,/,' ',20A4,/)");

    // 1. The classes to look at.
    const ClassChoice ch = chooseClasses(nc);
    pseufl = 0;
    const ClassRepresentative rep{equivalence(spaceGroup().family)};
    // This is the total that p and q share; psnorm derives it in the same way, and the two must
    // agree for the weights to fit.
    const double neq = nc.scomp > 0.0 ? 1.0 / (nc.scomp * nc.scomp) : 1.0;

    // 2. Their statistics.
    ClassStatistics cs;
    gatherClassSums(ch, rep, cs);
    if (ch.hi == 73 && ch.lo == 73 && nc.preq == 74 && cs.st[73].g.overflow) {
        // The class given with "pseu" has more values of f than the group
        // table holds: the conditions cannot be analysed.
        directiveError(nc.pline, status);
        return;
    }
    evaluateClasses(ch, rep, neq, cs);

    // 3. The likely classes by decreasing figure of merit, and the best.
    const std::array<int, 74> order = classesByMerit(cs);
    if (!(cs.st[static_cast<size_t>(order[0])].fom > 0.0)) {
        noPseudotranslation(nc);
        return;
    }
    const int best = listLikelyClasses(ch, cs, order, neq);
    if (best == 0) {
        noPseudotranslation(nc);
        return;
    }
    const ClassStat& sb = cs.st[static_cast<size_t>(best)];
    const ClassRow& cb = ch.cls[static_cast<size_t>(best)];
    const double p = sb.pneq / neq;
    // This is the place in the table, so a class asked for by number is recorded as 73.
    nc.preq = best;
    nc.peffect = 1;
    nc.ppct = p;
    w1 = sb.pneq;
    w2 = sb.qneq;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) nc.pcond[static_cast<size_t>(4 * i + j)] = cb.c[static_cast<size_t>(i)][static_cast<size_t>(j)];

    // 4. The fraction against s squared: deviations of displacive type.
    mfspfit(cb.n, cb.c, p, slope, intercept);
    // The fitted line describes q, the part that does not obey, so the m.f.s.p. is 1 minus the
    // line. With intercept 0.3, slope 0.2, s2max 1 and p = 0.6, the fraction falls from 0.7 to 0.5
    // and test is 0.33, above the limit of 0.25.
    const double p0 = 1.0 - intercept;
    const double pmax = 1.0 - (slope * nc.s2max + intercept);
    const double test = p > 0.0 ? (p0 - pmax) / p : 0.0;
    if (test > 0.25)
        listing("(/,15X,'remarkable deviations (of displacive type) from',/,15X,'ideal pseudotranslational symmetry are present:',/,15X,'      at s**2 = 0.0    m.f.s.p. =',I4,' %     ',/,15X,'      at s**2 = max    m.f.s.p. =',I4,' %     ',/,15X,'                      <m.f.s.p.>=',I4,' %     ',/,15X,'                          test  =',F9.3)",
            {static_cast<int>(100.0 * p0), static_cast<int>(100.0 * pmax), static_cast<int>(100.0 * p), test});
    // An automatic run only reports its finding. The request is set back to -1 and the work file
    // is not renormalized, while the conditions, ppct and peffect stay recorded in nc.
    if (automatic) {
        nc.preq = -1;
        listing("(/,3X,'*** pseudotranslational symmetry will be negl','ected in subsequent steps ***',/)", {});
        return;
    }

    // 5. The class assumed: the renormalization and its statistics.
    listing("(/,' ',A36,' class has been selected',/,37X,' as the most probable one;',/,/,23X,'pseudotranslational symmetry is assumed as prior ',/,30X,'information in subsequent steps.')",
        {classConditionText(cb.n, cb.c)});
    stprog(" Use pseudotranslation information", 34, 0, 0);
    // Shifts the share nc.perc of N(eq) from the obeying to the remaining part, leaving the sum
    // unchanged: with p = 0.6 and perc = 0.1, both parts become half of N(eq).
    w1 -= nc.perc * neq;
    w2 += nc.perc * neq;
    psnorm(cb.n, cb.c, w1, w2, rfac, pseufl);
    listRenormalizedClasses(ch, rep);
}

// Estimates q in shells of s squared and fits a weighted straight line to it; a positive slope
// means that the pseudotranslation is obeyed less well at higher s squared. p serves as the
// constant fallback when no usable line results.
void mfspfit(int ncond, const std::array<std::array<int, 4>, 3>& conds, double p, double& slope, double& intercept) {
    NrmCom& nc = nrmcom;
    ClassRow row;
    row.n = ncond;
    row.c = conds;
    const int q = moduliProduct(row);
    const int gcount = std::max(spaceGroup().nopall, 1);
    const int n = std::clamp(nc.nshell, 1, kMaxShells);
    const double s2max = nc.s2max > 0.0 ? nc.s2max : 1.0;
    // Shells are numbered from 1, and the fit also reads shell n + 1, which stays zero; hence the
    // two extra places.
    std::array<double, kMaxShells + 2> sm{}, ss{}, a{};
    std::array<FGroups, kMaxShells + 2> grp{};
    std::vector<std::array<int, 3>> hv;
    forEachWorkRecord(false, [&](WorkRec& rec, int e) {
        const double m = workMultiplicity(rec, e);
        const double s2 = workWord(rec, e, 5).r();
        // With 10 shells and s2max = 0.4, s2 = 0.1 gives 3.5 and so shell 3. A reflection exactly
        // at s2max would give 11 and is clamped to 10.
        const int k = std::clamp(static_cast<int>(s2 * n / s2max + 1.0), 1, n);
        sm[static_cast<size_t>(k)] += m;
        ss[static_cast<size_t>(k)] += m * s2;
        hrtab(workWord(rec, e, 1).i(), workWord(rec, e, 2).i(), workWord(rec, e, 3).i(), hv);
        const int g = condcnt(row, hv);
        fgrpacc(grp[static_cast<size_t>(k)], static_cast<double>(q) * g / gcount, m, workWord(rec, e, 8).r());
    });
    for (int k = 1; k <= n; ++k) a[static_cast<size_t>(k)] = groupExcessSum(grp[static_cast<size_t>(k)], true, nullptr);
    // The two innermost shells are emptied and carry no weight in the fit.
    for (int k = 1; k <= std::min(2, n); ++k) a[static_cast<size_t>(k)] = sm[static_cast<size_t>(k)] = ss[static_cast<size_t>(k)] = 0.0;
    double sw = 0, swx = 0, swx2 = 0, swy = 0, swxy = 0;
    // Each point merges shell k with its outer neighbour, so the shells overlap between points.
    // The first point holds shell 3 alone, because shell 2 was emptied.
    for (int k = 2; k <= n; ++k) {
        const size_t ks = static_cast<size_t>(k);
        const double w = sm[ks] + sm[ks + 1];
        const double x = (ss[ks] + ss[ks + 1]) / std::max(w, 1.0);
        const double y = (a[ks] + a[ks + 1]) / std::max(w, 1.0);
        sw += w;
        swx += w * x;
        swx2 += w * x * x;
        swy += w * y;
        swxy += w * x * y;
    }
    // The determinant of the weighted least-squares equations is zero when no shell has data, as
    // with two shells or fewer. The line is then constant at 1 - p.
    const double det = sw * swx2 - swx * swx;
    slope = det != 0.0 ? (sw * swxy - swy * swx) / det : 0.0;
    intercept = det != 0.0 ? (swy * swx2 - swxy * swx) / det : 1.0 - p;
    if (intercept < 0.0) intercept = 0.0;
    // A falling line would mean that more of the structure obeys at higher s squared; it is
    // replaced by the constant 1 - p.
    if (slope < 0.0) {
        slope = 0.0;
        intercept = 1.0 - p;
    }
}

// Divides each E**2 by the value expected for its f, and then scales all results to a weighted
// mean of 1. The input in word 8 stays as it is and the result goes to word 10.
void psnorm(int ncond, const std::array<std::array<int, 4>, 3>& conds, double w1, double w2, double& rfac, int& pseufl) {
    NrmCom& nc = nrmcom;
    ClassRow row;
    row.n = ncond;
    row.c = conds;
    pseufl = ncond;
    const int q = moduliProduct(row);
    const int gcount = std::max(spaceGroup().nopall, 1);
    const double neq = nc.scomp > 0.0 ? 1.0 / (nc.scomp * nc.scomp) : 1.0;
    std::vector<std::array<int, 3>> hv;
    double sm = 0.0, se = 0.0;
    forEachWorkRecord(true, [&](WorkRec& rec, int e) {
        const double m = workMultiplicity(rec, e);
        hrtab(workWord(rec, e, 1).i(), workWord(rec, e, 2).i(), workWord(rec, e, 3).i(), hv);
        const double f = static_cast<double>(q) * condcnt(row, hv) / gcount;
        // With w1 = 0.6, w2 = 0.4 and neq = 1, a reflection with f = 2 is divided by 1.6 and one
        // with f = 0 by 0.4, which brings strong and weak classes to the same level. If the
        // divisor is not positive, E**2 is passed on unchanged.
        const double den = f * w1 + w2;
        const double v = den > 0.0 ? workWord(rec, e, 8).r() * neq / den : workWord(rec, e, 8).r();
        workWord(rec, e, 10).setr(v);
        sm += m;
        // The stored word is read back, so the scale factor is based on the values the second pass
        // will multiply.
        se += m * static_cast<double>(workWord(rec, e, 10).r());
    });
    // This needs the complete sums, hence a second pass over the file. A mean of 1.25 gives a
    // factor of 0.8.
    const double fac = se > 0.0 ? sm / se : 1.0;
    forEachWorkRecord(true, [&](WorkRec& rec, int e) { workWord(rec, e, 10).setr(fac * workWord(rec, e, 10).r()); });
    // fac applies to E**2, so its root is the matching factor for E.
    rfac = std::sqrt(fac);
}

}  // namespace zix::relations
