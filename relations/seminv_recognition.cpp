// Recognition of the first-rank structure seminvariants: the seminvariance
// test, the Smith forms of the matrices I - R^T, the classes of matrices,
// the scan of list 7 and the E table by super-index.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "relations/emit.h"
#include "relations/seminv.h"

using zix::lists::SpaceGroup;
using zix::platform::formatText;
using zix::platform::FVal;

namespace zix::relations {

namespace {

void identity(int m[3][3]) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m[i][j] = i == j ? 1 : 0;
}

// Works through t, so c may be the same array as a or b.
void matmul(const int a[3][3], const int b[3][3], int c[3][3]) {
    int t[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            int s = 0;
            for (int k = 0; k < 3; ++k) s += a[i][k] * b[k][j];
            t[i][j] = s;
        }
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) c[i][j] = t[i][j];
}

bool sameMatrix(const int a[3][3], const int b[3][3]) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (a[i][j] != b[i][j]) return false;
    return true;
}

// The matrix (1-based) whose rotation equals r among matrices 1..n, 0 when none.
int findMatrix(const std::vector<SemMatrix>& mat, int n, const int r[3][3]) {
    // Slot 0 of mat is unused, which leaves 0 free to mean no match; ss1sec tests for it in the
    // product table.
    for (int c = 1; c <= n; ++c)
        if (sameMatrix(mat[static_cast<size_t>(c)].r, r)) return c;
    return 0;
}

// The classes of matrices (see the header of the section for the rules):
// single matrices up to the orthorhombic family, matrices without their
// inverses in the abelian groups above, conjugacy classes otherwise.
void semcls(SemContext& c, int family, int printLevel) {
    const int n = c.nmat;
    c.classes.clear();
    std::vector<std::string> notes;
    if (c.abelian) emit(notes, "(1X,'this is an abelian space group      ')", {});
    emit(notes, c.ic == 2 ? "(1X,'centrosimmetric space group')" : "(1X,'non-centrosimmetric space group')", {});
    emit(notes, "(1X,'matrix # 1 has been eliminated being the unitary one')", {});
    auto eliminated = [&](int b, int a) {
        emit(notes, "(1X,'matrix # ',I2,' has been eliminated being the inverse of matrix # ',I2)", {b, a});
    };
    auto done = [&]() {
        if (printLevel > 2) c.classLines.insert(c.classLines.end(), notes.begin(), notes.end());
        if (printLevel < 2) return;
        size_t rows = 0;
        for (const auto& cls : c.classes) rows = std::max(rows, cls.size());
        emit(c.classLines, "(/,/,/,5X,'  kk     w o r k i n g     t a b l e',/,5X,'==kk===========================================',/,5X,'  kk')", {});
        for (size_t r = 0; r < rows; ++r) {
            std::vector<FVal> row;
            for (const auto& cls : c.classes) row.emplace_back(r < cls.size() ? cls[r] : 0);
            emit(c.classLines, "(5X,'  kk     ',16I3)", std::span<const FVal>(row));
        }
        emit(c.classLines, "(5X,'  kk',/,5X,'==kk===========================================',/,5X,'  kk',/,/)", {});
        emit(c.classLines, "(1X,'..... therefore we get ',I2,' different classes',/,/)", {static_cast<int>(c.classes.size())});
    };
    auto inverseOf = [&](int a, int b) {
        int inv[3][3];
        if (!minv3(c.mat[static_cast<size_t>(b)].r, inv)) return false;
        return sameMatrix(inv, c.mat[static_cast<size_t>(a)].r);
    };
    if (family <= 3) {
        // Matrix 1 is the identity: I - R^T is then zero and would admit no h but the origin, so
        // the classes start at 2.
        for (int m = 2; m <= n; ++m) c.classes.push_back({m});
        done();
        return;
    }
    if (c.abelian) {
        emit(notes, "(1X,'space group above orthorombic')", {});
        std::vector<bool> in(static_cast<size_t>(n + 1), true);
        for (int a = 2; a <= n; ++a) {
            if (!in[static_cast<size_t>(a)]) continue;
            // Of an inverse pair the lower number stays. A matrix that is its own inverse is not
            // tested against itself and so is kept.
            for (int b = a + 1; b <= n; ++b)
                if (in[static_cast<size_t>(b)] && inverseOf(a, b)) {
                    in[static_cast<size_t>(b)] = false;
                    eliminated(b, a);
                }
        }
        for (int m = 2; m <= n; ++m)
            if (in[static_cast<size_t>(m)]) c.classes.push_back({m});
        done();
        return;
    }
    if (c.ic == 2) emit(notes, "(1X,'matrix number ',I2,'  is equal to  -i   ')", {n / 2 + 1});
    // inv[a] stays 0 for a matrix that is its own inverse; in a pair, each partner points to the
    // other.
    std::vector<int> inv(static_cast<size_t>(n + 1), 0);
    for (int a = 2; a <= n; ++a)
        for (int b = 2; b <= n; ++b)
            if (b != a && inverseOf(a, b)) {
                inv[static_cast<size_t>(a)] = b;
                eliminated(b, a);
                break;
            }
    // W(b, k) = a when matrix k is R_b R_a R_b^-1; row 1 holds k itself.
    std::vector<std::vector<int>> w(static_cast<size_t>(n + 1), std::vector<int>(static_cast<size_t>(n + 1), 0));
    for (int a = 2; a <= n; ++a)
        for (int b = 2; b <= n; ++b) {
            if (a == b) continue;
            int binv[3][3], t[3][3], conj[3][3];
            if (!minv3(c.mat[static_cast<size_t>(b)].r, binv)) continue;
            matmul(c.mat[static_cast<size_t>(b)].r, c.mat[static_cast<size_t>(a)].r, t);
            matmul(t, binv, conj);
            for (int k = 2; k <= n; ++k)
                if (k != a && k != b && sameMatrix(c.mat[static_cast<size_t>(k)].r, conj)) {
                    w[static_cast<size_t>(b)][static_cast<size_t>(k)] = a;
                    emit(notes, "(1X,'matrix # ',I2,' has been eliminated being equivalent to matrix # ',I2,'  j=',I2)", {k, a, b});
                }
        }
    for (int k = 2; k <= n; ++k) w[1][static_cast<size_t>(k)] = k;
    // Removes repeats. A matrix d found in column k is conjugate to k, so its own column is
    // emptied and the class lives on in column k. If column d was already empty below row 1, d has
    // been seen before and this cell goes too: with 3 in rows 4 and 5 of column 2, row 4 empties
    // column 3 and row 5 is then set to 0.
    for (int k = 2; k <= n; ++k)
        for (int r = 1; r <= n; ++r) {
            const int d = w[static_cast<size_t>(r)][static_cast<size_t>(k)];
            if (d == 0 || d == k) continue;
            w[1][static_cast<size_t>(d)] = 0;
            bool any = false;
            for (int r2 = 2; r2 <= n; ++r2) {
                if (w[static_cast<size_t>(r2)][static_cast<size_t>(d)] != 0) any = true;
                w[static_cast<size_t>(r2)][static_cast<size_t>(d)] = 0;
            }
            if (!any) w[static_cast<size_t>(r)][static_cast<size_t>(k)] = 0;
        }
    // Taking a matrix b makes its inverse unavailable to this class and to later ones. At most 16
    // classes of at most 8 matrices are kept.
    std::vector<bool> avail(static_cast<size_t>(n + 1), true);
    for (int k = 2; k <= n && c.classes.size() < 16; ++k) {
        std::vector<int> cls;
        for (int r = 1; r <= n; ++r) {
            const int b = w[static_cast<size_t>(r)][static_cast<size_t>(k)];
            if (b == 0 || !avail[static_cast<size_t>(b)] ||
                std::find(cls.begin(), cls.end(), b) != cls.end())
                continue;
            if (cls.size() < 8) cls.push_back(b);
            if (inv[static_cast<size_t>(b)] != 0) avail[static_cast<size_t>(inv[static_cast<size_t>(b)])] = false;
        }
        if (!cls.empty()) c.classes.push_back(cls);
    }
    done();
}

// Whether the rotations of the group commute pairwise.
bool abelianGroup(const SpaceGroup& g, int nop) {
    // The nop rotations suffice: negatives added for a centre commute whenever these do.
    for (int a = 0; a < nop; ++a)
        for (int b = a + 1; b < nop; ++b) {
            int ab[3][3], ba[3][3];
            matmul(g.rot[a], g.rot[b], ab);
            matmul(g.rot[b], g.rot[a], ba);
            if (!sameMatrix(ab, ba)) return false;
        }
    return true;
}

// First-rank test of one reflection: the matrices m of the classes for which
// h = x - x R_m has an integer solution (at most five).
int semfnd(SemContext& c, const int sem[3][3], const Hkl& h, int serial, int mats[5], int printLevel) {
    // semtst returns 0 for a seminvariant, so anything else ends here before the matrices are
    // tried.
    if (semtst(sem, h) != 0) return 0;
    int count = 0;
    std::vector<std::string> lines;
    for (const auto& cls : c.classes)
        for (int m : cls) {
            const CongSolution sol = congsl(c.mat[static_cast<size_t>(m)].smith, h);
            if (!sol.ok) continue;
            // The number appended is the place this reflection will take in c.recognised, since
            // semrec adds it after this call returns.
            if (printLevel > 2 && serial <= kSemMaxSerial && count < 5)
                lines.push_back(matchLine(serial, h, m, c.mat[static_cast<size_t>(m)].r, sol) +
                                formatText("(I5)", {static_cast<int>(c.recognised.size()) + 1}));
            // A sixth match is not stored: the first five go to c.many together with h, and the
            // search ends with a count of 5.
            if (count == 5) {
                ManyMatrices mm;
                mm.h = h;
                mm.serial = serial;
                std::copy(mats, mats + 5, mm.mats);
                c.many.push_back(mm);
                c.matchLines.insert(c.matchLines.end(), lines.begin(), lines.end());
                return count;
            }
            mats[count++] = m;
        }
    c.matchLines.insert(c.matchLines.end(), lines.begin(), lines.end());
    return count;
}

}  // namespace

Hkl hklTimes(const Hkl& h, const int r[3][3]) {
    Hkl o{};
    for (int j = 0; j < 3; ++j) o[static_cast<size_t>(j)] = h[0] * r[0][j] + h[1] * r[1][j] + h[2] * r[2][j];
    return o;
}

// Returns 0 when h passes and 1 when it fails, the reverse of a truth value. Each row of s times h
// must be a multiple of 192, whatever its sign.
int semtst(const int s[3][3], const Hkl& h) {
    for (int j = 0; j < 3; ++j)
        if ((s[j][0] * h[0] + s[j][1] * h[1] + s[j][2] * h[2]) % 192 != 0) return 1;
    return 0;
}

// Brings a to the diagonal form d = p a q by whole-number row and column steps. Each step is also
// applied to p or q, so the relation holds throughout and both keep determinant 1 or -1. Each
// nonzero d divides the next nonzero one, and zeros come last. For a = diag(2,0,2) the result is d
// = (2,2,0), with the last two rows and columns exchanged.
SmithForm smith(const int a[3][3]) {
    SmithForm f;
    int m[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m[i][j] = a[i][j];
    identity(f.p);
    identity(f.q);
    auto swapRows = [&](int r1, int r2) {
        if (r1 == r2) return;
        for (int j = 0; j < 3; ++j) {
            std::swap(m[r1][j], m[r2][j]);
            std::swap(f.p[r1][j], f.p[r2][j]);
        }
    };
    auto swapCols = [&](int c1, int c2) {
        if (c1 == c2) return;
        for (int i = 0; i < 3; ++i) {
            std::swap(m[i][c1], m[i][c2]);
            std::swap(f.q[i][c1], f.q[i][c2]);
        }
    };
    auto addRow = [&](int to, int from, int mult) {  // row to += mult * row from
        for (int j = 0; j < 3; ++j) {
            m[to][j] += mult * m[from][j];
            f.p[to][j] += mult * f.p[from][j];
        }
    };
    auto addCol = [&](int to, int from, int mult) {  // column to += mult * column from
        for (int i = 0; i < 3; ++i) {
            m[i][to] += mult * m[i][from];
            f.q[i][to] += mult * f.q[i][from];
        }
    };
    for (int k = 0; k < 3; ++k) {
        for (;;) {
            // Picks the smallest nonzero entry of the remaining block as pivot. If there is none,
            // the block is zero and the rest of d is 0.
            int pi = -1, pj = -1, best = 0;
            for (int i = k; i < 3; ++i)
                for (int j = k; j < 3; ++j)
                    if (m[i][j] != 0 && (best == 0 || std::abs(m[i][j]) < best)) {
                        best = std::abs(m[i][j]);
                        pi = i;
                        pj = j;
                    }
            if (pi < 0) break;
            swapRows(k, pi);
            swapCols(k, pj);
            bool clean = true;
            for (int i = k + 1; i < 3; ++i) {
                // Division truncates, so a remainder smaller than the pivot may stay: 3 over a
                // pivot of 2 leaves 1. That remainder allows a smaller pivot in the next round,
                // and since the pivots shrink the loop ends.
                addRow(i, k, -(m[i][k] / m[k][k]));
                if (m[i][k] != 0) clean = false;
            }
            for (int j = k + 1; j < 3; ++j) {
                addCol(j, k, -(m[k][j] / m[k][k]));
                if (m[k][j] != 0) clean = false;
            }
            if (!clean) continue;
            // Divisibility of the rest by the pivot.
            int bad = -1;
            for (int i = k + 1; i < 3 && bad < 0; ++i)
                for (int j = k + 1; j < 3; ++j)
                    if (m[i][j] % m[k][k] != 0) {
                        bad = i;
                        break;
                    }
            if (bad < 0) break;
            // Row k is zero beyond the pivot by now, so this brings the offending entry into it
            // and the next round reduces it. The block diag(2,3) ends as 1 and 6 this way.
            addRow(k, bad, 1);
        }
        // Negating the same row of p keeps d = p a q true while making the diagonal non-negative.
        if (m[k][k] < 0) {
            for (int j = 0; j < 3; ++j) {
                m[k][j] = -m[k][j];
                f.p[k][j] = -f.p[k][j];
            }
        }
    }
    for (int i = 0; i < 3; ++i) {
        f.d[i] = m[i][i];
        // Ends as the last nonzero diagonal element, which is also the largest because each
        // divides the next.
        if (f.d[i] != 0) f.mu = f.d[i];
    }
    return f;
}

// Solves h = x - x R in integers. With f the form of I - R^T this becomes d y = p h and x = q y,
// so each component can be settled alone. For the form of diag(2,0,2), h = (2,0,4) gives p h =
// (2,4,0), y = (1,2,0), x = (1,0,2) and the free direction (0,1,0).
CongSolution congsl(const SmithForm& f, const Hkl& h) {
    CongSolution s;
    int y[3];
    for (int i = 0; i < 3; ++i) {
        const int ph = f.p[i][0] * h[0] + f.p[i][1] * h[1] + f.p[i][2] * h[2];
        // A nonzero d must divide its component exactly, and a zero d needs a zero component. With
        // the form of diag(2,0,2), h = (2,1,4) fails on the second condition, and s goes back
        // without ok being set.
        if (f.d[i] != 0) {
            if (ph % f.d[i] != 0) return s;
            y[i] = ph / f.d[i];
        } else {
            if (ph != 0) return s;
            y[i] = 0;
        }
    }
    s.ok = true;
    for (int r = 0; r < 3; ++r) s.x[static_cast<size_t>(r)] = f.q[r][0] * y[0] + f.q[r][1] * y[1] + f.q[r][2] * y[2];
    for (int i = 0; i < 3; ++i)
        if (f.d[i] == 0) {
            // Where d is 0 any y works, so this column of q can be added to x any number of times
            // without changing h.
            const Hkl col = {f.q[0][i], f.q[1][i], f.q[2][i]};
            if (col[0] != 0 || col[1] != 0 || col[2] != 0) s.free.push_back(col);
        }
    return s;
}

// Integer inverse as cofactors over the determinant, exact when the determinant is 1 or -1 as it
// is for rotations. inv is left untouched when the result is false.
bool minv3(const int a[3][3], int inv[3][3]) {
    const int det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
                    a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                    a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    if (det == 0) return false;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // Taking the indices cyclically builds in the sign of the cofactor; i and j are
            // exchanged between inv and a to transpose.
            const int r1 = (j + 1) % 3, r2 = (j + 2) % 3, c1 = (i + 1) % 3, c2 = (i + 2) % 3;
            inv[i][j] = (a[r1][c1] * a[r2][c2] - a[r1][c2] * a[r2][c1]) / det;
        }
    return true;
}

std::string cong5(int syco, bool& known) {
    // t picks the index expression and u the moduli: for code 770, t = 1 and u = 6 give (h,k,l)
    // and 2,0,2.
    struct Entry {
        int syco, t, u;
    };
    static const Entry table[63] = {
        {2092, 3, 16}, {692, 1, 4},    {2572, 3, 16}, {2570, 3, 17}, {2090, 3, 17}, {3970, 1, 3},   {690, 1, 7},
        {3890, 1, 5},  {1770, 3, 15},  {770, 1, 6},   {772, 1, 1},   {2892, 2, 14}, {2890, 2, 15},  {3892, 1, 2},
        {2052, 3, 18}, {972, 3, 18},   {2610, 1, 8},  {3690, 1, 8},  {4050, 5, 15}, {1170, 4, 15},  {3490, 1, 11},
        {610, 1, 10},  {1172, 4, 14},  {1772, 3, 14}, {4052, 5, 14}, {3492, 1, 12}, {612, 1, 13},   {3692, 1, 9},
        {2612, 1, 9},  {970, 3, 19},   {2050, 3, 19}, {2595, 10, 20}, {2757, 10, 20}, {2267, 11, 20}, {2075, 12, 20},
        {1937, 11, 20}, {2387, 13, 20}, {2705, 13, 20}, {2395, 10, 21}, {2737, 10, 21}, {2587, 10, 21}, {1925, 12, 20},
        {2725, 10, 21}, {2275, 10, 21}, {1957, 10, 21}, {1905, 10, 21}, {2067, 10, 21}, {2287, 6, 16},  {3925, 8, 15},
        {3937, 8, 15}, {2455, 7, 16},  {2407, 7, 15}, {745, 9, 16},   {717, 8, 16},  {2487, 7, 14},  {3945, 9, 14},
        {3917, 8, 14}, {2255, 6, 14},  {2207, 6, 17}, {725, 8, 17},   {737, 8, 17},  {2175, 6, 15},  {2375, 6, 17},
    };
    static const char* const expr[14] = {"",      "h,k,l", "h+k,l", "h-k,l", "h+2k,l", "2h+k,l", "h-l,k",
                                         "h+l,k", "h,k-l", "h,k+l", "h+k+l", "h-k+l",  "h-k-l",  "h+k-l"};
    static const char* const mods[22] = {"",      "2,0,0", "0,2,0", "0,0,2", "2,2,0", "0,2,2", "2,0,2", "2,2,2",
                                         "1,1,2", "1,1,0", "1,0,2", "0,1,2", "0,1,0", "1,0,0", "0,0",   "0,2",
                                         "2,0",   "2,2",   "3,0",   "3,2",   "0",     "2"};
    known = false;
    std::string text(16, ' ');
    for (const Entry& e : table) {
        if (e.syco != syco) continue;
        known = true;
        // matchLine cuts the text at fixed places, so the expression is padded to 10 characters
        // and the moduli to 6. The opening bracket of the moduli comes from the format in
        // matchLine.
        std::string a = std::string("(") + expr[e.t] + ")";
        std::string b = std::string(mods[e.u]) + ")";
        a.resize(10, ' ');
        b.resize(6, ' ');
        return a + b;
    }
    return text;
}

std::string matchLine(int serial, const Hkl& h, int m, const int r[3][3], const CongSolution& sol) {
    const std::string cond = cndtxt(r);
    // The free part of each coordinate: sign, factor and the parameter of
    // the first free direction that moves it (h, k, l for directions 1, 2, 3).
    std::string part[3];
    for (int q = 0; q < 3; ++q) {
        std::string t = "  0";
        // The first direction that moves the coordinate is shown in three characters: a step of -2
        // along the second direction prints as -2k. Factors above 3 print as 3, which holds the
        // width.
        for (size_t j = 0; j < sol.free.size() && j < 3; ++j) {
            const int v = sol.free[j][static_cast<size_t>(q)];
            if (v == 0) continue;
            t = std::string(1, v < 0 ? '-' : ' ') + (std::abs(v) > 1 ? static_cast<char>('0' + std::min(std::abs(v), 3)) : ' ') +
                "hkl"[j];
            break;
        }
        part[q] = t;
    }
    return formatText("(' ',I3,')',3I4,' - ','mat. ',I2,2X,A10,' congruent to 0 mod. (',A6,2X,'h = (',2(I3,','),I3,')',2X,' x = (',I3,2(',',I3),')',2X,' + (',A3,2(',',A3),')')",
                  {serial, h[0], h[1], h[2], m, cond.substr(0, 10), cond.substr(10, 6), h[0], h[1], h[2], sol.x[0], sol.x[1],
                   sol.x[2], part[0], part[1], part[2]});
}

std::string cndtxt(const int r[3][3]) {
    int v[3];
    // Elements -1, 0 and 1 become the digits 0, 1 and 2 of a base-4 number for each row. For
    // diag(-1,1,-1) the rows give 5, 25 and 20, so syco is 500 + 250 + 20 = 770.
    for (int row = 0; row < 3; ++row) v[row] = 16 * (r[row][0] + 1) + 4 * (r[row][1] + 1) + (r[row][2] + 1);
    const int syco = 100 * v[0] + 10 * v[1] + v[2];
    // 3972 is the identity, with rows 37, 25 and 22; it has no congruence to print, hence the
    // blanks.
    if (syco == 3972) return std::string(16, ' ');
    bool known = false;
    return cong5(syco, known);
}

// Gives a reflection and its opposite the same table position, from 1 to smax, or -1 for the
// origin and for indices out of range. The member of the pair whose first nonzero index is
// positive is the one encoded.
int supidx(const SemContext& c, Hkl k, bool* flipped) {
    if (flipped) *flipped = false;
    if (std::abs(k[0]) > c.hmax || std::abs(k[1]) > c.kmax || std::abs(k[2]) > c.lmax) return -1;
    if (k[0] == 0 && k[1] == 0 && k[2] == 0) return -1;
    const int first = k[0] != 0 ? k[0] : (k[1] != 0 ? k[1] : k[2]);
    if (first < 0) {
        for (int& x : k) x = -x;
        if (flipped) *flipped = true;
    }
    // With kmax = 5 and lmax = 7, d2 is 15 and d1 is 165, so (-1,2,3) is turned into (1,-2,-3) and
    // lands on 165 - 30 - 3 = 132.
    const int s = k[0] * c.d1 + k[1] * c.d2 + k[2];
    return s > c.smax ? -1 : s;
}

// Prepares the operators, classes and reflection tables that semetb and ss1 work from, and writes
// the settled counts and thresholds back into s. The early returns set decline and leave the later
// tables empty, so decline has to be checked before the context is used.
SemContext semrec(const SpaceGroup& g, const SemData& d, SemSettings& s) {
    SemContext c;
    c.nop = std::clamp(g.nsym, 1, 24);
    c.ic = g.centric ? 2 : 1;
    c.nmat = c.nop * c.ic;
    c.nrefl = static_cast<int>(d.refl.size());
    c.known = d.known;
    c.hmax = d.hmax;
    c.kmax = d.kmax;
    c.lmax = d.lmax;
    // Operators and their negatives.
    c.mat.assign(static_cast<size_t>(2 * c.nop + 1), SemMatrix{});
    for (int p = 1; p <= c.nop; ++p) {
        SemMatrix& m = c.mat[static_cast<size_t>(p)];
        // Negatives are stored even for a non-centrosymmetric group, because ss1sec looks up sigma
        // R_p for both signs.
        SemMatrix& n = c.mat[static_cast<size_t>(c.nop + p)];
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                m.r[i][j] = g.rot[p - 1][i][j];
                n.r[i][j] = -g.rot[p - 1][i][j];
            }
            m.t[i] = g.trn24[p - 1][i];
            n.t[i] = -g.trn24[p - 1][i];
        }
    }
    if (c.nmat == 1) {
        c.decline = SemDecline::P1;
        return c;
    }
    if (d.pseudo != 0) {
        c.decline = SemDecline::Pseudo;
        return c;
    }
    const double s2 = d.snorm * d.snorm;
    c.invs2 = s2 > 0.0 ? 1.0 / s2 : 1.0;
    c.invs = d.snorm > 0.0 ? 1.0 / d.snorm : 1.0;
    c.nat = static_cast<int>(c.invs2 + 0.05);
    // Default number of free vectors: nat = 200 and nmat = 8 give 25 + 40 = 65. The cap of 100 is
    // what FreeCells can hold.
    const int f0 = std::min(c.nat / c.nmat + 40, 100);
    if (s.searchCount == 0 && s.searchThreshold == 0.0) s.searchCount = d.nref;
    if (s.freeCount > 100) s.freeCount = 100;
    c.d2 = 2 * c.lmax + 1;
    c.d1 = (2 * c.kmax + 1) * c.d2;
    // Summed in 64 bits, since large index limits could overflow an int. A table that would be too
    // large is declined here, before semetb allocates it.
    const long long smax = static_cast<long long>(c.hmax) * c.d1 + static_cast<long long>(c.kmax) * c.d2 + c.lmax;
    c.smax = static_cast<int>(std::min<long long>(smax, 2147483647LL));
    if (smax > kSemMaxSuper) {
        c.decline = SemDecline::Table;
        return c;
    }
    // Matrix forms, classes and the product table.
    for (int m = 2; m <= 2 * c.nop; ++m) {
        // The transpose turns the row equation h = x - x R into the column form that congsl
        // solves.
        int a[3][3];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) a[i][j] = (i == j ? 1 : 0) - c.mat[static_cast<size_t>(m)].r[j][i];
        c.mat[static_cast<size_t>(m)].smith = smith(a);
    }
    c.abelian = abelianGroup(g, c.nop);
    semcls(c, g.family, s.printLevel);
    const int nall = 2 * c.nop;
    c.mult.assign(static_cast<size_t>(nall + 1), std::vector<int>(static_cast<size_t>(nall + 1), 0));
    for (int a = 1; a <= nall; ++a)
        for (int b = 1; b <= nall; ++b) {
            int prod[3][3];
            matmul(c.mat[static_cast<size_t>(a)].r, c.mat[static_cast<size_t>(b)].r, prod);
            c.mult[static_cast<size_t>(a)][static_cast<size_t>(b)] = findMatrix(c.mat, nall, prod);
        }

    // The scan of list 7.
    int sem[3][3];
    g.seminvariantMatrix(sem);
    const int ntab = std::min(c.nrefl, kSemMaxSerial);
    c.ee.assign(static_cast<size_t>(kSemMaxSerial + 1), 0);
    c.cp.assign(static_cast<size_t>(kSemMaxSerial + 1), 0);
    c.eq.assign(static_cast<size_t>(std::max(ntab, 1) * c.nop), Hkl{});
    bool stop = false;
    int lastAbove = 0;
    double lastSelectedE = 0.0;
    for (int i = 1; i <= c.nrefl; ++i) {
        const SemRefl& r = d.refl[static_cast<size_t>(i - 1)];
        double e = std::fabs(r.e);
        // esum reports 0 for a missing reflection, and E^2 - 1 would vanish at 1, so both values
        // are moved slightly. semetb makes the same change, which keeps the two tables comparable.
        if (e == 0.0) e = 0.01;
        if (e == 1.0) e = 0.999;
        // The low 15 bits hold the phase times 32 plus the code: 2887 = 90 * 32 + 7 is phase 90
        // with code 7.
        const int v = std::abs(r.w5) % 32768;
        int phase = v / 32;
        const int code = v % 32;
        int nm = 0;
        int mats[5] = {};
        if (static_cast<int>(c.recognised.size()) < kSemMaxRecognised) {
            nm = semfnd(c, sem, r.h, i, mats, s.printLevel);
            if (nm > 0) {
                Recognised rc;
                rc.serial = i;
                rc.nmat = nm;
                std::copy(mats, mats + 5, rc.mats);
                rc.h = r.h;
                rc.ecode = static_cast<int>(1000.0 * e);
                rc.phaseword = 1000 * code + phase;
                c.recognised.push_back(rc);
            }
        }
        // Beyond the table size the scan goes on for recognition alone, since the arrays filled
        // below have no room for these serials.
        if (i > kSemMaxSerial) stop = true;
        if (stop) continue;
        if (phase >= 360) phase -= 360;
        if (!d.known) phase = 360;
        if (s.searchCount == 0 && s.searchThreshold <= e) lastAbove = i;
        // Until this serial is reached the threshold keeps its incoming value; from here on it is
        // the |E| of reflection searchCount.
        if (s.searchCount == i) s.searchThreshold = e;
        if (s.listSearched != 0 && s.searchThreshold <= e) {
            c.searched.push_back({i, r.h, e, phase, code});
            if (s.searchThreshold == e) s.listSearched = 0;
        }
        if (s.searchThreshold <= e && nm >= 1) {
            c.selected.push_back(i);
            // nm of at least 1 means this reflection was just appended to recognised, so the last
            // entry is its own. selected and selectedEntry must stay in step, because ss1 reads
            // them with one index.
            c.selectedEntry.push_back(static_cast<int>(c.recognised.size()) - 1);
            lastSelectedE = e;
        }
        // The per-reflection tables.
        int ee = static_cast<int>(1000.0 * e);
        // The sign flags a restricted phase in a non-centrosymmetric group, which limits ss1fv to
        // one sign; readers of the magnitude take abs.
        if (code != 1 && !g.centric) ee = -ee;
        c.ee[static_cast<size_t>(i)] = ee;
        c.cp[static_cast<size_t>(i)] = 1000 * code + phase;
        for (int p = 1; p <= c.nop; ++p) {
            Hkl k = hklTimes(r.h, c.mat[static_cast<size_t>(p)].r);
            // The first occurrence is stored unshifted, so later repeats still find it. (0,0,4)
            // under a twofold axis along c gives (0,0,4) and then (1000,1000,1004).
            for (int p2 = 1; p2 < p; ++p2)
                if (c.eqv(i, p2) == k) {
                    for (int& x : k) x += 1000;
                    break;
                }
            c.eqv(i, p) = k;
        }
    }
    if (s.freeCount == 0) s.freeCount = f0;
    if (s.searchCount == 0) s.searchCount = lastAbove;
    if (s.freeCount > 0) {
        s.searchCount = std::min(s.searchCount, kSemMaxSerial);
        // Read back from ee, so the threshold is cut to thousandths like the values ss1 compares
        // with it, and the last reflection counted still passes.
        if (s.searchCount >= 1)
            s.searchThreshold = std::abs(c.ee[static_cast<size_t>(s.searchCount)]) * 0.001;
        else
            s.searchThreshold = lastSelectedE;
        if (s.freeThreshold == 0.0)
            s.freeThreshold = std::abs(c.ee[static_cast<size_t>(std::min(s.freeCount, kSemMaxSerial))]) * 0.001;
    }
    c.searchCount = s.searchCount;
    c.searchThreshold = s.searchThreshold;
    c.freeCount = s.freeCount;
    c.freeThreshold = s.freeThreshold;
    return c;
}

// Runs after semrec, which supplies smax and the matrices. It covers all of d.refl, including
// reflections past the serial limit of ee, so a contributor k may lie beyond that limit.
void semetb(SemContext& c, const SpaceGroup& g, const SemData& d) {
    (void)g;
    c.etable.assign(static_cast<size_t>(std::max(c.smax, 0) + 1), kSemAbsent);
    for (const SemRefl& r : d.refl) {
        double e = std::fabs(r.e);
        if (e == 0.0) e = 0.01;
        if (e == 1.0) e = 0.999;
        for (int p = 1; p <= c.nop; ++p) {
            // Equivalents and, through supidx, their opposites get the same value, so a lookup
            // needs no symmetry search. If two reflections share a position, the later one stays.
            // The value is truncated as in semrec, so equal magnitudes compare equal between the
            // tables.
            const int s = supidx(c, hklTimes(r.h, c.mat[static_cast<size_t>(p)].r));
            if (s > 0) c.etable[static_cast<size_t>(s)] = static_cast<int>(1000.0 * e);
        }
    }
}

}  // namespace zix::relations
