/*
 * Converts lattice types between the numberings of the lists, the symbol interpreter and the
 * letters, and counts symmetry-equivalent reflections. Forward conversions index a table by
 * lattice index; reverse ones search the same table through fromTable. The single space group kept
 * here is replaced whole by setSpaceGroup and cleared by the registered reset.
 */
#include "lists/symmetry.h"

#include "control/blocks.h"

using zix::control::BlockOwner;
using zix::control::registerBlockReset;

namespace zix::lists {

namespace {

SpaceGroup current;

// Starting state: no operators.
[[maybe_unused]] const bool kResetRegistered = registerBlockReset(BlockOwner::lists, [] { current = SpaceGroup{}; });

// Per lattice index 1..7 (P A B C I F R): list code, interpreter number,
// letter and lattice points.
constexpr int kListCode[8] = {0, 1, 5, 6, 7, 2, 4, 3};
constexpr int kInterpreter[8] = {0, 1, 2, 3, 4, 6, 5, 7};
constexpr char kLetter[8] = {'p', 'p', 'a', 'b', 'c', 'i', 'f', 'r'};
constexpr int kPoints[8] = {1, 1, 2, 2, 2, 2, 4, 3};

// The lattice index whose entry in `table` is `value`; 1 (P) when none is.
template <typename T>
Lattice fromTable(const T (&table)[8], T value) {
    // Slot 0 only pads the tables, so the search starts at 1.
    for (int i = 1; i <= 7; ++i)
        if (table[i] == value) return static_cast<Lattice>(i);
    return Lattice::P;
}

}  // namespace

int latticeIndex(Lattice l) { return static_cast<int>(l); }
Lattice latticeFromIndex(int index) { return index >= 1 && index <= 7 ? static_cast<Lattice>(index) : Lattice::P; }
int listLatticeCode(Lattice l) { return kListCode[latticeIndex(l)]; }
Lattice latticeFromListCode(int code) { return fromTable(kListCode, code); }
int interpreterLattice(Lattice l) { return kInterpreter[latticeIndex(l)]; }
Lattice latticeFromInterpreter(int number) { return fromTable(kInterpreter, number); }
char latticeLetter(Lattice l) { return kLetter[latticeIndex(l)]; }
Lattice latticeFromLetter(char letter) { return fromTable(kLetter, letter); }
int latticePoints(Lattice l) { return kPoints[latticeIndex(l)]; }

// Operator 0 must be the identity: both counts start at 1 and the loop skips it.
void epsilonCount(const SpaceGroup& g, int h, int k, int l, int& eps, int& count) {
    // The offset 32896 makes c1 the code of (-h, -k, -l): (1, 2, 3) gives 98947 and -33155.
    const int c0 = 65536 * h + 256 * k + l + 32896;
    const int c1 = 65792 - c0;
    eps = 1;
    count = 1;
    const int hv[3] = {h, k, l};
    for (int op = 1; op < g.nsym; ++op) {
        int hp[3];
        for (int j = 0; j < 3; ++j) hp[j] = hv[0] * g.rot[op][0][j] + hv[1] * g.rot[op][1][j] + hv[2] * g.rot[op][2][j];
        const int cp = 65536 * hp[0] + 256 * hp[1] + hp[2] + 32896;
        if (cp == c0) ++eps;
        // With an inversion centre, an operator reaching the opposite has a negated partner that
        // maps the reflection onto itself.
        if (g.centric && cp == c1) ++eps;
        if (cp == c0 || cp == c1) ++count;
    }
}

const SpaceGroup& spaceGroup() { return current; }
// References from spaceGroup() stay valid but show the new group.
void setSpaceGroup(const SpaceGroup& group) { current = group; }

}  // namespace zix::lists
