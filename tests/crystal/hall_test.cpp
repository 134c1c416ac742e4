// Hall symbols: their operators, and the names the CIF gives the
// interpreter's setting of every symbol of the space-group file (checked
// against gemmi and cctbx by tools/hall_gen.py check).
#include <gtest/gtest.h>

#include <string>

#include "crystal/hall.h"
#include "crystal/spacegroup.h"

namespace zix::crystal {
namespace {

lists::SpaceGroup interpreted(const std::string& symbol) {
    std::string w = symbol;
    w.resize(16, ' ');
    spgnrm(w.data());
    const int none[3] = {0, 0, 0};
    const SymbolInterpretation r = interpretSymbol(w.data(), 0, none);
    EXPECT_EQ(r.status, 0) << symbol;
    lists::SpaceGroup g = r.group;
    g.lattice = lists::latticeFromLetter(w[0]);
    return g;
}

TEST(HallSymbols, OperatorsOfASymbol) {
    // P 21 21 21: four operators; the shifted setting moves the origin.
    const std::vector<HallOp> p212121 = hallOperators("P 2ac 2ab");
    ASSERT_EQ(p212121.size(), 4u);
    const HallOp screwZ{{-1, 0, 0, 0, -1, 0, 0, 0, 1}, {12, 0, 12}};
    EXPECT_TRUE(std::binary_search(p212121.begin(), p212121.end(), screwZ));
    // Centring, inversion and a change of basis in both forms.
    EXPECT_EQ(hallOperators("-F 4vw 2vw 3").size(), 192u);
    EXPECT_EQ(hallOperators("R 3 2\"").size(), 18u);
    EXPECT_EQ(hallOperators("P 31 2 (0 0 4)"), hallOperators("P 31 2 (x,y,z+1/3)"));
    EXPECT_NE(hallOperators("P 31 2 (0 0 4)"), hallOperators("P 31 2"));
    for (const char* bad : {"", "Q 2", "P 5", "P 2 (x,y", "P 2 (x+y,y,z)", "P 2k"})
        EXPECT_TRUE(hallOperators(bad).empty()) << bad;
}

TEST(HallSymbols, NamesOfTheInterpretersSettings) {
    struct Case {
        const char* symbol;
        const char* hall;
        const char* hm;
    };
    const Case cases[] = {
        {"p -1", "-P 1", "p -1"},
        {"p 21", "P 2yb", "p 21"},
        {"p 21/n", "-P 2yn", "p 21/n"},
        {"p 21/c", "-P 2ybc", "p 21/c"},
        // our origin is a quarter cell away from the one other programs
        // read under the name: no name, the Hall symbol with its shift
        {"p 21 21 21", "P 2ac 2ab (x+1/4,y+1/4,z)", ""},
        // origin choice 2
        {"p n n n", "-P 2ab 2bc", "P n n n:2"},
    };
    for (const Case& c : cases) {
        const SettingNames n = settingNames(interpreted(c.symbol));
        EXPECT_EQ(n.hall, c.hall) << c.symbol;
        EXPECT_EQ(n.hm, c.hm) << c.symbol;
    }
    // Every symbol of the table: a Hall symbol that generates exactly the
    // group's operators (settingNames gives none otherwise).
    int shifted = 0;
    for (const HallEntry& e : hallTable()) {
        const lists::SpaceGroup g = interpreted(e.symbol);
        const SettingNames n = settingNames(g);
        ASSERT_FALSE(n.hall.empty()) << e.symbol;
        EXPECT_EQ(hallOperators(n.hall), groupOperators(g)) << e.symbol;
        if (n.hall.find('(') != std::string::npos && n.hm.empty()) ++shifted;
    }
    EXPECT_GT(shifted, 0);
    // A symbol the table does not hold gets no names.
    lists::SpaceGroup unknown = interpreted("p 21");
    unknown.symbol[1] = 'x';
    EXPECT_TRUE(settingNames(unknown).hall.empty());
}

}  // namespace
}  // namespace zix::crystal
