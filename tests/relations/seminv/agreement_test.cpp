// The seminvariance test against cctbx's structure seminvariants
// (tests/relations/seminv/data/ssref.txt, written by tools/seminv_ref.py): every
// setting the interpreter reads, through list 2 as the section fetches it,
// for every reflection with indices up to 4 that the group does not
// extinguish.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>


#include "crystal/spacegroup.h"
#include "lists/crystal_lists.h"
#include "lists/liststore.h"
#include "lists/strfile.h"
#include "lists/symmetry.h"
#include "relations/seminv.h"
#include "tests/common/scratch.h"

using zix::crystal::spglat;
using zix::crystal::spgnrm;
using zix::lists::getl2;
using zix::lists::lstclr;
using zix::lists::putl2;
using zix::lists::setSpaceGroup;
using zix::lists::beginSectionWrites;
using zix::lists::closeStructureFile;
using zix::lists::openStructureFile;
using zix::lists::rollbackSectionWrites;
using zix::lists::SpaceGroup;
using zix::lists::spaceGroup;

namespace zix::test {
namespace {

namespace fs = std::filesystem;
using relations::Hkl;

// Compares the verdicts of semtst with reference answers, one bit per reflection. box() fixes the
// order of the reflections and reference() decodes bit strings in that same order, so bit i of a
// setting belongs to hkl[i]. For each symbol the test interprets the setting, sends it through
// list 2 and back, builds the matrix from the space group it fetched and tests each reflection
// that is not extinct. The space group and the open structure file are shared state, so the file
// must be open before the first putl2, and each setting is stored before it is blanked and
// fetched.
struct SsRef {
    std::string sym;
    std::vector<bool> ss, absent;
};

// Each hex digit gives four bits, highest first: "a" becomes 1, 0, 1, 0. The resize drops padding
// bits beyond n and fills a string that is too short with false.
std::vector<bool> bitsOf(const std::string& hex, size_t n) {
    std::vector<bool> out;
    for (char ch : hex) {
        const int v = std::stoi(std::string(1, ch), nullptr, 16);
        for (int b = 3; b >= 0; --b) out.push_back(((v >> b) & 1) != 0);
    }
    out.resize(n);
    return out;
}

std::vector<Hkl> box() {
    std::vector<Hkl> out;
    for (int h = 0; h <= 4; ++h)
        for (int k = -4; k <= 4; ++k)
            for (int l = -4; l <= 4; ++l) {
                if (h == 0 && k == 0 && l == 0) continue;
                // The sign of the first nonzero index picks one of each pair h k l and -h -k -l: 0
                // 1 -2 stays, 0 -1 2 goes. That leaves 40 reflections with h = 0 and 4 * 81 with h
                // > 0, 364 in all. Changing the loops or this rule shifts the meaning of the bits
                // in ssref.txt.
                const int first = h != 0 ? h : (k != 0 ? k : l);
                if (first > 0) out.push_back({h, k, l});
            }
    return out;
}

std::vector<SsRef> reference() {
    std::vector<SsRef> out;
    std::ifstream in(std::string(ZIX_SOURCE_DIR) + "/tests/relations/seminv/data/ssref.txt");
    const size_t n = box().size();
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream is(line);
        SsRef r;
        std::string ss, ab;
        std::getline(is, r.sym, '|');
        std::getline(is, ss, '|');
        std::getline(is, ab, '|');
        r.ss = bitsOf(ss, n);
        r.absent = bitsOf(ab, n);
        out.push_back(r);
    }
    return out;
}

// The family letters of the lattice types, for the coverage check.
std::string familyName(int f) {
    static const char* names[] = {"", "triclinic", "monoclinic", "orthorhombic", "tetragonal", "hexagonal", "cubic"};
    return f >= 1 && f <= 6 ? names[f] : "?";
}

TEST(SeminvarianceTest, AgreesWithCctbxForEverySettingAndReflection) {
    const std::vector<SsRef> ref = reference();
    // Also stops the run when the reference file could not be opened, since reference() then
    // returns an empty list.
    ASSERT_GT(ref.size(), 500u);
    const testing::ScratchDir scratch("zsemref");
    const fs::path dir = scratch.path();
    std::string title(80, ' ');
    int init = 0, st = 0;
    openStructureFile((dir / "t.bin").string(), true, title, init, st);
    ASSERT_EQ(st, 0);
    // Kept back in core: nothing of this needs to reach the disk.
    beginSectionWrites();
    const std::vector<Hkl> hkl = box();
    std::vector<std::string> wrong;
    std::set<std::string> covered;
    int checked = 0, refused = 0;
    long long compared = 0;
    for (const SsRef& r : ref) {
        std::string sym = r.sym;
        sym.resize(16, ' ');
        spgnrm(sym.data());
        const int shift[3] = {0, 0, 0};
        int s = 0;
        spglat(sym.data(), 0, shift, s);
        // A symbol the interpreter refuses is counted and reported, not failed; the coverage check
        // at the end limits what can be lost this way.
        if (s != 0) {
            ++refused;
            continue;
        }
        lstclr();
        putl2();
        // Blanked so that the matrix below can come only from what getl2 brings back, not from
        // values spglat left in core.
        setSpaceGroup(SpaceGroup{});
        ASSERT_EQ(getl2(), 0) << r.sym;
        int sem[3][3];
        spaceGroup().seminvariantMatrix(sem);
        covered.insert(familyName(spaceGroup().family) + " " + static_cast<char>(r.sym[0]));
        ++checked;
        std::string why;
        for (size_t i = 0; i < hkl.size(); ++i) {
            if (r.absent[i]) continue;
            ++compared;
            const bool ss = relations::semtst(sem, hkl[i]) == 0;
            // Keeps the first mismatch of a setting, which is enough to name it in the report.
            if (ss != r.ss[i] && why.empty())
                why = std::to_string(hkl[i][0]) + " " + std::to_string(hkl[i][1]) + " " + std::to_string(hkl[i][2]) +
                      (r.ss[i] ? " is a seminvariant" : " is not a seminvariant");
        }
        if (!why.empty()) wrong.push_back(r.sym + ": " + why);
    }
    rollbackSectionWrites();
    closeStructureFile();
    std::string all;
    for (const std::string& w : wrong) all += "  " + w + "\n";
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " of " << checked << " settings disagree:\n" << all;
    std::cout << "[ seminvariance ] " << checked << " settings, " << compared << " reflections compared, " << refused
              << " symbols refused, " << wrong.size() << " settings disagree\n";
    // Every crystal family with each of its lattice types.
    for (const char* fl : {"triclinic p", "monoclinic p", "monoclinic c", "monoclinic a", "monoclinic i",
                           "monoclinic b", "orthorhombic p", "orthorhombic c", "orthorhombic a", "orthorhombic b",
                           "orthorhombic i", "orthorhombic f", "tetragonal p", "tetragonal i", "hexagonal p",
                           "hexagonal r", "cubic p", "cubic i", "cubic f"})
        EXPECT_TRUE(covered.count(fl)) << fl;
}

}  // namespace
}  // namespace zix::test
