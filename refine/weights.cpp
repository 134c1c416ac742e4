/*
 * Turns a weighting scheme and one reflection into the root weight of that reflection. lsql4 must
 * run first: it copies list 4 into the work store and notes in lsqwgt where the parameters lie.
 * wghtrf then rebuilds the scheme from there for the current record and hands it to rootWeight.
 * lsqwgt holds an index and not the parameters, so the copied list must stay in place while
 * weights are asked for.
 */
#include "refine/weights.h"

#include <cmath>

#include "control/blocks.h"
#include "control/section.h"
#include "control/stop.h"
#include "crystal/refl6.h"
#include "lists/layout/reflections.h"
#include "lists/layout/weighting.h"
#include "lists/liststore.h"
#include "lists/strfile.h"
#include "lists/workstore.h"

using zix::control::BlockOwner;
using zix::control::listing;
using zix::control::registerBlockReset;
using zix::control::stopcode;
using zix::crystal::rflcur;
using zix::lists::FetchedList;
using zix::lists::fetchList;
using zix::lists::listPresent;
using zix::lists::lsqstore;
using zix::lists::lstctl;
using zix::lists::setWorkStoreNext;
using zix::lists::store;

namespace zix::refine {

LsqWeighting lsqwgt;

namespace {

// The constant exists for its initialiser, which registers the reset as the program starts. A
// reset leaves scheme 0, which wghtrf rejects until lsql4 has run again.
[[maybe_unused]] const bool kResetRegistered =
    registerBlockReset(BlockOwner::refine, [] { lsqwgt = LsqWeighting{}; });

// c0 + c1 x + c2 x^2 + ... with the coefficients p[first ..], powers by
// repeated multiplication.
double polynomial(const std::vector<double>& p, size_t first, double x, double x0 = 1.0) {
    // x0 is the power of the first term: 1 gives a constant term, while scheme 12 passes x itself,
    // so P = 2, 3 at x = 4 gives 2*4 + 3*16 = 56.
    double sum = 0.0, power = x0;
    for (size_t i = first; i < p.size(); ++i) {
        sum += p[i] * power;
        power *= x;
    }
    return sum;
}

// A parameter that the list does not hold reads as 0, so a short list is not indexed past its end.
double param(const WeightScheme& w, size_t i) { return i < w.p.size() ? w.p[i] : 0.0; }

}  // namespace

RootWeight rootWeight(const WeightScheme& ws, double a, double sigma, double c, double s) {
    RootWeight out;
    const double p1 = param(ws, 0);
    auto none = [&] {
        out.noDivisor = true;
        out.root = 0.0;
        return out;
    };
    double w = 0.0;
    switch (ws.scheme) {
        case 1:
            // The second test is for a negative P1 with Fo = 0, where P1/Fo would divide by zero.
            // The ratio returns past the square root below: P1 = 20 gives 0.5 for Fo = 10 and for
            // Fo = 40.
            if (p1 == 0.0 || (a > p1 && a == 0.0)) return none();
            out.root = a <= p1 ? a / p1 : p1 / a;
            return out;
        case 2: {
            const double d = polynomial(ws.p, 0, a);
            if (d == 0.0) return none();
            w = 1.0 / d;
            break;
        }
        case 3:
            if (s == 0.0 && p1 < 0.0) return none();
            w = std::pow(s, p1);
            break;
        case 4:
            if (s == 0.0) return none();
            w = std::pow(1.0 / s, p1);
            break;
        case 5:
            if (sigma == 0.0) return none();
            w = 1.0 / (sigma * sigma);
            break;
        case 6:
            out.root = 1.0;
            return out;
        case 7: {
            if (p1 == 0.0) return none();
            const double q = (a - param(ws, 1)) / p1;
            w = 1.0 / (1.0 + q * q);
            break;
        }
        case 8:
            if (a <= p1) {
                out.root = 1.0;
                return out;
            }
            // Reached with Fo = 0 only when P1 is negative.
            if (a == 0.0) return none();
            w = p1 / a;
            break;
        case 9:
            w = sigma;
            break;
        case 10:
            if (sigma == 0.0) return none();
            w = 1.0 / sigma;
            break;
        case 11: {
            const double d = polynomial(ws.p, 1, a);
            if (d == 0.0 || (s == 0.0 && p1 < 0.0)) return none();
            w = std::pow(s, p1) / d;
            break;
        }
        case 12: {
            const double q = (a + 2.0 * c) / 3.0;
            const double d = sigma * sigma + polynomial(ws.p, 0, q, q);
            if (d == 0.0) return none();
            w = 1.0 / d;
            break;
        }
        default:
            return none();
    }
    // Must precede the square root, which would give NaN for a negative weight.
    if (w < 0.0) {
        out.negative = true;
        w = 0.0;
    }
    out.root = std::sqrt(w);
    return out;
}

int lsql4() {
    if (!listPresent(4)) return -1;
    const FetchedList got = fetchList(4);
    const int at = lstctl.lsqnxt;
    // Refused before a word is copied, so lsqwgt still describes the earlier scheme after a
    // failure.
    if (at + got.length() >= lstctl.lsqlim) return -1;
    for (int i = 0; i < got.length(); ++i) lsqstore(at + i) = store(got.first + i);
    setWorkStoreNext(at + got.length());
    const lists::WordView w = lsqstore.view(at);
    lsqwgt.scheme = static_cast<int>(std::trunc(w.get(lists::l4::kScheme)));
    lsqwgt.count = static_cast<int>(std::trunc(w.get(lists::l4::kParamCount)));
    lsqwgt.first = at + lists::l4::kFirstParam - 1;
    return 0;
}

WeightScheme loadedScheme() {
    WeightScheme w;
    w.scheme = lsqwgt.scheme;
    for (int i = 0; i < lsqwgt.count; ++i) w.p.push_back(lsqstore(lsqwgt.first + i).r());
    return w;
}

double wghtrf(double s) {
    // Checked here because rootWeight would quietly return weight 0 for an unknown number. A zero
    // divisor gives root 0 without a warning.
    if (lsqwgt.scheme < 1 || lsqwgt.scheme > kWeightSchemes) {
        listing("(/,I5,' weighting scheme not allowed')", {lsqwgt.scheme});
        stopcode(1111);
    }
    namespace work = lists::l6::work;
    const lists::WordView r = lsqstore.view(rflcur.rec);
    const RootWeight rw = rootWeight(loadedScheme(), r.get(work::kFo), r.get(work::kSigma), r.get(work::kFc), s);
    if (rw.negative)
        listing("(' warning: rflct',3F4.0,' wrong weight, reset to zero')",
                {r.get(work::kIndex[0]), r.get(work::kIndex[1]), r.get(work::kIndex[2])});
    return rw.root;
}

}  // namespace zix::refine
