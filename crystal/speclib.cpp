// Special positions (see speclib.h).
#include "crystal/speclib.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "control/blocks.h"
#include "control/runctl.h"
#include "crystal/spltab.h"
#include "lists/crystal_lists.h"
#include "lists/symmetry.h"
#include "platform/format.h"
#include "platform/units.h"

using zix::control::BlockOwner;
using zix::control::registerBlockReset;
using zix::control::runctl;
using zix::lists::fouprm;
using zix::lists::Lattice;
using zix::lists::latticeIndex;
using zix::lists::SpaceGroup;
using zix::lists::spaceGroup;
using zix::platform::formatText;
using zix::platform::writeFormatted;
using zix::platform::writeLine;

namespace zix::crystal {

// Finds which operators of the space group in place bring an atom back onto itself, and derives
// its averaged position, restriction codes and site symbol from them. spcini must run first: it
// loads the metric, rotation tables, centring vectors and polar code into spcdat, which the
// searches read. sitsym then handles one atom: sitops fills the site record through symop, mindst
// and xdepac, crdrst and uijrst turn that record into codes, and prtrst writes them into rstlin.
// sitsym does not call sitnam, which takes the same record and codes and adds the symbol to that
// line.
SpcDat spcdat;
RstLin rstlin;

// Starting state of the special-position library.
[[maybe_unused]] const bool kResetRegistered = registerBlockReset(BlockOwner::crystal, [] {
    spcdat = SpcDat{};
    rstlin = RstLin{};
});

// The text has a fixed width and no terminating null, so its empty state is 80 blanks.
RstLin::RstLin() { std::memset(text, ' ', sizeof text); }

// Only the flag changes: the old metric and tables stay in use until spcini runs again, and the
// tolerance is kept.
void reloadSiteLibrary() { spcdat.init = -1; }

void setSiteTolerance(double tol) { spcdat.tol = tol; }

// spcini calls this at each load, so a unit set before a load is replaced by the run's listing
// unit.
void setSiteLibraryUnit(int unit) { spcdat.lunit[0] = spcdat.lunit[1] = unit; }

void clearRestrictionLine() { std::memset(rstlin.text, ' ', sizeof rstlin.text); }

namespace {

// The rotation codes come from matcod, which xdepac also applies to the matrix it looks up.
// Centring vectors not set here, such as point 1 of each lattice, stay zero.
void loadTables() {
    for (int t = 1; t <= 32; ++t) spcdat.rotord[t - 1] = spl::rotationOrder(t);
    for (int t = 1; t <= 64; ++t) {
        int m[3][3];
        spl::rotationMatrix(t, m);
        spcdat.rotcod[t - 1] = matcod(m);
    }
    std::memset(spcdat.cen, 0, sizeof spcdat.cen);
    auto set = [](int latt, int p, double x, double y, double z) {
        spcdat.cen[latt - 1][p - 1][0] = x;
        spcdat.cen[latt - 1][p - 1][1] = y;
        spcdat.cen[latt - 1][p - 1][2] = z;
    };
    set(2, 2, 0.0, 0.5, 0.5);
    set(3, 2, 0.5, 0.0, 0.5);
    set(4, 2, 0.5, 0.5, 0.0);
    set(5, 2, 0.5, 0.5, 0.5);
    set(6, 2, 0.5, 0.5, 0.0);
    set(6, 3, 0.0, 0.5, 0.5);
    set(6, 4, 0.5, 0.0, 0.5);
    // The rhombohedral vectors are kept at four decimals, as the library
    // always had them.
    set(7, 2, 0.6666, 0.3333, 0.3333);
    set(7, 3, 0.3333, 0.6666, 0.6666);
}

// The integer rotation of stored operator k (1-based) times sign.
void rotOf(int k, int sign, int m[3][3]) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m[i][j] = sign * spaceGroup().rot[k - 1][i][j];
}

// Indexed by code - 1, in the order of the restriction codes. The coordinate labels start with a
// blank, so their letter is character 1.
const char* const kLabel[9] = {" x", " y", " z", "11", "22", "33", "23", "13", "12"};

}  // namespace

void spcini() {
    // A changed cell or group goes unnoticed here until reloadSiteLibrary has reset the flag.
    if (spcdat.init > 0) return;
    setSiteLibraryUnit(runctl.lstunit);
    constexpr double rad = 3.14159265358979323846 / 180.0;
    const double a = fouprm.cell[0], b = fouprm.cell[1], c = fouprm.cell[2];
    const double al = fouprm.angdeg[0] * rad, be = fouprm.angdeg[1] * rad, ga = fouprm.angdeg[2] * rad;
    // The cross terms already hold their factor 2 and follow the order xy, xz, yz that mindst
    // relies on.
    spcdat.metric[0] = a * a;
    spcdat.metric[1] = b * b;
    spcdat.metric[2] = c * c;
    spcdat.metric[3] = 2.0 * a * b * std::cos(ga);
    spcdat.metric[4] = 2.0 * a * c * std::cos(be);
    spcdat.metric[5] = 2.0 * b * c * std::cos(al);
    loadTables();
    polax();
    spcdat.init = 2;
}

// The origin floats along an axis when each operator leaves that axis as it is. This is tested by
// summing column k over the operators; a centre of symmetry rules it out at once.
void polax() {
    const SpaceGroup& g = spaceGroup();
    if (g.centric != 0) {
        spcdat.polar = 0;
        return;
    }
    int code = 0;
    for (int k = 0; k < 3; ++k) {
        // With the identity and a twofold axis along y, the column sums are 0, 2 and 0 for two
        // operators, which gives code 10.
        int sum = 0;
        for (int op = 0; op < g.nsym; ++op)
            for (int i = 0; i < 3; ++i) sum += g.rot[op][i][k];
        if (sum == g.nsym) code += k == 0 ? 100 : (k == 1 ? 10 : 1);
    }
    spcdat.polar = code;
}

void fltorg() {
    if (spcdat.polar == 0) return;
    char t[4] = "   ";
    if (spcdat.polar / 100 % 10 == 1) t[0] = 'x';
    if (spcdat.polar / 10 % 10 == 1) t[1] = 'y';
    if (spcdat.polar % 10 == 1) t[2] = 'z';
    writeFormatted(spcdat.lunit[0], "(/,' *** warning *** freely floating origin along ',A3,/)", {std::string_view(t, 3)});
}

// k and lp count from 1. The image is not brought back into the cell; mindst takes out the whole
// translations.
void symop(const double pos[3], int k, int sign, double image[3], int lp) {
    // For a centrosymmetric group the sign takes the operator times -1: the
    // inversion stands at the origin, and -R x + t and -(R x + t) differ by
    // 2t, a lattice vector in such a group.
    const SpaceGroup& g = spaceGroup();
    const double(*cen)[3] = spcdat.cen[latticeIndex(g.lattice) - 1];
    for (int i = 0; i < 3; ++i) {
        double v = 0.0;
        for (int j = 0; j < 3; ++j) v += g.rot[k - 1][i][j] * pos[j];
        image[i] = sign * v + g.trn[k - 1][i] + cen[lp - 1][i];
    }
}

// The returned shift leads from pos to the nearest lattice copy of image, so pos + shift is that
// copy.
void mindst(const double pos[3], const double image[3], double& dist, double shift[3]) {
    double f[3], alt[3];
    for (int i = 0; i < 3; ++i) {
        const double d = image[i] - pos[i];
        f[i] = d - std::trunc(d);
        // The second candidate lies one cell away on the other side of zero: a difference of 0.75
        // gives 0.75 and -0.25. In an oblique cell the smallest components need not give the
        // shortest vector, so all eight combinations are measured.
        alt[i] = f[i] > 0.0 ? f[i] - 1.0 : f[i] + 1.0;
    }
    const double* g = spcdat.metric;
    dist = 99999.9;
    for (int comb = 0; comb < 8; ++comb) {
        const double x = (comb & 4) ? alt[0] : f[0];
        const double y = (comb & 2) ? alt[1] : f[1];
        const double z = (comb & 1) ? alt[2] : f[2];
        const double q = g[0] * x * x + g[1] * y * y + g[2] * z * z + g[3] * x * y + g[4] * x * z + g[5] * y * z;
        // Rounding can leave a tiny negative square for coinciding points, which would make the
        // root a NaN.
        const double d = std::sqrt(q > 0.0 ? q : 0.0);
        if (d < dist) {
            dist = d;
            shift[0] = x;
            shift[1] = y;
            shift[2] = z;
        }
    }
}

// Bit k marks a non-zero element and bit k + 9 its minus sign, so matrices of -1, 0 and 1 get
// distinct codes. The identity gives 1 + 16 + 256 = 273.
int matcod(const int mat[3][3]) {
    int code = 0;
    for (int k = 0; k < 9; ++k) {
        const int e = mat[k / 3][k % 3];
        if (e == 1) code += 1 << k;
        if (e == -1) code += (1 << k) + (1 << (k + 9));
    }
    return code;
}

// Needs the tables that spcini loads. A matrix that is not among the 64 types is listed and ends
// in the stop call, as the order lookup needs a type of at least 1.
void xdepac(const int mat[3][3], int& type, int& order) {
    const int code = matcod(mat);
    type = 0;
    for (int t = 1; t <= 64; ++t)
        if (spcdat.rotcod[t - 1] == code) type = t;
    if (type == 0) {
        const int u = spcdat.lunit[0];
        writeLine(u, "stop speclib - xdepac ");
        writeFormatted(u, "(3i4)", {mat[0][0], mat[0][1], mat[0][2], mat[1][0], mat[1][1], mat[1][2], mat[2][0], mat[2][1],
                          mat[2][2]});
        writeFormatted(u, "(i10)", {code});
        spl::stopUnknownRotation();
    }
    // Types 33 to 64 share the orders of types 1 to 32, with a minus sign to mark them improper.
    order = type > 32 ? -spcdat.rotord[type - 33] : spcdat.rotord[type - 1];
}

// Tries each operator, sign and centring point, and keeps those whose image falls within the
// tolerance. The count leaves out the identity, while the order in codes[9] includes it.
void sitops(const double atom[11], double result[11], int codes[10], int& count, int site[144]) {
    for (int i = 0; i < 11; ++i) result[i] = atom[i];
    const double P[3] = {atom[0], atom[1], atom[2]};
    double sum[3] = {P[0], P[1], P[2]};
    count = 0;
    const SpaceGroup& g = spaceGroup();
    const int nsign = g.centric != 0 ? 2 : 1;
    for (int l = 1; l <= g.points(); ++l)
        for (int si = 0; si < nsign; ++si) {
            const int s = si == 0 ? 1 : -1;
            for (int k = 1; k <= g.nsym; ++k) {
                // This combination is the identity, already present through the starting value of
                // sum.
                if (l == 1 && s == 1 && k == 1) continue;
                double img[3], d, delta[3];
                symop(P, k, s, img, l);
                mindst(P, img, d, delta);
                // A site group has at most 48 operators: with a tolerance
                // beyond half the shortest distance between equivalent
                // positions more images would qualify; they are not kept.
                if (d <= spcdat.tol && count < 47) {
                    ++count;
                    site[96 + count - 1] = s * k;
                    // The nearest copy of the image is added, so averaging also works across a
                    // cell edge. With a mirror at x = 0, an atom at 0.01 has delta -0.02, and the
                    // mean of 0.01 and -0.01 is 0.
                    for (int i = 0; i < 3; ++i) sum[i] += P[i] + delta[i];
                }
            }
        }
    for (int i = 1; i <= count; ++i) {
        const int sk = site[96 + i - 1];
        int m[3][3];
        rotOf(std::abs(sk), sk < 0 ? -1 : 1, m);
        int type, order;
        xdepac(m, type, order);
        site[i - 1] = order;
        site[48 + i - 1] = type;
    }
    if (count > 0) {
        for (int i = 0; i < 3; ++i) result[i] = sum[i] / (count + 1);
    } else {
        // In a general position the identity is recorded as the sole entry although count stays 0.
        site[0] = site[48] = site[96] = 1;
    }
    result[10] = 1.0 / (count + 1);
    codes[9] = count + 1;
}

// The codes start as nine free parameters. With mode 1 or less they stay so even on a special
// position, where only the site record, the averaged position and the order are worked out.
int sitsym(int site[144], const double atom[11], double result[11], int codes[10], const std::string& name,
           int serial, int hdrflag, int mode) {
    for (int i = 0; i < 9; ++i) codes[i] = i + 1;
    codes[9] = 1;
    int count = 0;
    sitops(atom, result, codes, count, site);
    if (codes[9] < 2) return 1;
    if (mode <= 1) return -1;
    crdrst(site, count, codes);
    uijrst(site, count, codes);
    if (mode >= 3) prtrst(codes, name, serial, hdrflag);
    return -1;
}

// Applies the site operators to a trial point and sums the images, which projects it onto the
// positions the site allows. Zeros and simple ratios in the sum then show the fixed and linked
// coordinates.
void crdrst(const int site[144], int count, int codes[10]) {
    // None of these values is -1, 1 or 2 times another, so a multiple of one identifies its
    // component.
    const int u[3] = {3, 11, 13};
    int p[3] = {u[0], u[1], u[2]};
    for (int i = 1; i <= count; ++i) {
        const int sk = site[96 + i - 1];
        int m[3][3];
        rotOf(std::abs(sk), sk < 0 ? -1 : 1, m);
        for (int j = 0; j < 3; ++j) {
            if (p[j] == 0) continue;
            p[j] += m[j][0] * u[0] + m[j][1] * u[1] + m[j][2] * u[2];
        }
    }
    // Either all sums are divided or none, to keep their ratios exact. A mirror swapping x and y
    // gives (14, 14, 26), then (7, 7, 13); a site x, 2x, z can give (11, 22, 26), which stays
    // undivided.
    const int g = count + 1;
    bool divisible = true;
    for (int j = 0; j < 3; ++j)
        if (p[j] != 0 && p[j] % g != 0) divisible = false;
    if (divisible)
        for (int j = 0; j < 3; ++j) p[j] /= g;
    // The first non-zero component is made positive, so that the leading parameter carries no
    // minus sign.
    for (int j = 0; j < 3; ++j)
        if (p[j] != 0) {
            if (p[j] < 0)
                for (int k = 0; k < 3; ++k) p[k] = -p[k];
            break;
        }
    // Relations between the components.
    int r[3] = {0, 0, 0};
    static const int bs[3] = {-1, 1, 2};
    for (int i = 0; i < 2; ++i) {
        if (r[i] != 0 || p[i] == 0) continue;
        bool any = false;
        for (int k = i + 1; k < 3; ++k) {
            bool matchK = false;
            for (int b : bs) {
                if (b * p[i] == p[k]) {
                    r[k] = b;
                    r[i] = 1;
                    matchK = true;
                } else if (!matchK && b * p[k] == p[i]) {
                    r[i] = b;
                    r[k] = 1;
                    matchK = true;
                }
            }
            any = any || matchK;
        }
        if (any) {
            // Linked components become multiples of the trial value of the first of them: (7, 7)
            // turns into (3, 3), and (11, 22) into (3, 6).
            int j0 = 0;
            while (r[j0] == 0) ++j0;
            for (int j = 0; j < 3; ++j)
                if (r[j] != 0) p[j] = r[j] * u[j0];
        }
    }
    for (int k = 0; k < 3; ++k) {
        if (p[k] == 0) continue;
        bool known = false;
        for (int b : bs)
            for (int l = 0; l < 3; ++l)
                if (p[k] == b * u[l]) known = true;
        // A value that matches no multiple of a trial value is taken as a free parameter of its
        // own.
        if (!known) p[k] = u[k];
    }
    int c[3];
    for (int k = 0; k < 3; ++k) {
        c[k] = 0;
        if (p[k] == 0) continue;
        for (int l = 0; l < 3; ++l) {
            if (p[k] == u[l]) { c[k] = l + 1; break; }
            if (p[k] == 2 * u[l]) { c[k] = 21 + l; break; }
            if (p[k] == -u[l]) { c[k] = -(l + 1); break; }
        }
    }
    // A minus sign has meaning only beside a component with the plain parameter. For x, -x, z the
    // sums end as (3, -3, -13): -1 stays because code 1 is present, while -3 becomes 3.
    for (int k = 0; k < 3; ++k)
        if (c[k] < 0 && c[k] > -10) {
            bool plus = false;
            for (int j = 0; j < 3; ++j) plus = plus || c[j] == -c[k];
            if (!plus) c[k] = -c[k];
        }
    // An undivided sum leaves z at 26, twice its trial value, which reads as code 23 although z is
    // simply free.
    if (c[2] == 23 || c[2] == -3) c[2] = 3;
    for (int k = 0; k < 3; ++k) codes[k] = c[k];
}

// Sums the tensor transformation over the site group. Each column of A gives one component of the
// summed tensor in terms of the six original ones, so a zero column means a fixed component and
// proportional columns mean linked ones.
void uijrst(const int site[144], int count, int codes[10]) {
    // The identity and the site operators (signs play no part here).
    std::vector<std::array<std::array<int, 3>, 3>> ops;
    ops.push_back({{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}});
    for (int i = 1; i <= count; ++i) {
        int m[3][3];
        // Each term below multiplies two elements of the same matrix, so the sign of the operator
        // cancels.
        rotOf(std::abs(site[96 + i - 1]), 1, m);
        std::array<std::array<int, 3>, 3> a;
        for (int x = 0; x < 3; ++x)
            for (int y = 0; y < 3; ++y) a[x][y] = m[x][y];
        ops.push_back(a);
    }
    int A[6][9];
    for (int e = 0; e < 3; ++e)
        for (int f = 0; f < 3; ++f) {
            int M[3][3] = {};
            for (const auto& R : ops)
                for (int g = 0; g < 3; ++g)
                    for (int k = 0; k < 3; ++k) M[g][k] += R[e][g] * R[f][k];
            const int q = 3 * e + f;
            A[0][q] = M[0][0];
            A[1][q] = M[1][1];
            A[2][q] = M[2][2];
            // The tensor is symmetric, so both off-diagonal terms belong to one component.
            A[3][q] = M[0][1] + M[1][0];
            A[4][q] = M[0][2] + M[2][0];
            A[5][q] = M[1][2] + M[2][1];
        }
    static const int cols[6] = {0, 4, 8, 5, 2, 1};  // U11, U22, U33, U23, U13, U12
    int B[6][6];
    // For a threefold axis along z in family 5, the U11 column is (2, 2, 0, -2, 0, 0) and the U12
    // column half of that. Doubling makes them equal, so they join one set; the factor returns as
    // a half at the end.
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 6; ++c) B[r][c] = A[r][cols[c]] * (spaceGroup().family == 5 && c >= 3 ? 2 : 1);
    int raw[6];
    for (int c = 0; c < 6; ++c) {
        bool zero = true;
        for (int r = 0; r < 6; ++r) zero = zero && B[r][c] == 0;
        // 99 marks a component that is not zero and not yet assigned.
        raw[c] = zero ? 0 : 99;
    }
    // 1 stands for a component linked to no other, so sets of linked components are numbered from
    // 2.
    int G = 1;
    static const int pairs[4][2] = {{1, 1}, {1, 2}, {1, 1}, {2, 1}};
    for (int m = 0; m < 5; ++m) {
        if (raw[m] != 99) continue;
        bool first = true;
        for (int f = m + 1; f < 6; ++f)
            for (int s = -1; s <= 1; s += 2)
                for (const auto& ab : pairs) {
                    const int a = ab[0], b = ab[1];
                    bool all = true;
                    // Tests whether column f is plus or minus one, one half or two times column m,
                    // with integers only.
                    for (int r = 0; r < 6; ++r) all = all && a * B[r][m] == s * b * B[r][f];
                    if (!all) continue;
                    if (first) {
                        ++G;
                        first = false;
                    }
                    raw[m] = G * b;
                    raw[f] = s * G * a;
                }
        if (raw[m] == 99) raw[m] = 1;
    }
    if (raw[5] == 99) raw[5] = 1;
    // F2 and F3 hold the first component met in sets 2 and 3, whose number then names the
    // parameter for the whole set.
    int F2 = 0, F3 = 0;
    int v[6];
    for (int i = 0; i < 6; ++i) {
        const int n = i + 1;
        switch (raw[i]) {
            case 0: v[i] = 0; break;
            case 1: v[i] = n; break;
            case 2: v[i] = F2 != 0 ? F2 : (F2 = n); break;
            case -2: v[i] = F2 != 0 ? -F2 : -(F2 = n); break;
            case 3: v[i] = F3 != 0 ? F3 : (F3 = n); break;
            case -3: v[i] = F3 != 0 ? -F3 : -(F3 = n); break;
            case 6: v[i] = F3 != 0 ? F3 + 20 : (F3 = n) + 20; break;
            default: v[i] = n; break;
        }
    }
    for (int i = 0; i < 6; ++i) {
        int x = v[i];
        // Moves component numbers 1 to 6 onto codes 4 to 9 and keeps the mark for twice: 24
        // becomes 4 + 23 = 27.
        if (x > 9) x = x % 20 + 23;
        else if (x > 0) x += 3;
        else if (x < 0) x -= 3;
        codes[3 + i] = x;
    }
    // U12 tied to a diagonal component is half of it, since its column was doubled above. In the
    // threefold example code 4 becomes 14, half of U11.
    if (codes[8] >= 4 && codes[8] <= 6) codes[8] += 10;
}

void prtrst(const int codes[10], const std::string& name, int serial, int hdrflag) {
    (void)name;
    (void)serial;
    (void)hdrflag;
    // The fields are six characters wide but start four or five columns apart, so they must be
    // written in ascending order, each covering the blank tail of the one before.
    static const int start[9] = {1, 5, 9, 13, 17, 22, 27, 32, 37};
    char text[48];
    std::memset(text, ' ', sizeof text);
    for (int i = 1; i <= 9; ++i) {
        const int c = codes[i - 1];
        // Each field is an internal write of six characters.
        std::string f;
        if (c == 0) {
            f = formatText("(5h  0  )", {});
        } else if (c > 0 && c <= i) {
            // A plain code may name only the component itself or an earlier one; a later one
            // prints as a question mark.
            f = formatText("(1h ,a2,3h   )", {kLabel[c - 1]});
        } else if (c < 0 && c >= -9) {
            if (i <= 3)
                f = formatText("(2h -,a1,2h  )", {kLabel[-c - 1][1]});
            else
                f = formatText("(1h-,a2,2h  )", {kLabel[-c - 1]});
        } else if (c > 10 && c <= 19) {
            f = formatText("(a2,3h/2 )", {kLabel[c - 11]});
        } else if (c > 20 && c <= 29) {
            f = formatText("(a2,3h*2 )", {kLabel[c - 21]});
        } else {
            f = "  ?  ";  // a code no rule describes
        }
        f.resize(6, ' ');
        std::memcpy(text + start[i - 1] - 1, f.data(), 6);
    }
    // The last field ends at character 42, so this fills columns 20 to 61 and leaves the symbol
    // columns alone.
    std::memcpy(rstlin.text + 19, text, 42);
}

// Looks up the symbol by the group order and the classes of the coordinate and displacement codes.
// Where the main table answers 2, the site record decides between the remaining choices.
std::string sitnam(const int site[144], const int codes[10], int flag, int& key) {
    const int m = codes[9];
    // Adding 10 makes negative codes positive, so each code fills two decimal digits: 1, -1, 3
    // packs to 110913.
    auto pack = [](int a, int b, int c) { return 10000 * (a + 10) + 100 * (b + 10) + (c + 10); };
    const int ckey = pack(codes[0], codes[1], codes[2]);
    const int dkey = pack(codes[3], codes[4], codes[5]);
    const int okey = pack(codes[6], codes[7], codes[8]);
    const int c = spl::coordClass(ckey);
    const int u = spl::adpClass(dkey, okey);
    std::string err;
    if (c == 0 || u == 0) {
        err = formatText("(' errore ',10I3,3I8,5X,2I4)", {codes[0], codes[1], codes[2], codes[3], codes[4], codes[5],
                                                         codes[6], codes[7], codes[8], codes[9], ckey, dkey, okey, c, u});
        err.resize(80, ' ');
    }
    key = 10000 * m + 100 * c + u;
    // A rhombohedral lattice has its own number, 7, in the symbol tables, whatever the family.
    int fam = spaceGroup().lattice == Lattice::R ? 7 : spaceGroup().family;
    const int fmain = (key == 11219 || key == 20719) ? 1 : fam;
    std::string sym;
    int ref = spl::mainSymbol(m, c, u, fmain, sym);
    if (ref == 2) {
        int highest = 0, mirrors = 0;
        bool inversion = false;
        // The record leaves out the identity, so it has m - 1 entries; codes[9] must come from the
        // same sitops call.
        for (int i = 0; i < m - 1; ++i) {
            highest = std::max(highest, std::abs(site[i]));
            if (site[i] == -2) ++mirrors;
            if (site[i] == -1) inversion = true;
        }
        ref = spl::secondSymbol(fam, highest, mirrors, m, inversion, sym) ? 1 : 0;
    }
    if (ref == 0) {
        sym = "h.y.s.";
        key = -1;
    }
    sym.resize(6, ' ');
    // Without the flag the shared line stays untouched and a failed class lookup is not listed.
    if (flag != 0) {
        std::memcpy(rstlin.text + 64, sym.data(), 6);
        if (!err.empty()) {
            writeFormatted(spcdat.lunit[0], "(a)", {err});
            writeFormatted(spcdat.lunit[0], "(1h )", {});
        }
    }
    return sym;
}

void noblnk(std::string& text, int length, int& newlen) {
    if (static_cast<int>(text.size()) < length) text.resize(length, ' ');
    std::string work;
    for (int i = 0; i < length; ++i)
        if (text[i] != ' ') work.push_back(text[i]);
    newlen = static_cast<int>(work.size());
    // An entirely blank text is left as it is. Otherwise the part within length is refilled with
    // blanks, and characters beyond it are kept.
    if (newlen == 0) return;
    for (int i = 0; i < length; ++i) text[i] = i < newlen ? work[i] : ' ';
}

}  // namespace zix::crystal
