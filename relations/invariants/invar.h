// The invariants section: triplets (sigma2 and psi-zero), their P10 or P3
// probabilities, and the negative and enantiomorph-sensitive quartets.
//
// The computations are kernels over one work value `InvWork`, filled from an
// `InvInput` (list 7 records, the space group, the list-7 header words, the
// pseudotranslations of list 19, the cell and the cell content). Kernels
// never write the listing: they append listing records to `InvWork::lines`,
// which the section entry prints after each step, and they leave the tables
// that the entry stores as lists.
//
// Reflection table (positions 1-based, capacity kTableCap):
//   word1  (h+64)*16384 + (k+64)*128 + (l+64)
//   word2  int(100|E| + 0.5)*512 + reference phase in degrees
//   word3  int(1000 w), w the pseudotranslation weight
//   rcode  phase-restriction code (low five bits of list-7 word 5)
// strong reflections at 1..nstrong (strongest first), weak ones at
// nrtr+1..nrtr+nrps (weakest first).
//
// Super-index of (h, k, l): S = h*d1 + k*d2 + l, d2 = 2L + 1,
// d1 = (2K + 1)*d2 (K, L the largest |k|, |l| of list 7); the table `isr`
// is indexed by |S| (1..smax), the sign of S telling a reflection from its
// Friedel opposite. Its entries depend on the step (see each kernel).
//
// Triplet record (three packed relationship words, A/B/C as unpk3 reads):
//   word1 (i, sigma j, K div 15)
//   word2 (-tau m, N, M)         N = nint(100 min(G, 20.47)), M the phase
//                                shift in 15-degree units
//   word3 raw (32 o + o3)*131072 + (N + 2048)*32 + (K mod 15 + 1)
// K the reference triplet phase in degrees. Lists 8, 10, 11 hold these
// records; list 9 the two-word psi-zero form.
#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "lists/symmetry.h"
#include "relations/refstats.h"

namespace zix::relations {

inline constexpr int kTableCap = 2000;       // positions of the reflection table
inline constexpr int kIsrDim = 200000;       // largest super-index
inline constexpr int kTripletCap = 20000;    // records of the triplet table
inline constexpr int kEqvCap = 40000;        // entries of the equivalents table
inline constexpr int kMaxNeg = 500;          // negative triplets kept
inline constexpr int kMaxEnant = 500;        // enantiomorph-sensitive triplets kept
inline constexpr int kMaxEnantQuartets = 500;
inline constexpr int kNegQuartetsStored = 4000;
inline constexpr int kNegQuartetsFurther = 5000;

// Settings of the section ("invprm"). Defaults are those of every run.
// The largest |G'| a triplet keeps (its packed word holds 100 G').
inline constexpr float kLargestG = 20.47f;

struct InvSettings {
    int probSwitch = 1;      // 1 P10, 2 P3 ("coch"); 0 until settled after "coch"
    int cochSwitch = 0;      // 1 after "coch"
    int quartetSwitch = 1;   // 0 after "nqua"
    int nrtr = 0;            // strong reflections for triplets (0: from list 7)
    int psiStrong = 0;       // strong reflections for psi-zero triplets
    int nrps = 0;            // weak reflections (0: from list 7)
    float emin = 0.0f;       // smallest |E| of a strong reflection
    int numk = 0;            // free vectors of the P10 formula; -1 P3
    float gmin = 0.6f;       // smallest G' of a positive triplet
    float esThreshold = 0.2f;
    float negThreshold = -0.2f;
    float corr = 99999.0f;   // coefficient of weak-weak-weak triplets (printed only)
    int big = 0;             // sigma2 triplets kept (0: 20000)
    int print = 0;           // print level
    int listCount = 0;       // triplets of each kind listed by the statistics
    float weakCeiling = 0.4f;
    float quartetEs = 0.2f;  // replaced by the quartet threshold
};

// One list-7 record as the section reads it.
struct InvRefl {
    int h = 0, k = 0, l = 0;
    float e = 0.0f;  // |E|
    int w5 = 0;      // word 5: 32 * reference phase + phase-restriction code
};

struct InvInput {
    lists::SpaceGroup group;     // nsym, centric, rot and trn are read; the set-up
                                 // puts -R at nsym..nopall-1 of a centrosymmetric group
    double s = 0.0;              // normalisation factor of the space group
    int hmax = 0, kmax = 0, lmax = 0;
    int nref = 0, nzro = 0;      // the normalization's strong and weak counts
    int npseudo = 0;             // pseudotranslations (list-7 header)
    bool known = false;          // reference phases in list 7
    int radiation = 0;           // 2 electrons
    std::vector<InvRefl> refl;   // list 7, decreasing |E|
    std::array<int, 12> pcond{}; // list 19: (a1, a2, a3, d) per pseudotranslation
    double psSlope = 0.0, psIntercept = 0.0;  // list 19: <E**2> line
    double cell[6] = {};         // a, b, c, alpha, beta, gamma (degrees)
    int nspecies = 0;
    std::array<int, 9> ncell{}, atnum{};  // species 1..8
};

// One entry of an equivalents table: the form R_o h of a reflection.
struct EqvEntry {
    int s = 0;         // super-index (0: a repeated form)
    int h = 0, k = 0, l = 0;
    int t = 0;         // phase shift of the operator, 15-degree units
};

// Counts of the summary: rows 1..7, column 0 calculated, 1 stored.
using RelCount = std::array<std::array<int, 2>, 8>;

// An internal inconsistency: the lines are printed and the run stops with
// the code.
struct InvarAbort {
    int code;
};

struct InvWork {
    InvSettings set;
    int threads = 1;  // threads of the P10 sums and the quartet improvement (results do not depend on it)
    // Called on the calling thread after each hundredth of the P10 sums and
    // of the quartet improvement (done 1..100 of total 100); empty: no
    // progress shown.
    std::function<void(int done, int total)> progress;
    std::vector<std::string> lines;  // listing records not yet printed

    // Set-up.
    int nstrong = 0;
    int neff = 0;
    double s = 0.0;
    int d1 = 0, d2 = 0, smax = 0;
    int hmax = 0, kmax = 0, lmax = 0;
    int nrefl = 0;
    bool known = false;
    lists::SpaceGroup group;
    std::vector<InvRefl> refl;                    // list 7
    std::vector<int> word1, word2, word3, rcode;  // reflection table, index 1..kTableCap
    std::vector<int> th, tk, tl;                  // the indices of each position
    std::vector<float> te;                        // |E| of each position
    std::vector<int> isr;                         // 0..smax

    // Pseudotranslations.
    int npseudo = 0;
    double prodd = 1.0, prodd2 = 1.0;
    double psSlope = 0.0, psIntercept = 0.0;
    std::array<int, 12> pcond{};
    std::vector<float> rweight;   // per list-7 record
    std::vector<int> re100;       // int(100 max(|E|, 0.01) + 0.05) per record
    int ndistinct = 0;
    float suggested = 0.0f;       // suggested weak-weak-weak coefficient
    double recip[6] = {};         // reciprocal cell

    // Equivalents of the strong positions.
    std::vector<EqvEntry> eqv;

    // Triplet table.
    int ntrip = 0;
    std::vector<std::array<int, 3>> trp;
    std::vector<float> key;
    std::vector<int> par;
    int gminStored = 0;           // smallest G of the stored sigma2 triplets x 1000
    int nposStored = 0;           // stored sigma2 triplets
    int headerFlag = 0;           // inconsistent-triplet header printed
    int warnFlag = 0;             // notice of few triplets shown
    std::string notice;           // that notice's text
    int psiCount = 0;             // psi-zero triplets stored
    std::vector<std::array<int, 3>> psi;  // psi-zero records as generated

    // After the probabilities.
    int npos = 0, nneg = 0, nes = 0;   // block sizes kept
    int firstNeg = 0, firstEs = 0;     // 1-based first positions of those blocks
    int c4 = 0;                        // smallest positive G' x 1000

    // Quartets: members sign * (32 * position + operator), word 5
    // N * 32 + M, the key nint(100 G), the test phase nint(100 theta) and
    // word 7 (reference phase * 80 + cross-vector count).
    struct Quartet {
        int member[4] = {};
        int w5 = 0, key = 0, theta = 0, w7 = 0;
    };
    std::vector<Quartet> negQ, esQ;
    int negCalc = 0, esCalc = 0;
    // Quartets: list words (three per quartet).
    std::vector<int> list20, list21;
    int n20 = 0, n21 = 0;

    RelCount relcnt{};
    RefStats stats;

    // The indices of a table position.
    void rflhkl(int p, int& h, int& k, int& l) const {
        h = th[static_cast<size_t>(p)];
        k = tk[static_cast<size_t>(p)];
        l = tl[static_cast<size_t>(p)];
    }
    int superIndex(int h, int k, int l) const { return h * d1 + k * d2 + l; }
    // |S| of a reflection inside the index range of list 7, else 0.
    int slotOf(int h, int k, int l) const {
        if (std::abs(k) > kmax || std::abs(l) > lmax) return 0;
        const int s = std::abs(superIndex(h, k, l));
        return s <= smax ? s : 0;
    }
    float eOf(int p) const { return te[static_cast<size_t>(p)]; }
    int refPhase(int p) const { return word2[static_cast<size_t>(p)] % 512; }
};

// Reflection set-up ("invset"): counts, reflection table, super-index
// dimensions, pseudotranslation weights. Returns 0, or -1 when the
// super-index table is too small (the message is in w.lines).
int invset(InvWork& w, const InvInput& in);
// The strongest and weakest reflections of the table ("invlst").
void invlst(InvWork& w);
// The weight of a reflection under the pseudotranslations ("pswgt").
double pswgt(const InvWork& w, int h, int k, int l);

// The forms R_o h of the strong positions 1..npos under every operator
// (w.eqv); a form equal to that of an earlier operator (with friedelRepeats
// also its Friedel opposite) gets super-index 0. With withIsr every new form
// enters isr as +-(100 p + o) where the entry is still 0.
void buildEquivalents(InvWork& w, int npos, bool withIsr, bool friedelRepeats);

// isr for the cross reflections: every form of the strong positions
// 1..nrtr gets strong(p, form), every form of any other reflection of list 7
// other(record, reflection), each only where the entry is still 0.
void fillFormTable(InvWork& w, const std::function<int(int, const EqvEntry&)>& strong,
                   const std::function<int(int, const InvRefl&)>& other);

// A triplet record unpacked ("trpunp").
struct TripletView {
    float g = 0.0f;          // N / 100 of word 2
    int m = 0, k = 0;        // phase shift (15-degree units), reference phase (degrees)
    int p[3] = {}, sign[3] = {}, op[3] = {};
    float eps[3] = {};       // E^2 - 1
};
// Unpacks triplet record pos: reflections, signs, operators, phase shift.
TripletView trpunp(const InvWork& w, int pos);

// Sigma2 (mode 0) or psi-zero (mode 1) triplets ("trpgen").
void trpgen(InvWork& w, int mode);
// Diminishing-increment sort of the first n triplet records by key,
// largest first ("srtrel").
void srtrel(InvWork& w, int n);
// The matrices of the pseudotranslation test passed by all three reflections.
double pstest(const InvWork& w, const int h1[3], const int h2[3], const int h3[3]);

// Triplet probabilities by the P10 or P3 formula ("p10"); with
// pseudotranslations "p10ps". Returns 0, or -1 with errorText set.
int p10(InvWork& w, std::string& errorText);
// Runs work(i) for i in [0, n) on w.threads threads; with w.progress set, in
// hundredths of n, each reported on the calling thread when it is done.
void parallelInHundredths(const InvWork& w, int n, const std::function<void(int)>& work);
// Triplet probabilities with pseudotranslation.
int p10ps(InvWork& w, std::string& errorText);
// The statistics of the triplet table against reference phases ("tristat").
void tristat(InvWork& w);

// Quartet reflection codes of isr (Part of the quartet set-up):
inline constexpr int kR28 = 268435456;
inline constexpr int kR27 = 134217728;
inline constexpr int kR17 = 131072;
// The equivalents of the psi-zero strong reflections and the reflection
// codes of isr ("qrtisr").
void qrtisr(InvWork& w);
// Absences and special reflections derived from the operators ("qrtspc").
void qrtspc(InvWork& w);
// Marks one reflection as special ("spcmrk").
void spcmrk(InvWork& w, int h, int k, int l);
// The period of a translation component (0 below 0.001).
int translationPeriod(double t);

// Negative and enantiomorph-sensitive quartets ("negq"); the improvement by
// the positive triplets and the quartets kept for list 20 ("qrtdrv" after
// the psi-zero triplets).
void negq(InvWork& w);
void improveQuartets(InvWork& w);

// Quartet threshold for Neff.
double quartetThreshold(int neff);

}  // namespace zix::relations
