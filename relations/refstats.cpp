/*
 * Accumulates statistics on phase or sign relationships by size of argument and emits them as text
 * tables. A table is reset by its init method, filled by its add or count method and then printed.
 * Counts are cumulative: a relation is entered at each limit its absolute argument reaches, so a
 * row covers everything at or above its limit. The shared flag known decides whether correctness
 * is printed and, in the strong/weak tables, whether it is gathered at all. Two of the print
 * methods turn their sums into averages in place, which ends accumulation until the next reset.
 */
#include "relations/refstats.h"

#include <cmath>
#include <vector>

#include "relations/emit.h"

using zix::platform::FVal;

namespace zix::relations {

namespace {

// The list must hold no more than N values, since nothing checks the index. A shorter list leaves
// the remaining limits as they were.
template <size_t N>
void setLimits(std::array<float, N>& lim, std::initializer_list<float> v) {
    size_t i = 0;
    for (float x : v) lim[i++] = x;
}

// At namespace scope the array behind an initializer_list lives as long as the list itself, so
// these can be reused at each reset.
const std::initializer_list<float> kGLimits = {0.0f, 0.2f, 0.4f, 0.6f, 0.8f, 1.0f, 1.2f, 1.4f, 1.6f, 2.0f,
                                               2.5f, 3.0f, 3.5f, 4.0f, 5.0f, 6.0f, 8.0f, 10.0f, 15.0f};
const std::initializer_list<float> kCentricLimits = {0.0f, 0.2f, 0.4f, 0.6f, 0.8f, 1.0f, 1.2f, 1.4f, 1.6f,
                                                     2.0f, 2.4f, 2.8f, 3.2f, 3.4f, 3.8f, 4.2f, 4.6f, 5.0f,
                                                     5.5f, 6.0f, 6.5f, 7.0f, 7.5f, 8.0f, 8.5f, 9.0f};

// With limits 0.0, 0.2, 0.4, 0.6, an argument of -0.5 raises the first three counts. The limits
// are floats compared with a double, so a value meant to equal a limit may fall just below it:
// 0.2f is slightly more than the double 0.2.
void gcount(RefStats::GDist& t, double g, bool correct) {
    const double a = std::fabs(g);
    for (size_t i = 0; i < t.lim.size(); ++i)
        if (t.lim[i] <= a) {
            ++t.cnt[i];
            if (correct) t.corr[i] += 1.0f;
        }
}

void gDistributionLines(const RefStats::GDist& t, bool known, std::vector<std::string>& out) {
    emit(out, "(20X,'distribution of g - number of g''s .gt. limit')", {});
    if (known) emit(out, "(20X,'and percentage(%) of correct relationship')", {});
    // The row format has 12 columns, so only the limits from 0.0 to 3.0 are shown. Larger
    // arguments still appear in these columns because the counts are cumulative.
    std::vector<float> lim(t.lim.begin(), t.lim.begin() + 12);
    std::vector<int> cnt(t.cnt.begin(), t.cnt.begin() + 12);
    emit(out, "(/,3X,'g  ',12F6.1,/,' ',1X,'no. ',12I6)", {FVal::reals(lim), FVal::ints(cnt)});
    if (known) {
        std::vector<float> pct(12);
        // 30 correct out of 40 gives 75.0; an empty column gives 0 instead of a division by zero.
        for (size_t i = 0; i < 12; ++i) pct[i] = t.cnt[i] > 0 ? 100.0f * t.corr[i] / static_cast<float>(t.cnt[i]) : 0.0f;
        emit(out, "(' ',2X,'%  ',12F6.1)", {FVal::reals(pct)});
    }
}

float pct(float corr, int cnt) { return cnt > 0 ? 100.0f * corr / static_cast<float>(cnt) : 0.0f; }

}  // namespace

void RefStats::ginit1() {
    g1 = GDist{};
    setLimits(g1.lim, kGLimits);
}
void RefStats::ginit2() {
    g2 = GDist{};
    setLimits(g2.lim, kGLimits);
}
// Correctness depends on the sign of c alone; the sign of g plays no part, and c = 0 counts as
// correct.
void RefStats::gcount1(double g, double c) { gcount(g1, g, c >= 0.0); }
// Correct means that d and c agree in sign; a zero in either also counts as correct.
void RefStats::gcount2(double g, double d, double c) { gcount(g2, g, d * c >= 0.0); }
void RefStats::gprt1(std::vector<std::string>& out) const { gDistributionLines(g1, known, out); }
void RefStats::gprt2(std::vector<std::string>& out) const { gDistributionLines(g2, known, out); }

void RefStats::relin1() {
    setLimits(r1lim, {0.0f, 0.4f, 0.8f, 1.2f, 1.6f, 2.0f, 2.6f, 3.2f, 3.8f, 4.4f, 5.5f, 6.5f, 9.0f, 15.0f, 20.0f});
    r1cnt = {};
    r1corr = {};
    r1err = {};
}

void RefStats::relin2() {
    setLimits(r2lim, kCentricLimits);
    r2cnt = {};
    r2corr = {};
}

// Kinds run from 1 to kRelKinds, and others are dropped silently. The sums are split by the sign
// of g, with g = 0 going to the positive half.
void RefStats::relad1(double g, double c, double e, int kind) {
    if (kind < 1 || kind > kRelKinds) return;
    const size_t k = static_cast<size_t>(kind - 1);
    const size_t s = g < 0.0 ? 1 : 0;
    const double a = std::fabs(g);
    for (size_t i = 0; i < r1lim.size(); ++i)
        if (r1lim[i] <= a) {
            ++r1cnt[k][s][i];
            // Errors are summed here and divided by the count only in relpr1.
            r1err[k][s][i] += static_cast<float>(e);
            // The relation holds when c has the sign of g: g = -2 with c = -0.7 gives 1.4, which
            // is correct.
            if (c * g >= 0.0) r1corr[k][s][i] += 1.0f;
        }
}

// Unlike relad1, the test is on t alone, so the caller must already have allowed for the sign of
// g.
void RefStats::relad2(double g, double t, int kind) {
    if (kind < 1 || kind > kRelKinds) return;
    const size_t k = static_cast<size_t>(kind - 1);
    const size_t s = g < 0.0 ? 1 : 0;
    const double a = std::fabs(g);
    for (size_t i = 0; i < r2lim.size(); ++i)
        if (r2lim[i] <= a) {
            ++r2cnt[k][s][i];
            if (t >= 0.0) r2corr[k][s][i] += 1.0f;
        }
}

// Overwrites the sums of correct relations and errors with percentages and means. Call it once,
// after the last relad1; a second call would divide the results again, and relin1 must come before
// new data.
void RefStats::relpr1(std::vector<std::string>& out) {
    emit(out, "(' number of relationships(nr), percentages(%) of correct signs',/,' average errors in relationships')", {});
    emit(out, "(/,/,/)", {});
    emit(out, "(20X,'positive rel.',25X,'negative rel.')", {});
    emit(out, "(3X,'g ',1X,2(8X,'nr.    %     <|phi|>         '),/,/)", {});
    for (size_t k = 0; k < static_cast<size_t>(kRelKinds); ++k)
        for (size_t s = 0; s < 2; ++s)
            for (size_t i = 0; i < r1lim.size(); ++i) {
                const int n = r1cnt[k][s][i];
                // Empty cells keep their zeros and avoid a division by zero.
                if (n == 0) continue;
                // With n = 4, 3 correct and an error sum of 100, the cell becomes 75.0 percent and
                // the next line gives a mean error of 25.0.
                r1corr[k][s][i] = 100.0f * r1corr[k][s][i] / static_cast<float>(n);
                r1err[k][s][i] = r1err[k][s][i] / static_cast<float>(n);
            }
    for (size_t i = 0; i < r1lim.size(); ++i)
        emit(out, "(F5.1,3(5X,I7,F7.1,F9.3,9X))",
             {r1lim[i], r1cnt[0][0][i], r1corr[0][0][i], r1err[0][0][i], r1cnt[0][1][i], r1corr[0][1][i],
              r1err[0][1][i]});
}

// Percentages are worked out while printing, so the sums stay intact and the table can be printed
// again or extended.
void RefStats::relpr2(std::vector<std::string>& out) const {
    emit(out, "(/,' number of relations(nr),number of correct rel.','(nc) and percentage(%) of correct relationship ')", {});
    emit(out, "(/,/,/)", {});
    emit(out, "(14X,'rel.posit.',20X,'rel.negat.',/,/,1X,' arg.',2(9X,'nr.',4X,'nc.',4X,'%',2X),/)", {});
    for (size_t i = 0; i < r2lim.size(); ++i) {
        const int np = r2cnt[0][0][i], nn = r2cnt[0][1][i];
        // A row is dropped only when both signs are empty; if one has data, the other prints
        // zeros.
        if (np == 0 && nn == 0) continue;
        emit(out, "(F5.1,2(5X,I7,2F7.1))",
             {r2lim[i], np, r2corr[0][0][i], pct(r2corr[0][0][i], np), nn, r2corr[0][1][i], pct(r2corr[0][1][i], nn)});
    }
}

void RefStats::swin1() {
    setLimits(s1lim, kCentricLimits);
    s1cnt = {};
    s1corr = {};
}

void RefStats::swin2() {
    setLimits(s2lim, {0.0f, 0.2f, 0.4f, 0.6f, 0.8f, 1.0f, 1.2f, 1.6f, 2.0f, 2.6f, 3.2f, 4.0f, 5.5f, 8.0f, 15.0f, 20.0f});
    s2cnt = {};
    s2corr = {};
    s2err = {};
}

// Classes 1 to 4 are the S-S-S, S-S-W, S-W-W and W-W-W columns of the printed tables; other values
// are ignored.
void RefStats::swadd1(double g, double t, int cls) {
    if (cls < 1 || cls > 4) return;
    const size_t c = static_cast<size_t>(cls - 1);
    // Here g = 0 goes to the negative half, whereas relad1 and relad2 put it in the positive one.
    const size_t s = g <= 0.0 ? 1 : 0;
    const double a = std::fabs(g);
    for (size_t i = 0; i < s1lim.size(); ++i)
        if (s1lim[i] <= a) {
            ++s1cnt[c][s][i];
            // known must be set before relations are added, because those entered without it raise
            // the count but can never be credited as correct later.
            if (known && t >= 0.0) s1corr[c][s][i] += 1.0f;
        }
}

void RefStats::swadd2(double g, double cs, double e, int cls) {
    if (cls < 1 || cls > 4) return;
    const size_t c = static_cast<size_t>(cls - 1);
    const size_t s = g <= 0.0 ? 1 : 0;
    const double a = std::fabs(g);
    for (size_t i = 0; i < s2lim.size(); ++i)
        if (s2lim[i] <= a) {
            ++s2cnt[c][s][i];
            // Without known, neither the error nor the sign test is recorded, and swprt2 then
            // prints zeros in those columns.
            if (known) {
                s2err[c][s][i] += static_cast<float>(e);
                if (cs * g >= 0.0) s2corr[c][s][i] += 1.0f;
            }
        }
}

namespace {

// The four blocks of a strong/weak table: classes (1,2) and (3,4), positive
// then negative relations.
template <size_t N, class Line>
void swBlocks(const std::array<float, N>& lim, const std::array<std::array<std::array<int, N>, 2>, 4>& cnt,
              const char* const heads[4], std::vector<std::string>& out, Line line) {
    // Zero-based class pairs for each block. The pairs repeat because blocks 0 and 1 show positive
    // relations and blocks 2 and 3 the negative ones, so the order of heads must match.
    const size_t cls[4][2] = {{0, 1}, {2, 3}, {0, 1}, {2, 3}};
    for (size_t b = 0; b < 4; ++b) {
        emit(out, heads[b], {});
        const size_t s = b < 2 ? 0 : 1;
        for (size_t i = 0; i < N; ++i) {
            const size_t a = cls[b][0], c = cls[b][1];
            if (cnt[a][s][i] == 0 && cnt[c][s][i] == 0) continue;
            // The callback receives the limit index, the left and right classes and the sign
            // index, which lets both tables share this walk with different columns.
            line(i, a, c, s);
        }
    }
}

}  // namespace

void RefStats::swprt1(std::vector<std::string>& out) const {
    static const char* const heads[4] = {
        "(/,14X,'  S-S-S   ',20X,'  S-S-W   ',/,1X,' arg.',2(9X,'nr.',4X,'nc.',4X,'%',2X))",
        "(/,14X,'  S-W-W   ',20X,'  W-W-W   ',/,1X,' arg.',2(9X,'nr.',4X,'nc.',4X,'%',2X))",
        "(/,14X,' S-S-S neg',20X,' S-S-W neg',/,1X,' arg.',2(9X,'nr.',4X,'nc.',4X,'%',2X))",
        "(/,14X,' S-W-W neg',20X,' W-W-W neg',/,1X,' arg.',2(9X,'nr.',4X,'nc.',4X,'%',2X))"};
    swBlocks(s1lim, s1cnt, heads, out, [&](size_t i, size_t a, size_t c, size_t s) {
        const int na = s1cnt[a][s][i], nc = s1cnt[c][s][i];
        // Works on copies, so this table can be printed repeatedly, unlike the one in swprt2.
        const float pa = known ? pct(s1corr[a][s][i], na) : 0.0f, pc = known ? pct(s1corr[c][s][i], nc) : 0.0f;
        emit(out, "(F5.1,2(5X,I7,2F7.1))", {s1lim[i], na, s1corr[a][s][i], pa, nc, s1corr[c][s][i], pc});
    });
}

// When known is set, the stored sums become percentages and mean errors before printing. Print
// once per accumulation and call swin2 before adding more.
void RefStats::swprt2(std::vector<std::string>& out) {
    emit(out, "(' number of relationships(nr), percentages(%) of correct signs',/,' average errors in relationships',/)", {});
    if (known)
        for (size_t c = 0; c < 4; ++c)
            for (size_t s = 0; s < 2; ++s)
                for (size_t i = 0; i < s2lim.size(); ++i) {
                    const int n = s2cnt[c][s][i];
                    if (n == 0) continue;
                    s2corr[c][s][i] = 100.0f * s2corr[c][s][i] / static_cast<float>(n);
                    s2err[c][s][i] = s2err[c][s][i] / static_cast<float>(n);
                }
    static const char* const heads[4] = {
        "(/,14X,'  S-S-S   ',20X,'  S-S-W   ',/,1X,' arg.',2(9X,'nr.',4X,'%',4X,'<|phi|>',2X))",
        "(/,14X,'  S-W-W   ',20X,'  W-W-W   ',/,1X,' arg.',2(9X,'nr.',4X,'%',4X,'<|phi|>',2X))",
        "(/,14X,' S-S-S neg',20X,' S-S-W neg',/,1X,' arg.',2(9X,'nr.',4X,'%',4X,'<|phi|>',2X))",
        "(/,14X,' S-W-W neg',20X,' W-W-W neg',/,1X,' arg.',2(9X,'nr.',4X,'%',4X,'<|phi|>',2X))"};
    // The cells already hold final values at this point, so they are printed without further
    // arithmetic.
    swBlocks(s2lim, s2cnt, heads, out, [&](size_t i, size_t a, size_t c, size_t s) {
        emit(out, "(F5.1,2(5X,I7,F7.1,F9.3,2X))",
             {s2lim[i], s2cnt[a][s][i], s2corr[a][s][i], s2err[a][s][i], s2cnt[c][s][i], s2corr[c][s][i],
              s2err[c][s][i]});
    });
}

}  // namespace zix::relations
