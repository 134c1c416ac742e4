// A structure file with lists 1, 2, 3 and 7 written straight from a
// reflection data file of tests/relations/normal/data, a listing file, and the
// "normal" command run on it with given directive lines.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "control/blocks.h"
#include "control/runctl.h"
#include "crystal/spacegroup.h"
#include "lists/crystal_lists.h"
#include "lists/liststore.h"
#include "lists/refl_lists.h"
#include "lists/strfile.h"
#include "lists/symmetry.h"
#include "lists/xenfile.h"
#include "platform/units.h"
#include "relations/normal.h"
#include "tests/common/scratch.h"
#include "tests/common/jobqueue.h"
#include "tests/common/blockreset.h"

namespace zix::test {

namespace fs = std::filesystem;

// One line of a data file's reflection table. A negative eref means that there is no reference
// value: ScaleBAndEValues leaves such a reflection out of its correlation. A negative sig is kept
// here and becomes exactly -1 in writeLists.
struct Refl {
    int h = 0, k = 0, l = 0;
    double f = 0.0, sig = 0.0, eref = 0.0;
};

// What readData found in one file. Keys that the file lacks keep the zeros set here, and pseudo =
// 0 makes ScaleBAndEValues take the branch that tests the mean of mod(E**2-1).
struct DataSet {
    std::string name, symbol;
    double cell[6] = {};
    std::vector<std::pair<std::string, int>> content;
    double modelB = 0.0, cctbxB = 0.0, cctbxK = 0.0, cctbxE2m1 = 0.0;
    int pseudo = 0, centric = 0;
    std::vector<Refl> refl;
};

// Reads in two phases: keyword lines up to "nrefl", then reflections to the end of the file. A
// file that can't be opened gives an empty refl and no error, so callers assert that refl is not
// empty.
inline DataSet readData(const std::string& name) {
    DataSet d;
    std::ifstream in(std::string(ZIX_SOURCE_DIR) + "/tests/relations/normal/data/" + name + ".txt");
    std::string line;
    int n = -1;
    while (std::getline(in, line)) {
        std::istringstream is(line);
        // The number after "nrefl" only switches the phase and isn't compared with the lines read.
        // A line without six readable values is dropped.
        if (n >= 0) {
            Refl r;
            if (is >> r.h >> r.k >> r.l >> r.f >> r.sig >> r.eref) d.refl.push_back(r);
            continue;
        }
        std::string key;
        is >> key;
        if (key == "name") is >> d.name;
        else if (key == "cell") for (double& v : d.cell) is >> v;
        else if (key == "symbol") std::getline(is >> std::ws, d.symbol);
        else if (key == "content") {
            // Pairs run to the end of the line: "C 40 H 60" gives two entries.
            std::string s;
            int c;
            while (is >> s >> c) d.content.emplace_back(s, c);
        } else if (key == "model_b") is >> d.modelB;
        else if (key == "pseudo") is >> d.pseudo;
        else if (key == "centric") is >> d.centric;
        else if (key == "cctbx_b") is >> d.cctbxB;
        else if (key == "cctbx_k") is >> d.cctbxK;
        else if (key == "cctbx_mean_e2m1") is >> d.cctbxE2m1;
        else if (key == "nrefl") is >> n;
    }
    return d;
}

// A record of list 7 as read back.
struct L7Rec {
    // The members stand in the order of the nine words that readL7 passes to push_back. That is an
    // aggregate initialization by position, so a reordering here would silently mix up the values.
    int h, k, l;
    float e, f, u, v;
    int w5;
    float sig;
};

// Tests call writeLists, then run, then readL7 or listing. The lists and control blocks are
// global, so a second run in one test needs writeLists again, and a reopened listing if its text
// is to be compared alone.
class NormalRun : public ::testing::Test {
protected:
    void SetUp() override {
        // Must come first, since the lines below put values into the blocks that this resets.
        control::resetAllBlocks();
        int io = 0;
        ASSERT_EQ(platform::opnseq(control::runctl.lstunit, (dir_ / "listing.out").string(), 80, 0, 3, 1, io), 0);
        std::string title = "normalization test";
        int init = 0, st = 0;
        lists::openStructureFile((dir_ / "t.bin").string(), true, title, init, st);
        ASSERT_EQ(st, 0);
        lists::lstclr();
        control::runctl.radiation = 0;
        control::runctl.title = std::string(80, ' ');
        control::supfil.xen = std::string(ZIX_SOURCE_DIR) + "/data/Korvane.xen";
        // The sine table of whole degrees, as the job reader sets it.
        for (int d = 0; d < 450; ++d) control::sintab[static_cast<size_t>(d)] = static_cast<float>(std::sin(d * M_PI / 180.0));
    }
    void TearDown() override {
        lists::closeStructureFile();
        platform::closeUnit(control::runctl.lstunit);
    }

    // Lists 1, 2, 3 and 7 of a data set. Reflections are written in the
    // order of the file with the data section's sort keys; nrefMax is the
    // header's nref.
    void writeLists(const DataSet& d, int nrefMax = 300) {
        lists::putl1(d.cell);
        // A copy, because spgnrm gets a writable pointer and the symbol has to fill 16 characters.
        std::string sym = d.symbol;
        sym.resize(16, ' ');
        crystal::spgnrm(sym.data());
        const int shift[3] = {0, 0, 0};
        int st = 0;
        crystal::spglat(sym.data(), 0, shift, st);
        // A failed ASSERT returns from writeLists only; the calling test goes on with incomplete
        // lists.
        ASSERT_EQ(st, 0) << d.symbol;
        lists::putl2();
        testing::resetToStart(lists::celcon);
        lists::celcon.nsp = static_cast<int>(d.content.size());
        // Element slots count from 1, and symbols are two lower-case characters: "C" becomes "c ",
        // "CL" becomes "cl".
        for (size_t i = 0; i < d.content.size(); ++i) {
            std::string s = d.content[i].first;
            s.resize(2, ' ');
            s[0] = static_cast<char>(std::tolower(s[0]));
            s[1] = static_cast<char>(std::tolower(s[1]));
            lists::celcon.sym[i + 1] = s;
            lists::celcon.ncell[i + 1] = d.content[i].second;
        }
        lists::putl3(0.71073, st);
        ASSERT_EQ(st, 0);
        // The sums below need atnum, which the loop above doesn't set, so list 3 is read back
        // first.
        lists::getl3();
        // Normalisation factor of the content, with the lattice points as
        // the data section keeps it.
        double s2 = 0.0, s3 = 0.0;
        // Four atoms of atomic number 6 give s2 = 144 and s3 = 864, hence 864 / 1728 = 0.5, which
        // is 1/sqrt(4) as for any four equal atoms. Two lattice points raise snorm to 0.707. An
        // empty content would give 0/0.
        for (int k = 1; k <= lists::celcon.nsp; ++k) {
            const double z = lists::celcon.atnum[static_cast<size_t>(k)];
            s2 += lists::celcon.ncell[static_cast<size_t>(k)] * z * z;
            s3 += lists::celcon.ncell[static_cast<size_t>(k)] * z * z * z;
        }
        testing::resetToStart(lists::rflrun);
        lists::rflrun.snorm = s3 / std::sqrt(s2 * s2 * s2) * std::sqrt(lists::spaceGroup().points());
        lists::rflrun.snext = 0.0;
        // ScaleBAndEValues has the default 300 and the 500 below written into its expected counts,
        // so they change together.
        lists::rflrun.nref = nrefMax;
        lists::rflrun.nzro = 500;
        lists::rflrun.sigflag = 1;
        int hm = 0, km = 0, lm = 0;
        for (const Refl& r : d.refl) {
            hm = std::max(hm, std::abs(r.h));
            km = std::max(km, std::abs(r.k));
            lm = std::max(lm, std::abs(r.l));
        }
        lists::rflrun.hmax = hm;
        lists::rflrun.kmax = km;
        lists::rflrun.lmax = lm;
        const int n = static_cast<int>(d.refl.size());
        lists::newl7(n, 0, 67543);
        int count, nref, nzro, p25, p26;
        lists::opnl7(count, nref, nzro, p25, p26);
        int k = 0;
        for (const Refl& r : d.refl) {
            ++k;
            platform::Word rec[6];
            rec[0].seti(lists::packReflection(1, r.h, r.k, r.l));
            // Falling sort keys keep the file's order: three reflections get 3, 2, 1.
            rec[1].setr(n - k + 1);
            rec[2].setr(r.f);
            rec[3].seti(0);
            // Chosen by the space group, not by the reflection: a centric reflection of a group
            // without a centre still gets 1.
            rec[4].seti(lists::spaceGroup().centric ? 13 : 1);
            // Thus -2.5 is stored as -1, 0.0004 as 0.1, and 0.05 unchanged; no sigma of zero
            // reaches the list.
            rec[5].setr(r.sig < 0 ? -1.0 : (std::fabs(r.sig) < 0.001 ? 0.1 : r.sig));
            ASSERT_EQ(lists::wrl7(std::span<const platform::Word>(rec, 6)), 0);
        }
        lists::dskfls();
    }

    // Runs "normal" as command 1 of the job with the given directive lines.
    int run(const std::vector<std::string>& dirs = {}) {
        // normal takes no directives as arguments, so they reach it through the job queue, which
        // has to be set before the call.
        testing::setjob({{control::cmdNormal, dirs}}, 1);
        int status = 0;
        relations::normal(status);
        platform::flushUnit(control::runctl.lstunit);
        return status;
    }

    std::vector<L7Rec> readL7(int* nrefOut = nullptr, int* nzroOut = nullptr) {
        int count, nref, nzro, p25, p26;
        lists::opnl7(count, nref, nzro, p25, p26);
        if (nrefOut) *nrefOut = nref;
        if (nzroOut) *nzroOut = nzro;
        std::vector<L7Rec> out;
        std::array<platform::Word, 9> r{};
        for (int i = 0; i < count; ++i) {
            // A failed read ends the loop early, so the result can be shorter than count;
            // comparing its size with the data set shows this.
            if (lists::nxtl7(r) != 0) break;
            out.push_back({r[0].i(), r[1].i(), r[2].i(), r[3].r(), r[4].r(), r[5].r(), r[6].r(), r[7].i(), r[8].r()});
        }
        return out;
    }

    std::string listing() {
        // Without the flush, text still buffered in the unit would be absent from the file opened
        // next.
        platform::flushUnit(control::runctl.lstunit);
        std::ifstream in(dir_ / "listing.out");
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    // Whether the listing holds a text, message boxes included (their text
    // is wrapped inside a frame of stars, so blanks, stars and line ends
    // are left out of the comparison).
    bool listed(const std::string& text) {
        // Applied to both sides, so "There are" matches even where a frame splits it as "There *"
        // and "* are". Texts that differ only in blanks or stars count as equal.
        auto squeeze = [](const std::string& x) {
            std::string o;
            for (char ch : x)
                if (ch != ' ' && ch != '*' && ch != '\n') o += ch;
            return o;
        };
        return squeeze(listing()).find(squeeze(text)) != std::string::npos;
    }

    // Has to stay above dir_: members are initialized in declaration order, and dir_ takes its
    // path from this one.
    testing::ScratchDir scratch_{"zixnrm_"};
    fs::path dir_ = scratch_.path();
};

}  // namespace zix::test
