// Directive lines of the "data" command: accepted and refused forms, the
// finishing checks and the lists stored without reflections.
#include <gtest/gtest.h>

#include <cmath>

#include "crystal/datsec.h"
#include "lists/symmetry.h"
#include "datajob.h"
#include "lists/crystal_lists.h"
#include "lists/peak_list.h"

using zix::control::runctl;
using zix::crystal::datcom;
using zix::lists::celcon;
using zix::lists::getl15;
using zix::lists::getl3;
using zix::lists::pktab;
using zix::lists::rflrun;

namespace zix::test {
namespace {

class Directives : public DataJob {};

constexpr const char* kCell = "cell 9.1 11.3 12.7 90 90 90";
constexpr const char* kSpac = "spac p 21 21 21";
constexpr const char* kCont = "cont c 24 o 8";

TEST_F(Directives, EachDirectiveAloneAcceptedOrRefused) {
    struct Case {
        const char* line;
        int status;           // 0 accepted, -1 refused
        const char* listed;   // text expected on the listing ("" none)
    };
    const Case cases[] = {
        {"wave 1", -1, " Error in directive : wave 1"},
        {"wave 1.0", 0, ""},
        {"wave cu", 0, ""},
        {"wave 1.0 2.0", -1, "Error in directive"},
        {"shif 0 6 0", 0, ""},
        {"shif 5 0 0", -1, "origin shift components must be integral multiples of 1/24"},
        {"shif 0 6", -1, "Error in directive"},
        {"rhom 1.2", -1, "Error in directive"},
        {"rhom -0.1", -1, "Error in directive"},
        {"rhom 1.0", 0, ""},
        {"know 1", -1, "Error in directive"},
        {"know", 0, ""},
        {"reco 1 2", -1, "Error in directive"},
        {"reco 13", -1, "Error in directive"},
        {"reco 12", 0, ""},
        {"prin 2", 0, ""},
        {"frob xyz", -1, " Error in directive : frob xyz"},
        {"frob 1 2", -1, " Wrong directive in DATA modulus:   frob 1 2"},
        {"frob", -1, " Wrong directive in DATA modulus:   frob"},
        {"refl data.hkl 0 1 0 1 0 0", -1, "Error in directive"},
        {"refl data.hkl 0 1 0 1 0 0 0 0 x", -1, "Error in directive"},
        // A singular index transformation folds reflections together.
        {"refl data.hkl 1 0 0 1 0 0 0 0 1", -1, "Error in directive"},
        {"form 3i4,2f8.2", -1, "Error in directive"},
        // Formats the reader could not walk, nested repeats that would take hours among them.
        {"form (3i4,2q8.2)", -1, "Error in directive"},
        {"form (9999(9999(9999(:))))", -1, "Error in directive"},
        {"cont c", -1, "Error in directive"},
        {"cont c x", -1, "Error in directive"},
        {"cont", -1, "Error in directive"},
        {"anom c 0.1", -1, "Error in directive"},
        {"anom c 0.1 0.2", 0, ""},
        {"anom n 0.1 0.2", -1, "Atom type n  not expected. Check ANOMALOUS directive"},
        {"sfac c 1 2 3 4 5 6 7 8", -1, "Error in directive"},
        {"sfac s 1 2 3 4 5 6 7 8 9", -1, "Atom type s  not expected. Check SFAC directive"},
        {"spac p 2x", -1, "Error in directive"},
        // Symbols that name no group are refused on the line itself.
        {"spac p 5", -1, " Error in directive : spac p 5"},
        {"spac p 2 2 2 2", -1, " Error in directive : spac p 2 2 2 2"},
        {"spac p21/c", -1, " Error in directive : spac p21/c"},
        {"spac p 4/m 3 2", -1, " Error in directive : spac p 4/m 3 2"},
        {"spac p 6 6", -1, " Error in directive : spac p 6 6"},
        {"spac P 21/c", 0, ""},
        // Impossible cells are refused before any arithmetic on them.
        {"cell 0 11 12 90 90 90", -1, "Error in directive"},
        {"cell 9 -11 12 90 90 90", -1, "Error in directive"},
        {"cell 9 11 12 90 90 180", -1, "Error in directive"},
        {"cell 9 9 9 120 120 120", -1, "Error in directive"},
        {"cell 9 9 9 60 60 150", -1, "Error in directive"},
        {"cell 9 11 12 90 90", -1, "Error in directive"},
        {"cell 9 11 12 0.5 0 0", 0, ""},
        {"cell 9 11 12 1.2 0 0", -1, "Error in directive"},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        const int st = run({kCell, kSpac, kCont, c.line});
        EXPECT_EQ(st, c.status) << c.line << "\n" << listing();
        if (*c.listed) {
            EXPECT_TRUE(listed(c.listed)) << c.line << "\n" << listing();
        }
    }
}

TEST_F(Directives, ReflectionFileNameAndCountPerLine) {
    // The name keeps its capital letters; F squared makes the count negative.
    write("Data.hkl", "   2   0   0    4.00    1.00   0   0   2    9.00    1.00\n");
    ASSERT_EQ(run({kCell, kSpac, kCont, "refl " + file("Data.hkl"), "fosq", "reco 2", "form (2(3i4,2f8.2))"}), 0)
        << listing();
    EXPECT_EQ(datcom.reco, -2);
    EXPECT_EQ(datcom.reflname, file("Data.hkl"));
    EXPECT_EQ(list7().size(), 2u);
}

TEST_F(Directives, RelativeReflectionFileIsTakenFromTheInstructionFilesFolder) {
    // The current directory is elsewhere: the name is found where the
    // structure's own files are, beside the instruction file.
    write("Data.hkl", "   2   0   0    4.00    1.00\n   0   0   2    9.00    1.00\n");
    runctl.wdir = file("");
    ASSERT_NE(std::filesystem::current_path() / "", std::filesystem::path(file("")));
    ASSERT_EQ(run({kCell, kSpac, kCont, "refl Data.hkl"}), 0) << listing();
    EXPECT_EQ(datcom.reflname, "Data.hkl");  // listed as written
    EXPECT_EQ(list7().size(), 2u);
}

TEST_F(Directives, LongReflectionFileNameIsTakenWhole) {
    // Absolute paths beyond 40 characters, up to a name that fills the
    // 80-character directive line.
    const std::string base = file("");
    for (size_t linelen : {static_cast<size_t>(60), static_cast<size_t>(79), static_cast<size_t>(80)}) {
        TearDown();
        SetUp();
        const size_t stem = linelen - 5 - base.size() - 4;  // "refl " and ".hkl"
        const std::string path = file(std::string(stem, 'r') + ".hkl");
        ASSERT_GT(path.size(), 40u);
        write(path.substr(base.size()), "   2   0   0    4.00    1.00\n   0   0   2    9.00    1.00\n");
        const std::string line = "refl " + path;
        ASSERT_EQ(line.size(), linelen);
        ASSERT_EQ(run({kCell, kSpac, kCont, line}), 0) << line << "\n" << listing();
        EXPECT_EQ(datcom.reflname, path);
        EXPECT_EQ(list7().size(), 2u) << line;
    }
}

TEST_F(Directives, MissingCellGroupAndContentAreEachReported) {
    EXPECT_EQ(run({"prin 0"}), -1);
    const std::string l = listing();
    for (const char* t : {"No cell parameters supplied", "No space group symbol supplied", "No cell content supplied"})
        EXPECT_TRUE(listed(t)) << t;
    EXPECT_EQ(l.find("Unit cell contents"), std::string::npos);
}

TEST_F(Directives, WithoutReflectionsTheCrystalListsAreStored) {
    ASSERT_EQ(run({kCell, kSpac, "cont C 24 h 32 o 8", "wave cu"}), 0) << listing();
    EXPECT_TRUE(stored(1));
    EXPECT_TRUE(stored(2));
    EXPECT_TRUE(stored(3));
    EXPECT_TRUE(stored(14));
    EXPECT_FALSE(stored(7));
    EXPECT_FALSE(stored(6));
    const std::string l = listing();
    EXPECT_NE(l.find("a =   9.100"), std::string::npos) << l;
    EXPECT_NE(l.find("Number of atoms in asymmetric unit =     8.00"), std::string::npos) << l;
    EXPECT_NE(l.find("Carbon        C            24               6"), std::string::npos) << l;
    ASSERT_EQ(getl3(), 0);
    ASSERT_EQ(celcon.nsp, 3);
    // The content replaces the earlier one; hydrogen counts not for X-rays.
    EXPECT_EQ(celcon.ntot, 32);
    // s = sum n Z^3 / (sum n Z^2)^1.5, for the primitive cell.
    const double s2 = 24 * 36.0 + 32 * 1.0 + 8 * 64.0, s3 = 24 * 216.0 + 32 * 1.0 + 8 * 512.0;
    EXPECT_NEAR(rflrun.snorm, s3 / std::pow(s2, 1.5), 1e-9);
}

TEST_F(Directives, ContentPairsAndScatteringEntries) {
    // A ninth pair is ignored; "sfac" continues over a line ending in "=".
    ASSERT_EQ(run({kCell, kSpac, "cont c 8 h 8 n 8 o 8 f 8 s 8 p 8 k 8 b 8", "sfac c 1 2 3 4 =",
                   "5 6 7 8 0.5", "anom o 0.01 0.02"}),
              0)
        << listing();
    ASSERT_EQ(getl3(), 0);
    EXPECT_EQ(celcon.nsp, 8);
    int c = 0;
    for (int sp = 1; sp <= celcon.nsp; ++sp)
        if (celcon.sym[static_cast<size_t>(sp)] == "c " || celcon.sym[static_cast<size_t>(sp)] == "C ") c = sp;
    ASSERT_GT(c, 0);
    EXPECT_FLOAT_EQ(celcon.a[static_cast<size_t>(c)][0], 1.0f);
    EXPECT_FLOAT_EQ(celcon.b[static_cast<size_t>(c)][0], 2.0f);
    EXPECT_FLOAT_EQ(celcon.a[static_cast<size_t>(c)][3], 7.0f);
    EXPECT_FLOAT_EQ(celcon.b[static_cast<size_t>(c)][3], 8.0f);
    EXPECT_FLOAT_EQ(celcon.c[static_cast<size_t>(c)], 0.5f);
    // The line after the continuation is a directive of its own.
    EXPECT_EQ(datcom.nanom, 1);
}

TEST_F(Directives, SfacContinuationPastTheLastLineEndsTheDirectives) {
    // The incomplete entry is dropped and the reading ends there.
    EXPECT_EQ(run({kCell, kSpac, kCont, "sfac c 1 2 3 ="}), 0) << listing();
    EXPECT_EQ(datcom.nsfac, 0);
}

TEST_F(Directives, FragmentAtomsAndTheFollowingDirective) {
    ASSERT_EQ(run({"cell 9 11 12 90 105 90", "frag", "c 0.1 0.2 0.3", "o 0.0 0.3 0.25", "c 0.5 0.5 0.5 0.7",
                   "spac p 2/c", "cont c 16 o 8"}),
              0)
        << listing();
    ASSERT_EQ(datcom.nfrag, 1);
    EXPECT_EQ(datcom.fragn[1], 3);
    EXPECT_TRUE(stored(15));
    int n = 0, p = 0, bonds = 0;
    ASSERT_EQ(getl15(n, p, bonds), 0);
    ASSERT_EQ(n, 3);
    EXPECT_FLOAT_EQ(pktab.occ[1], 1.0f);
    EXPECT_FLOAT_EQ(pktab.occ[2], 0.5f);  // on the twofold axis along b
    EXPECT_FLOAT_EQ(pktab.occ[3], 0.7f);
    EXPECT_NE(listing().find("no. of atoms in fragment =  3"), std::string::npos);

    for (const auto& job : std::vector<std::vector<std::string>>{
             {kCell, kSpac, kCont, "frag c 0.1 0.2"},
             {kCell, kSpac, kCont, "frag n 0.1 0.2 0.3"},
         }) {
        TearDown();
        SetUp();
        EXPECT_EQ(run(job), -1) << job.back();
    }
}

}  // namespace
}  // namespace zix::test
