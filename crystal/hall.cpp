/*
 * Expands Hall symbols into sorted lists of symmetry operators, and works back from a group's
 * operators to a symbol that generates them. hallOperators reads the lattice letter and rotation
 * tokens into generators, multiplies them out with closure and applies the origin shift to the
 * finished group. settingNames takes the table's symbol for a group, searches the 24 x 24 x 24
 * origin shifts for one that fits, and reads its result back through hallOperators. The lists must
 * stay sorted and free of duplicates, because settingNames compares them whole and searches them
 * by bisection.
 */
#include "crystal/hall.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <numeric>
#include <optional>

namespace zix::crystal {

namespace {

using Rot = std::array<int, 9>;
using Vec = std::array<int, 3>;

constexpr Rot kIdentity = {1, 0, 0, 0, 1, 0, 0, 0, 1};

// The second remainder brings negative values into 0..23: -6 % 24 is -6, which becomes 18.
// Equality of operators relies on translations reduced this way.
int mod24(int v) { return ((v % 24) + 24) % 24; }

// Applies b first, then a: rotation Ra Rb, translation ta + Ra tb. For P 2ac 2ab, the two-fold
// about z with t = (12, 0, 12) times the two-fold about x with t = (12, 12, 0) gives t = (0, -12,
// 12), stored as (0, 12, 12).
HallOp product(const HallOp& a, const HallOp& b) {
    HallOp c;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            int s = 0;
            for (int k = 0; k < 3; ++k) s += a.r[static_cast<size_t>(3 * i + k)] * b.r[static_cast<size_t>(3 * k + j)];
            c.r[static_cast<size_t>(3 * i + j)] = s;
        }
        int t = a.t[static_cast<size_t>(i)];
        for (int k = 0; k < 3; ++k) t += a.r[static_cast<size_t>(3 * i + k)] * b.t[static_cast<size_t>(k)];
        c.t[static_cast<size_t>(i)] = mod24(t);
    }
    return c;
}

// The closure of the generators (at most 192 operators; empty beyond).
std::vector<HallOp> closure(const std::vector<HallOp>& gens) {
    std::vector<HallOp> group = {HallOp{kIdentity, {0, 0, 0}}};
    // The list grows while it is walked, so each new operator is multiplied by every generator in
    // its turn. An index survives the reallocation in push_back where an iterator would not.
    // Inverses need no step of their own, since the powers of an element of a finite group reach
    // its inverse.
    for (size_t i = 0; i < group.size(); ++i)
        for (const HallOp& g : gens) {
            const HallOp p = product(group[i], g);
            if (std::find(group.begin(), group.end(), p) == group.end()) {
                // 192 is 48 rotations times the four lattice points of an F cell. The bound also
                // stops generators that never close.
                if (group.size() >= 192) return {};
                group.push_back(p);
            }
        }
    std::sort(group.begin(), group.end());
    return group;
}

// The zero translation is left out, so P gives an empty list. For R, (2/3, 1/3, 1/3) is (16, 8,
// 8), and its double reduces to (8, 16, 16).
std::vector<Vec> centring(char l) {
    switch (l) {
        case 'A': return {{0, 12, 12}};
        case 'B': return {{12, 0, 12}};
        case 'C': return {{12, 12, 0}};
        case 'I': return {{12, 12, 12}};
        case 'R': return {{16, 8, 8}, {8, 16, 16}};
        case 'F': return {{0, 12, 12}, {12, 0, 12}, {12, 12, 0}};
        default: return {};
    }
}

// Rotation of order n about x, y or z (axis 0, 1, 2).
std::optional<Rot> principal(int axis, int n) {
    // Indexed by the order n; entries 0 and 5 are placeholders that the range test below never
    // lets out. The x and y tables are this one with the axes permuted cyclically.
    static const Rot z[7] = {{}, kIdentity, {-1, 0, 0, 0, -1, 0, 0, 0, 1}, {0, -1, 0, 1, -1, 0, 0, 0, 1},
                             {0, -1, 0, 1, 0, 0, 0, 0, 1}, {}, {1, -1, 0, 1, 0, 0, 0, 0, 1}};
    static const Rot x[7] = {{}, kIdentity, {1, 0, 0, 0, -1, 0, 0, 0, -1}, {1, 0, 0, 0, 0, -1, 0, 1, -1},
                             {1, 0, 0, 0, 0, -1, 0, 1, 0}, {}, {1, 0, 0, 0, 1, -1, 0, 1, 0}};
    static const Rot y[7] = {{}, kIdentity, {-1, 0, 0, 0, 1, 0, 0, 0, -1}, {-1, 0, 1, 0, 1, 0, -1, 0, 0},
                             {0, 0, 1, 0, 1, 0, -1, 0, 0}, {}, {0, 0, 1, 0, 1, 0, -1, 0, 1}};
    if (n < 1 || n > 6 || n == 5) return std::nullopt;
    const Rot* t = axis == 0 ? x : axis == 1 ? y : z;
    return t[n];
}

// A two-fold axis along a face diagonal ' or " next to the principal axis.
Rot diagonal(int principalAxis, bool prime) {
    if (principalAxis == 0) return prime ? Rot{-1, 0, 0, 0, 0, -1, 0, -1, 0} : Rot{-1, 0, 0, 0, 0, 1, 0, 1, 0};
    if (principalAxis == 1) return prime ? Rot{0, 0, -1, 0, -1, 0, -1, 0, 0} : Rot{0, 0, 1, 0, -1, 0, 1, 0, 0};
    // About z, the single prime maps x, y, z to -y, -x, -z and keeps the direction (1, -1, 0),
    // while the double prime maps to y, x, -z and keeps (1, 1, 0).
    return prime ? Rot{0, -1, 0, -1, 0, 0, 0, 0, -1} : Rot{0, 1, 0, 1, 0, 0, 0, 0, -1};
}

// A fraction "1/4", "-1/8" or "1" in twenty-fourths.
std::optional<int> fraction24(std::string_view s) {
    if (s.empty()) return std::nullopt;
    const size_t slash = s.find('/');
    const std::string num(s.substr(0, slash));
    const std::string den = slash == std::string_view::npos ? "1" : std::string(s.substr(slash + 1));
    char* end = nullptr;
    const long n = std::strtol(num.c_str(), &end, 10);
    if (*end != '\0' || num.empty() || num == "+" || num == "-") return std::nullopt;
    const long d = std::strtol(den.c_str(), &end, 10);
    // An empty denominator reads as 0 and fails here. The denominator must divide 24 to keep the
    // result whole: 1/8 gives 3, but 1/5 is refused.
    if (*end != '\0' || d <= 0 || 24 % d != 0) return std::nullopt;
    return static_cast<int>(n * (24 / d));
}

// The origin shift of a change of basis, in twenty-fourths.
std::optional<Vec> shiftOf(std::string_view text) {
    std::string s;
    for (char c : text)
        if (c != ' ' || (!s.empty() && s.back() != ' ')) s += c;
    while (!s.empty() && s.back() == ' ') s.pop_back();
    Vec v{};
    if (s.find(',') == std::string::npos) {  // three numbers in twelfths
        size_t p = 0;
        for (int i = 0; i < 3; ++i) {
            const size_t e = s.find(' ', p);
            const std::string f = s.substr(p, e == std::string::npos ? std::string::npos : e - p);
            char* end = nullptr;
            const long n = std::strtol(f.c_str(), &end, 10);
            if (f.empty() || *end != '\0') return std::nullopt;
            v[static_cast<size_t>(i)] = static_cast<int>(2 * n);
            if (i < 2 && e == std::string::npos) return std::nullopt;
            p = e + 1;
        }
        return v;
    }
    s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
    size_t p = 0;
    for (int i = 0; i < 3; ++i) {
        const size_t e = s.find(',', p);
        if ((i < 2) != (e != std::string::npos)) return std::nullopt;
        std::string f = s.substr(p, e == std::string::npos ? std::string::npos : e - p);
        const char axis = "xyz"[i];
        const size_t a = f.find(axis);
        // The axis letter must stand in its own place with coefficient +1, so "-x" and "2x" fail.
        // Removing it with any plus sign before it leaves the bare shift: "x+1/4" leaves "+1/4"
        // and "1/4+x" leaves "1/4".
        if (a == std::string::npos || (a > 0 && f[a - 1] != '+')) return std::nullopt;
        f.erase(a > 0 ? a - 1 : a, a > 0 ? 2 : 1);
        if (f.find_first_of("xyz") != std::string::npos) return std::nullopt;  // not a pure shift
        if (!f.empty()) {
            const std::optional<int> t = fraction24(f[0] == '+' ? f.substr(1) : f);
            if (!t) return std::nullopt;
            v[static_cast<size_t>(i)] = *t;
        }
        p = e + 1;
    }
    return v;
}

// An operator under the change of basis x' = x + v: t' = t + v - R v.
HallOp movedOp(const HallOp& o, const Vec& v) {
    // Follows from putting x = x' - v into R x + t and adding v. A pure translation is unchanged
    // because R v equals v; an inversion at the origin moved by (6, 6, 6) gets t = (12, 12, 12).
    HallOp m = o;
    for (int i = 0; i < 3; ++i) {
        int rv = 0;
        for (int k = 0; k < 3; ++k) rv += o.r[static_cast<size_t>(3 * i + k)] * v[static_cast<size_t>(k)];
        m.t[static_cast<size_t>(i)] = mod24(o.t[static_cast<size_t>(i)] + v[static_cast<size_t>(i)] - rv);
    }
    return m;
}

// The operators under the change of basis x' = x + v, sorted.
std::vector<HallOp> moved(const std::vector<HallOp>& ops, const Vec& v) {
    std::vector<HallOp> out;
    for (const HallOp& o : ops) out.push_back(movedOp(o, v));
    std::sort(out.begin(), out.end());
    return out;
}

std::string fractionText(int t24) {
    const int g = std::gcd(std::abs(t24), 24);
    return std::to_string(std::abs(t24) / g) + "/" + std::to_string(24 / g);
}

// "(x+1/4,y-1/4,z)": the change of basis x' = x + v.
std::string shiftText(const Vec& v) {
    std::string s = "(";
    for (int i = 0; i < 3; ++i) {
        int w = mod24(v[static_cast<size_t>(i)]);
        // The shorter way round the cell is written: 18 becomes -6 and prints as -1/4, while 12
        // stays +1/2.
        if (w > 12) w -= 24;
        if (i) s += ",";
        s += "xyz"[i];
        if (w != 0) s += (w < 0 ? "-" : "+") + fractionText(w);
    }
    return s + ")";
}

}  // namespace

// Text that cannot be read gives an empty list, which no valid symbol can produce, since a group
// holds at least the identity.
std::vector<HallOp> hallOperators(std::string_view hall) {
    std::string body(hall);
    std::optional<Vec> shift = Vec{};
    const size_t open = body.find('(');
    if (open != std::string::npos) {
        const size_t close = body.find(')', open);
        if (close == std::string::npos || body.find_first_not_of(' ', close + 1) != std::string::npos) return {};
        shift = shiftOf(std::string_view(body).substr(open + 1, close - open - 1));
        if (!shift) return {};
        body.resize(open);
    }
    std::vector<std::string> tokens;
    for (size_t p = body.find_first_not_of(' '); p != std::string::npos; p = body.find_first_not_of(' ', p)) {
        const size_t e = body.find(' ', p);
        tokens.push_back(body.substr(p, e == std::string::npos ? std::string::npos : e - p));
        p = e;
    }
    if (tokens.empty()) return {};
    std::vector<HallOp> gens;
    std::string lattice = tokens[0];
    if (lattice[0] == '-') {
        gens.push_back(HallOp{{-1, 0, 0, 0, -1, 0, 0, 0, -1}, {0, 0, 0}});
        lattice.erase(0, 1);
    }
    if (lattice.size() != 1 || std::string("PABCIRF").find(static_cast<char>(std::toupper(lattice[0]))) == std::string::npos)
        return {};
    for (const Vec& c : centring(static_cast<char>(std::toupper(lattice[0])))) gens.push_back(HallOp{kIdentity, c});
    int previousN = 0, previousAxis = 2;
    for (size_t m = 1; m < tokens.size(); ++m) {
        const std::string& tok = tokens[m];
        size_t i = 0;
        const bool improper = tok[i] == '-';
        if (improper) ++i;
        if (i >= tok.size() || !std::isdigit(static_cast<unsigned char>(tok[i]))) return {};
        const int n = tok[i++] - '0';
        int axis = -1;  // 0 x, 1 y, 2 z, 3 ', 4 ", 5 *
        int screw = 0;
        Vec t{};
        for (; i < tok.size(); ++i) {
            const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(tok[i])));
            switch (c) {
                case 'x': axis = 0; break;
                case 'y': axis = 1; break;
                case 'z': axis = 2; break;
                case '\'': axis = 3; break;
                case '"': axis = 4; break;
                case '*': axis = 5; break;
                case 'a': t[0] += 12; break;
                case 'b': t[1] += 12; break;
                case 'c': t[2] += 12; break;
                case 'n': t = {t[0] + 12, t[1] + 12, t[2] + 12}; break;
                case 'u': t[0] += 6; break;
                case 'v': t[1] += 6; break;
                case 'w': t[2] += 6; break;
                case 'd': t = {t[0] + 6, t[1] + 6, t[2] + 6}; break;
                default:
                    if (c >= '1' && c <= '5') {
                        // The digit is only noted here, because the axis it acts along may be
                        // named later in the token or come from the defaults below.
                        screw = c - '0';
                        break;
                    }
                    return {};
            }
        }
        // An axis left out follows from the token's position: the first lies along z, a second
        // two-fold along x, or along the single-prime diagonal after a three-fold or six-fold, and
        // a third three-fold along the body diagonal. P 2ac 2ab thus takes z, then x.
        if (axis < 0) {
            if (m == 1) axis = 2;
            else if (m == 2 && n == 2) axis = (previousN == 3 || previousN == 6) ? 3 : 0;
            else if (m == 3 && n == 3) axis = 5;
            else if (n == 1) axis = 2;
            else return {};
        }
        Rot r;
        if (axis <= 2) {
            const std::optional<Rot> p = principal(axis, n);
            if (!p) return {};
            r = *p;
            // A screw digit s moves s/n of a cell along the axis: 24 * 1 / 2 = 12 for "21" and 24
            // * 1 / 6 = 4 for "61". The orders principal accepts all divide 24, so the division is
            // exact.
            if (screw > 0) t[static_cast<size_t>(axis)] += 24 * screw / n;
        } else if (axis == 5) {
            if (n != 3) return {};
            r = {0, 0, 1, 1, 0, 0, 0, 1, 0};
        } else {
            if (n != 2) return {};
            r = diagonal(previousAxis, axis == 3);
        }
        if (improper)
            for (int& e : r) e = -e;
        gens.push_back(HallOp{r, {mod24(t[0]), mod24(t[1]), mod24(t[2])}});
        previousN = n;
        if (axis <= 2 && m == 1) previousAxis = axis;
    }
    std::vector<HallOp> ops = closure(gens);
    if (ops.empty()) return {};
    return moved(ops, *shift);
}

std::vector<HallOp> groupOperators(const lists::SpaceGroup& g) {
    std::vector<HallOp> out;
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(lists::latticeLetter(g.lattice))));
    std::vector<Vec> cents = {Vec{}};
    for (const Vec& c : centring(letter)) cents.push_back(c);
    for (int op = 0; op < g.nopall; ++op)
        for (const Vec& c : cents) {
            HallOp o;
            for (int i = 0; i < 3; ++i) {
                for (int j = 0; j < 3; ++j) o.r[static_cast<size_t>(3 * i + j)] = g.rot[op][i][j];
                o.t[static_cast<size_t>(i)] = mod24(g.trn24[op][i] + c[static_cast<size_t>(i)]);
            }
            out.push_back(o);
        }
    std::sort(out.begin(), out.end());
    // unique drops only neighbours, so the sort must come first. Repeats would upset the count
    // comparison in settingNames.
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

SettingNames settingNames(const lists::SpaceGroup& g) {
    // Exactly 16 characters are taken, without relying on a terminating zero. In an all-blank
    // field find_last_not_of gives npos, npos + 1 wraps to 0, and the symbol becomes empty.
    std::string symbol(g.symbol, 16);
    symbol.erase(symbol.find_last_not_of(' ') + 1);
    for (char& c : symbol) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::vector<HallEntry>& table = hallTable();
    const auto entry = std::find_if(table.begin(), table.end(), [&](const HallEntry& e) { return symbol == e.symbol; });
    if (entry == table.end()) return {};
    const std::vector<HallOp> ops = groupOperators(g);
    std::string base = entry->hall;
    const size_t open = base.find('(');
    std::optional<Vec> v = Vec{};
    if (open != std::string::npos) {
        const size_t close = base.find(')', open);
        v = close == std::string::npos ? std::nullopt : shiftOf(std::string_view(base).substr(open + 1, close - open - 1));
        base.resize(open);
    }
    while (!base.empty() && base.back() == ' ') base.pop_back();
    const std::vector<HallOp> reference = hallOperators(base);
    // An origin shift never changes the number of operators, so unequal counts rule out a match
    // before the search.
    if (!v || reference.empty() || reference.size() != ops.size()) return {};
    // The smallest origin shift w (x' = x + w) that moves the reference
    // operators onto the group's.
    std::optional<Vec> best;
    int bestCost = 0;
    for (int a = 0; a < 24; ++a)
        for (int b = 0; b < 24; ++b)
            for (int c = 0; c < 24; ++c) {
                const Vec w = {a, b, c};
                int cost = 0;
                // Distance is measured round the cell, so 18 costs 6, the same as a shift of -6.
                // Only a lower cost replaces best, so the first of equals stays.
                for (int k : w) cost += std::min(k, 24 - k);
                if (best && cost >= bestCost) continue;
                bool all = true;
                for (const HallOp& o : reference) {
                    // Testing one direction is enough: the counts are equal and distinct operators
                    // stay distinct when moved, so finding each of them in ops makes the two sets
                    // the same.
                    if (!std::binary_search(ops.begin(), ops.end(), movedOp(o, w))) {
                        all = false;
                        break;
                    }
                }
                if (all) {
                    best = w;
                    bestCost = cost;
                }
            }
    if (!best) return {};
    SettingNames out;
    if (*best == *v) {
        out.hall = entry->hall;
        out.hm = entry->hm;
    } else {
        // A zero shift is written as (x,y,z), which shiftOf reads back as no shift.
        out.hall = base + " " + shiftText(*best);
    }
    // Written only when it reads back as exactly the group's operators.
    if (hallOperators(out.hall) != ops) return {};
    return out;
}

}  // namespace zix::crystal
