// Directive reader of the "phase" section: every phasing option with its
// default, changed by the directive lines of the running command.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "control/section.h"

namespace zix::phasing {

// Capacities of the directive tables.
inline constexpr int kMaxOrigin = 3;
inline constexpr int kMaxKnown = 200;
inline constexpr int kMaxPerm = 12;
inline constexpr int kMaxTrialList = 20;

// Values of one "phase" command.
struct PhaseDirectives {
    int list = 0;              // phasing-order steps beyond the starting set to list
    int symb = 5;              // number of symbols
    double twop = 0.0;         // two-phase seminvariant threshold
    int onep = 3;              // one-phase seminvariants used actively
    int origFlag = 0;          // 1 when "orig" was given
    int norigin = 0;           // origin reflections given
    std::array<int, kMaxOrigin> origR{};
    std::array<int, kMaxOrigin> origPhi{};
    int enan = 0;              // enantiomorph-fixing reflection of the user
    int nphas = 0;             // known phases given
    std::vector<int> phasR;
    std::vector<int> phasPhi;
    std::vector<double> phasW;
    std::vector<int> perm;     // reflections permuted as symbols, in order
    int specialSymbols = 0;    // restricted-phase symbols taken first
    int tabl = 0;
    int triaFlag = 0;          // 1 when a trial list was given
    std::vector<int> trials;   // trials whose final phases are listed
    int seed = 0;              // the "seed" value (0 none)
    double minf = 0.95;        // combined figure that stops the series
    int nsets = 10;            // maximum number of sets to store
    int testFlag = 1;          // 0 with "test": fixed seed
    int noreFlag = 1;
    int nnegFlag = 1;
    int nngqFlag = 1;
    int mixe = 0;
    int numb = 0;
    int random = 0;            // random-start mode
    int randomCount = 0;       // random reflections per trial
    int maxt = 100;            // random trials
    int setTrial = -1;         // trial traced in detail
    int psiZero = 1;           // 0 with "nops"
    int printLevel = 0;
    int printAll = 0;
    int las = 0;
    int fixe = 0;              // reflections 1..fixe stay fixed; kept between commands
};

// Outcome of reading the directive lines.
struct PhadirResult {
    PhaseDirectives values;
    int status = 0;            // -1 after an error
    std::string message;       // the error text for the message routine
};

// Reads the directive lines of one "phase" command (as directiveLines()
// splits them). nr: reflections to phase; electron: electron data (minf
// default 2.0); partial: a partial structure is in use; fixe: the "fixe"
// value of earlier commands.
PhadirResult phadir(const std::vector<control::DirectiveLine>& lines, int nr, bool electron, bool partial, int fixe);

}  // namespace zix::phasing
