// The agreement analysis.
#include "refine/agreement.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "control/dirline.h"
#include "platform/format.h"

using zix::platform::formatRecords;
using zix::platform::FVal;

namespace zix::refine {

namespace {

// Upper limit on the number of ranges in a table, applied by stepping and by equal counts alike.
constexpr int kMaxRanges = 120;

// One format can produce several records, for instance through "/", and each becomes its own
// listing line.
void add(std::vector<std::string>& out, std::string_view fmt, std::initializer_list<FVal> items = {}) {
    for (std::string& r : formatRecords(fmt, items)) out.push_back(std::move(r));
}

// The five sums of a set of reflections.
struct Sums {
    int n = 0;
    double wd2 = 0, absFo = 0, fo = 0, wfo2 = 0, absD = 0, d2 = 0;
    // Fc is brought to the scale of Fo here, so the sums are on the Fo scale.
    void add(const AgreementReflection& r, double k) {
        const double d = r.fo - k * r.fc;
        ++n;
        wd2 += r.w * d * d;
        absFo += std::fabs(r.fo);
        fo += r.fo;
        wfo2 += r.w * r.fo * r.fo;
        absD += std::fabs(d);
        d2 += d * d;
    }
    // The flag chooses the divisor, which differs only when some Fo are negative. With Fo 10 and
    // 20 against k Fc 9 and 22, the differences 1 and -2 give 100 * 3 / 30 = 10 %. A zero divisor
    // gives 0.
    double r(bool absolute) const {
        const double den = absolute ? absFo : fo;
        return den != 0.0 ? 100.0 * absD / den : 0.0;
    }
    // With unit weights the same two reflections give 100 * sqrt(5 / 500) = 10 %.
    double wr() const { return wfo2 > 0.0 ? 100.0 * std::sqrt(wd2 / wfo2) : 0.0; }
    double meanD2() const { return n ? d2 / n : 0.0; }
    double meanWd2() const { return n ? wd2 / n : 0.0; }
};

struct Range {
    int from = 0, to = 0;  // reflections [from, to)
    double low = 0, high = 0;
};

using Key = double (*)(const AgreementReflection&);
double foKey(const AgreementReflection& r) { return r.fo; }
double s3Key(const AgreementReflection& r) { return r.s3; }

// Ranges of a step in the key: each takes the reflections up to the next
// limit; a step that takes none widens the range that follows.
std::vector<Range> stepRanges(const std::vector<AgreementReflection>& t, Key key, double step) {
    // t must be sorted ascending by the same key and step must be positive, or the limit would not
    // advance. Keys 1, 2, 8 with step 3 give the limits 4, 7 and 8: the first range holds two
    // reflections over 1 to 4, the limit 7 takes none, and the second range holds one over 4 to 8.
    std::vector<Range> out;
    if (t.empty()) return out;
    const double top = key(t.back());
    double lower = key(t.front()), x = lower;
    int i = 0;
    const int n = static_cast<int>(t.size());
    while (i < n) {
        // Capping at the largest key makes the final limit equal to it, so the last reflection is
        // taken in spite of rounding.
        x = std::min(x + step, top);
        int j = i;
        while (j < n && key(t[static_cast<std::size_t>(j)]) <= x) ++j;
        if (j > i) {
            if (static_cast<int>(out.size()) == kMaxRanges) {
                out.back().to = n;  // the arrays hold 120 ranges: the last takes the rest
                out.back().high = top;
                break;
            }
            out.push_back({i, j, lower, x});
            // The lower bound moves only when a range is stored, which is how empty steps join the
            // next range.
            lower = x;
            i = j;
        }
        if (x >= top) break;
    }
    return out;
}

// t must already be sorted by key. Bounds come from the reflections themselves, and each upper
// bound is the lower bound of the next range.
std::vector<Range> countRanges(const std::vector<AgreementReflection>& t, Key key, int r) {
    std::vector<Range> out;
    const std::vector<int> starts = equalRanges(static_cast<int>(t.size()), r);
    for (std::size_t i = 0; i + 1 < starts.size(); ++i) {
        Range g{starts[i], starts[i + 1], 0, 0};
        // The start reaches the end of the list only when the list is empty; low then stays 0.
        if (g.from < static_cast<int>(t.size())) g.low = key(t[static_cast<std::size_t>(g.from)]);
        out.push_back(g);
    }
    // A second pass is needed because the upper bound depends on the range that follows.
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i].high = i + 1 < out.size() ? out[i + 1].low : (t.empty() ? 0.0 : key(t.back()));
    return out;
}

// One table of ranges: rows, blank, total, blank, average error.
void rangeTable(std::vector<std::string>& out, const std::vector<AgreementReflection>& t, const std::vector<Range>& ranges,
                double k, bool absolute, const char* row) {
    // t must be in the order the ranges were built from, since they hold positions in it. The
    // absolute flag must fit that order too: true goes with Fo, false with s3, because it also
    // picks the key for the total row.
    Sums all;
    for (const AgreementReflection& r : t) all.add(r, k);
    const double meanAll = all.n ? all.wd2 / all.n : 0.0;
    double avg = 0.0;
    for (const Range& g : ranges) {
        Sums s;
        for (int i = g.from; i < g.to; ++i) s.add(t[static_cast<std::size_t>(i)], k);
        add(out, row, {s.n, g.low, g.high, s.meanD2(), s.meanWd2(), s.r(absolute), s.wr()});
        // Adds how far the range's mean weighted square lies from the overall one, as a fraction.
        // Range means 1 and 3 against an overall 2 add 0.5 each, so the average error is 0.5. If
        // all differences are zero the sum stays 0.
        if (meanAll > 0.0) avg += std::fabs(s.meanWd2() / meanAll - 1.0);
    }
    add(out, "(' ')");
    add(out, row, {all.n, t.empty() ? 0.0 : (absolute ? foKey : s3Key)(t.front()),
                   t.empty() ? 0.0 : (absolute ? foKey : s3Key)(t.back()), all.meanD2(), all.meanWd2(), all.r(absolute),
                   all.wr()});
    add(out, "(' ')");
    add(out, "(23X,'average error = ',F10.3)", {ranges.empty() ? 0.0 : avg / static_cast<double>(ranges.size())});
}

void classTables(std::vector<std::string>& out, const std::vector<AgreementReflection>& t, double k) {
    Sums parity[8];
    // Zones h00 0k0 hk0 00l h0l 0kl hkl, each with its four parity records.
    Sums zone[7], sub[7][4];
    for (const AgreementReflection& r : t) {
        const int idx[3] = {r.h, r.k, r.l};
        // Makes a three-bit number with h as the highest bit and odd as 1: (-3, 2, 5) goes to 5.
        // The absolute value is needed because % gives -1 for a negative odd index.
        parity[4 * (std::abs(r.h) % 2) + 2 * (std::abs(r.k) % 2) + (std::abs(r.l) % 2)].add(r, k);
        const bool z0 = r.h == 0, z1 = r.k == 0, z2 = r.l == 0;
        // The zones exclude each other: a reflection h00 is not counted under hk0 as well. With
        // all three indices zero, zn stays -1 and only the parity table counts the reflection.
        int zn = -1;
        if (!z0 && !z1 && !z2) zn = 6;
        else if (z1 && z2 && !z0) zn = 0;
        else if (z0 && z2 && !z1) zn = 1;
        else if (z2 && !z0 && !z1) zn = 2;
        else if (z0 && z1 && !z2) zn = 3;
        else if (z1 && !z0 && !z2) zn = 4;
        else if (z0 && !z1 && !z2) zn = 5;
        if (zn < 0) continue;
        zone[zn].add(r, k);
        if (zn == 6) continue;
        int which = 0;
        for (int j = 0; j < 3; ++j) {
            if (idx[j] == 0) continue;
            // Each nonzero index counts once, so a reflection with two of them enters two records.
            // For (2, 0, 3) in zone h0l, h is even and goes to record 0 (g0l), then l is odd and
            // goes to record 3 (h0u).
            sub[zn][2 * which + std::abs(idx[j]) % 2].add(r, k);
            ++which;
        }
    }
    auto header = [&] {
        add(out, "(3X,'Class','  N.refl. ',3X,'<  d2  > ',5X,' < wd2 > ',5X,' R(F)%  ',5X,'wR(F)%   ',/)");
    };
    auto row = [&](const char* label, const Sums& s) {
        // Classes without reflections get no row.
        if (s.n == 0) return;
        add(out, "(3X,A4,I8,2X,F10.3,5X,F10.3,2(5X,F9.3))", {label, s.n, s.meanD2(), s.meanWd2(), s.r(false), s.wr()});
    };
    header();
    const char* parityLabels[8] = {" ggg", " ggu", " gug", " ugg", " guu", " ugu", " uug", " uuu"};
    // Rows are printed by the number of odd indices, not by bit value, so ugg (4) comes before guu
    // (3). Keep this in step with the labels.
    const int parityClass[8] = {0, 1, 2, 4, 3, 5, 6, 7};
    for (int i = 0; i < 8; ++i) row(parityLabels[i], parity[parityClass[i]]);
    add(out, "(' ')");
    header();
    const char* zoneLabels[7] = {" h00", " 0k0", " hk0", " 00l", " h0l", " 0kl", " hkl"};
    for (int i = 0; i < 7; ++i) row(zoneLabels[i], zone[i]);
    add(out, "(' ')");
    header();
    const char* subLabels[6][4] = {{" g00", " u00", nullptr, nullptr}, {" 0g0", " 0u0", nullptr, nullptr},
                                   {" gk0", " uk0", " hg0", " hu0"},    {" 00g", " 00u", nullptr, nullptr},
                                   {" g0l", " u0l", " h0g", " h0u"},    {" 0gl", " 0ul", " 0kg", " 0ku"}};
    for (int z = 0; z < 6; ++z)
        for (int j = 0; j < 4; ++j)
            if (subLabels[z][j]) row(subLabels[z][j], sub[z][j]);
}

// k must not be zero. The caller passes the unsorted reflections, so the list keeps their original
// order.
void largeDifferences(std::vector<std::string>& out, const std::vector<AgreementReflection>& refl, double k, double t) {
    add(out,
        "(/,3X,'list reflections with fo - fc greater than ',F3.1,' * fo ',/,/,3X,'  reflection   ',8X,'fo',8X,'fc',5X,"
        "'fo-fc',3X,'3*s(fo)',5X,'snt/l',/)",
        {t});
    int found = 0;
    for (const AgreementReflection& r : refl) {
        // Here Fo is divided by k, so the comparison is on the scale of Fc, unlike in the tables.
        // With k 2, Fo 20, Fc 4 and t 0.5, the difference 10 - 4 = 6 exceeds the limit 5 and is
        // listed.
        const double fo = r.fo / k, d = fo - r.fc;
        // A difference equal to the limit is listed. A negative Fo / k makes the limit negative
        // for a positive t, so such a reflection is listed whatever its difference.
        if (std::fabs(d) < t * fo) continue;
        add(out, "(3X,3F5.0,4F10.3,F10.4)",
            {static_cast<double>(r.h), static_cast<double>(r.k), static_cast<double>(r.l), fo, r.fc, d, r.sigma / k,
             std::cbrt(r.s3)});
        ++found;
    }
    add(out, "(/,3X,I6,' reflections found',/)", {found});
}

}  // namespace

std::vector<int> equalRanges(int n, int r) {
    r = std::clamp(r, 1, kMaxRanges);
    const int nr = n / r, rem = n - r * nr;
    std::vector<int> starts;
    int at = 0;
    for (int i = 1; i <= r; ++i) {
        starts.push_back(at);
        // The remainder is spread as one extra over the first rem - 1 ranges and the last one. For
        // n 10 and r 4 the sizes are 3, 2, 2, 3 and the starts 0, 3, 5, 7, 10. With fewer
        // reflections than ranges, some ranges are empty.
        at += (rem >= 1 && (i < rem || i == r)) ? nr + 1 : nr;
    }
    starts.push_back(n);
    return starts;
}

int readAgreementDirective(const std::string& line, AgreementControl& ctl) {
    std::istringstream in(line);
    std::string key;
    if (!(in >> key)) return -1;
    // Only the first four characters count, so "print" works as "prin". Shorter keywords must
    // match whole: "sine" is not taken for "sin".
    const std::string k4 = key.size() < 3 ? key : key.substr(0, std::min<std::size_t>(key.size(), 4));
    auto real = [&](double& v) {
        std::string f;
        if (!(in >> f)) return false;
        return control::directiveNumber(f, v);
    };
    double v = 0.0;
    if (k4 == "end") return 1;
    if (k4 == "nume" || k4 == "inte") {
        if (!real(v)) return -1;
        // Fractions are cut off, so 12.7 counts as 12.
        if (k4 == "nume") ctl.perRange = static_cast<int>(v);
        else ctl.ranges = static_cast<int>(v) == 0 ? -8 : static_cast<int>(v);
    } else if (k4 == "fo" || k4 == "sin" || k4 == "prin") {
        if (!real(v)) return -1;
        // A step of 0 is stored as -1, which switches stepping off. A bad number has already
        // returned by now, leaving ctl unchanged.
        if (k4 == "prin") ctl.threshold = v;
        else (k4 == "fo" ? ctl.foStep : ctl.sinStep) = v == 0.0 ? -1.0 : v;
    } else if (k4 == "verb") {
        // This keyword takes no number; "dump" is accepted too and changes nothing.
        ctl.verbose = true;
    } else if (k4 != "dump") {
        return -1;
    }
    return 0;
}

std::vector<std::string> agreementTables(const std::vector<AgreementReflection>& reflections, double k,
                                         const AgreementControl& ctl) {
    std::vector<std::string> out;
    add(out, "(' ',78('-'))");
    add(out, "(/,' Agreement analysis ')");
    // Sorting works on a copy because the list of large differences needs the original order. The
    // stable sort keeps reflections with equal Fo in list order.
    std::vector<AgreementReflection> t = reflections;
    std::stable_sort(t.begin(), t.end(), [](const auto& a, const auto& b) { return a.fo < b.fo; });
    const int n = static_cast<int>(t.size());
    int r = 0;
    // A count per range wins over a number of ranges. In the automatic case 1000 reflections start
    // at 8 ranges of 125, above 120, and settle at 9 ranges of 111.
    if (ctl.perRange > 0) {
        r = n / ctl.perRange;
    } else if (ctl.ranges == -8) {
        r = 8;
        while (n / r > 120) ++r;
    } else {
        r = ctl.ranges;
    }
    // Also catches a count per range larger than the list, where the division gave 0, and negative
    // range numbers: both become one range.
    r = std::clamp(r, 1, kMaxRanges);
    const bool foSteps = ctl.foStep > 0.01;
    const std::vector<Range> foRanges = foSteps ? stepRanges(t, foKey, ctl.foStep) : countRanges(t, foKey, r);
    Sums all;
    for (const AgreementReflection& x : t) all.add(x, k);
    add(out, "(/,'  R(F)%.....',F7.2,/,' wR(F)%.....',F7.2)", {all.r(true), all.wr()});
    add(out, "(' ')");
    if (ctl.verbose || ctl.foStep > 0.0 || ctl.sinStep > 0.0) {
        bool sinTable = true;
        // A sin step replaces the Fo table with the s3 table. Without one the Fo table is printed,
        // and the s3 table follows unless an Fo step was used.
        if (ctl.sinStep <= 0.0) {
            out.push_back("   d2 =   (Fo-Fc)**2");
            out.push_back("  wd2 = w*(Fo-Fc)**2");
            add(out, "(/,2X,'N.refl',5X,'Fo range',5X,' <  d2  > ',5X,'  < wd2 > ',5X,' R(F)%  ',5X,'wR(F)%   ',/)");
            rangeTable(out, t, foRanges, k, true, "(1X,I5,2X,F6.1,' - ',F6.1,1X,F10.3,5X,F10.3,2(5X,F9.3))");
            sinTable = !foSteps;
        }
        if (sinTable) {
            // Reorders t, so the Fo table has to be printed before this: its ranges are positions
            // in the Fo order. Afterwards only their number is used, to give both tables equally
            // many ranges.
            std::stable_sort(t.begin(), t.end(), [](const auto& a, const auto& b) { return a.s3 < b.s3; });
            const std::vector<Range> sRanges = ctl.sinStep > 0.00001
                                                   ? stepRanges(t, s3Key, ctl.sinStep)
                                                   : countRanges(t, s3Key, static_cast<int>(foRanges.size()));
            add(out, "(/,2X,'N.refl',2X,'sntl**3 range',3X,' <  d2  > ',5X,'  < wd2 > ',5X,' R(F)%  ',5X,'wR(F)%   ',/)");
            rangeTable(out, t, sRanges, k, false, "(1X,I5,3X,F6.4,' - ',F6.4,F10.3,5X,F10.3,2(5X,F9.3))");
            add(out, "(' ')");
            // The class tables depend on the s3 table being printed, so "verb" with an Fo step and
            // no sin step leaves them out.
            if (ctl.verbose) classTables(out, t, k);
        }
    }
    if (ctl.threshold > 0.0) largeDifferences(out, reflections, k, ctl.threshold);
    add(out, "(' ',78('-'))");
    return out;
}

}  // namespace zix::refine
