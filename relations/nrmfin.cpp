// Final statistics of the normalization and list 7 rewritten in decreasing E.
//
// The output records are collected in runs of 78 (twice the entries of a
// work record), each run sorted by decreasing E and written over the work
// file as record r for run r; a run is written only after the two work
// records it replaces have been read. The list-7 merge then takes the
// largest E first.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "control/msgout.h"
#include "control/numeric.h"
#include "control/runctl.h"
#include "control/section.h"
#include "crystal/mkl7.h"
#include "lists/layout/normalized.h"
#include "lists/refl_lists.h"
#include "platform/format.h"
#include "relations/normal.h"

using zix::control::listing;
using zix::control::runctl;
using zix::control::shsort;
using zix::control::stprog;
using zix::crystal::mrgl7;
using zix::lists::packReflection;
using zix::lists::nxtl7;
using zix::lists::opnl7;
using zix::lists::rflrun;
using zix::lists::updl7;
using zix::platform::formatText;
using zix::platform::FVal;
using zix::platform::Word;
using zix::platform::writeFormatted;

namespace zix::relations {

namespace l7 = lists::l7;

namespace {

constexpr int kRun = 78;
constexpr float kNoKey = -99999.9f;

// Theoretical averages: acentric, centric, hypercentric.
constexpr double kTheory[10][3] = {
    {0.886, 0.798, 0.718}, {1.000, 1.000, 1.000}, {1.329, 1.596, 1.916}, {2.000, 3.000, 4.500},
    {3.323, 6.383, 12.260}, {6.000, 15.000, 37.500}, {0.736, 0.968, 1.145}, {1.000, 2.000, 3.500},
    {2.000, 8.000, 26.000}, {2.415, 8.691, 26.903},
};
constexpr double kHyperNz[25] = {0.368, 0.463, 0.526, 0.574, 0.612, 0.643, 0.670, 0.694, 0.715,
                                 0.733, 0.765, 0.791, 0.813, 0.832, 0.848, 0.863, 0.875, 0.886,
                                 0.896, 0.905, 0.913, 0.920, 0.926, 0.932, 0.938};

// Marks the theory nearest to the observed value (strictly nearer replaces
// an earlier column).
void nearest(double obs, const double th[3], std::string marks[3]) {
    int best = 0;
    for (int j = 1; j < 3; ++j)
        if (std::fabs(th[j] - obs) < std::fabs(th[best] - obs)) best = j;
    for (int j = 0; j < 3; ++j) marks[j] = j == best ? "*" : " ";
}

double erfThreeTerms(double x) {
    const double t = 1.0 / (1.0 + 0.47047 * x);
    return 1.0 - (0.34802 * t - 0.09588 * t * t + 0.74786 * t * t * t) * std::exp(-x * x);
}


// What the sorting pass gathers for the final statistics: <E**2> and
// weight per shell of sin(theta)/lambda, the moments of E, n(z), the
// histogram of E, and the counts of strong and weak reflections and of the
// records and runs written.
struct FinalStatistics {
    std::array<double, 11> binw{}, bine{};
    std::array<double, 10> mom{};
    std::array<double, 26> nz{};
    std::array<int, 26> ehist{};
    double wtot = 0.0;
    int strong = 0, weak = 0;
    int nout = 0, nruns = 0;
};

// The run of list-7 records being filled, sorted on E before it goes to the
// work file as record r for run r.
class RecordRuns {
public:
    // The next record of the run.
    lists::WordView next() { return record(inrun_); }
    // Counts the record filled, writing the run when it is full.
    void filled(int& nruns) {
        if (++inrun_ == kRun) flush(nruns);
    }
    // Writes the run, the empty places keyed below every E.
    void flush(int& nruns) {
        for (int i = inrun_; i < kRun; ++i) {
            const lists::WordView o = record(i);
            o.clear(1, l7::rec::kLength);
            o.set(l7::rec::kE, kNoKey);
        }
        shsort(run_.data(), kRun, l7::rec::kLength, -l7::rec::kE.word);
        WorkRec out{};
        for (size_t i = 0; i < run_.size(); ++i) out[i] = run_[i];
        writeWorkRecord(++nruns, out);
        inrun_ = 0;
    }
    bool empty() const { return inrun_ == 0; }

private:
    lists::WordView record(int i) {
        return lists::WordView(std::span<Word>(run_).subspan(static_cast<size_t>(l7::rec::kLength * i), l7::rec::kLength));
    }
    std::vector<Word> run_ = std::vector<Word>(static_cast<size_t>(l7::rec::kLength * kRun));
    int inrun_ = 0;
};

// The list-7 record of work entry e: code, E (E' of the pseudotranslation,
// or the first-pass E with E' and E'p of a partial structure), F, sigma
// and phase.
void fillRecord(const NrmCom& c, WorkRec& rec, int e, int pseufl, int n, double s2max, const lists::WordView& o) {
    const int h = workWord(rec, e, 1).i(), k = workWord(rec, e, 2).i(), l = workWord(rec, e, 3).i();
    const double s2 = workWord(rec, e, 5).r();
    const float sig = workWord(rec, e, 13).r();
    const bool obs = sig >= 0.0f;
    double ee = std::sqrt(std::max(static_cast<double>(workWord(rec, e, 8).r()), 0.0));
    double e1 = ee, e2 = ee;
    if (pseufl != 0) {
        ee = e1 = std::sqrt(std::max(static_cast<double>(workWord(rec, e, 10).r()), 0.0));
    }
    if (c.partfl == 1) {
        // E of the first pass beside E' and E'p on the absolute scale of
        // the second Wilson plot.
        const double t = c.scale * std::exp(2.0 * c.bover * s2);
        ee = workWord(rec, e, 8).r();
        e1 = std::sqrt(std::max(t * workWord(rec, e, 9).r(), 0.0));
        e2 = std::sqrt(std::max(t * workWord(rec, e, 10).r(), 0.0));
    }
    o.set(l7::rec::kCode, packReflection(1, h, k, l));
    o.set(l7::rec::kE, ee);
    o.set(l7::rec::kF, obs ? workWord(rec, e, 4).r() : 0.0f);
    const int up = std::min(static_cast<int>(1000.0 * e1), l7::rec::kUVRadix - 1);
    const int vp = std::min(static_cast<int>(1000.0 * e2), l7::rec::kUVRadix - 1);
    o.set(l7::rec::kUV, up * l7::rec::kUVRadix + vp);
    o.word(l7::rec::kPhase.word) = workWord(rec, e, 7);
    if (c.partfl == 1) {
        o.set(l7::rec::kSigma, sig);
    } else if (obs) {
        o.set(l7::rec::kSigma, sig * std::sqrt(std::max(c.scale, 0.0)));
    } else {
        // The expected spread of the shell; a shell without an
        // estimate keeps the negative mark of the data section, so
        // that the reflection stays recognisable as unobserved.
        int ks = static_cast<int>(s2 * n / s2max + 1.0);
        ks = std::clamp(ks, 1, n);
        const double sk = c.sigk[static_cast<size_t>(ks)];
        o.set(l7::rec::kSigma, sk > 0.0 ? -sk : sig);
    }
}

// Adds a record's E (multiplicity m, s squared s2) to the statistics.
void addToStatistics(const NrmCom& c, double ev, bool obs, int m, double s2, double s2max, FinalStatistics& st) {
    const double esq = ev * ev;
    if (c.partfl <= 0) {
        if (obs && ev > c.estrong) ++st.strong;
        if (ev <= c.eweak) ++st.weak;
    }
    if (c.partfl == 1) return;
    const int b = std::min(static_cast<int>(10.0 * std::sqrt(std::max(s2, 0.0)) / std::sqrt(s2max) + 1.0), 10);
    st.binw[static_cast<size_t>(b)] += m;
    st.bine[static_cast<size_t>(b)] += m * esq;
    const double d = esq - 1.0;
    const double p[10] = {ev, esq, ev * esq, esq * esq, esq * esq * ev, esq * esq * esq,
                          std::fabs(d), d * d, d * d * d, std::fabs(d * d * d)};
    for (int i = 0; i < 10; ++i) st.mom[static_cast<size_t>(i)] += m * p[i];
    int j = static_cast<int>(10.0 * esq) + 1;
    if (j > 10) j = (j - 9) / 2 + 10;
    if (j >= 1 && j <= 25) st.nz[static_cast<size_t>(j)] += m;
    const int eb = std::min(static_cast<int>(10.0 * ev), 25);
    if (eb != 0) ++st.ehist[static_cast<size_t>(eb)];
    st.wtot += m;
}

// Writes the work entries as sorted runs of list-7 records and gathers the
// statistics.
FinalStatistics sortIntoRuns(const NrmCom& c, int pseufl, int n, double s2max) {
    FinalStatistics st;
    RecordRuns runs;
    const int tenth = std::max(1, c.nrefl / 10);
    int done = 0;
    forEachWorkRecord(false, [&](WorkRec& rec, int e) {
        if (++done % tenth == 0) stprog(" Sorting reflexions", 19, std::min(done / tenth, 10), 10);
        const lists::WordView o = runs.next();
        fillRecord(c, rec, e, pseufl, n, s2max, o);
        const bool obs = workWord(rec, e, 13).r() >= 0.0f;
        addToStatistics(c, o.get(l7::rec::kE), obs, workMultiplicity(rec, e), workWord(rec, e, 5).r(), s2max, st);
        ++st.nout;
        runs.filled(st.nruns);
    });
    if (!runs.empty() || st.nruns == 0) runs.flush(st.nruns);
    return st;
}

// Lists <E**2> in ten shells of sin(theta)/lambda.
void listShellMeans(const FinalStatistics& st, double s2max) {
    std::vector<double> lim(10), mean(10);
    std::vector<int> cnt(10);
    for (int b = 1; b <= 10; ++b) {
        lim[static_cast<size_t>(b - 1)] = b * std::sqrt(s2max) / 10.0;
        const double w = st.binw[static_cast<size_t>(b)];
        mean[static_cast<size_t>(b - 1)] = w > 0.0 ? st.bine[static_cast<size_t>(b)] / w : 0.0;
        cnt[static_cast<size_t>(b - 1)] = static_cast<int>(std::lround(w));
    }
    auto part = [](const std::vector<double>& v, int from) {
        return std::vector<double>(v.begin() + from, v.begin() + from + 5);
    };
    auto ipart = [](const std::vector<int>& v, int from) {
        return std::vector<int>(v.begin() + from, v.begin() + from + 5);
    };
    const auto l1 = part(lim, 0), m1 = part(mean, 0), l2 = part(lim, 5), m2 = part(mean, 5);
    const auto c1 = ipart(cnt, 0), c2 = ipart(cnt, 5);
    listing("(/,22X,'***   Final statistics section   ***',/,/,' ',16X,'Distribution of <E**2> with sin(theta)/lambda',/,2(' sinth/lambda',3X,5F10.4,/,' ',4X,'<E**2>  ',3X,5F10.4,/,' ',4X,'number  ',3X,5I10,/,/))",
        {FVal::doubles(l1), FVal::doubles(m1), FVal::ints(c1), FVal::doubles(l2), FVal::doubles(m2),
         FVal::ints(c2)});
}

// Lists the average moments of E beside the acentric, centric and
// hypercentric values, the nearest marked.
void listAverages(const FinalStatistics& st) {
    listing("(38X,'Average values')", {});
    listing("(/,5X,'Average',/,39X,'Numeric',19X,'Graphic',/)", {});
    listing("(21X,'all data',2X,'acentric',3X,'centric',2X,'hypercentric',2X,'a. c. h.')", {});
    static const char* labels[10] = {"mod(E)",      "E**2",        "E**3",        "E**4",
                                     "E**5",        "E**6",        "mod(E**2-1)", "(E**2-1)**2",
                                     "(E**2-1)**3", "(mod(E**2-1))**3"};
    for (int i = 0; i < 10; ++i) {
        const double obs = st.mom[static_cast<size_t>(i)] / st.wtot;
        std::string marks[3] = {" ", " ", " "};
        if (i != 1) nearest(obs, kTheory[i], marks);
        // Every row has the layout of the first: the numbers begin in
        // column 20 whatever the length of the label.
        const int len = static_cast<int>(std::string(labels[i]).size());
        const int pad = std::max(1, 13 - len);
        const int lead = len + pad > 13 ? std::max(0, 5 - (len + pad - 13)) : 5;
        std::string fmt = "(' '," + (lead > 0 ? std::to_string(lead) + "X," : std::string()) + "'" + labels[i] +
                          "'," + std::to_string(pad) + "X,4F10.3,6X,3(A1,2X))";
        listing(fmt, {obs, kTheory[i][0], kTheory[i][1], kTheory[i][2], marks[0], marks[1], marks[2]});
    }
}

// Lists the cumulative distribution n(z) beside its three theories.
void listNzDistribution(const FinalStatistics& st) {
    listing("(/,/,21X,'n(z) cumulative probability distribution',/)", {});
    listing("(6X,'z',14X,'all data',2X,'acentric',3X,'centric',2X,'hypercentric',2X,'a. c. h.')", {});
    double cum = 0.0;
    for (int i = 1; i <= 25; ++i) {
        const double z = i <= 10 ? 0.1 * i : 0.2 * i - 1.0;
        cum += st.nz[static_cast<size_t>(i)];
        const double obs = cum / st.wtot;
        const double th[3] = {1.0 - std::exp(-z), erfThreeTerms(std::sqrt(z / 2.0)), kHyperNz[i - 1]};
        std::string marks[3];
        nearest(obs, th, marks);
        listing("(' ',F7.1,11X,4F10.3,6X,3(A1,2X))", {z, obs, th[0], th[1], th[2], marks[0], marks[1], marks[2]});
    }
}

// Lists how many E exceed each limit 0.6 .. 2.5.
void listEDistribution(const FinalStatistics& st) {
    std::array<int, 27> top{};
    for (int e = 25; e >= 1; --e)
        top[static_cast<size_t>(e)] = top[static_cast<size_t>(e + 1)] + st.ehist[static_cast<size_t>(e)];
    std::vector<double> el1, el2;
    std::vector<int> en1, en2;
    for (int e = 6; e <= 25; ++e) {
        (e <= 15 ? el1 : el2).push_back(e / 10.0);
        (e <= 15 ? en1 : en2).push_back(top[static_cast<size_t>(e)]);
    }
    listing("(/,/,18X,'Distribution of E - number of E''s .gt. limit')", {});
    listing("(/,2(6X,'E   ',10F6.1,/,3X,'number ',10I6,/,/))",
        {FVal::doubles(el1), FVal::ints(en1), FVal::doubles(el2), FVal::ints(en2)});
}

// Lists how many F of list 7 exceed p sigma(F) and each tenth's limit, and
// keeps the weak threshold (the limit of the seventh tenth).
void listFDistribution() {
    int count = 0, nref = 0, nzro = 0, p25 = 0, p26 = 0;
    opnl7(count, nref, nzro, p25, p26);
    const int sigflag = rflrun.sigflag;
    std::array<int, 10> pc{};
    std::vector<Word> fs;
    std::array<Word, l7::read::kLength> r{};
    const lists::WordView got(r);
    int nall = 0;
    for (int i = 0; i < count; ++i) {
        if (nxtl7(r) != 0) break;
        ++nall;
        const float f = got.get(l7::read::kF), sig = got.get(l7::read::kSigma);
        if (sigflag != 0 && sig > 0.0f)
            for (int p = 0; p < 10; ++p)
                if (0.5 * (p + 1) * sig < f) ++pc[static_cast<size_t>(p)];
        if (sig >= 0.0f) fs.push_back(Word::ofReal(f));
    }
    const int nf = static_cast<int>(fs.size());
    if (nf > 1) shsort(fs.data(), nf, 1, -1);
    const int step = nf / 10;
    std::array<double, 11> limit{};
    std::array<int, 11> kk{}, kp{};
    for (int i = 1; i <= 10; ++i) {
        const int k = i * step;
        kk[static_cast<size_t>(i)] = k;
        limit[static_cast<size_t>(i)] = k >= 1 ? fs[static_cast<size_t>(k - 1)].r() : 0.0;
        kp[static_cast<size_t>(i)] = nall > 0 ? static_cast<int>(std::lround(100.0 * k / nall)) : 0;
    }
    // Beside the limits, the counts above p sigma(F) when sigmas are given.
    std::vector<FVal> items;
    for (int i = 1; i <= 10; ++i) {
        if (sigflag != 0) {
            const int cnt = pc[static_cast<size_t>(i - 1)];
            items.emplace_back(cnt);
            items.emplace_back(nall > 0 ? static_cast<int>(std::lround(100.0 * cnt / nall)) : 0);
            items.emplace_back(0.5 * i);
        }
        items.emplace_back(kk[static_cast<size_t>(i)]);
        items.emplace_back(kp[static_cast<size_t>(i)]);
        items.emplace_back(limit[static_cast<size_t>(i)]);
    }
    writeFormatted(runctl.lstunit,
         sigflag != 0
             ? "(/,/,10X,'Number and percentage',16X,'Number and percentage',/,7X,'of  F''s > param * sigma(F)',18X,'of  F''s > limit',/,/,7X,'number    percentage  param',10X,'number    percentage  limit',/,10(2(I13,I11,'%',F9.2,3X),/))"
             : "(/,/,10X,'Number and percentage',/,13X,'of  F''s > limit',/,/,7X,'number    percentage  param',/,10(I13,I11,'%',F9.2,/))",
         std::span<const FVal>(items));
    lists::setWeakThreshold(static_cast<float>(limit[7]));
}

}  // namespace

std::string foSigmaText(float f, float sig, int sigflag, int width) {
    if (sigflag == 0) return std::string(static_cast<size_t>(width), ' ');
    if (sig < 0.0f) return width == 7 ? "  gen. " : " gen. ";
    const double r = sig == 0.0f ? 0.0 : f / sig;
    if (r <= 6.0) return formatText(width == 7 ? "(f7.2)" : "(f6.2)", {r});
    return width == 7 ? "     >6" : "    >6";
}

void nrmfin(int pseufl, int seed) {
    NrmCom& c = nrmcom;
    if (c.peffect != 0) c.nzro = std::min(c.nref / 3, 500);
    stprog(" Sorting reflexions", 19, 0, 10);

    // 1. The work entries as sorted runs of list-7 records, and the statistics.
    const int n = std::clamp(c.nshell, 1, kMaxShells);
    const double s2max = c.s2max > 0.0 ? c.s2max : 1.0;
    const FinalStatistics st = sortIntoRuns(c, pseufl, n, s2max);
    stprog(" Sorting reflexions", 19, 10, 10);

    // 2. The final statistics.
    if (c.partfl != 1 && st.wtot > 0.0) {
        listShellMeans(st, s2max);
        listAverages(st);
        listNzDistribution(st);
        listEDistribution(st);
    }

    // 3. The reflections to phase and the weak ones.
    if (c.partfl != 1) {
        c.nrefl = st.nout;
        c.nref = std::min({c.nref, st.strong, 1500});
        c.nzro = std::min({c.nzro, st.weak, 500});
        if (pseufl != 0) c.nref = std::min({1500, st.nout - c.nzro, st.strong});
    }

    // 4. List 7 merged from the runs in decreasing E.
    lists::setNormalizationResult(static_cast<float>(c.partfl), static_cast<float>(c.bover), static_cast<float>(c.scale),
                                  c.nref, c.nzro);
    mrgl7(st.nruns, kRun, st.nout, pseufl, seed, c.nzro, 1);

    // 5. The distribution of F, and the list of the largest E.
    if (c.partfl >= 0) {
        listFDistribution();
        c.seed = -1;
        updl7(-1);
    }
    if (c.partfl == 1) pslist(c.nrefl);
    else if (c.partfl == 0) elist(c.nrefl, c.nref, c.nzro);
}

void pslist(int nrefl) {
    NrmCom& c = nrmcom;
    int count = 0, nr = 0, nz = 0, p25 = 0, p26 = 0;
    opnl7(count, nr, nz, p25, p26);
    const int sigflag = rflrun.sigflag;
    const bool known = rflrun.known != 0.0f;
    const int n1 = c.nref0, n0 = c.nzro0;
    const int nl = std::min(c.list, n1);
    if (nl == n1)
        listing("(/,/,/,I6,' reflections with largest E values , associated ','pseudo-normalized E''s',/,6X,' and partial phases.',/)",
            {n1});
    else
        listing("(/,/,/,I6,' reflections with largest E values , associated ','pseudo-normalized E''s',/,6X,' and partial phases. ( ',I4,' printed )',/)",
            {n1, nl});
    const char* heads = known ? "(' ',2('code    h  k  l   E''    E''p   phip    E   phi  fo/sig.     '),/)"
                              : "(' ','code  h  k  l   E''  E''p phip E  fo/sig','  code  h  k  l   E''  E''p phip E  fo/sig',/)";
    listing(heads, {});
    const char* row = known ? "(' ',2(I4,2X,3I3,2F6.2,I7,F6.2,I5,A6,6X))" : "(3(I5,3I3,2F5.2,I4,F6.2,A6))";
    std::array<Word, l7::read::kLength> r{};
    const lists::WordView got(r);
    auto listRange = [&](int from, int upto) {
        std::vector<FVal> items;
        std::vector<std::string> texts;
        texts.reserve(static_cast<size_t>(std::max(upto - from + 1, 0)));
        int onLine = 0;
        for (int pos = from; pos <= upto; ++pos) {
            if (nxtl7(r) != 0) break;
            const int w5 = got.get(l7::read::kPhase);
            const int phip = w5 / 32768;
            texts.push_back(foSigmaText(got.get(l7::read::kF), got.get(l7::read::kSigma), sigflag, 6));
            items.emplace_back(pos);
            items.emplace_back(got.get(l7::read::kIndex[0]));
            items.emplace_back(got.get(l7::read::kIndex[1]));
            items.emplace_back(got.get(l7::read::kIndex[2]));
            items.emplace_back(got.get(l7::read::kU));
            items.emplace_back(got.get(l7::read::kV));
            items.emplace_back(phip);
            items.emplace_back(got.get(l7::read::kE));
            if (known) items.emplace_back((w5 - 32768 * phip) / 32);
            items.emplace_back(texts.back());
            if (++onLine == 2) {
                writeFormatted(runctl.lstunit, row, std::span<const FVal>(items));
                items.clear();
                onLine = 0;
            }
        }
        if (!items.empty()) writeFormatted(runctl.lstunit, row, std::span<const FVal>(items));
    };
    listRange(1, nl);
    const int mm = std::min(nl, n0);
    if (mm == n0)
        listing("(/,/,I5,' reflections with weakest E values , associated ','pseudo-normalized E''s',/,6X,'and partial phases',/,/)",
            {n0});
    else
        listing("(/,/,I5,' reflections with weakest E values , associated ','pseudo-normalized E''s',/,6X,'and partial phases (',I4,' printed )',/,/)",
            {n0, mm});
    listing(heads, {});
    (void)nrefl;
    for (int i = 0; i < count - mm - nl; ++i)
        if (nxtl7(r) != 0) return;
    listRange(count - mm + 1, count);
}

void elist(int nrefl, int nref, int nzro) {
    NrmCom& c = nrmcom;
    int count = 0, nr = 0, nz = 0, p25 = 0, p26 = 0;
    opnl7(count, nr, nz, p25, p26);
    (void)nrefl;
    const int sigflag = rflrun.sigflag;
    const bool known = rflrun.known != 0.0f;
    const int nl = std::min(c.list, nref);
    if (nl == nref)
        listing("(/,/,/,' ',I6,'  largest E-values to phase',/)", {nref});
    else
        listing("(/,/,/,' ',I6,'  largest E-values to phase. ( ',I4,' printed )',/)", {nref, nl});
    const char* heads = known ? "(2(3X,'code','   h  k  l','   E   ',' phase','  fo/sig.',1X))"
                              : "(1X,2(1X,'code','  h  k  l','   E   ','  fo/sig.',1X))";
    listing(heads, {});

    std::array<Word, l7::read::kLength> r{};
    const lists::WordView got(r);
    auto listRange = [&](int from, int upto) {
        // Records from..upto (positions in list 7), two per line.
        std::vector<FVal> items;
        int onLine = 0;
        std::vector<std::string> texts;
        texts.reserve(static_cast<size_t>(upto - from + 1));
        for (int pos = from; pos <= upto; ++pos) {
            if (nxtl7(r) != 0) break;
            texts.push_back(foSigmaText(got.get(l7::read::kF), got.get(l7::read::kSigma), sigflag, 7));
            items.emplace_back(pos);
            items.emplace_back(got.get(l7::read::kIndex[0]));
            items.emplace_back(got.get(l7::read::kIndex[1]));
            items.emplace_back(got.get(l7::read::kIndex[2]));
            items.emplace_back(got.get(l7::read::kE));
            if (known) {
                const int w5 = got.get(l7::read::kPhase);
                const int a = (w5 < 0 ? -w5 : w5) & 0x7FFF;
                items.emplace_back((w5 < 0 ? -a : a) / 32);
            }
            items.emplace_back(texts.back());
            if (++onLine == 2) {
                writeFormatted(runctl.lstunit, known ? "(3(I7,1X,3I3,F7.3,I5,A7,4X))" : "(1X,4(I5,3I3,F7.3,A7,3X))",
                     std::span<const FVal>(items));
                items.clear();
                onLine = 0;
            }
        }
        if (!items.empty())
            writeFormatted(runctl.lstunit, known ? "(3(I7,1X,3I3,F7.3,I5,A7,4X))" : "(1X,4(I5,3I3,F7.3,A7,3X))",
                 std::span<const FVal>(items));
    };
    listRange(1, nl);
    if (nl < nref)
        listing(known ? "(2(7X,'. ',3(2X,'.'),3X,'.',4X,'.',11X))" : "(1X,2(4X,'.',3(2X,'.'),3X,'.',8X,'.',4X))", {});
    const int mm = std::min(nl, nzro);
    if (mm == nzro)
        listing("(/,I6,'  smallest E-values for psi0 and negative quartets',/)", {nzro});
    else
        listing("(/,I6,'  smallest E-values for psi0 and negative quartets (',I4,' printed )',/)", {nzro, mm});
    listing(heads, {});
    opnl7(count, nr, nz, p25, p26);
    for (int i = 0; i < count - mm; ++i)
        if (nxtl7(r) != 0) return;
    listRange(count - mm + 1, count);
}

}  // namespace zix::relations
