/*
 * Checks that lists 1 (cell) and 3 (cell content) survive the way from their writers through the
 * structure file to the shared blocks. putl1 stores a cell, and getl1 brings it back and sets the
 * indices in lstdsc; list 3 is laid down word by word by storeL3, and getl3 copies it into celcon.
 * The tests read the store by absolute word number, so they rely on the list starting at index 1.
 * Store, indices and celcon are shared, so a list must be stored and fetched before its words are
 * read. The last test checks cofac3 alone, without a structure file.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "control/runctl.h"
#include "lists/crystal_lists.h"
#include "lists/liststore.h"
#include "sffixture.h"

using zix::control::runctl;
using zix::platform::Word;

namespace zix::lists {
namespace {

using test::StructureFile;

class CrystalLists : public StructureFile {};

// Word w of list 1, valid only while the list starts at store index 1, where word number and index
// agree.
float l1(int w) { return store(w).r(); }

// Fetches list 1 again after it was stored; returns the store index of word 1.
int fetchL1() {
    getl1();
    // lstdsc.cell is the index of word 6, the first cell edge, so word 1 lies five before it.
    return lstdsc.cell - 5;
}

TEST_F(CrystalLists, CubicCellAndItsDerivedWords) {
    const double cell[6] = {10, 10, 10, 90, 90, 90};
    putl1(cell);
    int f = fetchL1();
    ASSERT_EQ(f, 1);
    struct Case {
        int word;
        float want;
    } cases[] = {
        {6, 10.0f}, {9, static_cast<float>(M_PI / 2)}, {12, 1000.0f}, {13, 0.1f}, {16, static_cast<float>(M_PI / 2)},
        {19, 0.001f}, {20, 100.0f}, {21, 0.0f}, {24, 100.0f}, {28, 100.0f}, {29, 0.01f}, {33, 0.01f}, {37, 0.01f},
        {32, 0.0f}, {38, 10.0f}, {42, 10.0f}, {46, 10.0f}, {41, 0.0f}, {47, 0.1f}, {51, 0.1f}, {55, 0.1f},
    };
    // The tolerance is relative above 1 and absolute below: 0.01 for the volume of 1000, but 1e-5
    // for a reciprocal edge of 0.1.
    for (const Case& c : cases) EXPECT_NEAR(l1(c.word), c.want, 1e-5 * std::max(1.0f, std::fabs(c.want))) << c.word;
    // s-squared coefficients: 0.0025 for hh, kk, ll, 0 for the mixed terms.
    const float s2[6] = {0.0025f, 0.0f, 0.0f, 0.0025f, 0.0f, 0.0025f};
    // The coefficients give (sin theta / lambda) squared, which is 1/(4 d^2): with a reciprocal
    // edge of 0.1 that is 0.01 / 4 = 0.0025. The squares sit at offsets 0, 3 and 5.
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(l1(lstdsc.s2 + i), s2[i], 1e-9) << i;
    EXPECT_EQ(lstdsc.s2, 55 + 10);
    EXPECT_NEAR(l1(lstdsc.tfac), -2 * M_PI * M_PI * 0.01, 1e-6);
    EXPECT_NEAR(l1(lstdsc.tfac + 3), -4 * M_PI * M_PI * 0.01, 1e-6);
    // The six s-squared words fill 65 to 70, so the next free word is 71.
    EXPECT_EQ(lstctl.strnxt, 71);
    EXPECT_NEAR(fouprm.angdeg[1], 90.0, 1e-4);
    EXPECT_NEAR(fouprm.s2c[0], 0.0025, 1e-9);

    // Only the 55 words of the list proper are stored; the s-squared coefficients at word 65 and
    // beyond exist in the store alone. The dump is indexed by word number from 1.
    auto w = dumpWords(1);
    EXPECT_EQ(w.size(), 55u);
    EXPECT_EQ(w[1], "R 11111");
    EXPECT_EQ(w[12], "R 1000");
    EXPECT_EQ(w[46], "R 10");
    EXPECT_EQ(w[55], "R 0.100000001");
}

TEST_F(CrystalLists, CosinesGiveTheSameListAsDegrees) {
    struct Case {
        double deg[3];
    } cases[] = {{{90, 90, 90}}, {{75, 101.5, 112}}, {{90, 117.3, 90}}};
    for (const Case& c : cases) {
        const double bydeg[6] = {5.1, 7.3, 11.9, c.deg[0], c.deg[1], c.deg[2]};
        double bycos[6] = {5.1, 7.3, 11.9, 0, 0, 0};
        // 112 degrees becomes about -0.375 and 90 degrees a value next to 0, so putl1 has to tell
        // cosines from degrees by the numbers alone.
        for (int i = 0; i < 3; ++i) bycos[3 + i] = std::cos(c.deg[i] * M_PI / 180.0);
        putl1(bydeg);
        fetchL1();
        // A copy is needed because the second fetch reuses the same store words. The comparison
        // starts at word 6, where the cell begins.
        std::vector<float> a(55);
        for (int w = 6; w <= 55; ++w) a[w - 1] = l1(w);
        putl1(bycos);
        fetchL1();
        for (int w = 6; w <= 55; ++w)
            EXPECT_NEAR(l1(w), a[w - 1], 2e-5 * std::max(1.0f, std::fabs(a[w - 1]))) << "word " << w;
    }
}

TEST_F(CrystalLists, MonoclinicMetricMatchesTheCellAndVolume) {
    const double cell[6] = {8.0, 9.0, 10.0, 90.0, 110.0, 90.0};
    putl1(cell);
    fetchL1();
    double beta = 110.0 * M_PI / 180.0;
    EXPECT_NEAR(l1(12), 8.0 * 9.0 * 10.0 * std::sin(beta), 1e-3);
    // G = O O^T gives back the squared edges and a.c cos(beta).
    EXPECT_NEAR(l1(20), 64.0, 1e-4);
    EXPECT_NEAR(l1(24), 81.0, 1e-4);
    EXPECT_NEAR(l1(28), 100.0, 1e-4);
    // The matrix is stored by columns, so offset 2 is row 3 of column 1. The expected value is 80
    // cos(110) = -27.36.
    EXPECT_NEAR(l1(20 + 2), 80.0 * std::cos(beta), 1e-4);  // g(3,1)
    // G G* = identity.
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            double s = 0;
            // Row i of G steps by 3 and column j of G* by 1, as both are stored by columns.
            for (int k = 0; k < 3; ++k) s += l1(20 + i + 3 * k) * l1(29 + k + 3 * j);
            EXPECT_NEAR(s, i == j ? 1.0 : 0.0, 1e-5);
        }
    }
}

TEST_F(CrystalLists, MissingCellListLeavesEverythingAlone) {
    // No list 1 has been stored here. The odd value -7 would be overwritten if getl1 set the index
    // before finding that out.
    lstdsc.cell = -7;
    getl1();
    EXPECT_EQ(lstdsc.cell, -7);
}

// Stores a list 3 of the given species the way the scattering-factor reader
// lays it out.
void storeL3(const std::vector<std::pair<std::string, int>>& sp, float radiation) {
    // The fixed indices below need the list to start at word 1.
    lstctl.strnxt = 1;
    lsthdr(3);
    store(5).setr(1.0);
    store(6).setr(static_cast<double>(sp.size()));
    store(7).setr(12.0);
    store(8).setr(22.0);
    store(9).setr(1.0);
    store(10).setr(radiation);
    store(11).setr(0.71069);
    store(12) = Word{};
    int p = 13;
    for (size_t k = 0; k < sp.size(); ++k, p += 22) {
        for (int j = 0; j < 22; ++j) store(p + j) = Word{};
        store(p).sett(sp[k].first + "  ");
        store(p + 2).setr(0.2 + k);          // c
        // Makes each coefficient tell its place: offset j of species k, both from 0, holds j + 1 +
        // 10k, so a mix-up of terms or species shows.
        for (int j = 0; j < 8; ++j) store(p + 3 + j).setr(j + 1 + 10 * k);
        store(p + 12).setr(sp[k].second);    // number in cell
        // Beyond the second species these numbers follow the position and not the element: the
        // eighth gets 12, whatever its symbol.
        store(p + 13).setr(k == 0 ? 1 : 5 + static_cast<int>(k));  // atomic number (first is hydrogen)
        store(p + 15).setr(0.77);
        store(p + 18).sett("Hydr");
        store(p + 19).sett("ogen");
        store(p + 20).sett("    ");
        store(p + 21).setr(k + 1);
    }
    // p is one past the last entry, and with a start at word 1 p - 1 is also the length: 12 + 8 *
    // 22 = 188 for eight species.
    lststo(3, p - 1);
}

TEST_F(CrystalLists, CellContentFillsCelconAndCountsHydrogenOnlyForElectronsOrNeutrons) {
    std::vector<std::pair<std::string, int>> sp = {{"H", 32}, {"C", 24}, {"O", 4}, {"N", 2},
                                                   {"S", 1},  {"Cl", 2}, {"Br", 1}, {"Fe", 1}};
    storeL3(sp, 1.0);
    struct Case {
        int radiation;
        int total;
    } cases[] = {{0, 35}, {2, 67}, {1, 67}};
    // The contents add up to 67, or 35 without the 32 hydrogens. The stored list stays the same,
    // so the total follows runctl.radiation, and repeated calls must not add to the old total.
    for (const Case& c : cases) {
        runctl.radiation = c.radiation;
        ASSERT_EQ(getl3(), 0);
        EXPECT_EQ(celcon.ntot, c.total) << c.radiation;
    }
    runctl.radiation = 0;
    EXPECT_EQ(celcon.nsp, 8);
    EXPECT_EQ(celcon.sym[6], "Cl");
    EXPECT_EQ(celcon.ncell[2], 24);
    EXPECT_EQ(celcon.atnum[8], 12);
    EXPECT_FLOAT_EQ(celcon.a[3][1], 23.0f);   // a2 of species 3: word 6 = 3 + 10*2
    EXPECT_FLOAT_EQ(celcon.b[3][3], 28.0f);   // b4: word 11
    EXPECT_FLOAT_EQ(celcon.c[2], 1.2f);
    EXPECT_EQ(celcon.name[1], "Hydrogen    ");
    EXPECT_FLOAT_EQ(celcon.order[5], 5.0f);
    EXPECT_EQ(lstdsc.sprec, 13);

    auto w = dumpWords(3);
    EXPECT_EQ(w.size(), 12u + 8 * 22);
    EXPECT_EQ(w[5], "R 1");
    EXPECT_EQ(w[13], "T 'H   '");
    EXPECT_EQ(w[25], "R 32");
    EXPECT_EQ(w[31], "T 'Hydr'");
    EXPECT_EQ(w[35], "T 'C   '");
    EXPECT_EQ(w[34], "R 1");
}

TEST_F(CrystalLists, NineSpeciesAreRefusedWithoutTouchingCelcon) {
    // One more than the eight species accepted in the test above. The 3 set below must survive, so
    // the count has to be checked before celcon is written.
    std::vector<std::pair<std::string, int>> sp(9, {"C", 1});
    storeL3(sp, 1.0);
    celcon.nsp = 3;
    EXPECT_EQ(getl3(), -1);
    EXPECT_EQ(celcon.nsp, 3);
}

TEST_F(CrystalLists, MissingCellContentEndsTheRun) {
    // Unlike getl1, which returns quietly when its list is absent, getl3 throws.
    EXPECT_ANY_THROW(getl3());
}

TEST(Cofac3, IntegerInverseOfSymmetryRotations) {
    struct Case {
        float m[3][3];
        int inv[3][3];
    } cases[] = {
        {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
        {{{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}, {{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}},
        // Fourfold about z and its inverse.
        {{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}},
        // Threefold of the hexagonal axes.
        {{{0, -1, 0}, {1, -1, 0}, {0, 0, 1}}, {{-1, 1, 0}, {-1, 0, 0}, {0, 0, 1}}},
        // Cubic threefold along the body diagonal.
        {{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}},
    };
    for (const Case& c : cases) {
        int r[3][3];
        // For the inversion the cofactors alone are all +1, so the -1 expected there needs the
        // sign of the determinant. The hexagonal threefold tells an inverse from a mere transpose,
        // which differ for it.
        cofac3(c.m, r);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) EXPECT_EQ(r[i][j], c.inv[i][j]) << i << j;
    }
}

}  // namespace
}  // namespace zix::lists
