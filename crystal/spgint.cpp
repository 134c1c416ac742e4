// Interpretation of a Hermann-Mauguin space-group symbol.
//
// The symbol (16 characters, lower case, single blanks) is read group by
// group into a 3 x 4 code matrix; the axis orders give the symbol code K and
// with it the symbol type, whose operator list gives the rotations. Glide
// letters and screw digits select translation vectors for the type's
// generators; the closure of the generators gives every translation; an
// origin shift and the reduction by the centring vectors finish the
// operators. Translations are whole twenty-fourths of the cell edges.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "crystal/spacegroup.h"
#include "crystal/spgtab.h"
#include "lists/symmetry.h"

namespace zix::crystal {

namespace {

int mod24(int v) { return ((v % 24) + 24) % 24; }

// Code of one symbol character; false for a character outside the table.
bool charCode(char c, int& code) {
    static const char chars[] = "mabcnd-0123456/";
    const char* p = std::strchr(chars, c);
    if (c == '\0' || p == nullptr) return false;
    code = static_cast<int>(p - chars) - 7;
    return true;
}

void matmul(const int a[3][3], const int b[3][3], int c[3][3]) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            int s = 0;
            for (int k = 0; k < 3; ++k) s += a[i][k] * b[k][j];
            c[i][j] = s;
        }
}

bool sameRot(const int a[3][3], const int b[3][3]) { return std::memcmp(a, b, sizeof(int) * 9) == 0; }

// The centring vectors of a lattice letter, zero vector first.
int centring(char letter, int vecs[4][3]) {
    static const int zero[3] = {0, 0, 0};
    int n = 0;
    auto add = [&](const int* v) {
        for (int i = 0; i < 3; ++i) vecs[n][i] = v[i];
        ++n;
    };
    add(zero);
    static const int a[3] = {0, 12, 12}, b[3] = {12, 0, 12}, c[3] = {12, 12, 0}, i3[3] = {12, 12, 12};
    switch (letter) {
        case 'a': add(a); break;
        case 'b': add(b); break;
        case 'c': add(c); break;
        case 'f': add(a); add(b); add(c); break;
        case 'i': add(i3); break;
        default: break;
    }
    return n;
}

// The reading of a symbol as the stages go: lattice number (1 p .. 7 r),
// code matrix, family, axis orders, symbol type, operator count, the
// translation codes, the special-case number X, the origin shift S and the
// operators whose translation is known.
struct SymbolReading {
    int L = 0;
    int M[3][4] = {};
    int F = 2;
    int N[3] = {1, 1, 1};
    bool screw42 = false;
    int t = 0;
    const spg::SymbolType* st = nullptr;
    bool centro = false;
    int n = 0;
    int codes[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    bool fromAxes = false;
    int e = 0;
    int X = 0;
    int S[3] = {0, 0, 0};
    bool known[48] = {};
    int list[48] = {};
    int nl = 0;
};

// Stage A: the code matrix, family and symbol type; false for a symbol of
// no type.
bool readCodeMatrix(const char sym[16], SymbolReading& w, SymbolInterpretation& r) {
    const char* lat = std::strchr("pabcfir", sym[0]);
    if (lat == nullptr || sym[0] == '\0') return false;
    w.L = static_cast<int>(lat - "pabcfir") + 1;
    int (&M)[3][4] = w.M;
    int& F = w.F;
    int (&N)[3] = w.N;
    {
        int g = 0, pos = 0;
        for (int i = 2; i < 16; ++i) {
            char c = sym[i];
            if (c == ' ') {
                ++g;
                pos = 0;
                continue;
            }
            int code;
            if (g < 3 && pos < 4 && charCode(c, code)) M[g][pos] = code;
            ++pos;
            if (c == '3' || c == '6') F = 5;
        }
    }
    if (M[0][0] == 4 || (M[0][0] == -1 && M[0][1] == 4)) F = 4;
    if (M[1][0] == 3) F = 6;
    if ((M[1][0] == 0 && M[0][0] == 1) || (M[0][0] == -1 && M[0][1] == 1)) F = 1;
    if (F == 2) {
        if (M[1][0] == 0) {
            for (int j = 0; j < 4; ++j) {
                M[1][j] = M[0][j];
                M[0][j] = 0;
            }
            M[0][0] = 1;
            M[2][0] = 1;
        } else if (M[0][0] != 1 && M[1][0] != 1 && M[2][0] != 1) {
            F = 3;
        }
    }
    for (int i = 0; i < 3; ++i) {
        if (M[i][0] != 0) N[i] = M[i][0];
        if (N[i] == -1) N[i] = -M[i][1];
        if (M[i][0] < -1) {
            N[i] = 7;
            M[i][3] = M[i][0];
            M[i][0] = 1;
        }
        if (M[i][1] == 7) {
            M[i][3] = M[i][2];
            M[i][2] = 7;
            M[i][1] = 0;
        }
    }
    w.screw42 = M[0][1] == 2 && (M[1][0] == 2 || M[1][0] == 3);
    const int K = 100 * N[0] + 10 * N[1] + N[2] + M[0][2] + M[1][2] + M[2][2];
    int t = 0;
    for (int i = 1; i <= spg::kNumTypes; ++i)
        if (spg::symbolType(i).code == K) t = i;
    r.code = K;
    if (t == 0) return false;
    w.t = t;
    w.st = &spg::symbolType(t);
    w.centro = t >= 32;
    return true;
}

// Stage B: rotations and the product table; false if they make no group.
bool buildRotations(SymbolReading& w, SymbolInterpretation& r) {
    const spg::SymbolType& st = *w.st;
    int n = st.nops;
    for (int j = 0; j < n; ++j) {
        int m = st.ops[j];
        int s = m < 0 ? -1 : 1;
        int am = m < 0 ? -m : m;
        if (w.F == 5) am += 24;
        const spg::Mat3& R = spg::rotmat(am);
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b) r.group.rot[j][a][b] = s * R[a][b];
    }
    if (w.centro) {
        for (int j = 0; j < n; ++j)
            for (int a = 0; a < 3; ++a)
                for (int b = 0; b < 3; ++b) r.group.rot[n + j][a][b] = -r.group.rot[j][a][b];
        n *= 2;
    }
    w.n = n;
    for (int a = 0; a < n; ++a)
        for (int b = 0; b < n; ++b) {
            int p[3][3];
            matmul(r.group.rot[a], r.group.rot[b], p);
            r.group.mult[a][b] = 0;
            for (int c = 0; c < n; ++c)
                if (sameRot(p, r.group.rot[c])) {
                    r.group.mult[a][b] = c + 1;
                    break;
                }
            if (r.group.mult[a][b] == 0) return false;  // not a group: cannot happen with the fixed tables
        }
    return true;
}

// Stage C: the translation codes of the generators and the special-case
// number; false for a glide its position cannot carry.
bool chooseTranslationCodes(SymbolReading& w, SymbolInterpretation& r) {
    const int (&M)[3][4] = w.M;
    const int F = w.F, L = w.L, t = w.t;
    int (&codes)[8] = w.codes;
    int nc = 0;
    if (t == 30 || t == 31) codes[nc++] = 1;
    for (int i = 0; i < 3; ++i) {
        if (M[i][3] >= -7 && M[i][3] <= -2) {
            int letter = M[i][3] + 7;  // 0 m, 1 a, 2 b, 3 c, 4 n, 5 d
            codes[nc++] = spg::glideTranslationCode(letter, i + 1, F >= 4);
            // Code 0 marks a glide the symbol position cannot carry (an a
            // glide normal to a, a b glide across the tetragonal diagonal...):
            // the letter would be read as a plain mirror, so refuse it.
            if (codes[nc - 1] == 0) return false;
            if (t == 30 && letter == 5 && i == 2) codes[nc - 1] = 13;
        }
    }
    w.fromAxes = nc < 2;
    if (w.fromAxes) {
        for (int i = 0; i < 3; ++i)
            if (M[i][0] == 2) {
                int c = F <= 3 ? (i + 1) * M[i][1] + 1 : (F <= 5 ? M[i][1] + 1 : 5 * M[i][1] + 1);
                codes[nc++] = c;
            }
        const int A = M[0][0], s = M[0][1];
        if (A >= 3 && A <= 6 && s != 0) codes[nc++] = (10 * s) / A - (2 * s) / A + 13;
    }
    w.e = codes[2];
    if (t == 31) {
        const int s = M[0][1];
        w.e = ((10 * s - 42) * s + (L % 5) + 43) * s - s / 2 + 8 * (s / 2) + s / 3 + 1;
    }
    int G[3];
    for (int i = 0; i < 3; ++i) G[i] = (M[i][3] >= -7 && M[i][3] <= -2) ? M[i][3] : 0;
    int X = 0;
    if (F == 3) X = 49 * G[0] + 7 * G[1] + G[2] + 400 * L + 399;
    if (F >= 4) X = G[1] + 25 * ((G[2] + 7) / 2) + 1000 * w.st->base + 100 * L + 5 * G[0] + 4 * M[0][1] + 2 * M[1][1] + 42;
    if (F == 5) X = 100 * t + 3000 + M[1][0] + M[2][0] + M[0][1];
    if (t == 11) X = 4 * M[0][1] + 2 * M[1][1] + M[2][1];
    w.X = X;
    r.special = X;
    return true;
}

// Stage D: the generators' translations, and the origin shift they imply.
void placeGenerators(SymbolReading& w, SymbolInterpretation& r) {
    const spg::SymbolType& st = *w.st;
    for (int k = 0; k < 3 && st.gens[k] != 0; ++k) {
        const int g = st.gens[k] - 1;
        const auto& v = spg::translationVector(w.codes[k]);
        for (int a = 0; a < 3; ++a) r.group.trn24[g][a] = v[a];
        if (k == 1) {
            const auto& ve = spg::translationVector(w.e);
            if (w.F == 6) {
                for (int a = 0; a < 3; ++a) r.group.trn24[g][a] += ve[a];
            } else if (w.screw42 || w.fromAxes) {
                for (int a = 0; a < 3; ++a) r.group.trn24[g][a] -= ve[a];
            }
        }
        for (int a = 0; a < 3; ++a) r.group.trn24[g][a] = mod24(r.group.trn24[g][a]);
        if (!w.screw42 && w.F <= 3 && w.L != 5)
            for (int a = 0; a < 3; ++a) w.S[a] += v[a] / 2;
        if (!w.known[g]) {
            w.known[g] = true;
            w.list[w.nl++] = g;
        }
    }
}

// Stage E: closure, the translation of every product of known operators;
// false when the generators do not give the whole group.
bool closeTranslations(SymbolReading& w, SymbolInterpretation& r) {
    while (w.nl < w.n) {
        const int before = w.nl;
        const int end = w.nl;
        for (int ia = 0; ia < end; ++ia)
            for (int ib = 0; ib < end; ++ib) {
                const int a = w.list[ia], b = w.list[ib];
                const int p = r.group.mult[a][b] - 1;
                if (w.known[p]) continue;
                for (int c = 0; c < 3; ++c) {
                    int v = r.group.trn24[a][c];
                    for (int d = 0; d < 3; ++d) v += r.group.rot[a][c][d] * r.group.trn24[b][d];
                    r.group.trn24[p][c] = mod24(v);
                }
                w.known[p] = true;
                w.list[w.nl++] = p;
            }
        if (w.nl == before) return false;
    }
    return true;
}

// "( origin shift = 1/4  0    1/2  )": a given shift in twenty-fourths.
void originShiftText(const int shiftIn[3], char text[34]) {
    std::string txt = "( origin shift = ";
    for (int a = 0; a < 3; ++a) {
        char f[16];
        int d = shiftIn[a];
        if (d == 0) {
            std::snprintf(f, sizeof f, "  0  ");
        } else {
            int q = 24 / d;
            if (q >= 0 && q <= 9)
                std::snprintf(f, sizeof f, "1/%1d  ", q);
            else if (q >= -9 && q <= 99)
                std::snprintf(f, sizeof f, "1/%2d ", q);
            else
                std::snprintf(f, sizeof f, "1/** ");
        }
        txt += std::string(f).substr(0, 5);
    }
    txt += ")";
    std::memcpy(text, txt.data(), 33);
}

// Stage F: the origin, given or from the tables, applied to every
// operator; false when it moves the inversion of a centrosymmetric group
// off the origin.
bool moveOrigin(const char sym[16], int shiftFlag, const int shiftIn[3], SymbolReading& w, SymbolInterpretation& r) {
    int (&S)[3] = w.S;
    const int n = w.n;
    if (shiftFlag != 0) {
        for (int a = 0; a < 3; ++a) S[a] = shiftIn[a];
        originShiftText(shiftIn, r.origintext);
    }
    if (int ov = spg::originVector(w.X); ov != 0) {
        const auto& v = spg::translationVector(ov);
        for (int a = 0; a < 3; ++a) S[a] += v[a];
    }
    for (int op = 0; op < n; ++op)
        for (int c = 0; c < 3; ++c) {
            int v = r.group.trn24[op][c] - S[c];
            for (int d = 0; d < 3; ++d) v += r.group.rot[op][c][d] * S[d];
            r.group.trn24[op][c] = mod24(v);
        }
    for (int a = 0; a < 3; ++a) r.shift[a] = S[a];
    // A centrosymmetric group is kept as its first half, the second half
    // being the first times -1, which needs the inversion at the origin: an
    // origin shift that moves it away would describe another group.
    if (w.centro) {
        const int* ti = r.group.trn24[n / 2];
        int cv0[4][3];
        const int nc0 = centring(sym[0], cv0);
        bool onLattice = false;
        for (int c = 0; c < nc0; ++c)
            if (ti[0] == cv0[c][0] && ti[1] == cv0[c][1] && ti[2] == cv0[c][2]) onLattice = true;
        if (!onLattice) return false;
    }
    return true;
}

// Stage G: each translation reduced by the centring vectors to the
// smallest sum of components.
void reduceByCentring(const char sym[16], const SymbolReading& w, SymbolInterpretation& r) {
    int cv[4][3];
    const int ncv = centring(sym[0], cv);
    if (ncv <= 1) return;
    for (int op = 0; op < w.n; ++op) {
        // Each accepted vector moves the translation itself; the next
        // vector is tried on the moved one.
        int limit = 72;
        for (int c = 0; c < ncv; ++c) {
            int u[3], sum = 0;
            for (int a = 0; a < 3; ++a) {
                u[a] = mod24(r.group.trn24[op][a] + cv[c][a]);
                sum += u[a];
            }
            if (sum < limit) {
                for (int a = 0; a < 3; ++a) r.group.trn24[op][a] = u[a];
                limit = sum;
            }
        }
    }
}

// Stage I, first step: the seminvariant code.
void chooseSeminvariantCode(const SymbolReading& w, SymbolInterpretation& r) {
    const int t = w.t, F = w.F, L = w.L;
    int sc = spg::semcodeOfType(t);
    if (F == 6 && L == 5) sc = 8;
    if (L == 5 && (t == 11 || t == 29 || t == 30)) sc = 17;
    if (L == 6 && (t == 12 || t == 16)) sc = 18;
    if (L == 7 && (t == 37 || t == 21 || t == 40)) sc = 14;
    r.group.semcode = sc;
}

// The rest of the space group once the operators and the seminvariant
// code are known: symbol, counts, fractional translations, seminvariant
// texts, table and moduli, and the lattice of the letter.
void finishGroup(const char sym[16], const SymbolReading& w, lists::SpaceGroup& g) {
    std::memcpy(g.symbol, sym, 16);
    g.family = w.F;
    g.nopall = w.n;
    for (int op = 0; op < w.n; ++op)
        for (int a = 0; a < 3; ++a) g.trn[op][a] = g.trn24[op][a] / 24.0;
    const int sel = spg::seminvariantSelector(g.semcode);
    std::memcpy(g.semtxt, spg::semvectorText(sel / 10), 6);
    std::memcpy(g.semtxt + 6, spg::semconditionText(sel % 10), 10);
    const spg::Mat3& t = spg::seminvariantTable(g.semcode);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) g.semtab[3 * i + j] = t[j][i];
    g.semtab[9] = 3;
    spgset(w.t, w.centro, g);
    setLatticeFromLetter(g);
}

}  // namespace

SymbolInterpretation interpretSymbol(const char sym[16], int shiftFlag, const int shiftIn[3]) {
    SymbolInterpretation r;
    r.status = -1;
    std::memset(r.origintext, ' ', 33);
    r.origintext[33] = '\0';
    if (!compactedSymbolSyntaxOk(sym)) return r;

    SymbolReading w;
    if (!readCodeMatrix(sym, w, r)) return r;
    if (!buildRotations(w, r)) return r;
    if (!chooseTranslationCodes(w, r)) return r;
    placeGenerators(w, r);
    if (!closeTranslations(w, r)) return r;
    if (!moveOrigin(sym, shiftFlag, shiftIn, w, r)) return r;
    reduceByCentring(sym, w, r);
    chooseSeminvariantCode(w, r);

    r.type = w.t;
    finishGroup(sym, w, r.group);
    r.status = 0;
    return r;
}

}  // namespace zix::crystal
