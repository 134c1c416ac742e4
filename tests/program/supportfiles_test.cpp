// The support files shipped in data/ and installed beside the executable:
// the CIF template and the help text, in the layouts their readers expect.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> fileLines(const std::string& name) {
    std::ifstream in(std::string(ZIX_SOURCE_DIR) + "/data/" + name);
    std::vector<std::string> out;
    std::string line;
    while (std::getline(in, line)) out.push_back(line);
    return out;
}

// The key of a template line: columns 1-32, trailing blanks dropped.
std::string templateKey(const std::string& line) {
    std::string key = line.substr(0, std::min<size_t>(line.size(), 32));
    key.erase(key.find_last_not_of(' ') + 1);
    return key;
}

// The eight group heads of the CIF writer, in its order, each with the data
// names its group writes after the head itself.
const std::vector<std::vector<std::string>> kGroups = {
    {"_chemical_formula_sum", "_chemical_formula_weight"},
    {"_cell_length_a", "_cell_length_b", "_cell_length_c", "_cell_angle_alpha", "_cell_angle_beta",
     "_cell_angle_gamma", "_cell_volume", "_cell_formula_units_Z", "_cell_measurement_radiation",
     "_cell_measurement_wavelength"},
    {"_symmetry_cell_setting", "_symmetry_space_group_name_H-M", "_symmetry_Int_Tables_number",
     "_symmetry_equiv_pos_as_xyz"},
    {"_exptl_crystal_density_diffrn", "_exptl_crystal_F_000", "_exptl_absorpt_coefficient_mu"},
    {"_diffrn_radiation_wavelength", "_diffrn_radiation_type", "_diffrn_radiation_source",
     "_diffrn_radiation_monochromator"},
    {"_diffrn_reflns_number", "_diffrn_reflns_theta_min", "_diffrn_reflns_theta_max",
     "_diffrn_reflns_limit_h_max", "_diffrn_reflns_limit_h_min", "_diffrn_reflns_limit_k_max",
     "_diffrn_reflns_limit_k_min", "_diffrn_reflns_limit_l_max", "_diffrn_reflns_limit_l_min", "_atom_type_symbol",
     "_atom_type_number_in_cell", "_atom_type_description", "_atom_type_scat_dispersion_real",
     "_atom_type_scat_dispersion_imag", "_atom_type_scat_source"},
    {"_reflns_number_total", "_reflns_number_observed", "_reflns_observed_criterion", "_reflns_limit_h_max",
     "_reflns_limit_h_min", "_reflns_limit_k_max", "_reflns_limit_k_min", "_reflns_limit_l_max",
     "_reflns_limit_l_min", "_reflns_d_resolution_high", "_reflns_d_resolution_low"},
    {"_refine_ls_matrix_type", "_refine_ls_hydrogen_treatment", "_refine_ls_weighting_scheme",
     "_refine_ls_number_reflns", "_refine_ls_number_parameters", "_refine_ls_R_factor_all",
     "_refine_ls_R_factor_obs", "_refine_ls_wR_factor_all", "_refine_ls_wR_factor_obs",
     "_refine_ls_goodness_of_fit_all", "_refine_ls_goodness_of_fit_obs", "_refine_ls_shift/esd_max",
     "_refine_ls_shift/esd_mean", "_refine_diff_density_max", "_refine_diff_density_min",
     "_refine_diff_density_rms"},
};

TEST(SupportFiles, CifTemplateNamesEveryGroupHeadOnceInOrder) {
    const auto lines = fileLines("Korvane.cif");
    ASSERT_FALSE(lines.empty()) << "data/Korvane.cif missing";
    size_t names = 0;
    for (const auto& g : kGroups) names += g.size();
    ASSERT_EQ(names, 65u);

    std::vector<std::string> heads;
    bool ended = false;
    for (const auto& line : lines) {
        if (line.rfind("######", 0) == 0) {
            ended = true;
            break;
        }
        EXPECT_LE(line.size(), 80u) << line;
        const std::string key = templateKey(line);
        for (const auto& g : kGroups) {
            if (key == g[0]) {
                heads.push_back(key);
                // A head stands alone: the writer ignores its value.
                EXPECT_EQ(line.find_first_not_of(' ', key.size()), std::string::npos) << line;
            }
            // Any other line that names a generated item would put it twice in the CIF.
            for (size_t i = 1; i < g.size(); ++i) {
                EXPECT_NE(key, g[i]) << line;
            }
        }
        // A data name with a value fits in 31 columns: the value starts in column 33.
        if (line.size() > 32 && line[0] != '#') {
            EXPECT_EQ(line[31], ' ') << line;
        }
    }
    EXPECT_TRUE(ended) << "the template must end with a line of six hashes";
    std::vector<std::string> want;
    for (const auto& g : kGroups) want.push_back(g[0]);
    EXPECT_EQ(heads, want);
}

TEST(SupportFiles, HelpTextHasWellFormedTopicsAndOneForTheRunWindow) {
    const auto lines = fileLines("Korvane.hlp");
    ASSERT_GE(lines.size(), 3u) << "data/Korvane.hlp missing";
    // Where the reader stands: between topics (lines there are passed over),
    // after a topic's header lines, or in its text.
    enum { kBetween, kHeader, kText } at = kBetween;
    bool runWindow = false;
    for (size_t i = 2; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        EXPECT_LE(line.size(), 200u) << "line " << i + 1;
        if (!line.empty() && line[0] == '/') {
            // "(a1,4i2)": item, menu, link item, link menu in two columns each.
            std::string fields = line.substr(1);
            fields.resize(8, ' ');
            int v[4] = {};
            for (int k = 0; k < 4; ++k) {
                const std::string f = fields.substr(static_cast<size_t>(2 * k), 2);
                ASSERT_EQ(f.find_first_not_of(" 0123456789"), std::string::npos) << "line " << i + 1 << ": " << line;
                v[k] = f.find_first_not_of(' ') == std::string::npos ? 0 : std::stoi(f);
            }
            EXPECT_EQ(line.find_first_not_of(' ', 9), std::string::npos) << "line " << i + 1 << ": " << line;
            // A header inside a text would join two topics into one.
            EXPECT_NE(at, kText) << "the topic before line " << i + 1 << " has no section end";
            if (v[0] == 0 && v[1] == 0) runWindow = true;
            at = kHeader;
        } else if (!line.empty() && line[0] == '\\') {
            EXPECT_NE(at, kBetween) << "section end without a topic, line " << i + 1;
            at = kBetween;
        } else if (at != kBetween) {
            at = kText;
        }
    }
    EXPECT_EQ(at, kBetween) << "the last topic has no section end";
    // Item 0 of menu 0 serves the run window (menu 1) before any button is used.
    EXPECT_TRUE(runWindow);
}

}  // namespace
