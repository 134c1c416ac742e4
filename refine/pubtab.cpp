// The publication tables.
#include "refine/pubtab.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>
#include <sstream>

#include "refine/geometry_format.h"

namespace zix::refine {

namespace {

// Turns an atom list into printed tables, driven by text directives. pubtab reads the directives
// into its own copy of the settings until "end", then calls pubTables, which copies the atoms
// afresh for each converted table, runs convert on the copy and lets Tables format the lines.
// Columns count from 1; rows go to the report in listing mode and to the table lines in CIF mode.
// Conversion has to come before layout, because convert clears the anisotropic mark that decides
// which table an atom's displacement values go to.
constexpr double kPi = std::numbers::pi;
constexpr int kMaxLine = 130;
const std::string kRule = " " + std::string(78, '-');

enum Choice { kBeq = 0, kBij = 1, kUeq = 2, kUij = 3 };

// One atom during the tables: its words after the conversion and whether it
// was anisotropic before (word 31 negative).
struct Row {
    PubAtom a;
    // Set only when convert has reduced a tensor to one value. As convert also clears
    // a.anisotropic, this is what still tells uani from uiso in the CIF rows.
    bool converted = false;
};

// pubcnv: equivalent (B(eq) or U(eq)) or tensor (B(ij) or U(ij)) values.
void convert(std::vector<Row>& rows, const PubCell& cell, int choice) {
    const bool u = choice == kUeq || choice == kUij;
    for (Row& r : rows) {
        PubAtom& a = r.a;
        if (choice == kBeq || choice == kUeq) {
            if (a.anisotropic) {
                double s = 0.0, e = 0.0;
                for (int k = 0; k < 6; ++k) {
                    // Each off-diagonal term is added once: the coefficient of b12 is -4 pi^2 a*b*
                    // against -2 pi^2 a*^2 for b11, so b12 already counts both the 12 and the 21
                    // term of the sum.
                    s += a.b[static_cast<std::size_t>(k)] * cell.g[static_cast<std::size_t>(k)];
                    // The six contributions add in quadrature, as if independent, with the cell
                    // taken as exact.
                    e += std::pow(a.sb[static_cast<std::size_t>(k)] * cell.g[static_cast<std::size_t>(k)], 2);
                }
                // U(eq) is B(eq)/(8 pi^2), and (4/3)/(8 pi^2) = 1/(6 pi^2).
                const double f = u ? 1.0 / (6.0 * kPi * kPi) : 4.0 / 3.0;
                a.b[0] = f * s;
                a.sb[0] = f * std::sqrt(e);
                a.anisotropic = false;
                r.converted = true;
            } else if (u) {
                // An isotropic atom holds B, so only the U choice changes it: 3.95 becomes about
                // 0.050.
                a.b[0] /= 8.0 * kPi * kPi;
                a.sb[0] /= 8.0 * kPi * kPi;
            }
        } else if (a.anisotropic) {
            for (int k = 0; k < 6; ++k) {
                const auto i = static_cast<std::size_t>(k);
                // The coefficients are negative, so the minus sign gives a positive factor: U11 =
                // b11/(2 pi^2 a*^2), and B11 is 8 pi^2 times that. A zero coefficient yields 0
                // instead of a division by zero.
                const double f = cell.c[i] != 0.0 ? -1.0 / cell.c[i] : 0.0;
                const double scale = u ? f : 8.0 * kPi * kPi * f;
                a.b[i] *= scale;
                a.sb[i] *= scale;
            }
        }
    }
}

// Writes text from column col over what stands there, padding a short line with blanks. Column 5
// with "ab" needs length 5 + 2 - 1 = 6 and fills indexes 4 and 5. col must be at least 1.
void put(std::string& buf, int col, const std::string& text) {
    if (static_cast<int>(buf.size()) < col + static_cast<int>(text.size()) - 1) buf.resize(static_cast<std::size_t>(col) + text.size() - 1, ' ');
    for (std::size_t i = 0; i < text.size(); ++i) buf[static_cast<std::size_t>(col - 1) + i] = text[i];
}

// The first w characters of a row, or more when a value reaches past them
// (a value whose decimals grew for its e.s.d. is written whole).
std::string width(std::string buf, int w) {
    // A blank line counts as 0 used characters. With w = 66, a row with text up to column 70 keeps
    // 70 characters, and one with text up to column 50 gets 66.
    const std::size_t used = buf.find_last_not_of(' ') == std::string::npos ? 0 : buf.find_last_not_of(' ') + 1;
    buf.resize(std::max(static_cast<std::size_t>(std::max(w, 0)), used), ' ');
    return buf;
}

// The line buffer of a row.
constexpr std::size_t kLineBuffer = 130;

class Tables {
public:
    Tables(const PubCell& cell, const PubSettings& s, PubOutput& out) : cell_(cell), s_(s), out_(out) {}

    // With the default settings this is 3*15 + 12 + 1 + 8 = 66, and w2 is 6*12 + 1 + 8 = 81.
    // pubtab repeats both formulas for its length check, so they must change together.
    int w1() const { return 3 * s_.xfig + s_.ifig + s_.skip + 8; }
    int w2() const { return 6 * s_.bfig + s_.skip + 8; }

    // The coordinate table; true when an atom stayed anisotropic (the
    // anisotropic table then follows at once).
    void coordinates(const std::vector<Row>& rows, int w) {
        if (s_.cif) {
            // The data names must stand in the order in which the row fields are written below.
            for (const char* l : {" ", "loop_", "_atom_site_label  ", "_atom_site_fract_x", "_atom_site_fract_y",
                                  "_atom_site_fract_z", "_atom_site_occupancy", "_atom_site_U_iso_or_equiv",
                                  "_atom_site_thermal_displace_type", ""})
                out_.table.push_back(l);
        } else {
            out_.report.push_back(kRule);
            for (const char* l : {"", " Table   . Atomic coordinates and isotropic thermal parameters with",
                                  "           their e.s.d.'s in parentheses", "",
                                  "           B(eq)=(4/3)*sum(ij)[a(i)a(j)b(ij)]"})
                out_.report.push_back(l);
            std::string h;
            for (int k = 1; k <= 3; ++k) put(h, s_.skip + 4 + k * s_.xfig - s_.xdec + 2, std::string(1, "xyz"[k - 1]));
            put(h, s_.skip + 4 + 3 * s_.xfig + s_.ifig - s_.idec - 1, "B(eq)");
            heading(h, w);
        }
        bool still = false;
        for (const Row& r : rows) {
            std::string buf(kLineBuffer, ' ');
            labput(r.a.label, 8, 1, buf);
            // The column moves on by a field width before each value: with the defaults 20, 35 and
            // 50 for x, y and z, then 62 for B.
            int c = s_.skip + 4;
            for (int k = 0; k < 3; ++k) {
                c += s_.xfig;
                valesd(r.a.x[static_cast<std::size_t>(k)], r.a.sx[static_cast<std::size_t>(k)], s_.xdec, 0, c, buf, s_.ndev, s_.fixed);
            }
            if (r.a.anisotropic) {
                still = true;
            } else {
                if (s_.cif) {
                    // The occupancy takes 11 extra columns, the same 11 that pubTables adds to the
                    // CIF width.
                    c += 11;
                    valesd(r.a.occupancy, 0.0, 3, 0, c, buf, s_.ndev, s_.fixed);
                }
                c += s_.ifig;
                valesd(r.a.b[0], r.a.sb[0], s_.idec, 0, c, buf, s_.ndev, s_.fixed);
            }
            row(buf, w, r.converted ? "uani" : "uiso");
        }
        // The closing rule is written once either way, as anisotropic ends with its own.
        if (still) anisotropic(rows, w);
        else out_.report.push_back(kRule);
    }

    void anisotropic(const std::vector<Row>& rows, int w) {
        if (s_.cif) {
            // The names follow the storage order of b: 11, 12, 13, 22, 23, 33.
            for (const char* l : {" ", "loop_", "_atom_site_aniso_label  ", "_atom_site_aniso_U_11   ",
                                  "_atom_site_aniso_U_12   ", "_atom_site_aniso_U_13   ", "_atom_site_aniso_U_22   ",
                                  "_atom_site_aniso_U_23   ", "_atom_site_aniso_U_33   ", ""})
                out_.table.push_back(l);
        } else {
            for (const char* l : {"", " Table   . Anisotropic thermal parameters for non-hydrogen atoms with",
                                  "           their e.s.d.'s in parentheses"})
                out_.report.push_back(l);
            std::string h;
            const char* names[6] = {"b(11)", "b(12)", "b(13)", "b(22)", "b(23)", "b(33)"};
            for (int k = 1; k <= 6; ++k) put(h, s_.skip + 4 + k * s_.bfig - s_.bdec + 1, names[k - 1]);
            heading(h, w);
        }
        for (const Row& r : rows) {
            if (!r.a.anisotropic) continue;
            std::string buf(kLineBuffer, ' ');
            labput(r.a.label, 8, 1, buf);
            for (int k = 1; k <= 6; ++k)
                valesd(r.a.b[static_cast<std::size_t>(k - 1)], r.a.sb[static_cast<std::size_t>(k - 1)], s_.bdec, 0,
                       s_.skip + 4 + k * s_.bfig, buf, s_.ndev, s_.fixed);
            row(buf, w, "");
        }
        out_.report.push_back(kRule);
    }

private:
    void heading(const std::string& h, int w) {
        out_.report.push_back("");
        out_.report.push_back("");
        out_.report.push_back(" " + width(h, w));
        out_.report.push_back("");
        out_.report.push_back(" ");
    }

    void row(const std::string& buf, int w, const std::string& type) {
        if (s_.cif) {
            out_.table.push_back(" " + width(buf, w) + (type.empty() ? "" : "   " + type));
        } else {
            // On the listing the rows stand between their headings and the
            // closing rule.
            out_.report.push_back(" " + width(buf, w));
            if (s_.doubleSpacing) out_.report.push_back(" ");
        }
    }

    const PubCell& cell_;
    const PubSettings& s_;
    PubOutput& out_;
};

}  // namespace

PubSettings cifPubSettings() {
    PubSettings s;
    s.xfig = 12;
    s.bfig = 11;
    s.ifig = 8;
    s.selector = -1;
    s.cif = true;
    return s;
}

PubOutput pubTables(const std::vector<PubAtom>& atoms, const PubCell& cell, const PubSettings& s) {
    PubOutput out;
    Tables t(cell, s, out);
    std::vector<Row> rows;
    for (const PubAtom& a : atoms) rows.push_back({a, false});
    // Each call starts from the unconverted rows. On a shared copy, U(eq) would already have
    // overwritten b11 and cleared the mark that the U(ij) conversion looks for.
    auto converted = [&](int choice) {
        std::vector<Row> r = rows;
        convert(r, cell, choice);
        return r;
    };
    // Keeps the B and U selections from printing an anisotropic heading with no rows under it.
    const bool anyAniso = std::any_of(atoms.begin(), atoms.end(), [](const PubAtom& a) { return a.anisotropic; });
    if (s.selector < 0) {
        t.coordinates(converted(kUeq), s.cif ? t.w1() + 11 : t.w1());
        if (anyAniso) t.anisotropic(converted(kUij), t.w2());
    } else if (s.selector > 0) {
        const int w = std::max(t.w1(), t.w2());
        t.coordinates(converted(kBeq), w);
        if (anyAniso) t.anisotropic(converted(kBij), w);
    } else {
        const int w = std::max(t.w1(), t.w2());
        t.coordinates(converted(s.choice), w);
        // These rows are unconverted, so this table lists the b(ij) as they came in, whatever
        // s.choice did to the first. If that choice left tensors, coordinates has already written
        // a table of the converted ones.
        t.anisotropic(rows, w);
    }
    return out;
}

// Directives act in order, so a later one wins: "cif" and then "xfig 14" gives 14. Without an
// "end" no tables are written and the status stays 0.
PubOutput pubtab(const std::vector<std::string>& directives, const std::vector<PubAtom>& atoms, const PubCell& cell,
                 PubSettings s) {
    PubOutput out;
    for (const std::string& raw : directives) {
        std::string line = raw;
        std::replace(line.begin(), line.end(), '\t', ' ');
        for (char& c : line) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::istringstream in(line);
        std::string key;
        if (!(in >> key)) {
            out.status = -1;
            out.errorLine = raw;
            return out;
        }
        // Four characters decide, so "uequiv" works as "uequ", while a shorter keyword must match
        // in full.
        std::string k4 = key.substr(0, std::min<std::size_t>(key.size(), 4));
        if (key.size() < 3) k4 = key;  // short keywords stand alone
        int n = 0;
        // A numeric keyword without a readable integer matches no branch below and ends in the
        // error return.
        const bool number = static_cast<bool>(in >> n);
        auto set = [&](int& w) { w = n; };
        if (k4 == "end" || k4 == "end ") {
            const int w1 = 3 * s.xfig + s.ifig + s.skip + 8, w2 = 6 * s.bfig + s.skip + 8;
            // Too wide a layout is not a bad directive: reading goes on, so a later line can
            // shrink a field and a second "end" can succeed. With skip 1, bfig 20 gives 129 and
            // passes, 21 gives 135 and does not.
            if (w1 > kMaxLine || w2 > kMaxLine) {
                out.report.push_back("");
                out.report.push_back(" more then  130 characters for line ");
                continue;
            }
            PubOutput t = pubTables(atoms, cell, s);
            out.report.insert(out.report.end(), t.report.begin(), t.report.end());
            out.table.insert(out.table.end(), t.table.begin(), t.table.end());
            return out;
        }
        if (k4 == "skip" && number) set(s.skip);
        else if (k4 == "xfig" && number) set(s.xfig);
        else if (k4 == "xdec" && number) set(s.xdec);
        else if (k4 == "bfig" && number) set(s.bfig);
        else if (k4 == "bdec" && number) set(s.bdec);
        else if (k4 == "ifig" && number) set(s.ifig);
        else if (k4 == "idec" && number) set(s.idec);
        else if (k4 == "ndev" && number) s.ndev = n == 0 ? 1 : n;
        else if (k4 == "bequ") s.choice = kBeq;
        else if (k4 == "bij") s.choice = kBij;
        else if (k4 == "uequ") s.choice = kUeq;
        else if (k4 == "uij") s.choice = kUij;
        else if (k4 == "comp") {
            // The attempt to read a number has already touched the second word, so the line is
            // read afresh. Any second word turns double spacing on; "comp" alone turns it off.
            std::istringstream again(line);
            std::string a, b;
            again >> a >> b;
            s.doubleSpacing = !b.empty();
        } else if (k4 == "fix") s.fixed = true;
        else if (k4 == "u") s.selector = -1;
        else if (k4 == "b") s.selector = 1;
        else if (k4 == "word" || k4 == "list") {
        } else if (k4 == "cif") {
            s.cif = true;
            s.selector = -1;
            s.xfig = 12;
            s.ifig = 8;
        } else {
            out.status = -1;
            out.errorLine = raw;
            return out;
        }
    }
    return out;
}

}  // namespace zix::refine
