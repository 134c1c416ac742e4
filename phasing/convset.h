// Convergence set-up of the "phase" section: the reflections to phase and
// their relationships laid out for the multisolution procedure, the alpha
// estimates, the convergence elimination, the origin and enantiomorph
// fixing, and the convergence map that builds the starting set and the
// phasing order.
//
// The computation is a kernel (`convset`) over explicit inputs: the
// directive values, the space group, the list-7 records and the stored
// relationship lists. It returns the phasing work area (`PhaseSetup`), its
// report lines and a status; `convsetSection` is the section side that
// fetches the lists, prints the report and sets the run header word.
//
// Numbering: reflections are positions 1..nref in list-7 order (decreasing
// E); every per-reflection vector has nref + 1 entries (entry 0 unused).
// The relationship store `relstore` holds packed relationship words from
// position 1 (entry 0 unused):
//   two-phase seminvariant  (a, b, -1) (1500, 100 G, shift)
//   triplet                 (a, b, -1) (c, 100 G, shift)
//   quartet                 (a, b, -1) (c, d, -1) (0, -100 G, shift)
// with signed member positions; the signed member phases plus 15 shift
// degrees sum to about 0 (180 for a negative G).
#pragma once

#include <array>
#include <string>
#include <vector>

#include "lists/symmetry.h"
#include "phasing/map_coefficients.h"
#include "phasing/phadir.h"
#include "phasing/tangent.h"

namespace zix::phasing {

// Per-reflection capacity of the phasing arrays.
inline constexpr int kPhaseCapacity = 1500;
// Largest number of reflections to phase: a position of 1500 or more in a
// relationship marks the missing third member of a two-phase seminvariant.
inline constexpr int kMaxPhased = 1499;
// The member field that marks a two-phase seminvariant.
inline constexpr int kPairSentinel = 1500;
// Class vector of a structure seminvariant: pack(0, 0, 0).
inline constexpr int kZeroClass = 131328;
// Largest E that the reflection code word int((E + 0.005) 100) 2000000 +
// super-index holds within 32 bits.
inline constexpr double kLargestCodedE = 10.73;
// The alpha table handed to the convergence map and the tangent procedure.
inline constexpr std::array<double, 12> kAlphaTable = {5.5, 4.7, 3.2, 2.6, 2.4, 2.2,
                                                       2.1, 2.0, 1.9, 1.8, 1.7, 1.7};

// The stored relationship lists as fetched: items as raw packed words.
struct StoredRelations {
    bool has26 = false;
    std::vector<int> l26;                    // one word per item
    int l26Reliable = 0;
    bool has8 = false;
    std::vector<std::array<int, 2>> l8;      // words 1 and 2 of each item
    int l8Count = 0, l8Strong = 0, l8SmallestG = 0;  // header values 1, 2 and 4
    bool has27 = false;
    std::vector<std::array<int, 2>> l27;     // words 1 and 2
    int l27Reliable = 0;
    bool has10 = false;
    std::vector<std::array<int, 2>> l10;
    bool has20 = false;
    std::vector<std::array<int, 3>> l20;     // words 1 to 3
};

// Everything the set-up reads.
struct ConvsetInput {
    PhaseDirectives dir;       // as read by phadir
    lists::SpaceGroup group;
    std::vector<NormalizedReflection> refl;  // list-7 records in order (at least nref)
    int nref = 0;              // reflections to phase (list-7 header)
    int hmax = 0, kmax = 0, lmax = 0;
    bool known = false;        // reference phases known
    bool partial = false;      // partial-structure flag
    double partialS = 0.0;     // s of the partial-structure path (list-7 header word 23, halved)
    StoredRelations lists;
    bool firstListing = true;  // the "divergence mapping" heading not yet printed in this run
    int seed = 0;              // list-7 header word 26
};

// Origin words of the group and the reflections.
struct OriginState {
    std::array<int, 3> m{};    // seminvariant moduli (0 for a polar direction)
    int nfix = 0;              // reflections that fix the origin
    int norig = 0;             // polar directions; in the search the general reflections allowed
};

// The phasing work area handed to the tangent procedure.
struct PhaseSetup {
    int nref = 0;
    int hmax = 0, kmax = 0, lmax = 0;
    lists::SpaceGroup group;
    int centric = 0;           // 1 centrosymmetric; 0 not; -1 the group fixes the enantiomorph
    PhaseDirectives dir;       // the directive values as the set-up left them
    bool known = false;

    // Per reflection, 1..nref.
    std::vector<int> iorde;        // phasing order
    std::vector<double> alpha;     // estimated alpha
    std::vector<double> psi;       // the part from triplets and quartets
    std::vector<double> sumsq;     // sum of squared coefficients (its root after the estimate)
    std::vector<double> phase;     // current phase (degrees, 0 none; -99 a symbol)
    std::vector<double> assigned;  // phase of a seminvariant or "phas" (360 for 0)
    std::vector<double> weight;
    std::vector<int> code;         // int((E + 0.005) 100) 2000000 + super-index
    std::vector<int> ref;          // reference phase, signed as word 5
    std::vector<int> mark;         // restriction code, negative when fixed or eliminated
    std::vector<int> state;        // starting code (the tangent procedure's iz)
    std::vector<int> cls;          // seminvariant class vector
    std::vector<double> mapValue;  // convergence-map value, 1e20 when never eliminated
    std::vector<double> e;         // E
    std::vector<std::array<int, 3>> hkl;  // indices

    // Partial structure (list-7 word 4 u and v, the partial phase of word 5).
    bool partial = false;
    double partialS = 0.0;
    std::vector<double> pe, pep;   // e and ep
    std::vector<int> pphi;         // partial phase, 1..360

    // Relationships.
    std::vector<int> relstore;     // packed words from position 1
    std::vector<int> start;        // S(0..nref)
    std::vector<int> contrib;      // relationship positions, entries 1..S(nref)
    int nTwoPhase = 0, nTriplets = 0, nQuartets = 0;

    OriginState origin;
    std::array<int, 3> originRefl{};  // origin-fixing reflections
    int savedNorig = 0;            // polar count before the origin search
    bool originNotice = false;     // "The origin can not be fixed correctly" shown

    // Counts and words of the convergence map.
    int next = 1;                  // next free front position of iorde
    int kKnown = 0;                // entries of iorde after seminvariants and known phases
    int nOnePhase = 0;             // one-phase seminvariants used
    int nleft = 0;                 // last position not taken by the elimination
    int symbols = 0;               // symbols of the starting set
    int generalSymbols = 0;        // of them with a general phase
    bool symbolsLimited = false;
    int startLength = 0;           // starting-set length
    int protectedLength = 0;       // leading entries of iorde that inclusion does not feed
    std::array<int, 4> nant{};     // enantiomorph word and the toggled reflections after it
    int ncontr = 0;                // contributor entries
    double sumRootSq = 0.0, sumPsi = 0.0;  // run sums for the tangent procedure
    int onep = 3;
    double twop = 0.0;
    int relLength = 0;             // words in relstore
    int seed = 0;                  // seed of the random starting phases (list-7 header word 26)
    std::vector<int> seminvariants;  // reflections that are structure seminvariants (semref)

    // Alpha accumulators of alfest, and the relationships whose members
    // were all known at the last inclusion (as seen from the included one).
    double accAlpha = 0.0, accPsi = 0.0;
    struct Contributor {
        std::array<int, 4> m{};
        int shift = 0;
        double g = 0.0;
    };
    std::vector<Contributor> contributors;
    std::vector<std::string> trace;  // report lines of the last elimination (print level 2)
    bool firstListing = true;      // the "divergence mapping" heading not yet printed
};

// Outcome of the set-up.
struct ConvsetResult {
    PhaseSetup setup;
    int status = 0;              // negative on failure
    std::string message;         // error text for the message routine (status < 0)
    bool fatal = false;          // the message ends the run
    std::vector<std::string> lines;  // the report, in listing order
};

// The whole set-up: relationships, alpha estimates, elimination, origin,
// convergence map, starting set, enantiomorph and phasing order
// (convsetEstimate, then divmap when it succeeded).
ConvsetResult convset(const ConvsetInput& in);
// The set-up up to the convergence map: the relationships, the alpha
// estimates, the elimination and the origin.
ConvsetResult convsetEstimate(const ConvsetInput& in);
// The convergence map on what convsetEstimate left: the map, the origin
// and the symbols of the starting set, its listing, the starting codes,
// the enantiomorph and the phasing order.
void divmap(ConvsetResult& res);

// Words the phase section keeps from one run of the program's phase
// commands to the next.
struct PhaseRunWords {
    bool firstListing = true;  // the "divergence mapping" heading not yet printed
    int fixe = 0;              // the "fixe" value of the last command
};

// Section side: fetches lists 2, 7, 26, 8, 27, 10 and 20, reads the
// directives of the running command, runs convset, prints its report and
// sets word 3 of the run header. status: negative on failure (reported).
ConvsetResult convsetSection(int& status, PhaseRunWords& run);

// The records of list 7 in order, the first limit of them when limit is not
// negative (section side).
std::vector<NormalizedReflection> list7Records(int limit = -1);

// One record as the tangent procedure's table keeps it.
struct PhaseTableEntry {
    int record = 0;       // record number in list 7, from 1
    int superIndex = 0;   // h KLr + k Lr + l
    double e = 0.0;       // E rounded to hundredths
    int ref = 0;          // reference phase, signed as word 5
    int mark = 0;         // phase-restriction code, signed as word 5
};
// The table the tangent procedure loads: records 1 to nref and the last
// `weakest` ones of the list, with the super-index of the largest indices
// kmax, lmax.
std::vector<PhaseTableEntry> ldphsr(const std::vector<NormalizedReflection>& records, int nref, int weakest, int kmax, int lmax);

// Reflections (positions) that are structure seminvariants.
std::vector<int> semref(const PhaseSetup& s);

// The relationships and order of the set-up as the tangent refinement takes them.
PhaseProblem phaseProblem(const PhaseSetup& s);

// --- pieces, exposed for the tests ---

// Unpacked relationship as seen from reflection r (0: as stored).
struct Unpacked {
    double g = 0.0;
    int shift = 0;
    int nwords = 2;
    std::array<int, 4> m{};    // other members, signed; 0 unused
    bool pair = false;         // a two-phase seminvariant
};
// Unpacks the relationship at position as seen from reflection r (0: as stored).
Unpacked depacc(const PhaseSetup& s, int r, int position);

// Packed relationship word (A + 2048) 131072 + (B + 2048) 32 + (C + 1).
int packRelation(int a, int b, int c);

// h, k, l of a super-index.
void supdec(const PhaseSetup& s, int superIndex, int& h, int& k, int& l);

// Alpha estimator, modes 1 to 5 (see the section).
void alfest(PhaseSetup& s, int mode, int r);

// Origin analysis of the group: moduli, nfix, norig, every class and mark.
void orgcls(PhaseSetup& s);
// 0 when the vector (a, b, c) of modulus m passes every operator.
int semvec(const lists::SpaceGroup& g, int a, int b, int c, int m);
// Common factor test of three class components.
int comfac(int a, int b, int c);
// Search of an origin-fixing set; error 0 found, -1 none.
int orgfix(const PhaseSetup& s, bool store, int required, std::array<int, 3>& list);
// Packed class vector.
int packClass(int a, int b, int c);

// Enantiomorph choice; returns the status (-1 on failure).
int enanfx(PhaseSetup& s, int nsymbols, std::vector<std::string>& lines, std::string& message);

}  // namespace zix::phasing
