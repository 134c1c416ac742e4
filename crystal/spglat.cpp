// The interpretation put to use: the printed space-group block, the space
// group in core with its lattice and seminvariant moduli, and
// sin(theta)/lambda.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "control/numeric.h"
#include "control/runctl.h"
#include "crystal/semmatrix.h"
#include "crystal/spacegroup.h"
#include "crystal/spgtab.h"
#include "lists/symmetry.h"
#include "platform/format.h"
#include "platform/units.h"

using zix::control::runctl;
using zix::lists::Lattice;
using zix::lists::latticeFromLetter;
using zix::lists::setSpaceGroup;
using zix::lists::SpaceGroup;
using zix::lists::spaceGroup;
using zix::platform::formatRecords;
using zix::platform::FVal;
using zix::platform::writeLine;

namespace zix::crystal {

namespace {

// Names are padded to twelve characters, the width of the A12 field that prints them, and stand in
// the order of the family numbers 1..6.
const char* const kFamilyName[6] = {"triclinic   ", "monoclinic  ", "orthorhombic",
                                    "tetragonal  ", "hexagonal   ", "cubic       "};

void append(std::vector<std::string>& out, const std::vector<std::string>& recs) {
    out.insert(out.end(), recs.begin(), recs.end());
}

}  // namespace

// Only builds the lines; spgint does the output. The symbol and texts are taken by length (16 and
// 33 characters), so they need no terminator but must be filled to that width.
std::vector<std::string> spaceGroupBlockLines(const SymbolInterpretation& r) {
    const SpaceGroup& g = r.group;
    std::vector<std::string> out;
    append(out, formatRecords("(/,' Crystal family',29X,':  ',A12)", {kFamilyName[g.family - 1]}));
    std::string sym(g.symbol, 16);
    // The capital letter goes into the printed copy alone; g.symbol keeps its case.
    sym[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(sym[0])));
    const std::string_view shift(r.origintext, 33);
    if (g.centric != 0)
        append(out, formatRecords("(/,' Space group (centrosymmetric)',14X,':  ',A16,A33)", {sym, shift}));
    else
        append(out, formatRecords("(/,' Space group (noncentrosymmetric)',11X,':  ',A16,A33)", {sym, shift}));
    append(out, formatRecords("(/,' Symmetry-operations',/) ", {}));
    // Two operators to a line: per row of an operator its term and its
    // translation, four characters each, as two-character words.
    std::vector<std::string> words;
    std::vector<FVal> items;
    // Operators go in pairs. With an odd count, last stops at nopall and the final line holds one
    // operator.
    for (int op = 0; op < g.nopall; op += 2) {
        words.clear();
        const int last = std::min(op + 2, g.nopall);
        for (int k = op; k < last; ++k)
            for (int row = 0; row < 3; ++row) {
                // The weights 1, 3, 4 turn a row into one index: x-y gives 1-3+5 = 3, -z gives
                // -4+5 = 1, z gives 4+5 = 9.
                const int idx = g.rot[k][row][0] + 3 * g.rot[k][row][1] + 4 * g.rot[k][row][2] + 5;
                // Four characters of term and four of translation make four words a row, hence
                // twelve an operator.
                const std::string text = std::string(spg::termText(idx)) + spg::translationText(g.trn24[k][row]);
                for (int w = 0; w < 4; ++w) words.push_back(text.substr(2 * w, 2));
            }
        items.clear();
        for (int k = op; k < last; ++k) {
            items.emplace_back(k + 1);
            // The views are taken only after words is complete, because a growing vector moves its
            // strings. The second operator of the pair starts at word 12.
            for (int w = 0; w < 12; ++w) items.emplace_back(std::string_view(words[12 * (k - op) + w]));
        }
        // Written into a 78-character line, then printed with "(A78)".
        std::vector<std::string> line;
        // One operator takes 6+18+8+4 = 36 characters, so a pair fills 72 of the 78 columns.
        formatRecords("(2(' ',I3,') ',2(4A2,','),4A2,4X))", items, line);
        std::string text78 = line.empty() ? std::string() : line[0];
        text78.resize(78, ' ');
        append(out, formatRecords("(A78)", {text78}));
    }
    const std::string txt(g.semtxt, 16);
    std::vector<FVal> sem;
    std::vector<std::string> semw;
    // The first three words are the six-character vector and the other five the ten-character
    // condition; the format puts 4X between them.
    for (int w = 0; w < 8; ++w) semw.push_back(txt.substr(2 * w, 2));
    for (const std::string& w : semw) sem.emplace_back(std::string_view(w));
    std::vector<std::string> recs;
    formatRecords("(/,/,' Seminvariant condition : ',3A2,4X,5A2)", sem, recs);
    append(out, recs);
    return out;
}

// Turns a seminvariant table into semcnt conditions, with moduli in semmod and index coefficients
// in semsum; modulus 0 marks an index sum that is free of any congruence. The general reduction
// comes first, then the lattice case corrects it, since centring already fixes part of the parity.
void smvmod(int type, int lattice, int acentric, const int table[3][3], int code, SpaceGroup& g) {
    (void)code;
    int d[3][3];
    int mod[3];
    for (int i = 0; i < 3; ++i) {
        // 256 lies above the largest table entry, 128, and so means that the row has no entry
        // above 1.
        int m = 256;
        for (int j = 0; j < 3; ++j)
            if (table[i][j] > 1 && table[i][j] < m) m = table[i][j];
        // The row {64,128,32} has m = 32 and becomes 2,4,1 with modulus 192/32 = 6. Entries of 1
        // divide to 0 here and are put back below.
        for (int j = 0; j < 3; ++j) d[i][j] = table[i][j] / m;
        mod[i] = m == 256 ? 0 : 192 / m;
    }
    int count = 0;
    // The last row that is not zero sets the count.
    for (int i = 0; i < 3; ++i)
        if (table[i][0] + table[i][1] + table[i][2] > 0) count = i + 1;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (table[i][j] == 1) d[i][j] = 1;
    int S[3];
    for (int j = 0; j < 3; ++j) S[j] = d[0][j] + d[1][j] + d[2][j];

    // Lattice numbers in the interpreter's order p a b c f i r.
    switch (lattice) {
        case 1:  // P
            if (acentric == 1 && (type == 22 || type == 23 || type == 26)) {
                // Table 16 holds 2h+k modulo 3 and l modulo 2. Both merge into 2h+4k+3l modulo 6;
                // S[0] is already 2.
                count = 1;
                S[1] = 4;
                S[2] = 3;
                mod[0] = 6;
                mod[1] = 0;
            }
            break;
        case 2:  // A
        case 4:  // C
        case 6:  // I
            // Centring uses up one condition. If none remains, the moduli become 1, which any
            // index sum satisfies.
            --count;
            if (count <= 0) {
                count = 0;
                mod[0] = mod[1] = mod[2] = 1;
                break;
            }
            for (int k = 1; k <= 2; ++k) {
                int j = 3 - k;
                if (lattice == 6 && count == 2) j = k;
                // The first index with a modulus is dropped, and this break leaves only the loop.
                // C with table 8 starts with moduli 2,2,2 and ends with count 2, sums 1,0,1 and,
                // after the shift below, moduli 2,2,0.
                if (mod[j - 1] != 0) {
                    S[j - 1] = 0;
                    mod[3 - k - 1] = 0;
                    break;
                }
            }
            if (lattice == 6 && (type == 12 || type == 16)) {
                count = 1;
                S[0] = 0;
                S[1] = 2;
                S[2] = -1;
                mod[0] = 4;
                mod[1] = mod[2] = 0;
                break;
            }
            if (lattice == 4 || lattice == 6) {
                if (count == 1) {
                    S[0] = S[1] = 0;
                } else {
                    mod[1] = mod[2];
                    mod[2] = 0;
                }
            }
            break;
        case 5:  // F
            mod[1] = mod[2] = 0;
            count = 1;
            if (type == 10) {
                S[0] = S[1] = 0;
                mod[0] = 0;
            } else {
                // S[2] stays as the table gave it: with table 8 the condition is h+k+l, modulo 4
                // without a centre and modulo 2 with one.
                S[0] = S[1] = 1;
                mod[0] = acentric == 1 ? 4 : 2;
            }
            break;
        case 7:  // R
            if (acentric == 1 && (type == 18 || type == 19)) {
                count = 1;
                S[2] = 0;
            }
            break;
        default:  // B: nothing further
            break;
    }
    g.semcnt = count;
    for (int i = 0; i < 3; ++i) {
        g.semmod[i] = mod[i];
        g.semsum[i] = S[i];
    }
}

// Needs symbol, nopall and semcode set beforehand. With a centre, nopall also counts the inverted
// operators, so nsym is half of it.
void spgset(int type, bool centrosymmetric, SpaceGroup& g) {
    g.centric = centrosymmetric ? 1 : 0;
    g.nsym = centrosymmetric ? g.nopall / 2 : g.nopall;
    g.letter = g.symbol[0];
    const spg::Mat3& t = spg::seminvariantTable(g.semcode);
    int table[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) table[i][j] = t[i][j];
    smvmod(type, lists::interpreterLattice(latticeFromLetter(g.letter)), centrosymmetric ? 0 : 1, table, g.semcode, g);
}

// On failure status is -1, and nothing is printed or stored.
void spgint(const char symbol[16], int unit, int shiftFlag, const int shift[3], int& status) {
    const SymbolInterpretation r = interpretSymbol(symbol, shiftFlag, shift);
    if (r.status != 0) {
        status = -1;
        return;
    }
    status = 0;
    for (const std::string& line : spaceGroupBlockLines(r)) writeLine(unit, line);
    setSpaceGroup(r.group);
}

// The test looks at the z entry of the first rows: "z,x,y" has one, while no hexagonal-axes matrix
// does. The letter itself stays unchanged.
void setLatticeFromLetter(SpaceGroup& g) {
    g.lattice = latticeFromLetter(g.letter);  // spgchk admits no other letter
    // A rhombohedral group on rhombohedral axes (z in a first row) has no
    // centring.
    if (g.lattice == Lattice::R)
        for (int op = 0; op < g.nopall; ++op)
            if (g.rot[op][0][2] != 0) g.lattice = Lattice::P;
}

void spglat(const char symbol[16], int shiftFlag, const int shift[3], int& status) {
    spgint(symbol, runctl.lstunit, shiftFlag, shift, status);
    if (status != 0) return;
    // Works on its own object, so the group in core changes only at the final setSpaceGroup. The
    // lattice must be set before the table is fitted to it.
    SpaceGroup g = spaceGroup();
    setLatticeFromLetter(g);
    // A setting whose centring the table of its symbol type does not know
    // takes the matrix of its own rotations and lattice.
    crystal::fitSeminvariantTable(g);
    setSpaceGroup(g);
}

// The order of c is hh, kk, ll, hk, hl, kl. Cross terms are added once, so a factor of two must
// already be in c. Each product starts with a double, which keeps the indices from overflowing as
// integers.
double sthlSquared(const double c[6], int h, int k, int l) {
    return c[0] * h * h + c[1] * k * k + c[2] * l * l + c[3] * h * k + c[4] * h * l + c[5] * k * l;
}

// A negative form value would give NaN; 0 0 0 gives 0.
double sthl(const double c[6], int h, int k, int l) { return std::sqrt(sthlSquared(c, h, k, l)); }

}  // namespace zix::crystal
