// The normalization section: observed structure factors of list 7 become
// normalized structure factors E.
//
// The steps are separate routines that share the block `nrmcom` and the
// reflection work file, a direct-access scratch file on unit 31 with
// 2048-byte records. Every record holds 39 work entries of 13 four-byte
// words (507 of its 512 words); entry i is at word 13 ((i - 1) mod 39) of
// record (i - 1) / 39 + 1. The words of an entry (1-based):
//   1-3  h, k, l (integers)
//   4    F (real)
//   5    s^2 = (sin(theta)/lambda)^2 (real)
//   6    10000 m + 100 epsilon + 2 (integer; m the multiplicity)
//   7    low 15 bits of list-7 word 5 with its sign + 32768 x partial phase
//   8    list-7 sort key, then the Wilson shell of an unobserved reflection,
//        then E^2 (real)
//   9    F^2 / (c epsilon sum f^2) with the scattering power not yet
//        localized (real)
//   10   the same for the partial structure (equal to word 9 without one);
//        the pseudo-normalized E^2 after a renormalization (real)
//   11   epsilon x sum f^2 at the reflection's s (real)
//   12   partial amplitude with the sign of list-7 word 5 (1.0 without one)
//   13   sigma(F); negative for an unobserved reflection (real)
//
// Scattering-power tables: t = 1..270 for sin(theta)/lambda = (t - 1)/100,
// sum over the species of N f(s)^2.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "platform/word.h"

namespace zix::relations {

inline constexpr int kWorkUnit = 31;     // unit of the reflection work file
inline constexpr int kWorkPerRec = 39;   // work entries per record
inline constexpr int kWorkLen = 13;      // words per work entry
inline constexpr int kMaxShells = 30;    // Wilson shells
inline constexpr int kSpTable = 270;     // scattering-power table points

using WorkRec = std::array<platform::Word, 512>;

struct NrmCom {
    int nrefl = 0;          // reflection count (records of list 7)
    int nref = 0;           // largest E values for the phasing
    int nzro = 500;         // smallest E values for psi-zero triplets and negative quartets
    int list = 10;          // how many largest and smallest E are printed
    double perc = 0.0;      // correction of the adopted pseudotranslation
    int prin = 0;           // print level
    int preq = -1;          // pseudotranslation request: -1 none, 0 search, 2..72 class, 74 conditions
    std::array<int, 12> pcond{};  // conditions (a, b, c, m) x 3 of the request
    int ncond = 0;          // conditions of the request with a non-zero modulus
    std::string pline;      // the "pseu" directive line, for a later error report
    double bover = 0.0;     // overall B (doubled between the Wilson plot and the final step)
    double scale = 0.0;     // scale word
    int wilfl = -1;         // -1 the Wilson plot is computed, 0 B given or fitted B negative
    int wildone = 0;        // 1 when the Wilson plot was computed in this pass
    int partfl = 0;         // 0 no partial structure, -1 "part" read, 1 partial structure used
    int pass2 = 0;          // 1 while the section repeats itself for a partial structure
    int pseufl = 0;         // conditions of the adopted pseudotranslation class, 0 none
    int peffect = 0;        // 1 when pseudotranslation effects were reported
    double ppct = 0.0;      // their fraction
    double equiv = 0.0;     // (1 + centric) x operators x lattice points
    double snorm = 0.0;     // normalisation factor s of the cell content
    double scomp = 0.0;     // its companion sqrt(c) s
    double estrong = 1.2;   // strong-E threshold
    double eweak = 0.3;     // weak-E threshold
    int seed = 67543;       // seed word of the list-7 header
    double s2max = 0.0;     // largest s^2 of the reflections
    int nshell = 0;         // Wilson shells
    // Shell tables of the unobserved reflections (index 1..30).
    std::array<double, kMaxShells + 2> zmed{}, sigk{}, zmin{};
    // Scattering-power tables (index 1..270): total and not yet localized.
    std::array<double, kSpTable + 2> sptot{}, spnl{};
    double slope = 0.0, intercept = 0.0;  // Wilson fit
    // Plotted points of the Wilson plot: mean s^2, "debye", "wilson".
    std::vector<double> wx, wdebye, wwilson;
    double rfac = 1.0;      // renormalization factor of the E values
    double psslope = 0.0, psinter = 0.0, psfac = 1.0;  // pseudotranslation fit and factor
    double w1 = 0.0, w2 = 0.0;  // list-19 weights
    double residnum = 0.0, residden = 0.0;  // partial-structure residual sums
    // Partial structure: species index of each fragment atom (peak-table
    // entries 1..200 filled by the fragment-file reader), the real counts
    // of the atoms not yet localized, the copies of nref and nzro for the
    // listing, and s as list 7 gave it in the first pass.
    std::array<int, 201> fragsp{};
    std::array<double, 9> realcnt{};
    int nref0 = 0, nzro0 = 0;
    double snorm7 = 0.0;
};
extern NrmCom nrmcom;

// Section entry (command "normal"): status 0 on success, -1 on failure.
void normal(int& status);
// Directive reader and set-up of one pass.
void nrmdir(int& wilfl, double& snorm, int& status, int& seed);

// The work file.
int openWorkFile();                              // opens unit 31 (scratch); 0 or -1
int readWorkRecord(int rec, WorkRec& r);         // 0, or -1 (record filled with zeros)
int writeWorkRecord(int rec, const WorkRec& r);  // 0, or -1
// Records that n work entries take.
inline int workRecordCount(int n) { return (n + kWorkPerRec - 1) / kWorkPerRec; }
// Calls fn(record, entry) for every work entry in order (nrmcom.nrefl of
// them), one record in core at a time; with write the record is written
// back after its entries.
void forEachWorkRecord(bool write, const std::function<void(WorkRec&, int)>& fn);
// Word w (1..13) of entry e (0..38) of a record.
inline platform::Word& workWord(WorkRec& r, int e, int w) { return r[static_cast<size_t>(kWorkLen * e + w - 1)]; }
// Multiplicity and epsilon factor of entry e, packed in its word 6.
inline int workMultiplicity(WorkRec& r, int e) { return workWord(r, e, 6).i() / 10000; }
inline int workEpsilon(WorkRec& r, int e) {
    const int v = workWord(r, e, 6).i();
    return (v - 10000 * (v / 10000)) / 100;
}

// Number of Wilson shells for n reflections (5 .. 30).
int wilsonShellCount(int n);

// Work-file preparation (epsilon factors, multiplicities, expected intensities).
void l7work(int& status);
// Work-file words from list 7, with the partial structure's contribution when there is one.
void nrmeps();
// Epsilon factor and multiplicity of a reflection from the operators of nrmcom.
void epsmul(int h, int k, int l, int& eps, int& mult);
// Scattering-power tables from the cell content (total and not localized).
void setScatteringPowerTables(const std::array<double, 9>& total, const std::array<double, 9>& notloc);
// sum f^2 at s^2 from a table by the parabola through three points.
double scatteringPowerAt(const std::array<double, kSpTable + 2>& t, double s2);

// Wilson plot.
void wilsonShellSums(double c, bool fit, int& status);  // shell sums; the fit when fit is true
// Overall scale and temperature factor by a least-squares Wilson plot.
void wilfit(double c, int& status);
// Character plot of the Wilson plot and its legend (the window plot first).
void wplot();
// Character plot of curves xs, ys with their symbols and legend on the unit.
void chplot(const std::vector<std::vector<double>>& xs, const std::vector<std::vector<double>>& ys,
            const std::string& symbols, const std::vector<std::string>& legend, int unit);
// Coefficients of the cubic through four points.
void cubic4(const double x[4], const double y[4], double coef[4]);
// Wilson plot in the graphics window.
void wgraph(const std::vector<double>& x, const std::vector<double>& y, int n);
// Text of the window notice of pseudotranslation effects of the fraction p.
std::string pseudoEffectsNotice(double p);

// Structure-factor sums of fragment atoms first..last (peak-table entries)
// for one operator: transformed indices hp, phase shift t in cycles.
void pfterm(int first, int last, const int hp[3], double t, double s2, double& a, double& b, int firstcall);
// The listing of largest and smallest E with E', E'p and partial phases.
void pslist(int nrefl);

// E values.
// Prints a line per shell, fills the shell table, scales w and gives nt = no + nu.
void unobsh(std::array<double, kMaxShells + 2>& no, std::array<double, kMaxShells + 2>& nu,
            std::array<double, kMaxShells + 2>& w, std::array<double, kMaxShells + 2>& nt);
// Expected E^2 of the unobserved share r of a shell with q = nt / no:
// zmax, zmed, sigma and the factor (1 + u) of the shell sum.
struct UnobsShell {
    double zmax = 0.0, zmed = 0.0, sigma = 0.0, wfac = 1.0;
};
UnobsShell unobservedShell(int centric, double no, double nu);
// Normalized intensities E^2 of the work file.
void escale(int wildone);

// Pseudotranslation section; status -1 only for a "pseu" class that the
// group table cannot take.
void psdsec(double& slope, double& intercept, double& rfac, int& pseufl, double& w1, double& w2,
            int& status);

// Final statistics and list 7.
void nrmfin(int pseufl, int seed);
// Listing of the largest and smallest E values.
void elist(int nrefl, int nref, int nzro);
// The fo/sig text of the E listing (width 7, or 6 in the partial-structure
// listing): blanks without meaningful sigmas, "gen." for an unobserved
// reflection, F/sigma up to 6.0, else ">6".
std::string foSigmaText(float f, float sig, int sigflag, int width);

}  // namespace zix::relations
