// The example model as lists 1, 2, 3 and 5 of a fresh structure file, shown
// in a scripted window of 720 x 460, for the tests of the model window.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "control/runctl.h"
#include "lists/crystal_lists.h"
#include "lists/peak_list.h"
#include "lists/xenfile.h"
#include "model/fit.h"
#include "model/window.h"
#include "platform/display_offscreen.h"
#include "platform/units.h"
#include "refine/model_edit.h"
#include "screen/screen.h"
#include "tests/common/scripted_window.h"
#include "tests/crystal/siteref.h"
#include "tests/lists/sffixture.h"
#include "tests/model/model_files.h"
#include "tests/model/model_ref.h"
#include "tests/refine/model_lists.h"

namespace zix::model {

inline std::vector<testing::RefLine> loadReference(const std::string& tag) { return testing::referenceLines("model_load_ref.txt", tag); }

inline std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The example model as lists 1, 2, 3 and 5 of a structure file, shown in a
// scripted window of 720 x 460.
class ModelWindow : public test::StructureFile {
protected:
    void SetUp() override {
        StructureFile::SetUp();
        const testing::RefLine cell = loadReference("cell").at(0);
        double c[6];
        for (int k = 0; k < 6; ++k) c[k] = cell.num(static_cast<size_t>(k));
        test::storeCellAndSpecies(c, "p 21/c", {60, 60, 4, 8});
        for (const testing::RefLine& a : loadReference("atom"))
            atoms_.push_back({lower(a.words[1]), lower(a.words[0]), a.num(2), a.num(3), a.num(4), a.num(5)});
        std::vector<refine::fixture::ModelAtom> list;
        for (const auto& a : atoms_)
            list.push_back({a.symbol.c_str(), a.label.c_str(), a.x, a.y, a.z, 1.0, a.b});
        test::storeModelAtoms(list);
        int ios = 0;
        ASSERT_EQ(platform::opnseq(control::kUnitListing, (dir_ / "t.out").string(), 80, 0, 3, 1, ios), 0);
        control::runctl.lstunit = control::kUnitListing;
        script_ = &testing::openScriptedWindow(std::make_unique<platform::ScriptDisplay>(), dir_ / "home");
        connectModelWindow();
    }
    void TearDown() override {
        screen::clearWindowLayer();
        platform::closeUnit(control::kUnitListing);
        StructureFile::TearDown();
    }
    // What the picture's redraw does first: the fit and the projection.
    static void fitAndProject() {
        winscl(1);
        project();
    }
    struct Atom {
        std::string symbol, label;
        double x, y, z, b;
    };
    std::vector<Atom> atoms_;
    platform::ScriptDisplay* script_ = nullptr;
};


}  // namespace zix::model
