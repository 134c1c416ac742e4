// The geometry section's directive interpreter and its action directives.
#include "refine/geometry_section.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "control/dirline.h"
#include "control/runctl.h"
#include "refine/geometry_format.h"

using zix::platform::formatRecords;
using zix::platform::FVal;
using zix::platform::listDirectedLine;
using zix::control::padded;

namespace zix::refine {
namespace {

// Interprets geometry directives line by line and lists or tabulates distances, angles and
// torsions. The atom, line and plan directives add to groups; an action directive then works on
// what was gathered, after which the groups are cleared. Saved planes outlast that clearing. While
// a table is open, dist and angl append records to it instead of printing, and endTable closes the
// sequence and passes it to geotab. With no atoms gathered, dist and angl fall back on the model's
// bond table, if it has one.
constexpr double kDeg = 57.29578;

bool fieldDelimiter(char c) { return c == ' ' || c == ','; }
// Brackets also separate here, so "c(1)" splits into the species "c" and the serial 1.
bool specDelimiter(char c) { return c == ' ' || c == ',' || c == '(' || c == ')'; }

// Leaves pos on the delimiter that ended the field, so the next reader carries on from there. An
// empty result means that nothing but delimiters was left.
std::string field(const std::string& line, size_t& pos, bool (*delim)(char)) {
    while (pos < line.size() && delim(line[pos])) ++pos;
    std::string f;
    while (pos < line.size() && !delim(line[pos])) f += line[pos++];
    return f;
}

// `rdintf`: the signed integer at the cursor, brackets, blanks and commas
// skipped; 0 (cursor before the character) when none stands there.
int readInt(const std::string& line, size_t& pos) {
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == ',' || line[pos] == '(' || line[pos] == ')')) ++pos;
    // Works on a copy of the cursor, so a sign without a digit after it is not consumed.
    size_t p = pos;
    bool neg = false;
    if (p < line.size() && (line[p] == '-' || line[p] == '+')) neg = line[p++] == '-';
    if (p >= line.size() || !std::isdigit(static_cast<unsigned char>(line[p]))) return 0;
    // The bound in the loop stops accumulation at nine digits, at most 999999999, which fits an
    // int; further digits stay unread at the cursor.
    long v = 0;
    while (p < line.size() && std::isdigit(static_cast<unsigned char>(line[p])) && v < 100000000) v = v * 10 + (line[p++] - '0');
    pos = p;
    return static_cast<int>(neg ? -v : v);
}

// Whether the next non-blank character is ")" (or the line ends there).
bool atClose(const std::string& line, size_t pos) {
    while (pos < line.size() && line[pos] == ' ') ++pos;
    return pos >= line.size() || line[pos] == ')';
}

// Up to max reals of the rest of a line (blank or comma separated); false
// when a field is not a number.
bool readReals(const std::string& line, size_t pos, size_t max, std::vector<double>& out) {
    while (out.size() < max) {
        const std::string f = field(line, pos, fieldDelimiter);
        // Running out of fields is not an error, so callers must look at out.size() to learn how
        // many values were given.
        if (f.empty()) return true;
        double v = 0.0;
        if (!control::directiveNumber(f, v)) return false;
        out.push_back(v);
    }
    return true;
}

// The length of a label: the position of its first blank, or 8.
int labelLength(const std::string& l) {
    const std::string s = padded(l, 8);
    const size_t b = s.find(' ');
    return b == std::string::npos ? 8 : static_cast<int>(b);
}

// The e.s.d. of component i of R x from the e.s.d.s of x (no covariance).
double rotatedEsd(const lists::Mat33& r, int i, const Vec3& esd) {
    double v = 0;
    for (size_t j = 0; j < 3; ++j) {
        const double rij = r(i, static_cast<int>(j));
        v += rij * rij * esd[j] * esd[j];
    }
    return std::sqrt(v);
}

}  // namespace

// The cell volume is the square root of the metric's determinant; the floor at zero keeps a
// slightly negative determinant from giving NaN.
GeometryRun::GeometryRun(const AtomList& model) : m_(model) { volume_ = std::sqrt(std::max(0.0, crystal::det3(m_.g))); }

void GeometryRun::write(const std::string& fmt, std::initializer_list<FVal> items) {
    for (std::string& r : formatRecords(fmt, items)) listing.push_back(std::move(r));
}

// Leaves saved alone, so planes computed earlier can still be recalled by name.
void GeometryRun::clearGroups() {
    atoms.clear();
    lineAtoms.clear();
    planes.clear();
}

// ------------------------------------------------------------ atom groups

bool GeometryRun::atomSpec(const std::string& line, size_t& pos, std::vector<GroupAtom>& group) {
    auto take = [&](const ListAtom& a, const Vec3& x, const Vec3& esd) {
        group.push_back({a.species, a.serial, x, esd, a.label});
    };
    const std::string f = field(line, pos, specDelimiter);
    if (f.empty()) {
        for (const ListAtom& a : m_.atoms) take(a, a.x.array(), a.esd);
        return true;
    }
    const std::string el = f.substr(0, std::min<size_t>(2, f.size()));
    const int n = readInt(line, pos);
    if (n <= 0) {
        for (const ListAtom& a : m_.atoms)
            if (a.species == el) take(a, a.x.array(), a.esd);
        return true;
    }
    int s = 1, l = 1;
    double sign = 1.0;
    std::array<int, 3> t{};
    // Parsing stops at the closing bracket, so omitted numbers keep the identity defaults: first
    // operator, first lattice vector, no translation.
    if (!atClose(line, pos)) {
        s = readInt(line, pos);
        if (s < 0) {
            sign = -1.0;
            s = -s;
        }
        if (s == 0) s = 1;
        if (!atClose(line, pos)) {
            l = readInt(line, pos);
            if (l <= 0) l = 1;
            for (int& ti : t)
                if (!atClose(line, pos)) ti = readInt(line, pos);
        }
    }
    while (pos < line.size() && line[pos] == ' ') ++pos;
    if (pos < line.size() && line[pos] == ')') ++pos;
    auto find = [&](const std::string& e, int serial) -> int {
        for (size_t k = 0; k < m_.atoms.size(); ++k)
            if (m_.atoms[k].species == e && m_.atoms[k].serial == serial) return static_cast<int>(k);
        std::string el2 = e;
        el2.resize(2, ' ');
        write("(' atom',5X,A2,F5.0,5X,'not found')", {el2, static_cast<double>(serial)});
        return -1;
    };
    const int first = find(el, n);
    if (first < 0) return false;
    const phasing::NeighbourFrame& fr = m_.frame;
    // Operator and lattice numbers are 1-based and at least 1 by now, so this upper check is what
    // keeps the two indexings below in range.
    if (s > static_cast<int>(fr.ops.size()) || l > fr.lattice.count) return false;
    const phasing::SymmetryOperator& op = fr.ops[static_cast<size_t>(s - 1)];
    int last = first;
    const size_t back = pos;
    size_t p = pos;
    const std::string next = field(line, p, fieldDelimiter);
    // A following word starting with "un" extends the selection to a second atom. The range runs
    // through the model's order whatever the species between, and the symmetry of the first atom
    // applies throughout. An end atom that stands before the first leaves just the first.
    if (next.compare(0, 2, "un") == 0) {
        size_t q = p;
        const std::string f2 = field(line, q, specDelimiter);
        const int n2 = readInt(line, q);
        const int second = find(f2.substr(0, std::min<size_t>(2, f2.size())), n2);
        if (second < 0) return false;
        last = std::max(first, second);
    }
    pos = back;
    for (int k = first; k <= last; ++k) {
        const ListAtom& a = m_.atoms[static_cast<size_t>(k)];
        const Vec3 r = crystal::rowmv3(op.r, a.x.array());
        Vec3 x{}, e{};
        for (size_t i = 0; i < 3; ++i) {
            x[i] = sign * r[i] + fr.lattice.t[static_cast<size_t>(l - 1)][i] + op.t[i] + t[i];
            e[i] = rotatedEsd(op.r, static_cast<int>(i), a.esd);
        }
        take(a, x, e);
    }
    return true;
}

// Tries the operators, their inverted forms when f.passes is above 1, and the lattice vectors, and
// keeps the shortest separation. If no candidate qualifies, x and esd stay those of the atom as
// listed.
void GeometryRun::nearestImage(const ListAtom& b, const Vec3& from, Vec3& x, Vec3& esd) const {
    const phasing::NeighbourFrame& f = m_.frame;
    double best = 1e300;
    x = b.x.array();
    esd = b.esd;
    for (const phasing::SymmetryOperator& op : f.ops)
        for (int pass = 0; pass < std::max(1, f.passes); ++pass) {
            const double sign = pass == 0 ? 1.0 : -1.0;
            const Vec3 r = crystal::rowmv3(op.r, b.x.array());
            for (int l = 0; l < f.lattice.count; ++l) {
                Vec3 img{};
                for (size_t i = 0; i < 3; ++i) img[i] = sign * (r[i] + op.t[i]) + f.lattice.t[static_cast<size_t>(l)][i];
                Vec3 d = crystal::vsub(img, from);
                // Removes whole cells, leaving components between -0.5 and 0.5. With from at 0.1
                // and the image at 0.9, 0.8 becomes -0.2 and the image is placed at -0.1.
                for (size_t i = 0; i < 3; ++i) d[i] -= std::round(d[i]);
                const double d2 = crystal::qform(m_.g, d, d);
                // A squared distance below 1e-6, that is under 0.001 A, means the image falls on
                // the reference point itself, which must not count as a neighbour.
                if (d2 < 1e-6 || d2 >= best) continue;
                best = d2;
                for (size_t i = 0; i < 3; ++i) {
                    x[i] = from[i] + d[i];
                    esd[i] = rotatedEsd(op.r, static_cast<int>(i), b.esd);
                }
            }
        }
}

// Four or more numbers after the name define the plane, with up to four e.s.d.s following; fewer
// than four make it a lookup by name.
bool GeometryRun::planeLine(const std::string& line, size_t pos) {
    const std::string name = field(line, pos, fieldDelimiter);
    if (name.empty()) return false;
    PlaneRecord p;
    p.name = name.substr(0, std::min<size_t>(2, name.size()));
    std::vector<double> v;
    if (!readReals(line, pos, 8, v)) return false;
    if (v.size() >= 4) {
        for (size_t k = 0; k < 4; ++k) p.p[k] = v[k];
        for (size_t k = 4; k < v.size(); ++k) p.esd[k - 4] = v[k];
    } else {
        // Searching from the back finds the newest plane when a name was saved more than once.
        // This relies on savePlane appending at the end.
        auto it = std::find_if(saved.rbegin(), saved.rend(), [&](const PlaneRecord& s) { return s.name == p.name; });
        if (it == saved.rend()) return false;
        p.p = it->p;
        p.esd = it->esd;
    }
    planes.push_back(p);
    return true;
}

// ------------------------------------------------------------ listing helpers

void GeometryRun::lablst(const std::vector<GroupAtom>& group, size_t count) {
    std::string line;
    for (size_t k = 0; k < count && k < group.size(); ++k) {
        const std::string l = padded(group[k].label, 8);
        std::string t = l[0] == ' ' ? "#" : l.substr(0, static_cast<size_t>(labelLength(l)));
        if (!line.empty()) line += "-";
        line += t;
        if (line.size() >= 60) {
            write("(1X,A)", {line});
            line.clear();
        }
    }
    if (!line.empty()) write("(1X,A)", {line});
}

void GeometryRun::geodmp(const PlaneRecord& p) {
    write("(5X,A2,4F10.5,/,7X,4F10.5)", {p.name, p.p[0], p.p[1], p.p[2], p.p[3], p.esd[0], p.esd[1], p.esd[2], p.esd[3]});
}

void GeometryRun::savePlane(const PlaneRecord& p, bool print) {
    if (saved.size() >= 20) saved.erase(saved.begin());  // room for 20: the oldest gives way
    saved.push_back(p);
    if (print) geodmp(p);
}

// ------------------------------------------------------------ directives

void GeometryRun::directives(const std::vector<std::string>& lines) {
    static const char* const keys[] = {"p3p ", "pnr ", "pp2 ", "pqm ", "prz ", "rqm ", "tors", "app ",
                                       "arp ", "all ", "dpa ", "dra ", "pm  ", "angl", "dist", "save",
                                       "tabl", "cif ", "atom", "line", "plan", "end "};
    for (const std::string& raw : lines) {
        std::string line = raw;
        while (!line.empty() && line.back() == ' ') line.pop_back();
        if (line.compare(0, 3, "end") == 0) break;
        size_t pos = 0;
        const std::string f = field(line, pos, fieldDelimiter);
        if (f.empty()) {
            clearGroups();
            continue;
        }
        std::string key = f.substr(0, std::min<size_t>(4, f.size()));
        key.resize(4, ' ');
        const auto hit = std::find_if(std::begin(keys), std::end(keys), [&](const char* k) { return key == k; });
        bool ok = hit != std::end(keys);
        const std::string kw = ok ? std::string(*hit) : std::string();
        // Reads from a copy of pos, so calling it twice, once to test and once to pass on the
        // name, gives the same result.
        auto name = [&] {
            size_t p = pos;
            const std::string n = field(line, p, fieldDelimiter);
            return n.substr(0, std::min<size_t>(2, n.size()));
        };
        // Set by the three gathering directives; it keeps the groups from being cleared after the
        // line, so successive lines add up.
        bool group = false;
        if (!ok) {
        } else if (kw == "atom") {
            ok = atomSpec(line, pos, atoms);
            group = true;
        } else if (kw == "line") {
            // One line directive supplies two atoms, so two of them give the four that "all"
            // needs. The second specification is read only if the first succeeded.
            ok = atomSpec(line, pos, lineAtoms) && atomSpec(line, pos, lineAtoms);
            group = true;
        } else if (kw == "plan") {
            ok = planeLine(line, pos);
            group = true;
        } else if (kw == "save") {
            tableOpen = true;
        } else if (kw == "cif ") {
            tableOpen = true;
            cifFlag = true;
            cifRequested = true;
        } else if (kw == "tabl") {
            if (!tableOpen) {
                ok = false;
            } else {
                // The order of these reads is the order of the numbers on the line; an omitted
                // number comes back as 0.
                params.columns = readInt(line, pos);
                params.digits = readInt(line, pos);
                params.fixedDecimals = readInt(line, pos);
                endTable();
            }
        } else if (kw == "angl" || kw == "dist") {
            std::vector<double> v;
            if (readReals(line, pos, 2, v)) {
                double lo = v.size() > 0 ? v[0] : 0.0, hi = v.size() > 1 ? v[1] : 0.0;
                if (lo <= 0.0) lo = 0.2;
                if (hi <= 0.0) hi = 1.7;
                if (kw == "dist")
                    dist(lo, hi);
                else
                    angl(lo, hi);
            }
        } else if (kw == "p3p ") {
            // A missing name or empty atom group makes the directive do nothing and is not counted
            // as an error, while one or two atoms are.
            if (!name().empty() && !atoms.empty()) {
                if (atoms.size() < 3) {
                    ok = false;
                } else {
                    const size_t before = listing.size();
                    p3p(name());
                    // p3p has no return value; a listing that did not grow means the atoms lay on
                    // a line.
                    ok = listing.size() > before;
                }
            }
        } else if (kw == "pnr ") {
            if (!name().empty() && !atoms.empty()) {
                if (lineAtoms.size() < 2) ok = false;
                else pnr(name());
            }
        } else if (kw == "pqm ") {
            if (!name().empty() && !atoms.empty()) pqm(name());
        } else if (kw == "prz ") {
            if (!atoms.empty()) prz();
        } else if (kw == "rqm ") {
            if (!atoms.empty()) rqm();
        } else if (kw == "tors") {
            if (!atoms.empty()) tors();
        } else if (kw == "app ") {
            if (planes.size() >= 2) app();
        } else if (kw == "arp ") {
            if (lineAtoms.size() >= 2 && !planes.empty()) arp();
        } else if (kw == "all ") {
            if (lineAtoms.size() >= 4) all();
        } else if (kw == "dpa ") {
            if (!atoms.empty() && !planes.empty()) dpa();
        } else if (kw == "dra ") {
            if (!atoms.empty() && lineAtoms.size() >= 2) dra();
        } else if (kw == "pm  ") {
            if (!atoms.empty()) pm();
        }
        if (!ok) {
            listing.push_back(listDirectedLine({"Error on directive: ", line}));
            ++errors;
            clearGroups();
            continue;
        }
        if (!group) clearGroups();
    }
    // A table still open when the directives run out is finished here, so its records reach geotab
    // without a tabl line.
    if (tableOpen) endTable();
}

// Produces one complete table in CIF mode: angles for mode 2, distances otherwise. The groups are
// cleared first because dist and angl would prefer gathered atoms to the bond table.
void GeometryRun::cifLoop(int mode) {
    tableOpen = true;
    cifFlag = true;
    params = TableParams{1, 0, 0};
    clearGroups();
    if (mode == 2)
        angl(0.0, 0.0);
    else
        dist(0.0, 0.0);
    endTable();
}

void GeometryRun::endTable() {
    // The End record must be in place before geotab runs, and the table is emptied afterwards so
    // that the next one starts fresh.
    table.push_back({TableRecord::Kind::End, 0, {}, 0, 0});
    geotab();
    table.clear();
    tableOpen = false;
}

// ------------------------------------------------------------ distances, angles, torsions

void GeometryRun::dist(double lower, double upper) {
    // directives() already replaces a missing lower limit by 0.2, so this default serves callers
    // that pass zero, such as cifLoop.
    if (lower == 0.0) lower = 0.3;
    if (upper == 0.0) upper = 1.7;
    if (tableOpen)
        table.push_back({TableRecord::Kind::Header, -10, {}, 0, 0});
    else if (!atoms.empty())
        write("(/,' distances in the limits',2F10.3,/)", {lower, upper});
    struct Pair {
        std::string a, b;
        double d, s;
    };
    std::vector<Pair> pairs;
    auto accept = [&](const std::string& la, const Vec3& xa, const Vec3& sa, const std::string& lb, const Vec3& xb,
                      const Vec3& sb) {
        const Vec3 dv = crystal::vsub(xb, xa);
        const double d = std::sqrt(crystal::qform(m_.g, dv, dv));
        const double s = dstesd(m_.g, xa, xb, sa, sb);
        pairs.push_back({la, lb, d, s});
        if (tableOpen) table.push_back({TableRecord::Kind::Entry, 0, {la, lb, lb}, d, s});
    };
    if (!atoms.empty()) {
        for (size_t i = 0; i < atoms.size(); ++i)
            for (size_t j = i + 1; j < atoms.size(); ++j) {
                const Vec3 dv = crystal::vsub(atoms[j].x, atoms[i].x);
                const double d = std::sqrt(crystal::qform(m_.g, dv, dv));
                if (d >= lower && d <= upper)
                    accept(atoms[i].label, atoms[i].x, atoms[i].esd, atoms[j].label, atoms[j].x, atoms[j].esd);
            }
    } else if (m_.bondTable) {
        const int n = static_cast<int>(m_.atoms.size());
        for (const crystal::BondTriple& b : m_.bonds) {
            const int i = std::abs(b.first), j = std::abs(b.second);
            // Atom numbers are 1-based and may be negative, so their absolute values are checked
            // against the model before indexing.
            if (b.code < 0 || i < 1 || j < 1 || i > n || j > n) continue;
            const ListAtom& a = m_.atoms[static_cast<size_t>(i - 1)];
            const ListAtom& c = m_.atoms[static_cast<size_t>(j - 1)];
            // a negative atom number marks a bond to a symmetry image
            Vec3 xc = c.x.array(), sc = c.esd;
            if (b.first < 0 || b.second < 0) nearestImage(c, a.x.array(), xc, sc);
            accept(a.label, a.x.array(), a.esd, c.label, xc, sc);
        }
    }
    if (tableOpen) {
        table.push_back({TableRecord::Kind::Terminator, -10, {}, 0, 0});
        return;
    }
    if (pairs.empty()) return;
    int len = 0;
    for (const Pair& p : pairs) len = std::max({len, labelLength(p.a), labelLength(p.b)});
    const int width = 2 * len + 15;
    const int cols = std::max(1, 79 / width);
    // Rounds up, and pairs then run down the columns. Labels of length 4 give width 23 and 3
    // columns; 7 pairs need 3 rows, so row 1 of column 2 would be pair 7, past the end, and is
    // skipped.
    const int rows = (static_cast<int>(pairs.size()) + cols - 1) / cols;
    for (int r = 0; r < rows; ++r) {
        std::string buf(79, ' ');
        for (int c = 0; c < cols; ++c) {
            const int k = c * rows + r;
            if (k >= static_cast<int>(pairs.size())) continue;
            const Pair& p = pairs[static_cast<size_t>(k)];
            const int s0 = 3 + c * width;
            labput(padded(p.a, 8), len, s0, buf);
            // labput counts positions from 1 but this index counts from 0, so the dash lands just
            // after the label: for length 4 in the first column, the label fills positions 3 to 6
            // and the dash takes 7.
            buf[static_cast<size_t>(s0 + len - 1)] = '-';
            const int s = s0 + len + 2;
            labput(padded(p.b, 8), len, s, buf);
            // the values as the pair list keeps them, to 0.001 A
            const double d = std::floor(1000.0 * p.d + 0.5) / 1000.0, e = std::floor(1000.0 * p.s + 0.5) / 1000.0;
            valesd(d, e, 3, 0, s + len + 6, buf, 1, 0);
        }
        buf.resize(79, ' ');
        write("(1X,A)", {buf});  // the 79 characters of (1X,79A1)
    }
}

// Collects the neighbours of one centre at a time, from the gathered atoms within the limits or
// from the bond table, and hands them to the local centre function, which tabulates or prints.
void GeometryRun::angl(double lower, double upper) {
    if (lower == 0.0) lower = 0.3;
    if (upper == 0.0) upper = 1.7;
    if (tableOpen)
        table.push_back({TableRecord::Kind::Header, 10, {}, 0, 0});
    else
        write("(/,' angles around atoms in the limits',2F10.3)", {lower, upper});
    struct Point {
        std::string label;
        Vec3 x, esd;
    };
    auto centre = [&](const Point& c, const std::vector<Point>& nb) {
        if (nb.size() < 2) return;
        const std::string lc = padded(c.label, 8);
        if (!tableOpen)
            write("(/,' angles around ',4A2,' (there are',I3,' atoms in the limits)')",
                  {lc.substr(0, 2), lc.substr(2, 2), lc.substr(4, 2), lc.substr(6, 2), static_cast<int>(nb.size())});
        for (size_t k = 0; k < nb.size(); ++k) {
            std::vector<std::pair<double, double>> row;
            // Pairing a neighbour with the earlier ones gives each angle once: four neighbours
            // yield six angles.
            for (size_t m = 0; m < k; ++m) {
                const double th = crystal::vangl(m_.g, c.x, nb[m].x, nb[k].x);
                const double s = angesd(m_.g, c.x, nb[m].x, nb[k].x, c.esd, nb[m].esd, nb[k].esd, th);
                if (tableOpen)
                    table.push_back({TableRecord::Kind::Entry, 0, {nb[k].label, c.label, nb[m].label}, th * kDeg, s * kDeg});
                row.emplace_back(th * kDeg, s * kDeg);
            }
            if (tableOpen) continue;
            const std::string lk = padded(nb[k].label, 8);
            const Vec3 dv = crystal::vsub(nb[k].x, c.x);
            const double d = std::sqrt(crystal::qform(m_.g, dv, dv));
            size_t from = 0;
            // The body runs at least once, so the first neighbour, which has no angles in its row,
            // still shows its distance. Six angles take two lines, five on the first.
            do {
                if (from > 0) write("('0')", {});
                std::string buf(58, ' ');
                for (size_t q = 0; q < 5 && from + q < row.size(); ++q)
                    valesd(row[from + q].first, row[from + q].second, 1, 0, 7 + 10 * static_cast<int>(q), buf, 1, 0);
                buf.resize(58, ' ');
                write("(1X,4A2,'*',F8.3,' * ',A)", {lk.substr(0, 2), lk.substr(2, 2), lk.substr(4, 2), lk.substr(6, 2), d, buf});
                from += 5;
            } while (from < row.size());
        }
    };
    if (!atoms.empty()) {
        for (size_t c = 0; c < atoms.size(); ++c) {
            std::vector<Point> nb;
            for (size_t k = 0; k < atoms.size(); ++k) {
                if (k == c) continue;
                const Vec3 dv = crystal::vsub(atoms[k].x, atoms[c].x);
                const double d = std::sqrt(crystal::qform(m_.g, dv, dv));
                if (d >= lower && d <= upper) nb.push_back({atoms[k].label, atoms[k].x, atoms[k].esd});
            }
            centre({atoms[c].label, atoms[c].x, atoms[c].esd}, nb);
        }
    } else if (m_.bondTable) {
        // The doubled bond list sorted by its first atom (stable: the
        // partners of one atom stay in the order of the bond table).
        struct Half {
            int centre, partner;
            bool image;  // the partner is a symmetry image
        };
        std::vector<Half> doubled;
        const int n = static_cast<int>(m_.atoms.size());
        for (const crystal::BondTriple& b : m_.bonds) {
            const int i = std::abs(b.first), j = std::abs(b.second);
            if (b.code < 0 || i < 1 || j < 1 || i > n || j > n) continue;
            const bool image = b.first < 0 || b.second < 0;
            // A bond is entered in both directions because either end can be the centre of an
            // angle.
            doubled.push_back({i, j, image});
            doubled.push_back({j, i, image});
        }
        std::stable_sort(doubled.begin(), doubled.end(), [](const Half& a, const Half& b) { return a.centre < b.centre; });
        for (size_t r = 0; r < doubled.size();) {
            size_t e = r;
            std::vector<Point> nb;
            const ListAtom& c = m_.atoms[static_cast<size_t>(doubled[r].centre - 1)];
            // Gathers the run of entries with the same centre, which the sort made adjacent. The
            // first entry always matches itself, so e moves past r and the outer loop advances.
            while (e < doubled.size() && doubled[e].centre == doubled[r].centre) {
                const ListAtom& a = m_.atoms[static_cast<size_t>(doubled[e].partner - 1)];
                Point p{a.label, a.x.array(), a.esd};
                // The image is sought relative to the centre, not the partner, so that the angle
                // is formed from bonds meeting at one point.
                if (doubled[e].image) nearestImage(a, c.x.array(), p.x, p.esd);
                nb.push_back(p);
                ++e;
            }
            centre({c.label, c.x.array(), c.esd}, nb);
            r = e;
        }
    }
    if (tableOpen) table.push_back({TableRecord::Kind::Terminator, 10, {}, 0, 0});
}

void GeometryRun::tors() {
    write("(/,'  torsion angles along the chain of atoms:')", {});
    lablst(atoms, atoms.size());
    write("(' ... are the followings')", {});
    // A window of four atoms slides along the chain, so five atoms give two torsions. Writing the
    // test as i + 3 avoids unsigned wrap-around when fewer than three atoms are present.
    for (size_t i = 0; i + 3 < atoms.size(); ++i) {
        const std::vector<GroupAtom> four(atoms.begin() + static_cast<long>(i), atoms.begin() + static_cast<long>(i) + 4);
        lablst(four, 4);
        const TorsionAngle t = torang({four[0].x, four[1].x, four[2].x, four[3].x},
                                      {four[0].esd, four[1].esd, four[2].esd, four[3].esd}, m_.g, m_.gstar);
        write("(' angle (in degrees)=',F7.2)", {t.tau});
        write("(' sigma(angle)      =',F7.2)", {t.sigma});
    }
}

}  // namespace zix::refine
