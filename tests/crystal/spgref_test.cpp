// The interpreter against the reference table of tests/crystal/data/spgref.txt
// (written by tools/spg_ref.py from independent crystallographic tables).
//
// For every symbol of the table the interpreter either refuses it (allowed
// only for non-standard settings) or gives the same group up to a shift of
// origin: same rotations, same translations after the shift (modulo the
// centring vectors), hence the same absences, and the same phase
// restrictions once the shift is accounted for. The seminvariant table of
// the symbol must single out exactly the structure seminvariants.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "crystal/spacegroup.h"
#include "crystal/spgtab.h"

namespace zix {
namespace {

using V3 = std::array<int, 3>;

struct RefOp {
    int r[3][3];
    V3 t;
};

struct RefEntry {
    std::string sym;
    int number = 0, standard = 0, order = 0, centric = 0, nlatt = 0;
    std::vector<V3> ltr;
    std::vector<RefOp> ops;
    std::vector<V3> absent;
    std::vector<std::pair<V3, int>> restr;
    std::vector<std::array<int, 4>> sem;
};

std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::string cur;
    std::istringstream in(s);
    while (std::getline(in, cur, sep)) out.push_back(cur);
    if (!s.empty() && s.back() == sep) out.push_back("");
    return out;
}

std::vector<int> ints(const std::string& s) {
    std::vector<int> v;
    for (const std::string& x : split(s, ',')) v.push_back(std::stoi(x));
    return v;
}

std::vector<RefEntry> loadReference() {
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

int mod24(int v) { return ((v % 24) + 24) % 24; }

bool inLattice(const V3& d, const std::vector<V3>& ltr) {
    for (const V3& c : ltr)
        if (mod24(d[0] - c[0]) == 0 && mod24(d[1] - c[1]) == 0 && mod24(d[2] - c[2]) == 0) return true;
    return false;
}

// The reference operator with the rotation of interpreter operator op.
const RefOp* refFor(const RefEntry& e, const int r[3][3]) {
    for (const RefOp& o : e.ops)
        if (std::memcmp(o.r, r, sizeof o.r) == 0) return &o;
    return nullptr;
}

// An origin s (twenty-fourths, in reference coordinates) at which the
// interpreter's translations are the reference ones: t = t_ref + R s - s.
bool findShift(const RefEntry& e, const SpgResult& r, V3& s) {
    std::vector<const RefOp*> match(r.nops);
    for (int op = 0; op < r.nops; ++op)
        if ((match[op] = refFor(e, r.rot[op])) == nullptr) return false;
    for (int sx = 0; sx < 24; ++sx)
        for (int sy = 0; sy < 24; ++sy)
            for (int sz = 0; sz < 24; ++sz) {
                const int sv[3] = {sx, sy, sz};
                bool ok = true;
                for (int op = 0; op < r.nops && ok; ++op) {
                    V3 d;
                    for (int a = 0; a < 3; ++a) {
                        int v = match[op]->t[a] - sv[a];
                        for (int b = 0; b < 3; ++b) v += r.rot[op][a][b] * sv[b];
                        d[a] = r.trn[op][a] - v;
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

int dot(const V3& h, const int* t) { return h[0] * t[0] + h[1] * t[1] + h[2] * t[2]; }

// h R as a row vector.
V3 hR(const V3& h, const int r[3][3]) {
    V3 o{};
    for (int j = 0; j < 3; ++j) o[j] = h[0] * r[0][j] + h[1] * r[1][j] + h[2] * r[2][j];
    return o;
}

bool allowedByCentring(const V3& h, const std::vector<V3>& ltr) {
    for (const V3& c : ltr)
        if (mod24(dot(h, c.data())) != 0) return false;
    return true;
}

bool absentByOps(const V3& h, const SpgResult& r) {
    for (int op = 0; op < r.nops; ++op)
        if (hR(h, r.rot[op]) == h && mod24(dot(h, r.trn[op])) != 0) return true;
    return false;
}

// Restricted phase in degrees mod 180, -1 when h is acentric.
int restriction(const V3& h, const SpgResult& r) {
    const V3 m = {-h[0], -h[1], -h[2]};
    for (int op = 0; op < r.nops; ++op)
        if (hR(h, r.rot[op]) == m) return (mod24(dot(h, r.trn[op])) * 15 / 2) % 180;
    return -1;
}

bool seminvariantByTable(const V3& h, int semcode) {
    const spg::Mat3& t = spg::semtable(semcode);
    for (int j = 0; j < 3; ++j)
        if ((t[j][0] * h[0] + t[j][1] * h[1] + t[j][2] * h[2]) % 192 != 0) return false;
    return true;
}

bool seminvariantByRef(const V3& h, const RefEntry& e) {
    for (const auto& vm : e.sem) {
        int d = vm[0] * h[0] + vm[1] * h[1] + vm[2] * h[2];
        if (vm[3] == 0 ? d != 0 : d % vm[3] != 0) return false;
    }
    return true;
}

int latticePoints(char c) {
    switch (c) {
        case 'p': return 1;
        case 'f': return 4;
        case 'r': return 3;
        default: return 2;
    }
}

SpgResult decodeSymbol(const std::string& s) {
    std::string w = s;
    w.resize(16, ' ');
    spgnrm(w.data());
    const int none[3] = {0, 0, 0};
    return spgdecode(w.data(), 0, none);
}

class SpgReference : public ::testing::Test {
protected:
    static const std::vector<RefEntry>& ref() {
        static const std::vector<RefEntry> r = loadReference();
        return r;
    }
};

TEST_F(SpgReference, TableIsComplete) {
    const auto& r = ref();
    ASSERT_GT(r.size(), 500u);
    std::map<int, int> standards;
    for (const RefEntry& e : r) standards[e.number] += e.standard;
    EXPECT_EQ(standards.size(), 230u);
    for (const auto& [n, c] : standards) EXPECT_EQ(c, 1) << n;
}

TEST_F(SpgReference, GroupsAgreeUpToOrigin) {
    std::vector<std::string> wrong;
    int refused = 0;
    for (const RefEntry& e : ref()) {
        SpgResult r = decodeSymbol(e.sym);
        if (r.status != 0) {
            if (e.standard) wrong.push_back(e.sym + ": standard symbol refused");
            ++refused;
            continue;
        }
        if (r.nops != e.order || (r.acentric == 0) != (e.centric == 1) || latticePoints(e.sym[0]) != e.nlatt) {
            wrong.push_back(e.sym + ": operator count, centric flag or lattice");
            continue;
        }
        V3 s;
        if (!findShift(e, r, s)) {
            wrong.push_back(e.sym + ": different group");
            continue;
        }
        // Absences and phase restrictions follow from the operators; check
        // them the way the rest of the program uses them.
        std::string why;
        for (int h = -3; h <= 3 && why.empty(); ++h)
            for (int k = -3; k <= 3 && why.empty(); ++k)
                for (int l = -3; l <= 3 && why.empty(); ++l) {
                    const V3 hv = {h, k, l};
                    if (hv == V3{0, 0, 0}) continue;
                    if ((h != 0 ? h : (k != 0 ? k : l)) < 0) continue;
                    if (!allowedByCentring(hv, e.ltr)) continue;
                    bool refAbsent = false;
                    for (const V3& a : e.absent) refAbsent |= a == hv;
                    if (absentByOps(hv, r) != refAbsent) why = "absence of " + std::to_string(h) + " " +
                                                                std::to_string(k) + " " + std::to_string(l);
                }
        for (const auto& [hv, p] : e.restr) {
            const int expect = ((p - 15 * dot(hv, s.data())) % 180 + 360) % 180;
            if (restriction(hv, r) != expect && why.empty())
                why = "phase restriction of " + std::to_string(hv[0]) + " " + std::to_string(hv[1]) + " " +
                      std::to_string(hv[2]);
        }
        if (!why.empty()) wrong.push_back(e.sym + ": " + why);
    }
    std::string all;
    for (const std::string& w : wrong) all += "  " + w + "\n";
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " symbols wrong (" << refused << " refused):\n" << all;
}

TEST_F(SpgReference, SeminvariantTablesSelectTheSeminvariants) {
    std::vector<std::string> wrong;
    for (const RefEntry& e : ref()) {
        if (!e.standard) continue;
        SpgResult r = decodeSymbol(e.sym);
        if (r.status != 0) continue;  // reported by the group test
        std::string why;
        for (int h = -6; h <= 6 && why.empty(); ++h)
            for (int k = -6; k <= 6 && why.empty(); ++k)
                for (int l = -6; l <= 6 && why.empty(); ++l) {
                    const V3 hv = {h, k, l};
                    if (!allowedByCentring(hv, e.ltr) || absentByOps(hv, r)) continue;
                    if (seminvariantByTable(hv, r.semcode) != seminvariantByRef(hv, e))
                        why = std::to_string(h) + " " + std::to_string(k) + " " + std::to_string(l);
                }
        if (!why.empty()) wrong.push_back(e.sym + " (code " + std::to_string(r.semcode) + "): " + why);
    }
    std::string all;
    for (const std::string& w : wrong) all += "  " + w + "\n";
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " groups:\n" << all;
}

}  // namespace
}  // namespace zix
