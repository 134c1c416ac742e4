// Automatic hybridization and the placement of the hydrogen atoms.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "control/runctl.h"
#include "platform/format.h"
#include "refine/cartesian.h"
#include "refine/hydrogen_work.h"

using zix::lists::Fractional;
using zix::lists::Position;
using zix::platform::formatText;
using zix::platform::listDirectedLine;
using zix::control::padded;

namespace zix::refine {
namespace {

constexpr double kDeg = 57.29577951308232;

Vec3 reduce(const Vec3& d) {
    Vec3 r = d;
    for (double& v : r) v -= std::round(v);
    return r;
}

// Element class of a species: 1 b, 2 c, 3 n, 4 o, 5 any other.
int elementClass(const std::string& s) {
    if (s == "b") return 1;
    if (s == "c") return 2;
    if (s == "n") return 3;
    if (s == "o") return 4;
    return 5;
}

// The automatic table of one atom.
struct AutoRow {
    int code = 0;   // negative when determined, -99 no hydrogens
    int n = 0;
    std::array<int, 4> element{};
    std::array<double, 4> d{};
    std::vector<double> angles;  // (1,2), (1,3), ..., (2,3), ...
    int state = 0;
    std::array<int, kMaxNeighbours> hyb{};  // neighbour hybridization digits
};

Vec3 add(const Vec3& a, const Vec3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
Vec3 scale(const Vec3& a, double s) { return {a[0] * s, a[1] * s, a[2] * s}; }
double norm(const Vec3& a) { return std::sqrt(crystal::vdot(a, a)); }
Vec3 cross(const Vec3& a, const Vec3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
// a / |a|, or nothing when a is shorter than tiny.
std::optional<Vec3> unit(const Vec3& a, double tiny = 1e-3) {
    const double n = norm(a);
    if (n < tiny) return std::nullopt;
    return scale(a, 1.0 / n);
}

// The constructions, in Cartesian coordinates with the centre at the origin;
// x1, x2 the frame atoms. Nothing when the frame does not define them.
using Positions = std::optional<std::vector<Vec3>>;

// sp2, two hydrogens at the angle gamma (degrees): the first anti to x2.
Positions hsp2a(const Vec3& x1, const Vec3& x2, double d, double gamma) {
    auto v = unit(scale(x1, -1.0));
    if (!v) return std::nullopt;
    const Vec3 r = crystal::vsub(x2, x1);
    auto w = unit(crystal::vsub(r, scale(*v, crystal::vdot(r, *v))), 1e-2);
    if (!w) return std::nullopt;
    const double half = gamma / 2.0 / kDeg;
    const Vec3 q = scale(*v, d * std::cos(half));
    return std::vector<Vec3>{crystal::vsub(q, scale(*w, d * std::sin(half))), add(q, scale(*w, d * std::sin(half)))};
}

// sp3, two hydrogens beside the neighbours x1 and x2.
Positions hsp3b(const Vec3& x1, const Vec3& x2, double d) {
    auto u1 = unit(x1), u2 = unit(x2);
    if (!u1 || !u2) return std::nullopt;
    auto b = unit(add(*u1, *u2), 1e-2);
    auto nrm = unit(cross(*u1, *u2), 1e-2);
    if (!b || !nrm) return std::nullopt;
    const double half = 109.5 / 2.0 / kDeg;
    const Vec3 base = scale(*b, -d * std::cos(half));
    return std::vector<Vec3>{crystal::vsub(base, scale(*nrm, d * std::sin(half))), add(base, scale(*nrm, d * std::sin(half)))};
}

// sp3, three hydrogens: the first anti to x2 at 109.5 degrees from x1.
Positions hsp3a(const Vec3& x1, const Vec3& x2, double d) {
    Positions first = hsp2a(x1, x2, d, 2.0 * (180.0 - 109.5));
    if (!first) return std::nullopt;
    const Vec3 h1 = (*first)[0];
    Positions rest = hsp3b(x1, h1, d);
    if (!rest) return std::nullopt;
    return std::vector<Vec3>{h1, (*rest)[0], (*rest)[1]};
}

// sp3, one hydrogen: the points at distance d towards the three neighbours
// span a plane; the hydrogen goes on the side away from it, along its
// normal, so that the three angles X-X0-H are equal.
Positions hsp3c(const std::vector<Vec3>& x, double d) {
    std::vector<Vec3> p;
    Vec3 m{};
    for (const Vec3& xk : x) {
        auto u = unit(xk);
        if (!u) return std::nullopt;
        p.push_back(scale(*u, d));
        m = add(m, scale(*u, d / 3.0));
    }
    auto nrm = unit(cross(crystal::vsub(p[0], p[1]), crystal::vsub(p[1], p[2])), 1e-4 * d * d);
    if (!nrm) return std::nullopt;
    // The normal points away from the plane's side of the centre.
    const double side = crystal::vdot(*nrm, m);
    if (std::fabs(side) < 1e-2 * d) return std::nullopt;
    return std::vector<Vec3>{scale(*nrm, side > 0 ? -d : d)};
}

// sp2, one hydrogen on the outer bisector of the two neighbours.
Positions hsp2b(const Vec3& x1, const Vec3& x2, double d) {
    auto u1 = unit(x1), u2 = unit(x2);
    if (!u1 || !u2) return std::nullopt;
    auto b = unit(add(*u1, *u2), 1e-2);
    if (!b) return std::nullopt;
    return std::vector<Vec3>{scale(*b, -d)};
}

// sp, one hydrogen on the line of the neighbour.
Positions hsp1(const Vec3& x1, double d) {
    auto v = unit(scale(x1, -1.0));
    if (!v) return std::nullopt;
    return std::vector<Vec3>{scale(*v, d)};
}

// The code of a boron, nitrogen or oxygen atom before its geometry is
// looked at; false for an oxygen that takes no hydrogen (not bonded to one
// carbon alone).
bool presetCode(const HydrogenWork& w, const std::vector<int>& list, const std::string& sp, int& code, AutoRow& row) {
    if (sp == "b" || sp == "n") {
        const int f = sp == "b" ? 3 : 2;
        const int k = f + 1 - row.n;
        row.code = k <= 0 ? -99 : -(10 * f + k);
        if (code == 0 && k > 0) code = 10 * f + k;
    } else if (sp == "o") {
        if (row.n == 1 && w.entry(list[0]).species == "c") {
            row.code = code;
        } else {
            row.code = -99;
            code = -99;
            row.state = row.n == 2 ? 1 : 2;
            return false;
        }
    }
    return true;
}

// Bond lengths, element classes and the hybridizations the neighbours
// already have, then the bond angles, of atom i.
void measureBonds(const HydrogenWork& w, const std::vector<AutoRow>& t, size_t i, AutoRow& row) {
    const std::vector<int>& list = w.conn.nbr[i];
    const Mat3& g = w.crystal.frame.g;
    std::array<Vec3, 4> v{};
    const size_t m = std::min<size_t>(4, list.size());
    for (size_t j = 0; j < list.size(); ++j) {
        const int e = list[j];
        if (j < 4) {
            v[j] = reduce(crystal::vsub(w.entry(e).x.array(), w.atoms[i].x.array()));
            row.d[j] = std::sqrt(crystal::qform(g, v[j], v[j]));
            row.element[j] = elementClass(w.entry(e).species);
        }
        if (e > 0) {
            const AutoRow& other = t[static_cast<size_t>(e - 1)];
            if (other.code < 0 && other.code > -97 && row.hyb[j] == 0 && other.state >= 1 && other.state <= 3)
                row.hyb[j] = other.state;
        }
    }
    for (size_t j = 0; j < m; ++j)
        for (size_t k = j + 1; k < m; ++k) {
            double den = row.d[j] * row.d[k];
            if (den <= 1e-35) den = 0.00001;
            double c = crystal::qform(g, v[j], v[k]) / den;
            if (c > 1.0 && c < 1.1) c = 1.0;
            if (c < -1.0 && c > -1.1) c = -1.0;
            row.angles.push_back(std::acos(std::clamp(c, -1.0, 1.0)) * kDeg);
        }
}

// A bond too short, or too long between carbon atoms (of the first m):
// no hydrogens, state -1 or -2. True when so.
bool rejectBadBond(AutoRow& row, size_t m) {
    const auto first = row.d.begin(), last = row.d.begin() + static_cast<long>(m);
    const bool anyShort = std::any_of(first, last, [](double d) { return d < 1.08; });
    if (anyShort) {
        row.code = -99;
        row.state = -1;
    } else if (std::any_of(first, last, [](double d) { return d > 1.6; }) &&
               std::all_of(row.element.begin(), row.element.begin() + static_cast<long>(m), [](int e) { return e == 2; })) {
        row.code = -99;
        row.state = -2;
    }
    return row.state < 0;
}

// A carbon with one neighbour: sp3, sp2 or sp from the bond length, the
// neighbour's element and its hybridization.
void classifyTerminalCarbon(AutoRow& row) {
    const double d = row.d[0];
    const int e = row.element[0];
    int& digit = row.hyb[0];
    if (d < 1.08) {
        row.code = -99;
        row.state = -1;
        return;
    }
    if (d > 1.6 && e == 2) {
        row.code = -99;
        row.state = -2;
        return;
    }
    const double lo = e == 5 ? 1.35 : 1.45, hi = e == 5 ? 3.98 : 1.6;
    if ((digit == 0 || digit == 3 || (digit == 2 && e != 4)) && lo < d && d < hi) {
        row.code = -33;
        if (e == 2) digit = d > 1.43 ? 3 : 2;
        return;
    }
    if (((row.state == 0 || row.state == 2) && digit == 2) || (1.23 < d && d <= lo)) {
        if (e == 2 || e == 4) {
            if (digit == 0) digit = 2;
            row.code = -22;
            row.state = 2;
        } else if (e == 1 || e == 3) {
            if (digit == 0) digit = 3;
            row.code = -33;
            row.state = 2;
        }
    }
    if (((row.state == 0 || row.state == 1) && digit == 1) || (d <= 1.23 && e != 4)) {
        if (digit == 0) digit = 1;
        row.code = -11;
        row.state = 1;
    }
}

// A carbon with two neighbours: linear, sp2 or sp3 from the angle, the mean
// bond length and the neighbours' hybridizations.
void classifyChainCarbon(AutoRow& row, size_t m) {
    if (rejectBadBond(row, m)) return;
    const double a = row.angles[0];
    const bool flag = a > 116.0 || (row.d[0] + row.d[1]) / 2.0 < 1.45;
    const int sig = row.hyb[0] + 10 * row.hyb[1];
    if (std::abs(a - 180.0) <= 10.0) {
        row.code = -99;
        row.state = 1;
    }
    if (((row.state == 0 || row.state == 2) && (sig == 22 || sig == 23 || sig == 32)) || flag) {
        row.code = -21;
        if (row.state == 0) row.state = 2;
    }
    if (((row.state == 0 || row.state == 3) && (sig == 22 || sig == 23 || sig == 32 || sig == 33)) || !flag) {
        row.code = -32;
        if (row.state == 0) row.state = 3;
    }
}

// The code and state of a carbon atom with m measured bonds.
void classifyCarbon(AutoRow& row, size_t m) {
    if (row.n == 1) {
        classifyTerminalCarbon(row);
    } else if (row.n == 2) {
        classifyChainCarbon(row, m);
    } else if (row.n == 3) {
        if (rejectBadBond(row, m)) {
        } else if (std::abs(row.angles[0] + row.angles[1] + row.angles[2] - 360.0) > 10.0) {
            row.code = -31;
            row.state = 3;
        } else {
            row.code = -99;
            row.state = 2;
        }
    } else {
        row.code = -99;
        row.state = 3;
    }
}

// Hands the state of atom i to its neighbours' signatures (hydrogens left out).
void passStateToNeighbours(const HydrogenWork& w, std::vector<AutoRow>& t, size_t i) {
    const AutoRow& row = t[i];
    if (row.state < 1 || row.state > 3) return;
    for (int e : w.conn.nbr[i]) {
        if (e <= 0) continue;
        const HydrogenAtom& b = w.atoms[static_cast<size_t>(e - 1)];
        if (b.species == "h" || b.species == "qh") continue;
        const std::vector<int>& theirs = w.conn.nbr[static_cast<size_t>(e - 1)];
        for (size_t p = 0; p < theirs.size() && p < kMaxNeighbours; ++p)
            if (theirs[p] == static_cast<int>(i) + 1 && t[static_cast<size_t>(e - 1)].hyb[p] == 0)
                t[static_cast<size_t>(e - 1)].hyb[p] = row.state;
    }
}

// The carbon atoms whose bonds were too short or too long for hydrogens.
struct BadCarbons {
    std::vector<std::string> tooShort, tooLong;
    std::vector<size_t> failed;
};

// Reports a requested code of atom i that its geometry does not bear out,
// or keeps a carbon with a bad bond for the summary.
void reportDisagreement(HydrogenWork& w, size_t i, int c, const AutoRow& row, BadCarbons& bad) {
    const std::string lab = padded(w.atoms[i].label, 8);
    std::string msg = formatText("(' Atom ',4A2)", {lab.substr(0, 2), lab.substr(2, 2), lab.substr(4, 2), lab.substr(6, 2)});
    int h = std::abs(row.code) / 10;
    if (h == 9) h = row.state;
    bool send = false;
    if (h >= 1 && h <= 3) {
        if (row.n == 1)
            w.listing(formatText("(' the geometry of the atom is:',/,' bond distance ',F5.3,' in agreement with sp',I1,' hybridization.')",
                             {row.d[0], h}));
        else if (row.n == 3)
            w.listing(formatText("(' the geometry of the atom is:',/,' bond distances ',3F6.3,/,'bond angles ',3F7.2,/,' in agreement with sp',I1,' hybridization.')",
                             {row.d[0], row.d[1], row.d[2], row.angles[0], row.angles[1], row.angles[2], h}));
        if (row.n >= 1 && row.n <= 3)
            msg += formatText("(' The geometry of the atom is',' in agreement with sp',I1,' hybridization.')", {h});
        else if (row.n == 0)
            msg += formatText("(' Program can not add hydrogens to a no bonded atom')", {});
        send = true;
    } else if (c / 10 >= 1 && c / 10 <= 3) {
        if (row.state == -1 || row.state == -2) {
            msg += row.state == -1 ? formatText("(' Bond distance too short. ','Wrong generation of H atoms.')", {})
                                   : formatText("(' Bond distance too long. ','Wrong generation of H atoms.')", {});
            w.listing(msg);
            send = true;
        }
    } else {
        if (row.state == -1) bad.tooShort.push_back(padded(w.atoms[i].label, 8));
        if (row.state == -2) bad.tooLong.push_back(padded(w.atoms[i].label, 8));
        if (row.state == -1 || row.state == -2) bad.failed.push_back(i);
    }
    if (send) w.message(msg);
}

// One message for the carbon atoms with a bad bond (the long ones when
// there are any), whose codes become 99.
void reportBadCarbons(HydrogenWork& w, const BadCarbons& bad) {
    if (bad.tooShort.empty() && bad.tooLong.empty()) return;
    const bool isLong = !bad.tooLong.empty();
    const std::vector<std::string>& list = isLong ? bad.tooLong : bad.tooShort;
    std::string labels;
    for (size_t k = 0; k < list.size() && k < 8; ++k) labels += list[k];
    std::string msg;
    if (list.size() == 1)
        msg = isLong ? formatText("(' Atom ',A,' Bond distance too long. ','No generation of H atoms.') ", {labels})
                     : formatText("(' Atom ',A,' Bond distance too short. ','No generation of H atoms.')", {labels});
    else if (list.size() <= 8)
        msg = isLong ? formatText("(I2,' atoms with c-c bond too long ',8A)", {static_cast<int>(list.size()), labels})
                     : formatText("(I2,' atoms with c-c bond too short ',8A)", {static_cast<int>(list.size()), labels});
    else
        msg = isLong ? formatText("('at least',I2,' atoms have c-c bond too long ',8A)", {8, labels})
                     : formatText("('at least',I2,' atoms have c-c bond too short ',8A)", {8, labels});
    w.message(msg);
    for (size_t i : bad.failed) w.codes[i] = 99;
}

}  // namespace

void hybaut(HydrogenWork& w) {
    const size_t n = w.atoms.size();
    std::vector<AutoRow> t(n);
    // 1. Each atom's code and state from its species and geometry.
    for (size_t i = 0; i < n; ++i) {
        const std::vector<int>& list = w.conn.nbr[i];
        const std::string& sp = w.atoms[i].species;
        AutoRow& row = t[i];
        row.n = static_cast<int>(list.size());
        if (list.empty() || (sp != "b" && sp != "c" && sp != "n" && sp != "o")) continue;
        if (!presetCode(w, list, sp, w.codes[i], row)) continue;
        measureBonds(w, t, i, row);
        if (sp == "c") classifyCarbon(row, std::min<size_t>(4, list.size()));
        passStateToNeighbours(w, t, i);
    }

    // 2. Reports where a requested code disagrees, and the codes of the
    // automatic atoms.
    BadCarbons bad;
    for (size_t i = 0; i < n; ++i) {
        const int c = w.codes[i];
        const AutoRow& row = t[i];
        if (((c > 0 && c < 97) || (c == 0 && row.code == -99 && row.state <= 0)) && std::abs(row.code) != c)
            reportDisagreement(w, i, c, row, bad);
        if (w.codes[i] == 0) w.codes[i] = std::abs(row.code);
    }
    reportBadCarbons(w, bad);
}

void hplace(HydrogenWork& w, HydrogenResult& out) {
    const Mat3& g = w.crystal.frame.g;
    const CartesianFrame cart(g);
    const int start = static_cast<int>(w.atoms.size());
    std::vector<char> isNew(w.atoms.size(), 0);
    int appended = 0;
    double serial = w.params.firstSerial;
    const double d = w.params.distance;
    for (int i = 0; i < start; ++i) {
        const size_t ui = static_cast<size_t>(i);
        const int c = std::abs(w.codes[ui]);
        const std::vector<int> list = w.conn.nbr[ui];
        const int n = static_cast<int>(list.size());
        if (c == 0 || c > 97 || n == 0) continue;
        const int h = c / 10, m = c % 10;
        if (m == 0) continue;
        const HydrogenAtom centre = w.atoms[ui];
        const int cserial = static_cast<int>(std::lround(centre.serial));
        if (h + 1 - n != m)
            w.listing(listDirectedLine({"The number of H atoms requested is not in ", " agreement with the assigned hybridization."}));
        const std::vector<int>& old = w.conn.oldH[ui];
        const bool reuse = static_cast<int>(old.size()) >= m;
        const double savedSerial = serial;
        if (reuse) serial = w.atoms[static_cast<size_t>(old[0] - 1)].serial;
        const std::string& sp = centre.species;
        if (sp != "c" && sp != "n" && sp != "b" && sp != "o") {
            serial = reuse ? savedSerial : serial;
            continue;
        }
        // Frame atoms, Cartesian, relative to the centre.
        auto rel = [&](const Fractional& x, const Fractional& from) {
            return cart.cart(Fractional(reduce(crystal::vsub(x.array(), from.array())))).array();
        };
        auto undefinedFrame = [&]() {
            const std::string t = formatText("(' Warning : Atom ',A2,I3,' its neighbours do not define',' the positions of H atoms.')",
                                         {speciesWord(sp), cserial});
            w.listing(t);
            w.message(t);
        };
        const bool needX1Neighbours = h == 1 || (h == 2 && m == 2) || (h == 3 && m == 3);
        if (needX1Neighbours && list[0] < 0) {
            const HydrogenAtom& img = w.entry(list[0]);
            const int is = static_cast<int>(std::lround(img.serial));
            if (h == 1) {
                w.listing(formatText("(' Warninig : Atom ',A2,I3,' program can not',' generate acetylene H atoms.',/)", {speciesWord(img.species), is}));
                w.message(formatText("(' Warning : Atom ',A2,I3,' program can not',' generate acetylene H atoms.') ", {speciesWord(img.species), is}));
            } else if (h == 2) {
                w.listing(formatText("(' Warninig : Atom ',A2,I3,' program can not',' generate ethylene H atoms.',/)", {speciesWord(img.species), is}));
                w.message(formatText("(' Warning : Atom ',A2,I3,' program can not',' generate ethylene H atoms.')", {speciesWord(img.species), is}));
            } else {
                w.message(formatText("(' Warning : Atom ',A2,I3,' program can not',' generate ethane H atoms.')", {speciesWord(img.species), is}));
            }
            if (reuse) serial = savedSerial;
            continue;
        }
        const Vec3 x1 = rel(w.entry(list[0]).x, centre.x);
        std::optional<Vec3> x2;  // the first other neighbour of X1, when the rule needs it
        if (needX1Neighbours && h != 1) {
            const int e1 = list[0];
            for (int e : w.conn.nbr[static_cast<size_t>(e1 - 1)]) {
                if (e == i + 1) continue;
                const HydrogenAtom& b = w.entry(e);
                if (b.species == "h" || b.species == "qh") continue;
                const Vec3 x1frac = w.entry(e1).x.array();
                x2 = add(x1, cart.cart(Fractional(reduce(crystal::vsub(b.x.array(), x1frac)))).array());
                break;
            }
        }
        Positions pos;
        if (h == 1) {
            pos = hsp1(x1, d);
        } else if (h == 2 && m == 2) {
            if (x2) pos = hsp2a(x1, *x2, d, 120.0);
        } else if (h == 2 && m == 1) {
            if (n >= 2) pos = hsp2b(x1, rel(w.entry(list[1]).x, centre.x), d);
        } else if (h == 3 && m == 3) {
            if (x2) pos = hsp3a(x1, *x2, d);
        } else if (h == 3 && m == 2) {
            if (n >= 2) pos = hsp3b(x1, rel(w.entry(list[1]).x, centre.x), d);
        } else if (h == 3 && m == 1) {
            if (n >= 3) pos = hsp3c({x1, rel(w.entry(list[1]).x, centre.x), rel(w.entry(list[2]).x, centre.x)}, d);
        }
        if (!pos || static_cast<int>(pos->size()) < m) {
            undefinedFrame();
            if (reuse) serial = savedSerial;
            continue;
        }
        // B of the centre (the equivalent isotropic value of an anisotropic atom).
        double bc = centre.u[0];
        if (centre.u[5] > 0.0)
            bc = 4.0 / 3.0 *
                 (g[0] * centre.u[0] + g[1] * centre.u[1] + g[2] * centre.u[2] + g[4] * centre.u[3] +
                  g[5] * centre.u[4] + g[8] * centre.u[5]);
        const double bh = w.params.b != 0.0 ? w.params.b : bc;
        const char* kind = h == 3 ? "sp3" : h == 2 ? "sp2" : "sp1";
        w.listing(formatText("(/,' Atom ',A2,'(',I4,')',I2,' H-atom(s) bonded to a ',A,' atom ')", {speciesWord(sp), cserial, m, kind}));
        for (int k = 0; k < m; ++k) {
            HydrogenAtom a;
            a.species = "h";
            a.serial = serial;
            a.x = Fractional(add(centre.x.array(), cart.frac(Position((*pos)[static_cast<size_t>(k)])).array()));
            a.u[0] = bh;
            // A hydrogen shares its carrier's site: on a carrier of
            // occupancy 1/m (an m-fold site) each of the m hydrogens that
            // the site's symmetry maps onto one another counts 1/m.
            a.occupancy = centre.occupancy > 0.0 && centre.occupancy < 1.0 ? centre.occupancy : 1.0;
            a.label = hydrogenLabel(static_cast<int>(std::lround(serial)));
            w.listing(formatText("(5X,A2,10F10.5)", {w.params.name, serial, a.x[0], a.x[1], a.x[2], bh}));
            serial += 1.0;
            int number = 0;
            if (reuse) {
                number = old[static_cast<size_t>(k)];
                w.atoms[static_cast<size_t>(number - 1)] = a;
                isNew[static_cast<size_t>(number - 1)] = 1;
            } else {
                w.atoms.push_back(a);
                isNew.push_back(1);
                w.codes.push_back(99);
                w.conn.nbr.emplace_back();
                w.conn.oldH.emplace_back();
                number = static_cast<int>(w.atoms.size());
                ++appended;
            }
            w.conn.nbr[ui].push_back(number);
            w.conn.nbr[static_cast<size_t>(number - 1)] = {i + 1};
            ++out.placed;
        }
        if (reuse) serial = savedSerial;
        if (start + appended >= kHydrogenAtomLimit) {
            const std::string lab = padded(centre.label, 8);
            const std::string t = formatText("('Not enough room for H-atoms. Last atom considered :',4A2)",
                                         {lab.substr(0, 2), lab.substr(2, 2), lab.substr(4, 2), lab.substr(6, 2)});
            w.message(t);
            break;
        }
    }

    // The hydrogens taken away: out of the list and out of the neighbour table.
    const int total = static_cast<int>(w.atoms.size());
    std::vector<int> newNumber(static_cast<size_t>(total) + 1, 0);
    int next = 0;
    for (int a = 1; a <= total; ++a)
        if (w.atoms[static_cast<size_t>(a - 1)].species != "qh") newNumber[static_cast<size_t>(a)] = ++next;
    out.atoms.clear();
    out.source.clear();
    for (int a = 1; a <= total; ++a) {
        if (newNumber[static_cast<size_t>(a)] == 0) continue;
        out.atoms.push_back(w.atoms[static_cast<size_t>(a - 1)]);
        out.source.push_back(isNew[static_cast<size_t>(a - 1)] ? -1 : a - 1);
    }
    out.bonds.clear();
    for (int a = 1; a <= total; ++a) {
        const int na = newNumber[static_cast<size_t>(a)];
        if (na == 0) continue;
        for (int e : w.conn.nbr[static_cast<size_t>(a - 1)]) {
            if (e < 0) continue;
            const int nb = newNumber[static_cast<size_t>(e)];
            if (nb == 0 || na > nb) continue;
            const bool toNew = isNew[static_cast<size_t>(e - 1)] || isNew[static_cast<size_t>(a - 1)];
            out.bonds.push_back({na, nb, toNew ? 0 : 1});
        }
    }
}

}  // namespace zix::refine
