// The CIF writer: groups of data items from the structure's lists in place
// of the template's group heads.
#include "refine/cif_writer.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numeric>

#include "crystal/geometry.h"
#include "platform/format.h"
#include "platform/text.h"

using zix::lists::Lattice;
using zix::lists::latticePoints;
using zix::platform::formatText;
using zix::platform::stripped;
using zix::platform::trimmed;

namespace zix::refine {

namespace {

// Width of the data-name column. The items written here and the head comparison in cifLines both
// pad to it, so changing it moves the values and also changes how many template columns decide a
// match.
constexpr std::size_t kKey = 32;

// Pads only: max keeps a string longer than n whole, so callers that need a fixed width cut with
// substr afterwards.
std::string padTo(std::string s, std::size_t n) {
    s.resize(std::max(n, s.size()), ' ');
    return s;
}

// cifstr: tabs as blanks; a blank text stays blank, any other loses its
// blanks and is enclosed in single quotes.
std::string cifstr(std::string s) {
    // Blanks inside the text go too, not just those at its ends: "C    4H   10" becomes 'C4H10'.
    // Formula and operator texts rely on this to lose their column padding.
    std::replace(s.begin(), s.end(), '\t', ' ');
    if (stripped(s).empty()) return s;
    std::string out;
    for (char c : s)
        if (c != ' ') out += c;
    return "'" + out + "'";
}

// A text in single quotes (or as cifValue quotes it when it holds one).
std::string quoted(const std::string& text) {
    // Quotes even a single word that cifValue would leave bare. A double quote inside is harmless
    // between single quotes, so just an apostrophe needs the choice cifValue makes.
    const std::string t = stripped(text);
    return t.find('\'') == std::string::npos ? "'" + t + "'" : cifValue(t);
}

// Scheme number n reads entry n - 1, so the order is fixed by the numbering. The refinement group
// prints at most the first 40 characters of an entry.
const char* const kSchemes[12] = {
    "W=Fo/P(1) if Fo >= P(1); W=1/W otherwise", "W=1/(P(1)+P(2)*Fo+P(3)*Fo^2)", "W=(Sin(Theta)/Lambda)^P(1)",
    "W=(Lambda/Sin(Theta))^P(1)", "W=1/(Sigma(Fo))^2", "W=1.0", "W=1/(1.+((Fo-P(2))/P(1))^2",
    "W=1.0 if Fo<=P(1) W=P(1)/Fo if Fo>P(1)", "W=Sigma(Fo)", "W=1.0/Sigma(Fo)",
    "W=(Sin(theta)/Lambda)^P(1)/(P(2)+P(3)*Fo+P(4)*Fo^2)", "W=1/(Sigma(Fo))^2+P(1)*Fo+P(2)*Fo^2)"};

// The crystal-family name of _symmetry_cell_setting.
std::string familyName(const CifInput& in) {
    // Family 5 needs more than its number: the R lattice is tested first, then a '6' anywhere in
    // the symbol separates hexagonal ("p 63/m") from trigonal ("p -3 m 1").
    switch (in.family) {
        case 1: return "triclinic";
        case 2: return "monoclinic";
        case 3: return "orthorhombic";
        case 4: return "tetragonal";
        case 5:
            if (in.lattice == Lattice::R) return "rhombohedral";
            return in.symbol.find('6') != std::string::npos ? "hexagonal" : "trigonal";
        case 6: return "cubic";
        default: return "?";
    }
}

// The translation as a fraction: "1/2", "" for 0.
std::string fraction(double t) {
    // Tries denominators upwards and takes the first whose nearest fraction lies within 1e-4 of t.
    // For 0.3333, d = 1 and d = 2 miss, while d = 3 gives 0.9999, within 3e-4 of 1, hence "1/3".
    // The tolerance grows with d because the error in t is multiplied by d.
    if (std::fabs(t) < 1e-4) return "";
    for (int d = 1; d <= 1000; ++d) {
        const double n = t * d;
        if (std::fabs(n - std::round(n)) < 1e-4 * d) {
            const long long num = std::llround(n);
            const long long g = std::gcd(std::llabs(num), static_cast<long long>(d));
            return std::to_string(num / g) + (d / g == 1 ? "" : "/" + std::to_string(d / g));
        }
    }
    // No denominator up to 1000 came close enough, so the value is written as a decimal with five
    // places.
    return formatText("(f0.5)", {t});
}

// Collects the lines of the output in order. Each group method appends its whole block to out_,
// and cifLines puts the copied template lines into the same vector, so the order of calls is the
// order of the file. The derived figures (positions, formula counts, weight) are worked out afresh
// from the input at each use.
class Groups {
public:
    explicit Groups(const CifInput& in) : in_(in) {}

    // The value is written as given: callers quote it first where CIF needs quotes, and pass a
    // bare "?" for an unknown.
    void text(const char* name, const std::string& value) {
        out_.push_back(trimmed(padTo(name, kKey) + "     " + value));
    }
    void real(const char* name, const char* fmt, double v) { out_.push_back(padTo(name, kKey) + formatText(fmt, {v})); }
    void integer(const char* name, const char* fmt, long long v) { out_.push_back(padTo(name, kKey) + formatText(fmt, {v})); }
    void unknown(const char* name) { text(name, "?"); }
    // A refinement figure: " ?" when it is not above 0 in magnitude.
    void figure(const char* name, double v) {
        // A NaN fails this comparison as well and is written as "?".
        if (std::fabs(v) > 0.0) real(name, "(f15.3)", v);
        else unknown(name);
    }
    // Writes the heading alone. The caller must push the rows straight after it, with their values
    // in the order of these names.
    void loop(std::initializer_list<const char*> names) {
        out_.push_back("loop_");
        for (const char* n : names) out_.push_back(trimmed(padTo(n, kKey)));
    }

    // Positions generated by the group: a centrosymmetric group with a lattice of 2 points and 2
    // stored operators gives 2 * 2 * 2 = 8. The same number serves as Z, so density and F(000)
    // stay consistent with the formula counts.
    int zpos() const {
        return (in_.centric ? 2 : 1) * latticePoints(in_.lattice) * static_cast<int>(in_.ops.size());
    }
    // Atoms in one formula unit: 16 in the cell over 4 positions give 4. With no stored operators
    // zpos() is 0, and the test avoids the division.
    int count(const CifSpecies& s) const { return zpos() > 0 ? static_cast<int>(s.inCell / zpos()) : 0; }
    double formulaWeight() const {
        double m = 0.0;
        for (const CifSpecies& s : in_.species) m += count(s) * s.weight;
        return m;
    }
    // The text carries its own quotes and the CIF code \a for the Greek letter, so it goes to
    // text() directly. An empty result means the radiation has no name here: cell() then omits its
    // item.
    std::string radiationText() const {
        if (in_.radiation == 1) return "'MoK\\a'";
        if (in_.radiation == 2) return "'CuK\\a'";
        return "";
    }

    void formula() {
        std::string pairs;
        // At most eight species enter the formula text.
        for (std::size_t k = 0; k < in_.species.size() && k < 8; ++k) {
            // Padding before the cut guarantees two characters, so sym[0] exists even for an empty
            // symbol; "cl" becomes "Cl" and "c" becomes "C ".
            std::string sym = padTo(in_.species[k].symbol, 2).substr(0, 2);
            sym[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(sym[0])));
            pairs += sym + formatText("(i4)", {count(in_.species[k])});
        }
        text("_chemical_formula_sum", cifstr(pairs));
        real("_chemical_formula_weight", "(f15.2)", formulaWeight());
    }

    void cell() {
        const char* names[6] = {"_cell_length_a", "_cell_length_b", "_cell_length_c",
                                "_cell_angle_alpha", "_cell_angle_beta", "_cell_angle_gamma"};
        for (int k = 0; k < 6; ++k) real(names[k], "(f15.3)", in_.cell[static_cast<std::size_t>(k)]);
        real("_cell_volume", "(f15.3)", in_.volume);
        integer("_cell_formula_units_Z", "(i12)", zpos());
        if (!radiationText().empty()) text("_cell_measurement_radiation", radiationText());
        real("_cell_measurement_wavelength", "(f15.5)", in_.wavelength);
    }

    void symmetry() {
        text("_symmetry_cell_setting", cifValue(familyName(in_)));
        // A name that other programs read as other operators (an origin
        // of our own) is left unknown: the Hall symbol and the loop say it.
        text("_symmetry_space_group_name_H-M", in_.hm.empty() ? "?" : quoted(in_.hm));
        // An unknown Hall symbol leaves its item out altogether, unlike the Hermann-Mauguin name
        // and the table number, which are then written as "?".
        if (!in_.hall.empty()) text("_symmetry_space_group_name_Hall", quoted(in_.hall));
        if (in_.itNumber > 0) integer("_symmetry_Int_Tables_number", "(i12)", in_.itNumber);
        else out_.push_back(padTo("_symmetry_Int_Tables_number", kKey) + "     ?");
        loop({"_symmetry_equiv_pos_as_xyz"});
        // These rows belong to the loop heading just above; an item written between them would
        // break the loop.
        for (const ExportOperator& op : allOperators(in_)) out_.push_back(cifOperator(op));
    }

    void crystal() {
        const double m = formulaWeight();
        // With 4 positions, a formula weight of 100 and a volume of 1000 this is 400 / 602, about
        // 0.664. A volume of 0 gives a density of 0 instead of a division by zero.
        const double dx = in_.volume > 0.0 ? zpos() * m / (0.602 * in_.volume) : 0.0;
        double f000 = 0.0, sumN = 0.0, mu = 0.0;
        for (const CifSpecies& s : in_.species) {
            f000 += s.atomicNumber * count(s) * zpos();
            sumN += count(s);
            // Each species adds its mass attenuation coefficient weighted by its share of the
            // formula weight. The sum is turned into a linear coefficient below by the density.
            if (m > 0.0) mu += count(s) * s.weight / m * s.mu;
        }
        real("_exptl_crystal_density_diffrn", "(f15.3)", dx);
        integer("_exptl_crystal_F_000", "(i15)", static_cast<long long>(f000));
        // When the formula counts no atoms, 0 is written.
        real("_exptl_absorpt_coefficient_mu", "(f15.3)", sumN > 0.0 ? 0.1 * dx * mu : 0.0);
    }

    void radiation() {
        real("_diffrn_radiation_wavelength", "(f15.5)", in_.wavelength);
        // The wavelength is written in either case, but the type, source and monochromator are
        // stated just for the two named radiations.
        const bool known = in_.radiation == 1 || in_.radiation == 2;
        if (known) {
            text("_diffrn_radiation_type", radiationText());
            text("_diffrn_radiation_source", "'X-ray tube'");
            text("_diffrn_radiation_monochromator", "'graphite'");
        } else {
            unknown("_diffrn_radiation_type");
            unknown("_diffrn_radiation_source");
            unknown("_diffrn_radiation_monochromator");
        }
    }

    void limits(const char* prefix) {
        const char* axes = "hkl";
        for (int k = 0; k < 3; ++k) {
            const std::string a(1, axes[k]);
            // The prefix must end in an underscore: "_reflns_limit_" gives "_reflns_limit_h_max".
            // Both groups that call this print the same index ranges.
            const std::string max = std::string(prefix) + a + "_max", min = std::string(prefix) + a + "_min";
            integer(max.c_str(), "(i15)", in_.hmax[static_cast<std::size_t>(k)]);
            integer(min.c_str(), "(i15)", in_.hmin[static_cast<std::size_t>(k)]);
        }
    }

    void diffrn() {
        unknown("_diffrn_reflns_number");
        unknown("_diffrn_reflns_theta_min");
        unknown("_diffrn_reflns_theta_max");
        limits("_diffrn_reflns_limit_");
        loop({"_atom_type_symbol", "_atom_type_number_in_cell", "_atom_type_description",
              "_atom_type_scat_dispersion_real", "_atom_type_scat_dispersion_imag", "_atom_type_scat_source"});
        // One row for each species, six values in the order of the loop names. Passing the texts
        // through cifValue keeps that count: a description with blanks is quoted and an empty one
        // becomes "?".
        for (const CifSpecies& s : in_.species)
            out_.push_back(formatText("(1X,A,I5,1X,A,2F8.4,1X,A)",
                                  {cifValue(padTo(s.symbol, 2).substr(0, 2)), static_cast<int>(s.inCell),
                                   cifValue(padTo(s.description, 12).substr(0, 12)), s.fp, s.fpp,
                                   cifValue(" Int. Tab. C, 4.2.6.8, 6.1.1.4")}));
    }

    int observed() const { return in_.reflections - in_.leftOut; }

    void reflns() {
        integer("_reflns_number_total", "(i15)", in_.reflections);
        integer("_reflns_number_observed", "(i15)", observed());
        const double c = std::fabs(in_.cutoff);
        if (c > 0.0) {
            // The cutoff is cut to tenths, not rounded: 2.55 gives 25 and prints "2.5". The small
            // addend keeps a product that falls just under a whole number from losing a tenth.
            const long long tenths = static_cast<long long>(c * 10.0 + 1e-6);
            text("_reflns_observed_criterion",
                 "' F >" + std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " sigma(F) '");
        } else {
            text("_reflns_observed_criterion", "'none'");
        }
        limits("_reflns_limit_");
        unknown("_reflns_d_resolution_high");
        unknown("_reflns_d_resolution_low");
    }

    void refine() {
        const char* matrix = in_.firstCard == 1 ? "Diagonal" : in_.firstCard == 2 ? "Full" : in_.firstCard == 3 ? "Block" : "?";
        text("_refine_ls_matrix_type", matrix);
        text("_refine_ls_structure_factor_coef", "F");
        text("_refine_ls_hydrogen_treatment", in_.ride ? cifValue("H atoms rigid to parent C atom") : "?");
        text("_refine_ls_weighting_scheme",
             in_.scheme >= 1 && in_.scheme <= 12 ? quoted(std::string(kSchemes[in_.scheme - 1]).substr(0, 40)) : "?");
        // A count of 0 is a real answer and is printed; a negative one falls back to the total
        // less those left out.
        integer("_refine_ls_number_reflns", "(i15)", in_.refined >= 0 ? in_.refined : observed());
        if (in_.parameters > 0) integer("_refine_ls_number_parameters", "(i15)", in_.parameters);
        else unknown("_refine_ls_number_parameters");
        // The input holds R in per cent and CIF wants a fraction: 5.2 is written as 0.052.
        figure("_refine_ls_R_factor_all", 0.01 * in_.r[0]);
        figure("_refine_ls_R_factor_obs", 0.01 * in_.r[1]);
        figure("_refine_ls_wR_factor_all", 0.01 * in_.r[2]);
        figure("_refine_ls_wR_factor_obs", 0.01 * in_.r[3]);
        figure("_refine_ls_goodness_of_fit_all", in_.gof[0]);
        figure("_refine_ls_goodness_of_fit_obs", in_.gof[1]);
        figure("_refine_ls_shift/esd_max", in_.shift[0]);
        figure("_refine_ls_shift/esd_mean", in_.shift[1]);
        unknown("_refine_diff_density_max");
        unknown("_refine_diff_density_min");
        unknown("_refine_diff_density_rms");
        // Atom sites and geometry arrive as finished lines. They are part of this group, so a
        // template without its head line yields neither.
        for (const std::string& l : in_.atomSites) out_.push_back(l);
        out_.push_back("  ");
        out_.push_back("# GEOMETRY ###############################################");
        for (const std::string& l : in_.geometry) out_.push_back(l);
    }

    std::vector<std::string>& lines() { return out_; }

private:
    // A reference, not a copy: the input must outlive the writer.
    const CifInput& in_;
    std::vector<std::string> out_;
};

}  // namespace

std::string cifValue(std::string_view text) {
    std::string t = stripped(std::string(text));
    if (t.empty()) return "?";
    const bool blank = t.find_first_of(" \t") != std::string::npos;
    const char c0 = t[0];
    // These openings have a meaning of their own in CIF, and a lone "." or "?" would be read as
    // inapplicable or unknown, so such texts must be quoted to count as plain values.
    const bool special = c0 == '_' || c0 == '#' || c0 == '$' || c0 == '\'' || c0 == '"' || c0 == '[' || c0 == ']' ||
                         c0 == ';' || t == "." || t == "?" || t.find("'") != std::string::npos ||
                         t.find('"') != std::string::npos;
    // Reserved words are recognised in any case, so the test runs on a lower-case copy while the
    // value keeps its own spelling.
    std::string lower = t;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const bool reserved = lower.rfind("data_", 0) == 0 || lower.rfind("save_", 0) == 0 || lower == "loop_" ||
                          lower == "stop_" || lower == "global_";
    if (!blank && !special && !reserved) return t;
    // Quotes of the other kind inside a value are plain characters.
    const bool single = t.find('\'') != std::string::npos, twin = t.find('"') != std::string::npos;
    if (!single) return "'" + t + "'";
    if (!twin) return "\"" + t + "\"";
    // A semicolon opens or closes a text field only as the first character of a line, hence the
    // newlines. The result spans several lines although it is one string.
    return "\n;" + t + "\n;";
}

std::vector<ExportOperator> allOperators(const CifInput& in) {
    std::vector<ExportOperator> out;
    const crystal::LatticeTranslations lat = crystal::lattr(lists::listLatticeCode(in.lattice));
    // Brings a translation into [0, 1): -0.25 becomes 0.75. A value a rounding error below 1
    // becomes 0, otherwise -1e-9 would show as a full cell shift.
    auto reduced = [](double t) {
        t -= std::floor(t);
        return t > 1.0 - 1e-6 ? 0.0 : t;
    };
    // The stored operators come first, then their inverses, and this repeats for each lattice
    // translation. The identity leads as long as it is the first stored operator and the first
    // lattice translation is zero.
    for (int c = 0; c < lat.count; ++c)
        for (int sign : {1, -1}) {
            if (sign < 0 && !in.centric) continue;
            for (const ExportOperator& op : in.ops) {
                ExportOperator o;
                for (int r = 0; r < 3; ++r) {
                    for (int j = 0; j < 3; ++j) o.rot[r][j] = sign * op.rot[r][j];
                    // Inversion negates the translation together with the rotation; the lattice
                    // shift is added after that and the sum reduced. For t = 0.5, an inverse and a
                    // shift of 0.5 the result is 0.
                    o.t[r] = reduced(sign * op.t[r] + lat.t[static_cast<std::size_t>(c)][static_cast<std::size_t>(r)]);
                }
                out.push_back(o);
            }
        }
    return out;
}

std::string cifOperator(const ExportOperator& op) {
    static const char kAxis[3] = {'x', 'y', 'z'};
    std::string text;
    for (int r = 0; r < 3; ++r) {
        // The translation leads and each axis follows with its sign, plus included: 0.5 with a y
        // row gives "1/2+y", and the identity reads '+x,+y,+z'.
        std::string row = fraction(op.t[r]);
        int used = 0;
        // A row takes at most two axes, as in "+x-y".
        for (int j = 0; j < 3 && used < 2; ++j) {
            const int e = static_cast<int>(std::lround(op.rot[r][j]));
            if (e == 0) continue;
            row += (e < 0 ? "-" : "+");
            row += kAxis[j];
            ++used;
        }
        text += (r ? "," : "") + row;
    }
    return cifstr(text);
}

std::vector<std::string> cifLines(const CifInput& in, const std::vector<std::string>& templateLines) {
    Groups g(in);
    using Writer = void (Groups::*)();
    // Pairs the template line that opens a group with the method that writes it. The head line
    // alone is replaced: other items of a group standing in the template would be copied as well,
    // and a head that is absent leaves its group out.
    const std::pair<const char*, Writer> heads[8] = {
        {"_chemical_formula_sum", &Groups::formula},        {"_cell_length_a", &Groups::cell},
        {"_symmetry_cell_setting", &Groups::symmetry},      {"_exptl_crystal_density_diffrn", &Groups::crystal},
        {"_diffrn_radiation_wavelength", &Groups::radiation}, {"_diffrn_reflns_number", &Groups::diffrn},
        {"_reflns_number_total", &Groups::reflns},          {"_refine_ls_matrix_type", &Groups::refine}};
    for (const std::string& raw : templateLines) {
        if (raw.rfind("######", 0) == 0) break;
        // The first 32 columns decide, so a value further right on a head line is ignored, but the
        // name must start in the first column.
        const std::string key = padTo(raw.substr(0, std::min(raw.size(), kKey)), kKey);
        bool head = false;
        for (const auto& [name, writer] : heads)
            if (key == padTo(name, kKey)) {
                (g.*writer)();
                head = true;
                break;
            }
        // Lines that are no head are copied, cut to 80 columns.
        if (!head) g.lines().push_back(trimmed(padTo(raw.substr(0, std::min<std::size_t>(raw.size(), 80)), kKey)));
    }
    return g.lines();
}

}  // namespace zix::refine
