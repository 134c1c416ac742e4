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

}  // namespace

SpgResult interpretSymbol(const char sym[16], int shiftFlag, const int shiftIn[3]) {
    SpgResult r;
    r.status = -1;
    std::memset(r.origintext, ' ', 33);
    r.origintext[33] = '\0';
    if (!compactedSymbolSyntaxOk(sym)) return r;

    // Stage A: the code matrix, family and symbol type.
    const char* lat = std::strchr("pabcfir", sym[0]);
    if (lat == nullptr || sym[0] == '\0') return r;
    const int L = static_cast<int>(lat - "pabcfir") + 1;
    int M[3][4] = {};
    int F = 2;
    int N[3] = {1, 1, 1};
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
    const bool screw42 = M[0][1] == 2 && (M[1][0] == 2 || M[1][0] == 3);
    const int K = 100 * N[0] + 10 * N[1] + N[2] + M[0][2] + M[1][2] + M[2][2];
    int t = 0;
    for (int i = 1; i <= spg::kNumTypes; ++i)
        if (spg::symbolType(i).code == K) t = i;
    r.code = K;
    if (t == 0) return r;
    const spg::SymbolType& st = spg::symbolType(t);
    const int tp = st.base;  // point-group type t'
    const bool centro = t >= 32;

    // Stage B: rotations and the product table.
    int n = st.nops;
    for (int j = 0; j < n; ++j) {
        int m = st.ops[j];
        int s = m < 0 ? -1 : 1;
        int am = m < 0 ? -m : m;
        if (F == 5) am += 24;
        const spg::Mat3& R = spg::rotmat(am);
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b) r.rot[j][a][b] = s * R[a][b];
    }
    if (centro) {
        for (int j = 0; j < n; ++j)
            for (int a = 0; a < 3; ++a)
                for (int b = 0; b < 3; ++b) r.rot[n + j][a][b] = -r.rot[j][a][b];
        n *= 2;
    }
    for (int a = 0; a < n; ++a)
        for (int b = 0; b < n; ++b) {
            int p[3][3];
            matmul(r.rot[a], r.rot[b], p);
            r.mult[a][b] = 0;
            for (int c = 0; c < n; ++c)
                if (sameRot(p, r.rot[c])) {
                    r.mult[a][b] = c + 1;
                    break;
                }
            if (r.mult[a][b] == 0) return r;  // not a group: cannot happen with the fixed tables
        }

    // Stage C: translation codes.
    int codes[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    int nc = 0;
    if (t == 30 || t == 31) codes[nc++] = 1;
    for (int i = 0; i < 3; ++i) {
        if (M[i][3] >= -7 && M[i][3] <= -2) {
            int letter = M[i][3] + 7;  // 0 m, 1 a, 2 b, 3 c, 4 n, 5 d
            codes[nc++] = spg::glideTranslationCode(letter, i + 1, F >= 4);
            // Code 0 marks a glide the symbol position cannot carry (an a
            // glide normal to a, a b glide across the tetragonal diagonal...):
            // the letter would be read as a plain mirror, so refuse it.
            if (codes[nc - 1] == 0) return r;
            if (t == 30 && letter == 5 && i == 2) codes[nc - 1] = 13;
        }
    }
    const bool fromAxes = nc < 2;
    if (fromAxes) {
        for (int i = 0; i < 3; ++i)
            if (M[i][0] == 2) {
                int c = F <= 3 ? (i + 1) * M[i][1] + 1 : (F <= 5 ? M[i][1] + 1 : 5 * M[i][1] + 1);
                codes[nc++] = c;
            }
        const int A = M[0][0], s = M[0][1];
        if (A >= 3 && A <= 6 && s != 0) codes[nc++] = (10 * s) / A - (2 * s) / A + 13;
    }
    int e = codes[2];
    if (t == 31) {
        const int s = M[0][1];
        e = ((10 * s - 42) * s + (L % 5) + 43) * s - s / 2 + 8 * (s / 2) + s / 3 + 1;
    }
    int G[3];
    for (int i = 0; i < 3; ++i) G[i] = (M[i][3] >= -7 && M[i][3] <= -2) ? M[i][3] : 0;
    int X = 0;
    if (F == 3) X = 49 * G[0] + 7 * G[1] + G[2] + 400 * L + 399;
    if (F >= 4) X = G[1] + 25 * ((G[2] + 7) / 2) + 1000 * tp + 100 * L + 5 * G[0] + 4 * M[0][1] + 2 * M[1][1] + 42;
    if (F == 5) X = 100 * t + 3000 + M[1][0] + M[2][0] + M[0][1];
    if (t == 11) X = 4 * M[0][1] + 2 * M[1][1] + M[2][1];
    r.special = X;

    // Stage D: the generators' translations.
    int S[3] = {0, 0, 0};
    bool known[48] = {};
    int list[48];
    int nl = 0;
    for (int k = 0; k < 3 && st.gens[k] != 0; ++k) {
        const int g = st.gens[k] - 1;
        const auto& v = spg::translationVector(codes[k]);
        for (int a = 0; a < 3; ++a) r.trn[g][a] = v[a];
        if (k == 1) {
            const auto& ve = spg::translationVector(e);
            if (F == 6) {
                for (int a = 0; a < 3; ++a) r.trn[g][a] += ve[a];
            } else if (screw42 || fromAxes) {
                for (int a = 0; a < 3; ++a) r.trn[g][a] -= ve[a];
            }
        }
        for (int a = 0; a < 3; ++a) r.trn[g][a] = mod24(r.trn[g][a]);
        if (!screw42 && F <= 3 && L != 5)
            for (int a = 0; a < 3; ++a) S[a] += v[a] / 2;
        if (!known[g]) {
            known[g] = true;
            list[nl++] = g;
        }
    }

    // Stage E: closure.
    while (nl < n) {
        const int before = nl;
        const int end = nl;
        for (int ia = 0; ia < end; ++ia)
            for (int ib = 0; ib < end; ++ib) {
                const int a = list[ia], b = list[ib];
                const int p = r.mult[a][b] - 1;
                if (known[p]) continue;
                for (int c = 0; c < 3; ++c) {
                    int v = r.trn[a][c];
                    for (int d = 0; d < 3; ++d) v += r.rot[a][c][d] * r.trn[b][d];
                    r.trn[p][c] = mod24(v);
                }
                known[p] = true;
                list[nl++] = p;
            }
        if (nl == before) return r;  // the generators do not give the whole group
    }

    // Stage F: origin.
    if (shiftFlag != 0) {
        for (int a = 0; a < 3; ++a) S[a] = shiftIn[a];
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
        std::memcpy(r.origintext, txt.data(), 33);
    }
    if (int ov = spg::originVector(X); ov != 0) {
        const auto& v = spg::translationVector(ov);
        for (int a = 0; a < 3; ++a) S[a] += v[a];
    }
    for (int op = 0; op < n; ++op)
        for (int c = 0; c < 3; ++c) {
            int v = r.trn[op][c] - S[c];
            for (int d = 0; d < 3; ++d) v += r.rot[op][c][d] * S[d];
            r.trn[op][c] = mod24(v);
        }
    for (int a = 0; a < 3; ++a) r.shift[a] = S[a];
    // A centrosymmetric group is kept as its first half, the second half
    // being the first times -1, which needs the inversion at the origin: an
    // origin shift that moves it away would describe another group.
    if (centro) {
        const int* ti = r.trn[n / 2];
        int cv0[4][3];
        const int nc0 = centring(sym[0], cv0);
        bool onLattice = false;
        for (int c = 0; c < nc0; ++c)
            if (ti[0] == cv0[c][0] && ti[1] == cv0[c][1] && ti[2] == cv0[c][2]) onLattice = true;
        if (!onLattice) return r;
    }

    // Stage G: reduction by the centring vectors.
    int cv[4][3];
    const int ncv = centring(sym[0], cv);
    if (ncv > 1)
        for (int op = 0; op < n; ++op) {
            // Each accepted vector moves the translation itself; the next
            // vector is tried on the moved one.
            int limit = 72;
            for (int c = 0; c < ncv; ++c) {
                int u[3], sum = 0;
                for (int a = 0; a < 3; ++a) {
                    u[a] = mod24(r.trn[op][a] + cv[c][a]);
                    sum += u[a];
                }
                if (sum < limit) {
                    for (int a = 0; a < 3; ++a) r.trn[op][a] = u[a];
                    limit = sum;
                }
            }
        }

    // Stage I, first steps: the seminvariant code and its selector.
    int sc = spg::semcodeOfType(t);
    if (F == 6 && L == 5) sc = 8;
    if (L == 5 && (t == 11 || t == 29 || t == 30)) sc = 17;
    if (L == 6 && (t == 12 || t == 16)) sc = 18;
    if (L == 7 && (t == 37 || t == 21 || t == 40)) sc = 14;
    r.semcode = sc;
    r.semsel = spg::seminvariantSelector(sc);

    r.type = t;
    r.family = F;
    r.lattice = L;
    r.acentric = centro ? 0 : 1;
    r.nops = n;
    r.status = 0;
    return r;
}

}  // namespace zix::crystal
