// Reading the reference table of tests/crystal/data/spgref.txt (written by
// tools/spg_ref.py) and matching an interpretation to it up to an origin
// shift. Shared by the interpreter and the special-positions tests.
#pragma once

#include <array>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "crystal/spacegroup.h"
#include "crystal/spgtab.h"

namespace zix::testref {

using V3 = std::array<int, 3>;

struct RefOp {
    int r[3][3];
    V3 t;
};

// One line of the table, its fields in file order. An entry of restr pairs a reflection with its
// phase in degrees; an entry of sem holds a vector and a modulus.
struct RefEntry {
    std::string sym;
    int number = 0, standard = 0, order = 0, centric = 0, nlatt = 0;
    std::vector<V3> ltr;
    std::vector<RefOp> ops;
    std::vector<V3> absent;
    std::vector<std::pair<V3, int>> restr;
    std::vector<std::array<int, 4>> sem;
};

// Keeps empty fields: getline yields nothing after a final separator, so that last field is added
// by hand, and "a|b|" gives a, b and an empty string. An empty input gives an empty list.
inline std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::string cur;
    std::istringstream in(s);
    while (std::getline(in, cur, sep)) out.push_back(cur);
    if (!s.empty() && s.back() == sep) out.push_back("");
    return out;
}

inline std::vector<int> ints(const std::string& s) {
    std::vector<int> v;
    for (const std::string& x : split(s, ',')) v.push_back(std::stoi(x));
    return v;
}

// A file that cannot be opened gives an empty list and no error here; the size check in
// TableIsComplete notices it.
inline std::vector<RefEntry> loadReference() {
    std::vector<RefEntry> out;
    std::ifstream in(std::string(ZIX_SOURCE_DIR) + "/tests/crystal/data/spgref.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> f = split(line, '|');
        while (f.size() < 11) f.push_back("");
        RefEntry e;
        e.sym = f[0];
        e.number = std::stoi(f[1]);
        e.standard = std::stoi(f[2]);
        e.order = std::stoi(f[3]);
        e.centric = std::stoi(f[4]);
        e.nlatt = std::stoi(f[5]);
        // The zero vector has to be listed too, even for a primitive cell: inLattice tries just
        // the listed vectors, so an empty list would reject exact matches as well.
        for (const std::string& v : split(f[6], ';')) {
            auto x = ints(v);
            e.ltr.push_back({x[0], x[1], x[2]});
        }
        for (const std::string& v : split(f[7], ';')) {
            auto x = ints(v);
            RefOp op;
            for (int i = 0; i < 9; ++i) op.r[i / 3][i % 3] = x[i];
            op.t = {x[9], x[10], x[11]};
            e.ops.push_back(op);
        }
        if (!f[8].empty())
            for (const std::string& v : split(f[8], ';')) {
                auto x = ints(v);
                e.absent.push_back({x[0], x[1], x[2]});
            }
        if (!f[9].empty())
            for (const std::string& v : split(f[9], ';')) {
                auto x = ints(v);
                e.restr.push_back({{x[0], x[1], x[2]}, x[3]});
            }
        if (!f[10].empty())
            for (const std::string& v : split(f[10], ';')) {
                auto x = ints(v);
                e.sem.push_back({x[0], x[1], x[2], x[3]});
            }
        out.push_back(e);
    }
    return out;
}

// The % operator keeps the sign of the dividend, so 24 is added before the second one: -6 becomes
// 18.
inline int mod24(int v) { return ((v % 24) + 24) % 24; }

inline bool inLattice(const V3& d, const std::vector<V3>& ltr) {
    for (const V3& c : ltr)
        if (mod24(d[0] - c[0]) == 0 && mod24(d[1] - c[1]) == 0 && mod24(d[2] - c[2]) == 0) return true;
    return false;
}

// The reference operator with the rotation of interpreter operator op.
inline const RefOp* refFor(const RefEntry& e, const int r[3][3]) {
    for (const RefOp& o : e.ops)
        if (std::memcmp(o.r, r, sizeof o.r) == 0) return &o;
    return nullptr;
}

// An origin s (twenty-fourths, in reference coordinates) at which the
// interpreter's translations are the reference ones: t = t_ref + R s - s.
inline bool findShift(const RefEntry& e, const crystal::SymbolInterpretation& r, V3& s) {
    // Operators are paired by rotation, since a shift of origin changes translations and leaves
    // rotations alone; their order in the two lists need not agree.
    std::vector<const RefOp*> match(r.group.nopall);
    for (int op = 0; op < r.group.nopall; ++op)
        if ((match[op] = refFor(e, r.group.rot[op])) == nullptr) return false;
    // Several shifts can fit; the first in x, y, z order wins, and the stored table of origins
    // depends on this order.
    for (int sx = 0; sx < 24; ++sx)
        for (int sy = 0; sy < 24; ++sy)
            for (int sz = 0; sz < 24; ++sz) {
                const int sv[3] = {sx, sy, sz};
                bool ok = true;
                for (int op = 0; op < r.group.nopall && ok; ++op) {
                    V3 d;
                    for (int a = 0; a < 3; ++a) {
                        // With t_ref 0, s 6 and a rotation that turns x into -x, v is 0 - 6 - 6 =
                        // -12; a translation of 12 then differs by 24, a whole cell, and fits.
                        int v = match[op]->t[a] - sv[a];
                        for (int b = 0; b < 3; ++b) v += r.group.rot[op][a][b] * sv[b];
                        d[a] = r.group.trn24[op][a] - v;
                    }
                    ok = inLattice(d, e.ltr);
                }
                if (ok) {
                    s = {sx, sy, sz};
                    return true;
                }
            }
    return false;
}

inline int dot(const V3& h, const int* t) { return h[0] * t[0] + h[1] * t[1] + h[2] * t[2]; }

// h R as a row vector.
inline V3 hR(const V3& h, const int r[3][3]) {
    V3 o{};
    for (int j = 0; j < 3; ++j) o[j] = h[0] * r[0][j] + h[1] * r[1][j] + h[2] * r[2][j];
    return o;
}

// h.c must be a whole number of cycles for each centring vector. With C centring (12,12,0), 1 0 0
// gives 12 and is out, 1 1 0 gives 24 and stays.
inline bool allowedByCentring(const V3& h, const std::vector<V3>& ltr) {
    for (const V3& c : ltr)
        if (mod24(dot(h, c.data())) != 0) return false;
    return true;
}

// An operator that maps h onto itself but moves its phase by a fraction of a cycle makes it
// absent. A 2_1 axis along y has translation (0,12,0): 0 1 0 gives 12 and is absent, 0 2 0 gives
// 24 and is not.
inline bool absentByOps(const V3& h, const crystal::SymbolInterpretation& r) {
    for (int op = 0; op < r.group.nopall; ++op)
        if (hR(h, r.group.rot[op]) == h && mod24(dot(h, r.group.trn24[op])) != 0) return true;
    return false;
}

// Restricted phase in degrees mod 180, -1 when h is acentric.
inline int restriction(const V3& h, const crystal::SymbolInterpretation& r) {
    const V3 m = {-h[0], -h[1], -h[2]};
    // When h R = -h, twice the phase is 360 h.t degrees, so the phase is 7.5 times h.t in
    // twenty-fourths; a product of 12 gives 90. Multiplying by 15 before halving keeps even
    // products exact.
    for (int op = 0; op < r.group.nopall; ++op)
        if (hR(h, r.group.rot[op]) == m) return (mod24(dot(h, r.group.trn24[op])) * 15 / 2) % 180;
    return -1;
}

inline bool seminvariantByTable(const V3& h, int semcode) {
    const crystal::spg::Mat3& t = crystal::spg::seminvariantTable(semcode);
    for (int j = 0; j < 3; ++j)
        if ((t[j][0] * h[0] + t[j][1] * h[1] + t[j][2] * h[2]) % 192 != 0) return false;
    return true;
}

// Modulus 0 is handled apart, since % 0 is undefined: (0,1,0) with 0 asks for k = 0, (1,0,0) with
// 2 for even h.
inline bool seminvariantByRef(const V3& h, const RefEntry& e) {
    for (const auto& vm : e.sem) {
        int d = vm[0] * h[0] + vm[1] * h[1] + vm[2] * h[2];
        if (vm[3] == 0 ? d != 0 : d % vm[3] != 0) return false;
    }
    return true;
}

inline int latticePoints(char c) {
    switch (c) {
        case 'p': return 1;
        case 'f': return 4;
        case 'r': return 3;
        default: return 2;
    }
}

// Works on a local copy, cut or blank-padded to 16 characters, so the caller's string stays as it
// is.
inline crystal::SymbolInterpretation decodeSymbol(const std::string& s) {
    std::string w = s;
    w.resize(16, ' ');
    crystal::spgnrm(w.data());
    const int none[3] = {0, 0, 0};
    return crystal::interpretSymbol(w.data(), 0, none);
}

}  // namespace zix::testref
