// Writers of the exchange files of "%menu".
#include "refine/export_files.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>
#include <span>

#include "platform/format.h"

using zix::lists::listLatticeCode;
using zix::lists::SpaceGroup;
using zix::platform::formatText;
using zix::platform::formatRecords;
using zix::platform::FVal;

namespace zix::refine {

namespace {

constexpr double kPi = std::numbers::pi;

std::string upper(std::string s) {
    // The cast to unsigned char is needed because toupper is undefined for negative char values.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string noBlanks(const std::string& s) {
    std::string out;
    for (char c : s)
        if (c != ' ') out += c;
    return out;
}

// Sets the length to exactly n, so it cuts as well as pads: "abc" with n = 2 gives "ab", "c" gives
// "c ".
std::string padTo(std::string s, std::size_t n) {
    s.resize(n, ' ');
    return s;
}

// A format with slashes yields several records, and each becomes a line of its own in out.
void add(std::vector<std::string>& out, std::string_view fmt, std::initializer_list<FVal> items) {
    for (std::string& r : formatRecords(fmt, items)) out.push_back(std::move(r));
}

// Species count from 1. A number outside the list, such as the 0 of a peak, gives two blanks, so
// the column width holds in either case.
std::string symbolOf(const ExportModel& m, int species) {
    if (species < 1 || species > static_cast<int>(m.species.size())) return "  ";
    return padTo(m.species[static_cast<std::size_t>(species - 1)].symbol, 2);
}

// The label with its parentheses blanked (nopar).
std::string nopar(const std::string& label) {
    // Each parenthesis becomes a blank instead of being dropped, so the digits keep their columns:
    // "c(12)" gives "c 12" padded to eight.
    std::string out = padTo(label, 8);
    for (char& c : out)
        if (c == '(' || c == ')') c = ' ';
    return out;
}

// The label without its parentheses, at most four characters, upper case.
std::string shelxLabel(const std::string& label) {
    // "c(12)" gives "C12 " and "cl(123)" gives "CL12". The cut comes after the parentheses are
    // dropped, so they use up none of the four characters.
    std::string out;
    for (char c : label)
        if (c != '(' && c != ')' && c != ' ') out += c;
    return padTo(upper(out.substr(0, std::min<std::size_t>(out.size(), 4))), 4);
}

// The title must hold at least n words, since first(n) is undefined beyond the end. The span
// points into m and is valid only as long as m is.
std::span<const std::string> titleRun(const ExportModel& m, std::size_t n) { return std::span<const std::string>(m.title).first(n); }

// From B = 8 pi^2 U: a B of 3.948 gives U = 0.05.
double uIso(double b) { return b / (8.0 * kPi * kPi); }

// One row of an operator as SHELX writes it: " 0.50000-X", "X-Y".
std::string shelxRow(const ExportOperator& op, int r) {
    std::string s;
    // A translation below 0.001, zero included, is left out, so that a pure rotation row starts
    // directly with its axis.
    if (op.t[r] >= 0.001) s = formatText("(f8.5)", {op.t[r]});
    static const char kAxis[3] = {'X', 'Y', 'Z'};
    for (int j = 0; j < 3; ++j) {
        const int e = op.rot[r][j];
        if (e == 0) continue;
        // A plus sign is written only when something stands before it: the row 1 -1 0 without
        // translation gives "X-Y", and with 0.5 it gives " 0.50000+X-Y". Only the sign of e is
        // used, so the entries have to be -1, 0 or 1.
        if (e < 0) s += '-';
        else if (!s.empty()) s += '+';
        s += kAxis[j];
    }
    return s;
}

// The WGHT line of a weighting scheme on F. Refined on F^2 with
// P = (Fo^2 + 2Fc^2)/3, w = 1/[sigma^2(F^2) + (aP)^2 + bP] is the weight
// w(F)/(4F^2) of 1/sigma^2(F) (scheme 5: a = b = 0) and of
// 1/(sigma^2(F) + P2 Q^2) (scheme 12 without its linear term: a = 2 sqrt(P2));
// other schemes have no such form.
std::vector<std::string> weightLines(const ExportModel& m) {
    double a = 0.0;
    const std::vector<double>& p = m.weights;
    bool maps = m.weightScheme == 5;
    // Scheme 12 maps only when its linear term is absent or zero, there is no third parameter, and
    // P2 is not negative, as its root is taken. With P close to F^2, (aP)^2/(4F^2) is a^2 F^2/4,
    // hence P2 = a^2/4: a P2 of 0.0004 gives a = 0.04.
    if (m.weightScheme == 12 && p.size() <= 2 && (p.empty() || p[0] == 0.0) && (p.size() < 2 || p[1] >= 0.0)) {
        a = p.size() == 2 ? 2.0 * std::sqrt(p[1]) : 0.0;
        maps = true;
    }
    if (maps) return {formatText("('WGHT  ',2F10.6)", {a, 0.0})};
    std::vector<std::string> out;
    // A scheme that cannot be expressed is kept as a remark with its parameters, and a general
    // WGHT line with 0.1 follows it. A scheme number of zero or less gives the WGHT line alone.
    if (m.weightScheme > 0) {
        std::string rem = formatText("('REM weights of the refinement on F: scheme',I3)", {m.weightScheme});
        if (!p.empty()) rem += " P =";
        for (double v : p) rem += formatText("(1X,G12.5)", {v});
        out.push_back(rem);
    }
    out.push_back(formatText("('WGHT  ',F10.6)", {0.1}));
    return out;
}

}  // namespace

// The order of the operators is kept, which wrshlx relies on when it leaves out the first.
std::vector<ExportOperator> exportOperators(const SpaceGroup& g) {
    std::vector<ExportOperator> out;
    for (int op = 0; op < g.nsym; ++op) {
        ExportOperator o;
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) o.rot[r][c] = g.rot[op][r][c];
            o.t[r] = g.trn[op][r];
        }
        out.push_back(o);
    }
    return out;
}

// Takes b in the order 11, 12, 13, 22, 23, 33 and returns U in the SHELX order 11, 22, 33, 23, 13,
// 12; r holds the reciprocal axis lengths, none of which may be zero. The mixed b are the full
// coefficients of hk, hl and kl, so they divide by 4 pi^2 where the diagonal ones divide by 2
// pi^2. With r[0] = 0.1, a b11 of 0.00987 gives U11 = 0.05.
std::array<double, 6> uFromB(const std::array<double, 6>& b, const std::array<double, 3>& r) {
    const double p2 = 2.0 * kPi * kPi, p4 = 4.0 * kPi * kPi;
    return {b[0] / (p2 * r[0] * r[0]), b[3] / (p2 * r[1] * r[1]), b[5] / (p2 * r[2] * r[2]),
            b[4] / (p4 * r[1] * r[2]), b[2] / (p4 * r[0] * r[2]), b[1] / (p4 * r[0] * r[1])};
}

std::vector<std::string> wrshlx(const ExportModel& m) {
    std::vector<std::string> out;
    add(out, "('TITL    ',18A4)", {FVal::texts(titleRun(m, 18))});
    // Z comes from the symmetry and not from the cell content: four operators with a centre give
    // 8. The standard deviations on the ZERR line are written as zeros.
    const int z = static_cast<int>(m.ops.size()) * (m.centric ? 2 : 1);
    add(out, "('CELL  ',F8.5,2X,6F9.3,/,'ZERR  ',I8,2X,6F9.3)",
        {m.wavelength, m.cell[0], m.cell[1], m.cell[2], m.cell[3], m.cell[4], m.cell[5], z, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0});
    // SHELX takes a negative LATT as a structure without a centre. For a positive one it adds the
    // inverted operators itself, so they are not listed as SYMM lines.
    const int latt = listLatticeCode(m.lattice) * (m.centric ? 1 : -1);
    add(out, "('LATT ',2I2)", {latt});
    // SHELX implies x, y, z and does not want it listed, so the loop starts at the second
    // operator; ops[0] has to be the identity.
    for (std::size_t k = 1; k < m.ops.size(); ++k)
        out.push_back(padTo("SYMM " + shelxRow(m.ops[k], 0) + "," + shelxRow(m.ops[k], 1) + "," + shelxRow(m.ops[k], 2), 79));
    // SFAC order: carbon, hydrogen, then the others in content order.
    std::vector<int> order;
    // The list holds species numbers from 1, and a species' position in it becomes its SFAC
    // number. For the content o, h, c the order is 3, 2, 1, so an oxygen atom is written with the
    // number 3.
    for (int want : {6, 1})
        for (std::size_t s = 0; s < m.species.size(); ++s)
            if (m.species[s].atomicNumber == want) order.push_back(static_cast<int>(s) + 1);
    for (std::size_t s = 0; s < m.species.size(); ++s)
        if (m.species[s].atomicNumber != 6 && m.species[s].atomicNumber != 1) order.push_back(static_cast<int>(s) + 1);
    // The SFAC and UNIT formats have room for eight species. An atom of a species cut off here
    // finds no position below and gets the number 0.
    if (order.size() > 8) order.resize(8);
    std::vector<std::string> symbols;
    std::vector<int> units;
    for (int s : order) {
        symbols.push_back(upper(symbolOf(m, s)));
        units.push_back(m.species[static_cast<std::size_t>(s - 1)].inCell);
    }
    // Symbols and cell counts are collected in the same pass, since UNIT must follow SFAC column
    // by column. The width 38 is that of a full line: 6 + 8 x 4.
    std::string sfac = formatText("('SFAC  ',8(2X,A2))", {FVal::texts(symbols)});
    out.push_back(padTo(sfac, std::max<std::size_t>(sfac.size(), 38)));
    add(out, "('UNIT  ',8I4)", {FVal::ints(units)});
    add(out, "('MERG      2',/,'OMIT      4',/,'L.S.      4',/,'LIST      1',/,'FMAP      2',/,'PLAN     25')", {});
    for (std::string& l : weightLines(m)) out.push_back(std::move(l));
    out.push_back("FVAR    1.0");
    auto atomLines = [&](const std::string& label, int sfacNumber, const ExportEntry& e, double u) {
        // SHELX holds a parameter fixed when 10 is added to it: an occupancy of 0.5 is written as
        // 10.5 and is not refined.
        const double sof = e.occupancy + 10.0;
        if (e.anisotropic) {
            const auto uij = uFromB(e.bij, m.recip);
            // The " =" tells SHELX that the atom continues on the next line; U11 and U22 stand
            // before it, the other four after it.
            add(out, "(A4,I5,6F10.5,' =',/,5X,4F10.5)",
                {label, sfacNumber, e.x[0], e.x[1], e.x[2], sof, uij[0], uij[1], uij[2], uij[3], uij[4], uij[5]});
        } else {
            add(out, "(A4,I5,5F10.5)", {label, sfacNumber, e.x[0], e.x[1], e.x[2], sof, u});
        }
    };
    for (const ExportEntry& e : m.entries) {
        // Peaks have species 0 and are held back for the loop after END.
        if (e.species == 0) continue;
        const auto at = std::find(order.begin(), order.end(), e.species);
        const int sfacNumber = at == order.end() ? 0 : static_cast<int>(at - order.begin()) + 1;
        atomLines(shelxLabel(e.label), sfacNumber, e, uIso(e.b));
    }
    add(out, "('           ',/,'HKLF      4',/,'END        ')", {});
    for (const ExportEntry& e : m.entries) {
        if (e.species != 0) continue;
        // The number is filled with zeros to three digits: 7 becomes "007" and the label Q007. The
        // peaks come after END, where SHELX no longer reads instructions, so they are at hand for
        // editing without entering the refinement.
        std::string n = formatText(e.number < 100 ? "(i2)" : "(i3)", {e.number});
        n = std::string(3 - std::min<std::size_t>(n.size(), 3), ' ') + n;
        std::replace(n.begin(), n.end(), ' ', '0');
        // A peak has no element of its own, so it takes the first SFAC number and an isotropic U
        // from the Wilson B.
        atomLines("Q" + n, 1, e, uIso(m.wilsonB));
    }
    return out;
}

std::vector<std::string> wrcrys(const ExportModel& m, bool comp) {
    std::vector<std::string> out;
    int peaks = 0;
    for (const ExportEntry& e : m.entries) peaks += e.species == 0 ? 1 : 0;
    // With comp the file begins with the title, cell, space group, content and reflection cards;
    // without it only the atom list and its closing cards are written.
    if (comp) {
        add(out, "('#title ',20A4)", {FVal::texts(m.title)});
        add(out, "('#quickstart ',/,'cell ',3F8.3,3F8.2)", {m.cell[0], m.cell[1], m.cell[2], m.cell[3], m.cell[4], m.cell[5]});
        add(out, "('spacegroup ',A16)", {padTo(m.symbol, 16)});
        std::vector<FVal> items;
        std::vector<std::string> syms;
        for (const ExportSpecies& s : m.species) syms.push_back(padTo(s.symbol, 2));
        std::string content = "content ";
        for (std::size_t s = 0; s < m.species.size() && s < 8; ++s)
            content += formatText("(A2,I4,2X)", {syms[s], m.species[s].inCell});
        out.push_back(content);
        add(out, "('file ',A,/,'format (3f4.0,2f8.2) ',/,'end')", {padTo(m.reflectionFile, 80)});
        // lastR is a fraction and is printed in per cent: 0.045 gives 4.50.
        add(out,
            "('# ',19A4,/,'# number of atoms = ',I5,' for set no. ',I5,'  final R value = ',F7.2,'%',/,'# ',/,"
            "'#list 28 ',/,'minima /fo/ = ',F10.3,/,'end ')",
            {FVal::texts(titleRun(m, 19)), static_cast<int>(m.entries.size()), m.setNumber, 100.0 * m.lastR, m.threshold});
    }
    add(out, "('#list 5 ',/,'overall scale = ',F10.5,/,'read natom = 0',/,'end',/,'#edit ')",
        {m.scaleK > 0.0 ? 1.0 / std::sqrt(m.scaleK) : 1.0});
    // Atoms and peaks stay in entry order here, unlike in wrshlx. An anisotropic atom gets its
    // "cont" card directly after its "atom" card, with the terms reordered to 11, 22, 33, 23, 13,
    // 12.
    for (const ExportEntry& e : m.entries) {
        if (e.species != 0) {
            add(out, "('atom ',A8,5X,5F10.4)", {nopar(e.label), 1.0, uIso(e.b), e.x[0], e.x[1], e.x[2]});
            if (e.anisotropic)
                add(out, "('cont ',6F10.6)", {e.bij[0], e.bij[3], e.bij[5], e.bij[4], e.bij[2], e.bij[1]});
        } else {
            add(out, "('atom q ',I4,5X,5F10.4)", {e.number, 1.0, uIso(m.wilsonB), e.x[0], e.x[1], e.x[2]});
        }
    }
    // The selection keeps what is not of type q, so it is needed only when peaks were written
    // above.
    if (peaks > 0) out.push_back("select type ne q  ");
    if (comp) add(out, "('end',/,'#list 12',/,'block x''s  u[iso] ')", {});
    add(out, "('end ',/,'#use last')", {});
    return out;
}

std::vector<std::string> wrschk(const ExportModel& m) {
    std::vector<std::string> out;
    add(out, "('TITLE',3X,17A4,/,'CELL',3X,6F10.3)",
        {FVal::texts(titleRun(m, 17)), m.cell[0], m.cell[1], m.cell[2], m.cell[3], m.cell[4], m.cell[5]});
    for (const ExportEntry& e : m.entries) {
        if (e.code == 0) continue;
        // The hundreds of a positive code are the species: 312 means species 3. A negative code
        // marks a hydrogen atom, and entries with code 0 are left out.
        const int species = e.code < 0 ? 0 : e.code / 100;
        const std::string symbol = species == 0 ? "H " : symbolOf(m, species);
        // Symbol and number are joined without blanks: "c " and " 12" give "C12".
        const std::string label = upper(noBlanks(symbol + formatText("(i3)", {e.number})));
        add(out, "('ATOM',3X,A5,3F10.3)", {padTo(label, 5), e.x[0], e.x[1], e.x[2]});
    }
    out.push_back("END");
    return out;
}

std::vector<std::string> wrmold(const ExportModel& m) {
    std::vector<std::string> out;
    add(out, "('TITLE',/,17A4,/,'CELL',/,6F10.3,/,'COSYMB')",
        {FVal::texts(titleRun(m, 17)), m.cell[0], m.cell[1], m.cell[2], m.cell[3], m.cell[4], m.cell[5]});
    struct Rec {
        int species, number, key;
        lists::Fractional x;
    };
    std::vector<Rec> recs;
    for (const ExportEntry& e : m.entries) {
        // The key sorts by the last two digits of the code, then by number: code 302 with number 7
        // gives 2007. Hydrogen atoms, with negative codes, start from 10000 and so follow the
        // groups 0 to 9. Numbers must stay below 1000 to keep neighbouring groups apart.
        const int key = e.code >= 0 ? e.number + 1000 * (e.code % 100) : e.number + 10000;
        recs.push_back({e.code >= 0 ? e.code / 100 : 0, e.number, key, e.x});
    }
    // The stable sort leaves entries with equal keys in their original order. The serial numbers
    // are given afterwards, so they run without gaps in the sorted order.
    std::stable_sort(recs.begin(), recs.end(), [](const Rec& a, const Rec& b) { return a.key < b.key; });
    int j = 0;
    for (const Rec& r : recs) {
        const std::string symbol = r.species == 0 ? "H " : upper(symbolOf(m, r.species));
        const std::string label = noBlanks(symbol + formatText("(i3)", {r.number}));
        add(out, "(I4,2X,A5,3F10.3)", {++j, padTo(label, 5), r.x[0], r.x[1], r.x[2]});
    }
    add(out, "('   0  0         0         0         0',/,'GROUP',/,A16,/,'SYMNUM')", {padTo(upper(noBlanks(m.symbol)), 16)});
    // The second pass, with the rotation signs reversed, is made only for a centric group: four
    // operators then give eight rows.
    for (int sign : {1, -1}) {
        if (sign < 0 && !m.centric) break;
        for (const ExportOperator& op : m.ops) {
            std::vector<int> rows;
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c) rows.push_back(sign * op.rot[r][c]);
            add(out, "(3F10.5,3(3I4,4X))", {op.t[0], op.t[1], op.t[2], FVal::ints(rows)});
        }
    }
    out.push_back("  -1.       -1.       -1.        0   0   0       0   0   0       0   0   0 ");
    return out;
}

namespace {

// The heading line of the interface files: the peaks, the set and the run's
// header words.
void interfaceHeading(std::vector<std::string>& out, const ExportModel& m) {
    add(out, "(' ZIX97 Release 97.01',I5,'  peaks for set no. ',I5,5I5)",
        {static_cast<int>(m.entries.size()), m.setNumber, FVal::ints(std::vector<int>(m.header.begin(), m.header.end()))});
}

// B of an entry: its own, or B(eq) = 4/3 sum G(ij) b(ij) of an anisotropic one.
double entryB(const ExportModel& m, const ExportEntry& e) {
    if (!e.anisotropic) return e.b;
    const double d = kPi / 180.0;
    const double a = m.cell[0], b = m.cell[1], c = m.cell[2];
    // The metric terms stand in the order of bij: 11, 12, 13, 22, 23, 33. A mixed b already covers
    // both ij and ji, so its term is added once. Check on a cubic cell of 10: b11 = b22 = b33 =
    // 0.01 sum to 3, which gives B = 4.
    const double g[6] = {a * a, a * b * std::cos(m.cell[5] * d), a * c * std::cos(m.cell[4] * d),
                         b * b, b * c * std::cos(m.cell[3] * d), c * c};
    double s = 0.0;
    for (int k = 0; k < 6; ++k) s += g[k] * e.bij[static_cast<std::size_t>(k)];
    return 4.0 / 3.0 * s;
}

}  // namespace

std::vector<std::string> wrtexn(const ExportModel& m) {
    std::vector<std::string> out;
    interfaceHeading(out, m);
    for (const ExportEntry& e : m.entries) {
        if (e.species <= 0) continue;
        // The height is rounded to the nearest integer, halves away from zero: 12.5 gives 13.
        add(out, "(A2,I5,3F10.5,I7)",
            {symbolOf(m, e.species), e.number, e.x[0], e.x[1], e.x[2], static_cast<int>(std::lround(e.height))});
    }
    return out;
}

std::vector<std::string> wrmoln(const ExportModel& m, const std::vector<ExportSite>& sites) {
    std::vector<std::string> out;
    interfaceHeading(out, m);
    for (std::size_t k = 0; k < m.entries.size(); ++k) {
        const ExportEntry& e = m.entries[k];
        if (e.species <= 0) continue;
        // The sites run parallel to all entries, skipped ones included, so the entry index k is
        // used and not a count of rows written. Entries beyond the end of sites get a default
        // site.
        const ExportSite site = k < sites.size() ? sites[k] : ExportSite{};
        add(out, "(' ',A2,I3,5F8.5,I7,9I3)",
            {symbolOf(m, e.species), e.number, site.invMultiplicity, uIso(entryB(m, e)), e.x[0], e.x[1], e.x[2],
             static_cast<int>(std::lround(e.height)), FVal::ints(std::vector<int>(site.codes.begin(), site.codes.end()))});
    }
    return out;
}

namespace {

// The orthogonalisation of the Cartesian file, m(row, column): z along c,
// y in the plane of b and c; m(1, 0), m(1, 2) and m(0, 2) are zero.
lists::Mat33 cartesianFileFrame(const std::array<double, 6>& cell) {
    const double d = kPi / 180.0;
    const double a = cell[0], b = cell[1], c = cell[2];
    const double al = cell[3] * d, be = cell[4] * d, ga = cell[5] * d;
    // This is the cosine of the reciprocal angle gamma*. Alpha and beta must not be 0 or 180
    // degrees, as their sines divide.
    const double cgs = (std::cos(al) * std::cos(be) - std::cos(ga)) / (std::sin(al) * std::sin(be));
    // Rounding can bring the square slightly above 1; the limit at zero keeps the root from
    // becoming NaN. With three right angles the frame reduces to a, b, c on the diagonal, within
    // rounding.
    const double sgs = std::sqrt(std::max(0.0, 1.0 - cgs * cgs));
    lists::Mat33 f;
    f(0, 0) = a * std::sin(be);
    f(0, 1) = -(b * std::sin(al) * cgs);
    f(1, 1) = b * std::sin(al) * sgs;
    f(2, 0) = a * std::cos(be);
    f(2, 1) = b * std::cos(al);
    f(2, 2) = c;
    return f;
}

// Cartesian position of x in that frame, summing only its non-zero terms.
lists::Position cartesianFilePosition(const lists::Mat33& f, const lists::Fractional& x) {
    return {f(0, 0) * x.x + f(0, 1) * x.y, f(1, 1) * x.y, f(2, 0) * x.x + f(2, 1) * x.y + f(2, 2) * x.z};
}

}  // namespace

std::vector<std::string> wrcart(const ExportModel& m) {
    std::vector<std::string> out;
    // Each entry gets a row below, peaks included, so this count agrees with the rows that follow.
    add(out, "(I5,/,20A4)", {static_cast<int>(m.entries.size()), FVal::texts(m.title)});
    const lists::Mat33 frame = cartesianFileFrame(m.cell);
    for (const ExportEntry& e : m.entries) {
        // The sign of the code is dropped before the species is taken: -312 and 312 both give 3. A
        // code of magnitude below 100 is labelled Q.
        const int species = std::abs(e.code) / 100;
        const std::string label = species == 0 ? "Q " : upper(symbolOf(m, species));
        const lists::Position p = cartesianFilePosition(frame, e.x);
        add(out, "(A2,3X,3F15.7)", {label, p.x, p.y, p.z});
    }
    return out;
}

}  // namespace zix::refine
