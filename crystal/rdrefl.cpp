// Reflection input of the data section; file layout in rdrefl.h.
//
// Indices: the equivalent of h under the operator (R, t), x' = R x + t, is
// the row vector h R; its phase is phi(h R) = phi(h) - 360 h.t degrees.
// Translations are whole twenty-fourths, so every phase shift and every
// phase restriction is a multiple of 15 degrees.
#include "crystal/rdrefl.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "control/blocks.h"
#include "control/dirline.h"
#include "control/msgout.h"
#include "control/numeric.h"
#include "control/runctl.h"
#include "control/section.h"
#include "crystal/datsec.h"
#include "crystal/spacegroup.h"
#include "lists/crystal_lists.h"
#include "lists/symmetry.h"
#include "platform/format.h"
#include "platform/units.h"

using zix::control::besideJob;
using zix::control::BlockOwner;
using zix::control::kUnitInput;
using zix::control::listing;
using zix::control::registerBlockReset;
using zix::control::reportError;
using zix::control::runctl;
using zix::control::shsort;
using zix::control::stprog;
using zix::lists::fouprm;
using zix::lists::kMaxOps;
using zix::lists::latticeIndex;
using zix::lists::spaceGroup;
using zix::platform::readFormattedFrom;
using zix::platform::formatText;
using zix::platform::FRef;
using zix::platform::FVal;
using zix::platform::ioBadData;
using zix::platform::closeUnit;
using zix::platform::opnseq;
using zix::platform::rdline;
using zix::platform::readDirectRecord;
using zix::platform::trimmedFileName;
using zix::platform::writeFormatted;
using zix::platform::Word;
using zix::platform::wordFromBytes;
using zix::platform::wordToBytes;
using zix::platform::writeDirectRecord;

namespace zix::crystal {

ReflInput rflin;

const std::array<LattCond, 6> kLattAbs = {{
    {1, {{0, 1, 1, 2}}},                                   // A
    {1, {{1, 0, 1, 2}}},                                   // B
    {1, {{1, 1, 0, 2}}},                                   // C
    {1, {{1, 1, 1, 2}}},                                   // I
    {3, {{0, 1, 1, 2}, {1, 0, 1, 2}, {1, 1, 0, 2}}},       // F
    {1, {{-1, 1, 1, 3}}},                                  // R (obverse, hexagonal axes)
}};

// Per record number (from 1): the record number of the first reflection of
// the same representative, 0 for a first occurrence. Filled by the merge
// pass, read by rsymf.
std::vector<int> dupof;

namespace {

// The largest observation, sigma or phase and the largest index a
// reflection record may hold: F to the fourth power must stay a real.
constexpr double kLargestInputValue = 1.0e9;
constexpr int kLargestInputIndex = 99999;


// Starting state of the reflection input.
[[maybe_unused]] const bool kResetRegistered = registerBlockReset(BlockOwner::crystal, [] {
    rflin = ReflInput{};
    dupof.clear();
});

int nint(double x) { return static_cast<int>(std::lround(x)); }

// The operators with a translation, numbers from 1 (operator 1 never has one).
int translationOperators(int ops[]) {
    int n = 0;
    for (int j = 2; j <= spaceGroup().nsym; ++j) {
        const double* t = spaceGroup().trn[j - 1];
        if (std::fabs(t[0]) > 0.00001 || std::fabs(t[1]) > 0.00001 || std::fabs(t[2]) > 0.00001) ops[n++] = j;
    }
    return n;
}

void writeUnformattedRecord(ScrBlock& blk, int slot, int h, int k, int l, double f, double sig, int w6) {
    Word* r = &blk[static_cast<size_t>(kScrRecWords * slot)];
    r[0].seti(h);
    r[1].seti(k);
    r[2].seti(l);
    r[3].setr(f);
    r[4].setr(sig);
    r[5].seti(w6);
}

}  // namespace

bool sigmasAlike(const std::vector<float>& sigmas, double sum, double sumPositive, int nPositive, int n) {
    if (n <= 0) return true;
    const double mean = sum / n;
    double d = 0.0;
    for (float s : sigmas) d += std::fabs(mean - s);
    d /= n;
    return !(mean > 0.0) || d < 0.01 * mean || nint(sumPositive) == nPositive;
}

std::string countField(int n) {
    const int width = static_cast<int>(std::to_string(n).size());
    return "I" + std::to_string(std::max(5, width));
}

int readScratchBlock(int b, ScrBlock& blk) {
    unsigned char buf[kScrRecBytes];
    const int st = readDirectRecord(kScrUnit, b, buf);
    if (st != 0) return st;
    for (int i = 0; i < 512; ++i) blk[static_cast<size_t>(i)] = wordFromBytes(buf + 4 * i);
    return 0;
}

int writeScratchBlock(int b, const ScrBlock& blk) {
    unsigned char buf[kScrRecBytes];
    for (int i = 0; i < 512; ++i) wordToBytes(blk[static_cast<size_t>(i)], buf + 4 * i);
    return writeDirectRecord(kScrUnit, b, buf);
}

int sysabs(int h, int k, int l, int latt1, int nops, const int ops[]) {
    if (h == 0 && k == 0 && l == 0) return 1;
    const int hv[3] = {h, k, l};
    if (latt1 >= 1 && latt1 <= 6) {
        const LattCond& lc = kLattAbs[static_cast<size_t>(latt1 - 1)];
        for (int c = 0; c < lc.n; ++c) {
            const int s = lc.c[c][0] * h + lc.c[c][1] * k + lc.c[c][2] * l;
            if (s % lc.c[c][3] != 0) return 1;
        }
    }
    for (int n = 0; n < nops; ++n) {
        const int j = ops[n] - 1;
        for (int inv = 0; inv <= spaceGroup().centric; ++inv) {
            const int sg = inv == 0 ? 1 : -1;
            bool same = true;
            for (int c = 0; c < 3 && same; ++c) {
                int v = 0;
                for (int r = 0; r < 3; ++r) v += hv[r] * spaceGroup().rot[j][r][c] * sg;
                same = v == hv[c];
            }
            if (!same) continue;
            const double s = std::fabs(h * spaceGroup().trn[j][0] + k * spaceGroup().trn[j][1] + l * spaceGroup().trn[j][2]);
            if (static_cast<int>((s + 0.0005) * 1000.0) % 1000 != 0) return 1;
        }
    }
    return 0;
}

// The representative of a set of equivalents is the equivalent h R_j (or
// its Friedel opposite) with the largest key h*262144 + k*512 + l, so its
// first non-zero index is positive; the earliest operator wins a tie.
void eqvhkl(int mode, int& h, int& k, int& l, int& shift, int& code, int& sign, int& unchanged, double& s2) {
    unchanged = 0;
    s2 = sthlSquared(fouprm.s2c.data(), h, k, l);
    if (s2 > datcom.rhomax) return;
    code = 13;
    const int hv[3] = {h, k, l};
    int best = -1, bestkey = -1, bestp24 = 0;
    long bestv = 0;
    int keys[kMaxOps];
    for (int j = 0; j < spaceGroup().nsym; ++j) {
        int p = 2400;
        for (int m = 0; m < 3; ++m) p -= static_cast<int>(24.0 * spaceGroup().trn[j][m] + 0.01) * hv[m];
        const int p24 = p % 24;
        int e[3];
        for (int c = 0; c < 3; ++c) {
            e[c] = 0;
            for (int r = 0; r < 3; ++r) e[c] += hv[r] * spaceGroup().rot[j][r][c];
        }
        const long v = static_cast<long>(e[0]) * 262144 + e[1] * 512 + e[2];
        int key = static_cast<int>(std::labs(v) + 131328);
        for (int i = 0; i < j; ++i)
            if (keys[i] == key) key = 0;
        keys[j] = key;
        if (mode == 1 && j == 0) {
            rflin.hmax = std::max(rflin.hmax, std::abs(h));
            rflin.kmax = std::max(rflin.kmax, std::abs(k));
            rflin.lmax = std::max(rflin.lmax, std::abs(l));
            rflin.smax = std::max(rflin.smax, std::sqrt(s2));
        }
        if (key > bestkey) {
            bestkey = key;
            best = j;
            bestv = v;
            bestp24 = p24;
        }
    }
    if (best < 0) return;
    sign = bestv < 0 ? -1 : 1;
    const int nh = bestkey / 262144;
    const int nk = (bestkey % 262144) / 512 - 256;
    const int nl = bestkey % 512 - 256;
    shift = 15 * bestp24;
    if (spaceGroup().centric == 0) {
        code = 1;
        const int rv[3] = {nh, nk, nl};
        for (int j = 0; j < spaceGroup().nsym; ++j) {
            bool opp = true;
            for (int c = 0; c < 3 && opp; ++c) {
                int v = 0;
                for (int r = 0; r < 3; ++r) v += rv[r] * spaceGroup().rot[j][r][c];
                opp = v == -rv[c];
            }
            if (!opp) continue;
            int s = 24000;
            for (int m = 0; m < 3; ++m) s += nint(12.0 * spaceGroup().trn[j][m]) * rv[m];
            const int r = s % 24;
            code = std::min(r, (r + 12) % 24) + 1;
            if (code == 1) code = 13;
            break;
        }
    }
    if (mode != 1 && nh == h && nk == k && nl == l) unchanged = 1;
    h = nh;
    k = nk;
    l = nl;
}

void unrng(int lo[3], int hi[3]) {
    const int mx[3] = {rflin.hmax, rflin.kmax, rflin.lmax};
    for (int i = 0; i < 3; ++i) {
        lo[i] = -mx[i];
        hi[i] = mx[i];
    }
    switch (spaceGroup().family) {
        case 1: lo[0] = 0; break;
        case 2:
            lo[0] = 0;
            if (spaceGroup().symbol[2] == '1' && spaceGroup().symbol[4] == '1')
                lo[2] = 0;
            else
                lo[1] = 0;
            break;
        case 5:
            lo[0] = 0;
            lo[2] = 0;
            break;
        default:
            lo[0] = lo[1] = lo[2] = 0;
            break;
    }
}

void unobs(std::vector<int>& lookup, int m1, int m2, int nops, const int ops[]) {
    // The lookup spans the indices of the input and of its representatives;
    // a representative beyond them cannot be in the input, and is marked
    // here once counted.
    const int lm = (m2 - 1) / 2, km = (m1 / std::max(m2, 1) - 1) / 2;
    const int hm = std::max(rflin.hmax, rflin.rhmax);
    std::set<long> beyond;
    const char* text = " Checking for unobserved reflexions  ";
    stprog(text, 37, 0, 100);
    const int gene = datcom.genefl == 0;

    // Position after the last record: the last partial block is read back.
    ScrBlock blk{};
    int nblk = (rflin.nrec + kScrPerBlock - 1) / kScrPerBlock;
    int slot = rflin.nrec % kScrPerBlock;
    if (slot != 0) {
        if (readScratchBlock(nblk, blk) != 0) blk.fill(Word{});
    } else {
        nblk += 1;
    }
    if (slot == 0) blk.fill(Word{});

    int lo[3], hi[3];
    unrng(lo, hi);
    int nmiss = 0;
    const int span = hi[0] - lo[0] + 1;
    for (int h = lo[0]; h <= hi[0]; ++h) {
        stprog(text, 37, ((h - lo[0] + 1) * 100) / std::max(span, 1), 100);
        for (int k = lo[1]; k <= hi[1]; ++k) {
            for (int l = lo[2]; l <= hi[2]; ++l) {
                if (h == 0 && k == 0 && l == 0) continue;
                if (spaceGroup().family == 5 && k < 0 && std::abs(h) < std::abs(k)) continue;
                if (spaceGroup().family == 6 && k < h && l < k) continue;
                const int g = std::abs(h * m1 + k * m2 + l);
                if (g >= static_cast<int>(lookup.size()) || lookup[static_cast<size_t>(g)] != 0) continue;
                if (sysabs(h, k, l, latticeIndex(spaceGroup().lattice) - 1, nops, ops) != 0) continue;
                int rh = h, rk = k, rl = l, shift = 0, code = 13, sign = 1, unch = 0;
                double s2 = 0.0;
                eqvhkl(0, rh, rk, rl, shift, code, sign, unch, s2);
                if (s2 > rflin.s2max) continue;
                // h, k, l itself lies within the input's maxima, so the set
                // counts wherever its representative lies.
                if (std::abs(rh) > hm || std::abs(rk) > km || std::abs(rl) > lm) {
                    if (!beyond.insert((static_cast<long>(rh) * 512 + rk) * 512 + rl).second) continue;
                } else {
                    const int gr = std::abs(rh * m1 + rk * m2 + rl);
                    if (lookup[static_cast<size_t>(gr)] != 0) continue;
                    lookup[static_cast<size_t>(gr)] = -10;
                }
                ++nmiss;
                if (gene) {
                    writeUnformattedRecord(blk, slot, rh, rk, rl, 0.0, -1.0, code);
                    if (++slot == kScrPerBlock) {
                        writeScratchBlock(nblk, blk);
                        blk.fill(Word{});
                        slot = 0;
                        ++nblk;
                    }
                }
            }
        }
    }
    rflin.nunobs = nmiss;
    if (gene) {
        if (slot != 0) writeScratchBlock(nblk, blk);
        rflin.nrec += nmiss;
        dupof.resize(static_cast<size_t>(rflin.nrec) + 1, 0);
        if (nmiss != 0) listing("(10X," + countField(nmiss) + ",'  reflections (not in input data) have been added')", {nmiss});
    } else if (nmiss != 0) {
        listing("(10X," + countField(nmiss) + ",'  reflections are not in input data')", {nmiss});
    }
}

void rsymf(double& rsym) {
    const int n = rflin.nrec;
    // Work copy: F, sigma, group key, record number (all reals).
    std::vector<Word> w(static_cast<size_t>(4 * std::max(n, 1)));
    auto at = [&](int rec, int word) -> Word& { return w[static_cast<size_t>(4 * (rec - 1) + word)]; };
    const int nblk = (n + kScrPerBlock - 1) / kScrPerBlock;
    ScrBlock blk{};
    for (int b = 1; b <= nblk; ++b) {
        readScratchBlock(b, blk);
        for (int s = 0; s < kScrPerBlock; ++s) {
            const int rec = (b - 1) * kScrPerBlock + s + 1;
            if (rec > n) break;
            at(rec, 0) = blk[static_cast<size_t>(6 * s + 3)];
            at(rec, 1) = datcom.sigfl != 0 ? blk[static_cast<size_t>(6 * s + 4)] : Word::ofReal(1.0);
            at(rec, 2).setr(0.0);
            at(rec, 3).setr(rec);
        }
    }
    for (int rec = 1; rec <= n; ++rec) {
        const int first = rec < static_cast<int>(dupof.size()) ? dupof[static_cast<size_t>(rec)] : 0;
        if (first <= 0) continue;
        at(rec, 2).setr(first);
        at(first, 2).setr(first);
        const double f = at(first, 0).r();
        if (f >= 0.0) at(first, 0).setr(std::fabs(f) <= 0.00001 ? -0.0001 : -std::fabs(f));
    }
    if (n > 1) shsort(w.data(), n, 4, 3);

    double sumf = 0.0, sumd = 0.0;
    int i = 1;
    while (i <= n) {
        const float key = at(i, 2).r();
        int j = i;
        while (j + 1 <= n && at(j + 1, 2).r() == key) ++j;
        if (key != 0.0f) {
            // A member without a standard deviation has an unbounded weight:
            // such members alone give the mean, with sigma 0.
            bool zero = false;
            for (int m = i; m <= j; ++m)
                if (at(m, 1).r() <= 0.0f) zero = true;
            double sw = 0.0, swf = 0.0;
            for (int m = i; m <= j; ++m) {
                const double s = at(m, 1).r();
                const double f = std::fabs(at(m, 0).r());
                if (zero) {
                    if (s <= 0.0) {
                        sw += 1.0;
                        swf += f;
                    }
                } else {
                    const double wt = 1.0 / (s * s);
                    sw += wt;
                    swf += wt * f;
                }
            }
            const double mean = swf / sw;
            // The standard error of the weighted mean.
            const double sg = zero ? 0.0 : std::sqrt(1.0 / sw);
            for (int m = i; m <= j; ++m) {
                const double f = std::fabs(at(m, 0).r());
                sumf += f;
                sumd += std::fabs(f - mean);
            }
            at(i, 0).setr(mean);
            at(i, 1).setr(sg);
        }
        i = j + 1;
    }
    if (n > 1) shsort(w.data(), n, 4, 4);
    for (int b = 1; b <= nblk; ++b) {
        readScratchBlock(b, blk);
        for (int s = 0; s < kScrPerBlock; ++s) {
            const int rec = (b - 1) * kScrPerBlock + s + 1;
            if (rec > n) break;
            blk[static_cast<size_t>(6 * s + 3)] = at(rec, 0);
            blk[static_cast<size_t>(6 * s + 4)] = at(rec, 1);
        }
        writeScratchBlock(b, blk);
    }
    rsym = sumf > 0.0 ? 100.0 * sumd / sumf : 0.0;
}

namespace {

// What the read pass keeps beside rflin: the scratch block being filled,
// the absent reflections above each threshold, the negative observations
// and the sigma(F) of the accepted records.
struct ReadPass {
    ScrBlock blk{};
    int slot = 0, nblk = 0;
    int nlisted = 0;           // absent reflections listed
    double pthr[10] = {};      // absence thresholds p = 0.5 .. 5.0
    double pcnt[10] = {};      // absent reflections with F above p sigma(F)
    std::vector<int> negrecs;  // records of negative observations
    double sumsigacc = 0.0;    // positive sigma(F) of the accepted records
    int nsigacc = 0;
};

// What became of one reflection of the input.
enum class ReflectionOutcome { Next, End, NegativeSigma };

// The symmetry operators with a translation (a lattice absence tests them).
struct TranslationOps {
    int ops[kMaxOps];
    int n = 0;
};

// Closes the reflection unit unless it is the instruction input.
void closeReflectionUnit(int unit) {
    if (unit != kUnitInput) closeUnit(unit);
}

// One reflection as read: transformed, tested, reduced to its
// representative and written to the scratch file.
ReflectionOutcome acceptReflection(int h, int k, int l, double f, double sig, double ph, bool fsq, bool know,
                                   int transfl, const int mtx[3][3], const TranslationOps& t, ReadPass& pass) {
    if (h != 0) rflin.nzh = 1;
    if (k != 0) rflin.nzk = 1;
    if (l != 0) rflin.nzl = 1;
    if (transfl != 0) {
        const int nh = mtx[0][0] * h + mtx[0][1] * k + mtx[0][2] * l;
        const int nk = mtx[1][0] * h + mtx[1][1] * k + mtx[1][2] * l;
        const int nl = mtx[2][0] * h + mtx[2][1] * k + mtx[2][2] * l;
        h = nh;
        k = nk;
        l = nl;
    }
    if (datcom.sigfl == 0) sig = 0.0;
    if (sig < 0.0) {
        listing("(/,' *** error ***  negative value of sigma(F) in input:',/,/,16X,'reflection ',3I4,' Fobs =',"
            "F10.3,' Sigma(F) =',F10.3)",
            {h, k, l, f, sig});
        reportError(formatText("(' negative value of sigma(F) in input: reflection ',3I4)", {h, k, l}));
        return ReflectionOutcome::NegativeSigma;
    }
    int iph = 0;
    if (know) {
        if (spaceGroup().centric != 0) ph = std::cos(ph * std::acos(-1.0) / 180.0) <= 0.0 ? 180.0 : 0.0;
        iph = static_cast<int>(ph);
    }
    // A negative observation is taken as 0; its standard deviation
    // gets a floor from the data once they are all read.
    const bool negative = f < 0.0;
    if (negative) {
        ++rflin.nneg;
        f = 0.0;
    }
    // F squared becomes F before anything is tested or listed. Below
    // its sigma, sigma(F) = sqrt(sigma(F squared)) / 2 joins
    // sigma / (2 F) at F squared = sigma.
    if (fsq) {
        const double v = f;
        f = std::sqrt(std::max(v, 0.0));
        if (v >= sig && f > 0.0)
            sig = sig / (2.0 * f);
        else if (v < sig)
            sig = std::sqrt(sig) / 2.0;
    }
    if (h == 0 && k == 0 && l == 0) return ReflectionOutcome::End;
    ++rflin.nin;
    if (std::abs(h) > 63 || std::abs(k) > 63 || std::abs(l) > 63) {
        ++rflin.nbig;
        return ReflectionOutcome::Next;
    }
    if (sysabs(h, k, l, latticeIndex(spaceGroup().lattice) - 1, t.n, t.ops) != 0) {
        ++rflin.nabs;
        if (pass.nlisted < 10)
            listing("(' Syst. absent :',3I4,'   Fobs =',F10.3,'   Sigma(Fobs) =',F10.3)", {h, k, l, f, sig});
        else if (pass.nlisted == 10)
            listing("(/,' .... and so on ')", {});
        ++pass.nlisted;
        if (datcom.sigfl != 0 && sig > 0.0)
            for (int i = 0; i < 10; ++i)
                if (pass.pthr[i] * sig < f) pass.pcnt[i] += 1.0;
        return ReflectionOutcome::Next;
    }
    int shift = 0, code = 13, sign = 1, unch = 0;
    double s2 = 0.0;
    eqvhkl(1, h, k, l, shift, code, sign, unch, s2);
    if (s2 > datcom.rhomax) {
        ++rflin.ns2;
        return ReflectionOutcome::Next;
    }
    rflin.s2max = std::max(rflin.s2max, s2);
    rflin.rhmax = std::max(rflin.rhmax, std::abs(h));
    rflin.rkmax = std::max(rflin.rkmax, std::abs(k));
    rflin.rlmax = std::max(rflin.rlmax, std::abs(l));
    ++rflin.nacc;
    if (know) {
        iph = ((iph + shift) * sign) % 360;
        if (iph <= 0) iph += 360;
    }
    if (negative) pass.negrecs.push_back(rflin.nacc);
    if (sig > 0.0) {
        pass.sumsigacc += sig;
        ++pass.nsigacc;
    }
    writeUnformattedRecord(pass.blk, pass.slot, h, k, l, f, sig, 32 * iph + code);
    if (++pass.slot == kScrPerBlock) {
        writeScratchBlock(++pass.nblk, pass.blk);
        pass.blk.fill(Word{});
        pass.slot = 0;
    }
    return ReflectionOutcome::Next;
}

// Reads the reflections of the unit, `per` to a record, up to the end or
// the (0, 0, 0) record; false after a reported error.
bool readReflections(int unit, const std::string& first, const std::string& fmt, int nper, int transfl,
                     const int mtx[3][3], const TranslationOps& t, ReadPass& pass) {
    int nline = 1;
    bool havefirst = true;
    {
        const size_t p = first.find_first_not_of(' ');
        if (p != std::string::npos && first[p] == '>') havefirst = false;
    }
    // The first line is kept whole: with several reflections per line the
    // later reflections of a long first line are read like any other.
    auto source = [&](std::string& rec) -> int {
        if (havefirst) {
            havefirst = false;
            rec = first;
            return 0;
        }
        const int r = rdline(unit, rec);
        if (r == 0) ++nline;
        return r;
    };

    const int per = std::clamp(std::abs(nper), 1, 12);
    const bool fsq = nper < 0;
    const bool know = datcom.knownfl != 0;
    int hh[12], kk[12], ll[12];
    double ff[12], ss[12], pp[12];
    std::vector<FRef> items;
    for (int r = 0; r < per; ++r) {
        items.emplace_back(hh[r]);
        items.emplace_back(kk[r]);
        items.emplace_back(ll[r]);
        items.emplace_back(ff[r]);
        items.emplace_back(ss[r]);
        if (know) items.emplace_back(pp[r]);
    }

    pass.blk.fill(Word{});
    while (true) {
        for (int r = 0; r < per; ++r) {
            hh[r] = kk[r] = ll[r] = 0;
            ff[r] = ss[r] = pp[r] = 0.0;
        }
        const int ios = readFormattedFrom(fmt, source, std::span<const FRef>(items));
        if (ios < 0) break;
        // A record that cannot be read, or holds numbers the arithmetic
        // cannot take, is the reader's error with the line it stands on.
        int code = ios;
        double outside = 0.0;
        for (int r = 0; r < per && code == 0; ++r) {
            const double worst = std::max({std::abs(ff[r]), std::abs(ss[r]), know ? std::abs(pp[r]) : 0.0});
            const int hkl = std::max({std::abs(hh[r]), std::abs(kk[r]), std::abs(ll[r])});
            if (worst <= kLargestInputValue && hkl <= kLargestInputIndex) continue;
            code = ioBadData;
            outside = hkl > kLargestInputIndex ? double(hkl) : worst;
        }
        if (code > 0) {
            const std::string head = "(' Read error on channel #',I2,' code =',I5,' line number '," + countField(nline);
            reportError(ios > 0 ? formatText(head + ",'. Reflections expected')", {unit, ios, nline})
                                : formatText(head + ",'. Value out of range: ',1PE12.4)", {unit, code, nline, outside}));
            return false;
        }
        for (int r = 0; r < per; ++r) {
            const ReflectionOutcome o =
                acceptReflection(hh[r], kk[r], ll[r], ff[r], ss[r], pp[r], fsq, know, transfl, mtx, t, pass);
            if (o == ReflectionOutcome::NegativeSigma) return false;
            if (o == ReflectionOutcome::End) return true;
        }
    }
    return true;
}

// Lists how many absent reflections stand above p sigma(F) for each threshold.
void listAbsenceAnalysis(const ReadPass& pass) {
    std::vector<FVal> it;
    int cnt[10], pct[10];
    for (int i = 0; i < 10; ++i) {
        cnt[i] = nint(pass.pcnt[i]);
        pct[i] = nint(100.0 * cnt[i] / rflin.nabs);
    }
    for (int i = 0; i < 10; ++i) {
        it.emplace_back(cnt[i]);
        it.emplace_back(pct[i]);
        it.emplace_back(pass.pthr[i]);
    }
    writeFormatted(runctl.lstunit,
         "(/,/,10X,'Systematically absent reflections analisys',/,20X,'Number and percentage',/,17X,"
         "'of  F''s > param * sigma(F)',/,/,17X,'number    percentage  param',/,10(10X,I13,I11,'%',F9.2,3X,/))",
         std::span<const FVal>(it));
}

// Marks the later records of each representative as duplicates (F negative,
// dupof naming the first), floors the sigma of negative observations and
// clears the sigma flag when the sigmas carry no information. Returns the
// lookup of the first record of each super-index g = h m1 + k m2 + l.
std::vector<int> mergeEquivalents(ReadPass& pass, int m1, int m2) {
    std::vector<int> lookup;
    double sumsig = 0.0, sumpos = 0.0;
    int npos = 0;
    std::vector<float> sigs;
    // The floor of the standard deviation of a negative observation: a
    // tenth of the mean positive sigma(F) of the accepted records.
    const double sigfloor = pass.nsigacc > 0 ? 0.1 * pass.sumsigacc / pass.nsigacc : 0.0;
    size_t nextneg = 0;
    ScrBlock& blk = pass.blk;
    lookup.assign(static_cast<size_t>(rflin.gmax) + 1, 0);
    dupof.assign(static_cast<size_t>(rflin.nrec) + 1, 0);
    for (int b = 1; b <= pass.nblk; ++b) {
        stprog(" Merging reflexions", 19, (b * 10) / pass.nblk, 10);
        readScratchBlock(b, blk);
        for (int s = 0; s < kScrPerBlock; ++s) {
            const int rec = (b - 1) * kScrPerBlock + s + 1;
            if (rec > rflin.nrec) break;
            Word* w = &blk[static_cast<size_t>(6 * s)];
            if (nextneg < pass.negrecs.size() && pass.negrecs[nextneg] == rec) {
                ++nextneg;
                if (w[4].r() < sigfloor) w[4].setr(sigfloor);
            }
            const double sg = w[4].r();
            sumsig += sg;
            sigs.push_back(w[4].r());
            if (sg > 0.0) {
                sumpos += sg;
                ++npos;
            }
            const int g = std::abs(w[0].i() * m1 + w[1].i() * m2 + w[2].i());
            int& e = lookup[static_cast<size_t>(g)];
            if (e == 0) {
                e = rec;
                ++rflin.nind;
            } else {
                ++rflin.ndup;
                dupof[static_cast<size_t>(rec)] = e;
                const double f = w[3].r();
                w[3].setr(std::fabs(f) <= 0.00001 ? -0.0001 : -std::fabs(f));
            }
        }
        writeScratchBlock(b, blk);
    }
    // Sigma test: all sigmas alike (or all 1.0) carry no information.
    if (rflin.nin > 0 && sigmasAlike(sigs, sumsig, sumpos, npos, rflin.nin)) datcom.sigfl = 0;
    return lookup;
}

// Lists the axes along which every index is zero and keeps the projection.
void findProjection() {
    rflin.projection = 0;
    const char* projtxt[3] = {"                  X  Projection", "                  Y  Projection",
                              "                  Z  Projection"};
    const int nz[3] = {rflin.nzh, rflin.nzk, rflin.nzl};
    for (int i = 0; i < 3; ++i)
        if (nz[i] == 0) {
            listing("(a)", {""});
            listing("(a)", {projtxt[i]});
            rflin.projection = i + 1;
        }
    if ((spaceGroup().family == 4 || spaceGroup().family == 5) && rflin.projection != 3) rflin.projection = 0;
    if (spaceGroup().family == 6) rflin.projection = 0;
}

// Lists the index transformation and the counts of the input.
void listInputCounts(int transfl, const int mtx[3][3]) {
    if (transfl != 0) {
        listing("(/,3X,'                h''     ',3I4,'       h',/,3X,'New indices     k''   = ',3I4,'   *   k',/,3X,"
            "'                l''     ',3I4,'       l')",
            {mtx[0][0], mtx[0][1], mtx[0][2], mtx[1][0], mtx[1][1], mtx[1][2], mtx[2][0], mtx[2][1], mtx[2][2]});
    }
    // Counts keep the five-character field unless they need more.
    listing("(/,10X," + countField(rflin.nin) + ",'  input reflections')", {rflin.nin});
    if (rflin.ns2 != 0)
        listing("(10X," + countField(rflin.ns2) + ",'  rejected reflections with s**2 .gt. ',F6.3)",
            {rflin.ns2, datcom.rhomax});
    if (rflin.nbig != 0)
        listing("(10X," + countField(rflin.nbig) + ",'  rejected reflections with indices .gt. 63')", {rflin.nbig});
    if (rflin.nneg != 0)
        listing("(10X," + countField(rflin.nneg) + ",'  Fo(s) negative set to 0.0                ')", {rflin.nneg});
    listing("(10X," + countField(rflin.nind) + ",'  independent input reflections')", {rflin.nind});
    if (rflin.nabs != 0)
        listing("(10X," + countField(rflin.nabs) + ",'  systematically absent reflections rejected')", {rflin.nabs});
    const double s2m = std::max(rflin.s2max, 0.0);
    listing("(3X,3I4,'  maximum  h,k,l  values',/,8X,F7.4,'  maximum s**2 = (sin(theta)/lambda)**2',/,8X,F7.4,"
        "'  Angstrom resolution                  ',/,5X,I10,'  maximum super-index ( must be less',' then 200000 )')",
        {rflin.hmax, rflin.kmax, rflin.lmax, s2m, s2m > 0.0 ? 0.5 / std::sqrt(s2m) : 0.0, rflin.gmax});
}

}  // namespace

void rdrefl(const std::string& fname, const std::string& fmt, int& naccept, int& status, int nper,
            int transfl, const int mtx[3][3]) {
    status = 0;
    naccept = 0;
    ReadPass pass;
    for (int i = 0; i < 10; ++i) pass.pthr[i] = 0.5 * (i + 1);
    TranslationOps t;
    t.n = translationOperators(t.ops);

    // 1. Open the input.
    int unit = datcom.reflunit;
    const std::string name = besideJob(trimmedFileName(fname));
    if (unit >= 0 && unit != kUnitInput) {
        int ios = 0;
        if (opnseq(unit, name, 80, 0, 2, 1, ios) != 0) {
            reportError(formatText("(' Open error, code =',I5,' file is ',A,'. Reflections expected')", {ios, name}));
            status = -1;
            return;
        }
    }
    if (unit == kUnitInput) return;
    unit = std::abs(unit);
    rflin = ReflInput{};
    dupof.assign(1, 0);
    stprog(" Reading reflexions", 19, 0, 0);

    // 2. Read, test and reduce the reflections.
    std::string first;
    if (rdline(unit, first) != 0) {
        reportError(formatText("(' EOF on channel #',I2,'. Reflections expected')", {unit}));
        closeReflectionUnit(unit);
        status = -1;
        return;
    }
    if (!readReflections(unit, first, fmt, nper, transfl, mtx, t, pass)) {
        closeReflectionUnit(unit);
        status = -1;
        return;
    }
    if (pass.slot != 0) writeScratchBlock(++pass.nblk, pass.blk);
    rflin.nrec = rflin.nacc;
    naccept = rflin.nacc;

    // 3. Absence analysis.
    if (datcom.sigfl != 0 && rflin.nabs > 0) listAbsenceAnalysis(pass);

    // 4. Merge: one lookup word per super-index of a representative. The
    // dimensions come from the representatives as well as from the input,
    // since a partial input can reduce to indices beyond its own maxima.
    stprog(" Merging reflexions", 19, 0, 10);
    if (rflin.nacc == 0) rflin.hmax = rflin.kmax = rflin.lmax = 0;
    const int hm = std::max(rflin.hmax, rflin.rhmax);
    const int km = std::max(rflin.kmax, rflin.rkmax);
    const int lm = std::max(rflin.lmax, rflin.rlmax);
    const int m2 = 2 * lm + 1;
    const int m1 = (2 * km + 1) * m2;
    rflin.gmax = hm * m1 + km * m2 + lm;
    std::vector<int> lookup;
    if (rflin.gmax <= kMaxSuperIndex) lookup = mergeEquivalents(pass, m1, m2);

    // 5. Projections.
    findProjection();

    // 6. Report.
    listInputCounts(transfl, mtx);
    if (rflin.gmax > kMaxSuperIndex) {
        reportError(formatText("('Maximum values of h,k,l are too large.',' Restart the program using in %DATA the directive ',"
                     "'   RHOMAX xx  ',' where xx must be less than ',F7.4,' in order to reduce the maximum values of "
                     "h,k,l.')",
                     {std::max(rflin.s2max, 0.0)}));
        closeReflectionUnit(unit);
        status = -1;
        return;
    }
    unobs(lookup, m1, m2, t.n, t.ops);
    if (rflin.ndup > 0) {
        rsymf(rflin.rsym);
        listing("(15X,'  Symmetry equivalent reflections merged:','  Rsym(F) =',F7.2,'%')", {rflin.rsym});
    }
    closeReflectionUnit(unit);
}

}  // namespace zix::crystal
