/*
 * Turns the sums and agreement rows of a pass into text lines; the caller sends them to the
 * listing. The table is built top down, one format per row, each row cut to the levels from the
 * first one shown up to 7. When both hands are wanted, their rows are followed by the Hamilton
 * test, which compares the two wR values at one fixed level.
 */
#include "refine/lsqsf_table.h"

#include <algorithm>
#include <cmath>

#include "platform/format.h"

using zix::platform::formatRecords;
using zix::platform::FVal;

namespace zix::refine {

namespace {

// Formats into a fresh list and appends all its records, since a format with a slash gives more
// than one line.
void add(std::vector<std::string>& out, std::string_view fmt, std::span<const FVal> items) {
    std::vector<std::string> recs;
    formatRecords(fmt, items, recs);
    out.insert(out.end(), recs.begin(), recs.end());
}

// The row of levels first..7 of a quantity, R-like values capped at 999.0.
std::vector<FVal> row(const std::array<double, kThresholdLevels>& v, int first, bool cap) {
    std::vector<FVal> items;
    // first counts from 1, the array from 0. The cap keeps a value within the seven columns of
    // F7.3, which 999.000 fills exactly.
    for (int j = first - 1; j < kThresholdLevels; ++j)
        items.emplace_back(cap ? std::min(v[static_cast<size_t>(j)], 999.0) : v[static_cast<size_t>(j)]);
    return items;
}

}  // namespace

std::vector<std::string> hamiltonTest(const AgreementRows& rows, int used, int params) {
    std::vector<std::string> out;
    constexpr int level = 3;  // threshold 3 sigma
    // The comparison is negated so that an R that is not a number also gives no lines.
    if (!(rows.r[level] < 30.0)) return out;
    const double plus = rows.wr[level], minus = rows.wrMinus[level];
    const int freedom = used - params;
    if (plus <= 0.0 || minus <= 0.0 || freedom <= 0) {
        add(out, "(' Hamilton test out of range!')", {});
        return out;
    }
    double rho = plus / minus;
    bool inverted = false;
    // rho is kept at 1 or more; inverted records that (+) had the lower wR, so that (-) is the
    // hand rejected.
    if (rho < 1.0) {
        rho = 1.0 / rho;
        inverted = true;
    }
    // The excess of each tabulated ratio over 1 is scaled by 120 over the degrees of freedom: with
    // 240, b is 0.5 and 1.034 becomes 1.017.
    const double b = 120.0 / freedom;
    static constexpr double points[7][2] = {{1.034, 0.005}, {1.028, 0.01}, {1.021, 0.025}, {1.016, 0.05},
                                            {1.011, 0.1},   {1.006, 0.25}, {1.002, 0.5}};
    // The ratios fall along the table, so the first one passed gives the strictest level: wR 5.10
    // against 5.00 with 240 degrees of freedom gives rho 1.02, above 1.017, hence level 0.005.
    for (const auto& p : points) {
        const double l = 1.0 + (p[0] - 1.0) * b;
        if (l < rho) {
            const FVal items[] = {rho, l, p[1]};
            add(out, "(' the ratio of wR factors =',F7.4,/,' the test =',F7.4,' at the level',F6.3)", items);
            add(out, inverted ? "(' we can reject the hypotesis (-) !')" : "(' we can reject the hypotesis (+) !')", {});
            return out;
        }
    }
    add(out, "(' Hamilton test out of range!')", {});
    return out;
}

std::vector<std::string> agreementTable(const AgreementTableInput& in, const LevelSums& sums,
                                        const AgreementRows& rows) {
    std::vector<std::string> out;
    const int j0 = std::clamp(in.firstLevel, 1, kThresholdLevels);
    if (in.showParams) {
        const FVal p[] = {in.params};
        add(out, "(' number of refined parameters ',I6)", p);
    }
    add(out, "(' ')", {});
    std::vector<FVal> items;
    for (int j = j0 - 1; j < kThresholdLevels; ++j) items.emplace_back(j);
    add(out, "(' threshold=n*sig(fo)',I4,6I7)", items);
    items.clear();
    for (int j = j0 - 1; j < kThresholdLevels; ++j) items.emplace_back(static_cast<int>(sums.n[static_cast<size_t>(j)]));
    add(out, "(' no. reflections...',7I7)", items);
    // Without refined parameters the row shows zeros, which avoids a division by zero.
    std::array<double, kThresholdLevels> ratio{};
    for (int j = 0; j < kThresholdLevels; ++j)
        ratio[static_cast<size_t>(j)] = in.params > 0 ? sums.n[static_cast<size_t>(j)] / in.params : 0.0;
    add(out, "(' no(refl)/param....',7F7.2)", row(ratio, j0, false));
    if (in.bijvoet) {
        add(out, "('  R(F)%    (+).....',7F7.3)", row(rows.r, j0, true));
        add(out, "(' wR(F)%    (+).....',7F7.3)", row(rows.wr, j0, true));
        add(out, "('  R(F)%    (-).....',7F7.3)", row(rows.rMinus, j0, true));
        add(out, "(' wR(F)%    (-).....',7F7.3)", row(rows.wrMinus, j0, true));
        add(out, "(' goodnes of fit....',7F7.3)", row(rows.goof, j0, false));
        const std::vector<std::string> h = hamiltonTest(rows, in.used, in.params);
        out.insert(out.end(), h.begin(), h.end());
    } else {
        add(out, "('  R(F)% ...........',7F7.3)", row(rows.r, j0, true));
        add(out, "(' wR(F)% ...........',7F7.3)", row(rows.wr, j0, true));
        add(out, "(' goodnes of fit....',7F7.3)", row(rows.goof, j0, false));
    }
    const FVal m[] = {rows.minimisation};
    add(out, "(' minimization function = ',F20.4)", m);
    return out;
}

}  // namespace zix::refine
