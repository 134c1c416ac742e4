// Refinement of measured data: the published sucrose model with every
// coordinate moved by 0.05 A in a random direction and the displacement
// parameters reset refines back to the published agreement, and the
// coordinates' e.s.d.s agree with the published ones (skipped without the
// measured data sets).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "control/blocks.h"
#include "lists/crystal_lists.h"
#include "lists/layout/atoms.h"
#include "lists/layout/list_header.h"
#include "lists/liststore.h"
#include "lists/strfile.h"
#include "tests/common/jobrun.h"
#include "tests/common/listing.h"
#include "tests/common/measured.h"
#include "tests/common/scratch.h"
#include "tests/jobs/lsq_model.h"
#include "tests/refine/shelx_model.h"

using zix::lists::FetchedList;
using zix::lists::fetchList;
using zix::lists::closeStructureFile;

namespace zix {
namespace {

namespace fs = std::filesystem;
namespace l5 = lists::l5;

// The coordinate e.s.d.s of the non-hydrogen atoms of a CIF's atom-site
// loop, in its order: 0.36906(4) gives 0.00004.
std::vector<std::array<double, 3>> cifEsds(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::array<double, 3>> out;
    std::string line;
    bool loop = false;
    auto esd = [](const std::string& v) {
        const size_t p = v.find('('), dot = v.find('.');
        if (p == std::string::npos || dot == std::string::npos) return 0.0;
        const int decimals = static_cast<int>(p - dot - 1);
        return std::stod(v.substr(p + 1, v.find(')') - p - 1)) * std::pow(10.0, -decimals);
    };
    while (std::getline(in, line)) {
        if (line.find("_atom_site_disorder_group") != std::string::npos) {
            loop = true;
            continue;
        }
        if (!loop) continue;
        std::istringstream is(line);
        std::string label, type, x, y, z;
        if (!(is >> label >> type >> x >> y >> z) || label[0] == '_' || label == "loop_") {
            if (!out.empty()) break;
            continue;
        }
        if (type == "H") continue;
        out.push_back({esd(x), esd(y), esd(z)});
    }
    return out;
}

struct Outcome {
    std::array<double, 7> r{}, wr{}, goof{};
    std::vector<std::array<double, 3>> esds;  // non-hydrogen atoms
};

Outcome readOutcome(const std::string& bin, const testing::ShelxModel& m) {
    Outcome o;
    testing::openStructure(bin);
    const FetchedList l6 = fetchList(6);
    const lists::WordView h = l6.view();
    for (int j = 0; j < 7; ++j) {
        o.r[static_cast<size_t>(j)] = h.get(lists::RealWord{36 + j});
        o.wr[static_cast<size_t>(j)] = h.get(lists::RealWord{43 + j});
        o.goof[static_cast<size_t>(j)] = h.get(lists::RealWord{50 + j});
    }
    const FetchedList l5list = fetchList(5);
    const lists::WordView v = l5list.view();
    for (size_t k = 0; k < m.atoms.size(); ++k) {
        if (m.atoms[k].element == "H") continue;
        const lists::WordView a = v.at(l5::atomWord(static_cast<int>(k) + 1));
        o.esds.push_back({a.get(lists::RealWord{21}), a.get(lists::RealWord{22}), a.get(lists::RealWord{23})});
    }
    closeStructureFile();
    return o;
}

// Runs the data section on the set's intensities, stores the moved model
// as list 5 and refines it; the listing of the refinement is returned in
// listing, the outcome read from the structure file.
Outcome refineShifted(const testing::RefinementSet& set, const testing::ShelxModel& model, std::string& listing,
                      int& exitStatus) {
    testing::ScratchDir dir("zixlsqreal_");
    exitStatus = testing::refineMovedModel(dir, set, model);
    listing = testing::slurp(dir.file("r.out"));
    return readOutcome(dir.file("s.bin"), model);
}

// The three measured sets: the published model, every coordinate moved by
// 0.05 A, B reset to 1, refined anisotropically (hydrogen atoms riding with
// their published B, fixed) with scheme 12 of the published weight's F^2
// term, twelve cycles. R1 is that of Fo > 4 sigma(Fo) (I > 2 sigma(I)).
TEST(LeastSquaresRealData, ShiftedModelsRefineBack) {
    ZIX_SKIP_WITHOUT_MEASURED_DATA();
    const std::vector<testing::RefinementSet> sets = {
        testing::kSucroseSet,
        {"ru_p21c", "05srv085.ins", "05srv085.hkl", "", "14.2642 12.1427 19.6653 90 99.335 90", "p 21/c",
         "c 152 h 172 n 4 p 8 ru 4 o 4", 0.0547 * 0.0547 / 4, 0.0486, 0.01},
        // A starting model without hydrogen atoms whose disordered N/C pair
        // shares one site without constraints: the full matrix of the pair
        // is nearly singular and the refinement diverges, which ends the
        // job in error with nothing stored; its R is only recorded.
        {"thpp_p21n", "thpp.ins", "thpp.hkl", "", "6.9196 14.5749 9.7248 90 90.637 90", "p 21/n",
         "c 40 h 40 f 8 n 16", 0.1 * 0.1 / 4, 0.12, 0.0},
    };
    for (const testing::RefinementSet& set : sets) {
        SCOPED_TRACE(set.folder);
        const fs::path data = testing::measuredDataDir() / set.folder;
        testing::ShelxModel model;
        ASSERT_TRUE(testing::readShelxModel((data / set.model).string(), model));
        std::string listing;
        int exitStatus = 0;
        const Outcome o = refineShifted(set, model, listing, exitStatus);
        if (set.r1Tolerance > 0 || listing.find("The refinement diverges") == std::string::npos) {
            EXPECT_EQ(exitStatus, 0);
            EXPECT_NE(listing.find("ZIX97 ends ok"), std::string::npos);
        } else {
            EXPECT_NE(exitStatus, 0);
            EXPECT_NE(listing.find("ZIX97 ends in error"), std::string::npos);
        }
        const double r1 = o.r[4] / 100.0;
        if (set.r1Tolerance > 0) {
            EXPECT_NEAR(r1, set.r1, set.r1Tolerance);
        }
        std::cout << set.folder << ": R1(Fo > 4 sigma) " << r1 << "  wR% " << o.wr[0] << "  GooF " << o.goof[0];
        if (std::string(set.cif).empty()) {
            std::cout << "\n";
            continue;
        }
        const std::vector<std::array<double, 3>> published = cifEsds((data / set.cif).string());
        ASSERT_EQ(o.esds.size(), published.size());
        // Coordinates fixed on either side (the origin) left out.
        std::vector<double> ratios;
        for (size_t k = 0; k < published.size(); ++k)
            for (size_t c = 0; c < 3; ++c)
                if (published[k][c] > 0 && o.esds[k][c] > 0) ratios.push_back(o.esds[k][c] / published[k][c]);
        ASSERT_FALSE(ratios.empty());
        std::sort(ratios.begin(), ratios.end());
        const double median = ratios[ratios.size() / 2];
        const auto within = std::count_if(ratios.begin(), ratios.end(), [](double q) { return q > 1 / 1.5 && q < 1.5; });
        std::cout << "  e.s.d. ratio min " << ratios.front() << " median " << median << " max " << ratios.back() << " ("
                  << within << " of " << ratios.size() << " within 1.5)\n";
        if (std::string(set.folder) == "sucrose_p21") {
            EXPECT_GT(median, 1 / 1.5);
            EXPECT_LT(median, 1.5);
            EXPECT_GE(within, static_cast<long>(0.9 * static_cast<double>(ratios.size())));
        }
    }
}

}  // namespace
}  // namespace zix
