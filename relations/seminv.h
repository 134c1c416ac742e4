// The seminvariants section: which reflections are first-rank structure
// seminvariants of the space group, the estimates of their phases (one-phase
// seminvariants, list 26) and of the sums of the phases of pairs of strong
// reflections whose sum is one of them (two-phase seminvariants, list 27).
//
// The computations are kernels over explicit inputs: the space group,
// the reflections of list 7 in list order (SemData) and the settings of the
// directive lines (SemSettings). The recognition fills a SemContext that the
// one-phase and two-phase kernels read; each kernel returns what the section
// entry prints and stores. No kernel writes the listing or a list.
//
// Conventions: reflection serials count from 1 in list-7 order; matrices act
// on Miller indices as row vectors, h' = h R; translations are whole
// twenty-fourths of the cell edges; matrix numbers count from 1, matrix
// nop + p being -R_p with the translation -t_p.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "lists/symmetry.h"
#include "relations/refstats.h"

namespace zix::relations {

using Hkl = std::array<int, 3>;

inline constexpr int kSemMaxSerial = 1500;      // largest serial searched and tabulated
inline constexpr int kSemMaxRecognised = 2000;  // size of the table of recognised seminvariants
inline constexpr int kSemMaxSuper = 200000;     // size of the table by super-index
inline constexpr int kSemMaxMarks = 1000;       // positions marked as used during one estimate
inline constexpr int kSemMaxRelations = 20000;  // sigma2 relations of the two-phase routine
inline constexpr int kSemMaxCandidates = 500;   // two-phase candidates kept while forming
inline constexpr int kSemKeptCandidates = 400;  // candidates kept after a sort

// The settings that the directive lines give (defaults as without lines).
struct SemSettings {
    int onePhase = 1;          // 1: run the one-phase routine ("nss1" sets 0)
    int twoPhase = 1;          // 1: run the two-phase routine ("nss2" sets 0)
    int nopt = 0;              // 1: keep the kappa values of an earlier run
    int formula = 2;           // representation formula of the one-phase estimates
    int searchCount = 0;       // strongest reflections searched ("nrs1"); 0 from list 7
    double searchThreshold = 0.0;  // smallest |E| searched
    int freeCount = 0;         // free vectors of the second formula ("nrs2"); 0 computed
    double freeThreshold = 0.0;    // smallest |E| of a free vector
    int listSearched = 0;      // 1: the reflections searched are listed ("list")
    int both = 0;              // 1: the detailed one-phase lines of both formulas ("both")
    double glim = 0.8;         // alpha from which a two-phase seminvariant counts as reliable
    double epli = 2.0;         // value of "epli" (read and kept only)
    int trace[2] = {0, 0};     // serials of the traced pair ("code")
    int printLevel = 0;        // "prin"
};

// One record of list 7 as the section reads it.
struct SemRefl {
    Hkl h{};
    double e = 0.0;   // |E|
    int w5 = 0;       // word 5: 32 x phase + phase-restriction code
};

// Everything of list 7 that the section reads.
struct SemData {
    std::vector<SemRefl> refl;   // in list order (serial i at index i - 1)
    int nref = 0;                // reflections to phase (header)
    int pseudo = 0;              // pseudotranslation word of the header
    int hmax = 0, kmax = 0, lmax = 0;
    bool known = false;          // reference phases in word 5
    double snorm = 0.0;          // normalisation factor s of the list-7 run
};

// The transforms of one matrix A_m = I - R_m^T reduced to Smith form
// D = P A Q; mu is the last non-zero diagonal entry.
struct SmithForm {
    int d[3] = {};
    int p[3][3] = {};
    int q[3][3] = {};
    int mu = 0;
};

// One matrix of the class analysis (operators and their negatives).
struct SemMatrix {
    int r[3][3] = {};
    int t[3] = {};     // twenty-fourths (not reduced)
    SmithForm smith;
};

// Solution of A_m x = h: the particular solution and the free directions.
struct CongSolution {
    bool ok = false;
    Hkl x{};
    std::vector<Hkl> free;   // columns of Q for zero diagonal entries (non-zero ones)
};

// An entry of the table of recognised seminvariants.
struct Recognised {
    int serial = 0;
    int nmat = 0;
    int mats[5] = {};
    Hkl h{};
    int ecode = 0;       // int(1000 |E|)
    int phaseword = 0;   // 1000 x restriction code + reference phase as stored
};

// A reflection listed by the "list" switch.
struct SearchedRefl {
    int serial = 0;
    Hkl h{};
    double e = 0.0;
    int phase = 0;
    int code = 0;
};

// A seminvariant that more than five matrices would represent.
struct ManyMatrices {
    Hkl h{};
    int serial = 0;
    int mats[5] = {};
};

enum class SemDecline { None, P1, Pseudo, Table };

// The recognition and the tables the estimates read (Part of the set-up).
struct SemContext {
    SemDecline decline = SemDecline::None;
    int nop = 1, ic = 1, nmat = 1;       // operators, 1/2 acentric/centric, matrices of the classes
    int nrefl = 0;                       // reflections of list 7
    int nat = 0;                         // atoms in the primitive cell
    double invs2 = 1.0, invs = 1.0;      // 1/s^2 and 1/s
    int hmax = 0, kmax = 0, lmax = 0;
    int d1 = 1, d2 = 1, smax = 0;        // super-index constants and the largest super-index
    bool known = false;
    bool abelian = false;
    std::vector<SemMatrix> mat;          // matrices 1 .. 2 nop (index 0 unused)
    std::vector<std::vector<int>> mult;  // product table over the 2 nop matrices, 0 when none
    std::vector<std::vector<int>> classes;
    std::vector<Recognised> recognised;
    std::vector<int> selected;           // serials selected for estimation
    std::vector<int> selectedEntry;      // their entries in `recognised`
    std::vector<int> ee, cp;             // per serial 1..1500 (index 0 unused)
    std::vector<Hkl> eq;                 // EQ(i, p) at (i - 1) nop + p - 1
    std::vector<SearchedRefl> searched;
    std::vector<ManyMatrices> many;
    int searchCount = 0;
    double searchThreshold = 0.0;
    int freeCount = 0;
    double freeThreshold = 0.0;
    std::vector<int> etable;             // |E| x 1000 by super-index (semetb), kSemAbsent when absent
    std::vector<std::string> classLines; // the class analysis (print level 2 and more)
    std::vector<std::string> matchLines; // the matrices each seminvariant passes (print level 3 and more)
    Hkl& eqv(int serial, int p) { return eq[static_cast<size_t>((serial - 1) * nop + p - 1)]; }
    const Hkl& eqv(int serial, int p) const { return eq[static_cast<size_t>((serial - 1) * nop + p - 1)]; }
};

// h R, the indices of h times a matrix (h as a row vector).
Hkl hklTimes(const Hkl& h, const int r[3][3]);

// Marker of a super-index without a reflection in the E table.
inline constexpr int kSemAbsent = -1000000;

// 0 when h is a structure seminvariant by the seminvariant matrix S (every
// row dotted with h a multiple of 192), 1 otherwise.
int semtst(const int s[3][3], const Hkl& h);

// Reduces A to diagonal form D = P A Q by integer row and column operations.
SmithForm smith(const int a[3][3]);

// Whether A_m x = h has an integer solution, with the solution.
CongSolution congsl(const SmithForm& f, const Hkl& h);

// Inverse of an operator matrix (adjugate / determinant); false when singular.
bool minv3(const int a[3][3], int inv[3][3]);

// The line of one matrix that h passes (the particular solution x and the
// free part of the solution), as the recognition and the one-phase routine
// print it at print level 3.
std::string matchLine(int serial, const Hkl& h, int m, const int r[3][3], const CongSolution& sol);

// The 16-character text of the congruence condition of matrix R, blank for
// the identity or a signature outside the table.
std::string cndtxt(const int r[3][3]);
// The text of one signature; known is false for a signature outside the table.
std::string cong5(int syco, bool& known);

// The super-index of k with the sign of k chosen so that its first non-zero
// index is positive: -1 when out of range or k = 0. flipped tells whether
// the sign was changed.
int supidx(const SemContext& c, Hkl k, bool* flipped = nullptr);

// The recognition: operators, matrix forms, classes, product table, the
// scan of list 7 with the table of recognised seminvariants, the selection
// and the per-reflection tables; the search settings are completed in s.
SemContext semrec(const lists::SpaceGroup& g, const SemData& d, SemSettings& s);

// The E table by super-index.
void semetb(SemContext& c, const lists::SpaceGroup& g, const SemData& d);

// ------------------------------------------------------------------ one-phase

// One estimate of the one-phase routine.
struct OnePhaseEstimate {
    int serial = 0;
    Hkl h{};
    double e = 0.0;
    int code = 1;            // phase-restriction code
    int phaseRef = 0;        // reference phase as tabulated
    int contributors = 0;
    double alpha[2] = {};    // both formulas
    double prob[2] = {};     // restricted phases: 0.5 + 0.5 tanh|alpha|
    char mark[2] = {' ', ' '};
    double alphaChosen = 0.0;   // signed: negative when wrongly estimated against the reference
    int phase = 0;           // estimated phase in whole degrees
    bool rejected = true;
};

// One stored item of list 26 with its listing fields.
struct OnePhaseItem {
    int serial = 0;
    Hkl h{};
    double e = 0.0;
    double alpha = 0.0;
    int phase = 0;
    int code = 1;
    bool general = false;
    bool wrong = false;
};

struct OnePhaseResult {
    std::vector<std::string> detail;           // the detailed lines, in order ("both", print levels)
    int formula = 2;
    int searchCount = 0;
    double searchThreshold = 0.0;
    int freeCount = 0;
    double freeThreshold = 0.0;
    std::vector<OnePhaseEstimate> estimates;   // per selected seminvariant
    int restrictedCount = 0, generalCount = 0;
    std::vector<OnePhaseItem> stored;          // list 26 in sorted order
    int reliable = 0;                          // stored with alpha >= 0.8
    double ari = 0.0;                          // mean 2 (p - 0.5) of the restricted entries
    int ariCount = 0;
    int calculated = 0;                        // result counts (row 1)
    bool noneSelected = false;
    bool anyGeneral = false;
    double alphaSum[2] = {};
    int stopCode = 0;                          // not 0: an internal inconsistency ends the run with this code
    std::vector<std::string> stopLines;        // and these lines
};

// The one-phase routine over the selected seminvariants.
OnePhaseResult ss1(SemContext& c, const SemSettings& s);

// Sorts by decreasing key: the diminishing-increment sort; index is set to
// 0..n-1 and moved with the keys.
void alsort(std::vector<int>& index, std::vector<double>& key);

// ------------------------------------------------------------------ two-phase

// A sigma2 relation h = -sigma (h_i R_p) + tau (h_j R_q).
struct SemRelation {
    int e = 0;          // serial of the seminvariant
    int si = 0;         // sigma i
    int p = 0;
    int tj = 0;         // -tau j, as the relation stores it
    int q = 0;
    int shift = 0;      // symmetry phase shift, steps of 15 degrees
    int s = 0;          // value from the reference phases (degrees)
    double kappa = 0.0;
};

struct SemRelations {
    std::vector<std::string> lines;   // the relations listed at print level 2 and more
    std::vector<SemRelation> rel;
    std::vector<int> first;   // first relation of recognised seminvariant n (size recognised + 1)
};

// The sigma2 relations among the strong reflections.
SemRelations ss2set(const SemContext& c, const SemSettings& s);

// One stored pair of list 27 with its listing fields.
struct TwoPhaseItem {
    int a = 0, b = 0;       // signed serials of k1 and k2
    double alpha = 0.0;
    int phase = 0;          // 1..360
    int refsum = 0;         // reference sum, degrees
    bool general = false;
    bool wrong = false;
};

struct TwoPhaseResult {
    std::vector<std::string> trace;  // the lines of the traced pair ("code")
    bool noRelations = false;
    int candidates = 0;             // formed (result counts, calculated)
    std::vector<TwoPhaseItem> stored;   // list 27, sorted by decreasing alpha
    int restricted = 0, general = 0, reliable = 0;
    double ari = 0.0, foms2 = 0.0;
    int firstWrong = 0;
    RefStats stats;                 // the known-structure table of the listed pairs (reference phases)
    int searchCount = 0;
    double searchThreshold = 0.0;
};

// A one-phase seminvariant of list 26 as read back.
struct List26Entry {
    int serial = 0;
    bool general = false;
    double alpha = 0.0;
    int phase = 0;
};

// The two-phase routine.
TwoPhaseResult ss2(SemContext& c, const SemSettings& s, const SemRelations& r,
                   const std::vector<List26Entry>& list26, std::vector<double>& kappaKeep);

// The section entry behind the "seminvariants" command: status 0 after a
// normal run, 1 when the section declines, negative after an error.
void seminvSection(int& status);

}  // namespace zix::relations
