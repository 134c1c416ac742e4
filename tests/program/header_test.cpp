// The job listing header, the support-file check, Korvane.cfg rewriting and
// the file selection's directory listing, run inside the test program.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/common/testutil.h"
#include "control/blocks.h"
#include "program/cfgfile.h"
#include "program/jobhdr.h"
#include "program/rdjob.h"
#include "program/startup.h"
#include "control/runctl.h"
#include "crystal/spacegroup.h"
#include "lists/crystal_lists.h"
#include "lists/liststore.h"
#include "lists/refl_lists.h"
#include "lists/strfile.h"
#include "lists/symmetry.h"
#include "screen/window.h"
#include "tests/common/blockreset.h"

using zix::control::BlockOwner;
using zix::control::cfgnam;
using zix::control::jobq;
using zix::control::kUnitListing;
using zix::control::fileNameField;
using zix::control::resetBlocks;
using zix::control::runctl;
using zix::control::setStructureNames;
using zix::control::supfil;
using zix::lists::lstctl;
using zix::lists::lsthdr;
using zix::lists::lststo;
using zix::lists::newl7;
using zix::lists::putinv;
using zix::lists::putl1;
using zix::lists::putl2;
using zix::lists::ReflRun;
using zix::lists::rflrun;
using zix::lists::setSpaceGroup;
using zix::lists::SpaceGroup;
using zix::lists::store;
using zix::platform::closeUnit;
using zix::platform::closeAllUnits;
using zix::platform::opnseq;
using zix::platform::trimmedFileName;
using zix::platform::Word;
using zix::screen::grfgeom;

namespace zix::program {
namespace {

namespace fs = std::filesystem;
using testing::JobFixture;
using testing::lines;
using testing::ScratchDir;
using testing::slurp;

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class Header : public JobFixture {
protected:
    // Passes the text through rdjob as the job file and hands back the status alone; the tests
    // judge the rest from the listing and jobq.
    int read(const std::string& text) {
        job(text);
        std::string line(80, ' ');
        int len = 0, initd = 0, endfl = -1, menufl = 0, status = 0;
        rdjob(line, len, initd, endfl, menufl, status);
        return status;
    }
};

TEST_F(Header, CommandLinesWithTheirDirectives) {
    ASSERT_EQ(read("%structure t1\n"
                   "%initialize\n"
                   "%quartets\n"
                   "%normal\n"
                   "prin    2     3\n"
                   "  fix   a    b  \n"
                   "%end\n"),
              0);
    const auto l = lines(listing());
    // Finds a line by its whole text, so the blanks, and with them the columns, are part of the
    // check. Gives the first match or -1.
    auto index = [&](const std::string& s) {
        for (std::size_t i = 0; i < l.size(); ++i)
            if (l[i] == s) return static_cast<int>(i);
        return -1;
    };
    // "%" in column 12, the keyword in 13-26, "default" or the first
    // directive from column 28, further directives from column 28 alone.
    const int q = index("           %quartets       default");
    // The next checks reach lines by their distance from q, so the test has to stop here if the
    // line is missing: with -1, q - 3 would fall outside the vector.
    ASSERT_GE(q, 0) << listing();
    EXPECT_EQ(l[static_cast<std::size_t>(q + 2)], "           %normal         prin 2 3");
    EXPECT_EQ(l[static_cast<std::size_t>(q + 3)], "                           fix a b");
    EXPECT_EQ(l[static_cast<std::size_t>(q + 5)], "           %end");
    EXPECT_EQ(l[static_cast<std::size_t>(q - 3)], " Used commands & directives:");
    // The sections read the compacted lines.
    EXPECT_EQ(trimmedFileName(jobq.dir[1]), "prin 2 3");
    EXPECT_EQ(trimmedFileName(jobq.dir[2]), "fix a b");
    // Compacting shortens the text but the stored line stays padded to 80 characters, which is why
    // the two checks above trim it.
    EXPECT_EQ(jobq.dir[1].size(), 80u);
    EXPECT_TRUE(has(listing(), "      Direct access structure file has been initialized\n"));
}

TEST_F(Header, FilesUsedTable) {
    struct Case {
        const char* job;
        std::vector<std::string> listed;
        std::vector<std::string> absent;
    };
    // The table depends on the commands. Quartets without directives uses no reflection, peaks or
    // scattering-factor file. With "refl follow" the reflections come from the job itself, so they
    // share channel 5; a named file gets channel 34, and status 0 is expected although the test
    // does not create my.hkl. The menu adds the two peaks files.
    const Case cases[] = {
        {"%structure t1\n%initialize\n%quartets\n%end\n",
         {"\n\n Files used in zix:\n\n  Channel                                  Name\n"
          "     5    instruction input file           ",
          "job.zix\n     6    printer output file              ",
          "job.out\n    30    direct access structure file     ",
          "t1.bin\n    31    direct access scratch file\n    32    sequential scratch file \n"},
         {"reflection input file", "fourier peaks file", "scattering factors file"}},
        {"%structure t1\n%initialize\n%data\nrefl follow\n%end\n",
         {"     5    reflection input file            card reader\n"},
         {"fourier peaks file"}},
        {"%structure t1\n%initialize\n%data\nrefl  my.hkl\n%end\n",
         {"    34    reflection input file            my.hkl\n"},
         {}},
        {"%structure t1\n%initialize\n%menu\n%end\n",
         {"    35    fourier peaks file               ",
          "t1.ins\n    36    peaks file to be plotted         ",
          "t1.plt\n    33    sequential scratch file \n"},
         {"reflection input file"}},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        EXPECT_EQ(read(c.job), 0) << c.job;
        const std::string lst = listing();
        for (const auto& t : c.listed) EXPECT_TRUE(has(lst, t)) << t << "\n" << lst;
        for (const auto& t : c.absent) EXPECT_FALSE(has(lst, t)) << t << "\n" << lst;
    }
}

TEST_F(Header, ScatteringFactorFileRelease) {
    struct Case {
        const char* first;   // first line of the file ("" no file)
        int status;
        std::vector<std::string> listed;
    };
    // The release is the first five characters of the first line: "12.96  current" passes, and
    // "12" is shown padded with three blanks. An older release and a missing file both give -2.
    const Case cases[] = {
        {"12.96  current", 0, {"    41    scattering factors file          ", "\n          ( Release : 12.96 )\n"}},
        {"12.95  older", -2, {"( Release : 12.95 )", "Release should be 12.96 !!", "ERROR"}},
        {"12", -2, {"( Release : 12    )", "Release should be 12.96 !!"}},
        // A missing file fails the support-file check before the table.
        {nullptr, -2, {"Korvane.xen does not", "ERROR"}},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        const std::string xen = dir.file("Korvane.xen");
        if (c.first) dir.write("Korvane.xen", std::string(c.first) + "\nmore\n");
        supfil.xen = fileNameField(xen);
        // The cont directive is what brings the scattering-factor file into play; quartets without
        // it lists no such file in the test above.
        const int status = read("%structure t1\n%initialize\n%quartets\ncont C 10 H 12\n%end\n");
        EXPECT_EQ(status, c.status) << (c.first ? c.first : "no file");
        const std::string lst = listing();
        for (const auto& t : c.listed) EXPECT_TRUE(has(lst, t)) << t << "\n" << lst;
        // The table goes on after a failed release check.
        EXPECT_EQ(has(lst, "Direct access structure file has been initialized"), c.first != nullptr) << lst;
        // Removed so that the last case, which expects no file, cannot find the copy of the case
        // before it.
        fs::remove(xen);
    }
    resetBlocks(BlockOwner::control);
}

TEST_F(Header, DateLineNamesTheStructure) {
    runctl.wdir = "some/dir.v2/";
    setStructureNames("abc");
    rundate();
    const auto l = lines(listing());
    ASSERT_GE(l.size(), 1u);
    // The first 1 + 25 characters are checked by length alone. From position 26 follow 24 fixed
    // characters and the 3 of "abc", 53 in all.
    ASSERT_EQ(l[0].size(), 1u + 25 + 24 + 3) << l[0];
    EXPECT_EQ(l[0].substr(26), " ZIX97(1.02) runs on:   abc");
}

// The contents of a structure file, one line per list in a fixed order.
TEST_F(Header, StructureFileContents) {
    ASSERT_EQ(read("%structure t1\n%initialize\n%end\n"), 0);
    // List 7 first, then the triplets, list 2, list 1, list 3: the listing
    // keeps its own order whatever the order of storing.
    testing::resetToStart(rflrun);
    // The negative scale is what makes the listing say "not normalized".
    rflrun.scale = -1.0f;
    newl7(25, 2, 67543);
    {
        int status = 0;
        std::vector<Word> items(3 * 4);
        putinv(status, 8, 4, 123, 0, 0, 0, items);
        ASSERT_EQ(status, 0);
    }
    SpaceGroup g;
    // One stored operator and the centre make nopall 2. The listing counts nsym, so it shows 1.
    g.nsym = 1;
    g.nopall = 2;
    g.centric = 1;
    g.family = 1;
    for (int i = 0; i < 3; ++i) g.rot[0][i][i] = 1;
    std::memcpy(g.symbol, "p -1", 4);
    // Products of the operators, numbered from 1, with 2 the inversion: 1 times 2 is 2, and 2
    // times 2 is the identity 1.
    g.mult[0][0] = 1;
    g.mult[0][1] = 2;
    g.mult[1][0] = 2;
    g.mult[1][1] = 1;
    setSpaceGroup(g);
    putl2();
    const double cell[6] = {10, 11, 12, 90, 100, 90};
    putl1(cell);
    // List 3 is built by hand at the start of the store, so strnxt has to be 1 before lsthdr is
    // called. The values set here begin at word 5, and 34 is the last word given to lststo.
    lstctl.strnxt = 1;
    lsthdr(3);
    store(5).setr(1.0);
    store(6).setr(1.0);
    store(7).setr(12.0);
    store(8).setr(22.0);
    store(9).setr(1.0);
    store(10).setr(1.0);
    store(11).setr(0.71069);
    // The clearing has to come before the species values below, or it would wipe them. Words 13 to
    // 34 are one block of 22, hence 1 atomic species on the listing.
    for (int j = 12; j <= 34; ++j) store(j) = Word{};
    store(13).sett("C   ");
    store(25).setr(8.0);
    store(26).setr(6.0);
    lststo(3, 34);

    const std::size_t before = listing().size();
    bincont();
    const std::string out = listing().substr(before);
    EXPECT_EQ(out,
              "                       cell parameters \n"
              "                     1 symmetry operators \n"
              "                     1 atomic species\n"
              "                       pseudotranslational information\n"
              "                    25 not normalized reflections \n"
              "                   123 positive triplets\n");
}

TEST(SupportFiles, CheckedBesideTheHomeDirectory) {
    struct Case {
        std::vector<std::string> present;
        int wmode;
        int palwrt;
        int status;
        std::vector<std::string> listed;
        std::vector<std::string> absent;
    };
    const std::vector<std::string> all = {"Korvane.xen", "Korvane.hlp", "Korvane.pal", "Korvane.spg", "Korvane.cif"};
    // A missing Korvane.xen is an error with status -2. With wmode 0 the other four files bring a
    // warning and status 0; with wmode 1 a missing Korvane.spg is an error too. A palwrt of 0
    // brings the read-only warning although all files are there.
    const Case cases[] = {
        {all, 0, 1, 0, {}, {"WARNING", "ERROR"}},
        {{"Korvane.xen"}, 0, 1, 0,
         {"\n\n *** WARNING ***  File HOME/Korvane.hlp does not exist.\n                  Check %PATH command. \n",
          "HOME/Korvane.pal does not exist.", "HOME/Korvane.spg does not exist.",
          "HOME/Korvane.cif does not exist."},
         {"ERROR", "Korvane.xen does not"}},
        {{"Korvane.hlp", "Korvane.pal", "Korvane.spg", "Korvane.cif"}, 0, 1, -2,
         {">>>>>>> ERROR <<<<<<<", "Korvane.xen does not"}, {"WARNING"}},
        {{"Korvane.xen", "Korvane.hlp", "Korvane.pal", "Korvane.cif"}, 1, 1, -2,
         {">>>>>>> ERROR <<<<<<<", "Korvane.spg does not"}, {"WARNING"}},
        {all, 0, 0, 0,
         {"\n\n *** WARNING ***  File HOME/Korvane.pal is read-only.\n"
          "                  It should be changed in read-write.\n"},
         {}},
    };
    for (const Case& c : cases) {
        ScratchDir d;
        fs::create_directories(d.file("home"));
        for (const auto& f : c.present) d.write("home/" + f, "12.96\n");
        closeAllUnits();
        int ios = 0;
        ASSERT_EQ(opnseq(kUnitListing, d.file("out.lst"), 80, 0, 3, 1, ios), 0);
        // Comes before the settings below, because supfil and runctl belong to the control blocks
        // and would lose them.
        resetBlocks(BlockOwner::control);
        supfil.palwrt = c.palwrt;
        runctl.home = fileNameField(d.file("home") + "/");
        grfgeom.wmode = c.wmode;
        // Starts at a value no case expects, so a status of 0 must have been set by chksup.
        int status = 7;
        chksup(status);
        // grfgeom has another owner, so resetting the control blocks does not put wmode back.
        grfgeom.wmode = 0;
        closeUnit(kUnitListing);
        EXPECT_EQ(status, c.status);
        const std::string home = d.file("home");
        std::string lst = slurp(d.file("out.lst"));
        // Puts HOME for the scratch path, so the expected texts can be fixed. Each pass searches
        // from the start, and the loop ends when no path is left.
        for (std::size_t p; (p = lst.find(home)) != std::string::npos;) lst.replace(p, home.size(), "HOME");
        for (const auto& t : c.listed) EXPECT_TRUE(has(lst, t)) << t << "\n" << lst;
        for (const auto& t : c.absent) EXPECT_FALSE(has(lst, t)) << t << "\n" << lst;
        EXPECT_EQ(trimmedFileName(supfil.spg), home + "/Korvane.spg");
    }
    resetBlocks(BlockOwner::control);
}

TEST(ConfigurationFile, RewrittenLines) {
    struct Case {
        const char* old;  // "" no file
        int platform;
        std::vector<std::string> lines;  // expected; START and CWD stand for the directories
        const char* message;             // on the listing
    };
    const Case cases[] = {
        {"h\nw\ni\nl\n  0  0*\n  0  0*\nextra 1\n", -1,
         {"START", "CWD", "a.zix", "a.out", "  0  0*", "  0  0*", "extra 1"}, ""},
        {"h\nw\ni\nl\n  0  0*\n  0  0*\n", 1, {"h", "CWD", "a.zix", "a.out", "  0  0*", "  0  0*"}, ""},
        {"only one line\n", 1, {"only one line", "CWD", "a.zix", "a.out"}, ""},
        {"h  \r\nw\ni\nl\nfive   \n", 1, {"h", "CWD", "a.zix", "a.out", "five"}, ""},
        {nullptr, 1, {}, " *** error ***  open error, code ="},
    };
    for (const Case& c : cases) {
        ScratchDir d;
        closeAllUnits();
        int ios = 0;
        ASSERT_EQ(opnseq(kUnitListing, d.file("out.lst"), 80, 0, 3, 1, ios), 0);
        resetBlocks(BlockOwner::control);
        runctl.platform = c.platform;
        cfgnam.cfgfile = d.file("Korvane.cfg");
        cfgnam.startdir = "/start/dir";
        if (c.old) d.write("Korvane.cfg", c.old);
        // The length 8 takes in the three blanks behind "a.zix", which must not reach the file.
        cfgupd("a.zix   ", 8, "a.out", 5);
        closeUnit(kUnitListing);
        std::vector<std::string> want;
        for (const auto& l : c.lines)
            want.push_back(l == "START" ? std::string("/start/dir") : l == "CWD" ? fs::current_path().string() : l);
        EXPECT_EQ(lines(slurp(d.file("Korvane.cfg"))), want) << (c.old ? c.old : "no file");
        const std::string lst = slurp(d.file("out.lst"));
        if (*c.message) EXPECT_TRUE(has(lst, c.message)) << lst;
        else EXPECT_EQ(lst, "");
        // Counts the directory's entries: the listing and the configuration file, or the listing
        // alone when there was none. So nothing temporary may be left and a missing file is not
        // created.
        EXPECT_EQ(std::distance(fs::directory_iterator(d.dir()), fs::directory_iterator()), c.old ? 2 : 1);
    }
    resetBlocks(BlockOwner::control);
}

TEST(ConfigurationFile, EveryLineBehindTheFileNamesIsKept) {
    ScratchDir d;
    std::string text = "h\nw\ni\nl\n";
    std::vector<std::string> want = {"h", fs::current_path().string(), "b.zix", "b.out"};
    for (int i = 5; i <= 10005; ++i) {
        const std::string l = "line " + std::to_string(i) + std::string(static_cast<std::size_t>(i % 200), '-');
        text += l + "\n";
        want.push_back(l);
    }
    d.write("Korvane.cfg", text);
    resetBlocks(BlockOwner::control);
    cfgnam.cfgfile = d.file("Korvane.cfg");
    cfgupd("b.zix", 5, "b.out", 5);
    EXPECT_EQ(lines(slurp(d.file("Korvane.cfg"))), want);
    resetBlocks(BlockOwner::control);
}

TEST(FileSelection, ListsMatchingFilesWithTheirRealNames) {
    ScratchDir d;
    for (const char* f : {"beta.zix", "ALPHA.ZIX", "alpha.zix.bak", "gamma.dat", "Delta.Zix", "a_rather_long_instruction_file_name.zix"})
        d.write(f, "");
    fs::create_directories(d.file("dir.zix"));
    struct Case {
        const char* pattern;
        std::vector<std::string> names;
    };
    // Case does not matter for a match but does for the order, where capitals come first. The
    // pattern has to fit the whole name, so alpha.zix.bak is out, and the directory dir.zix is not
    // listed. No match is an empty list with status 0.
    const Case cases[] = {
        {"*.zix", {"ALPHA.ZIX", "Delta.Zix", "a_rather_long_instruction_file_name.zix", "beta.zix"}},
        {"*.dat", {"gamma.dat"}},
        {"?eta.*", {"beta.zix"}},
        {"*.none", {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> names;
        int status = 1;
        dirlist(d.dir(), c.pattern, names, status);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(names, c.names) << c.pattern;
        // Every name found can be opened as it stands.
        for (const auto& n : names) EXPECT_TRUE(fs::exists(d.dir() + n)) << n;
    }
    // A missing directory gives -1, and the entry put in beforehand has to be gone from names.
    std::vector<std::string> names{"x"};
    int status = 0;
    dirlist(d.file("missing"), "*.zix", names, status);
    EXPECT_EQ(status, -1);
    EXPECT_TRUE(names.empty());

    struct Pat {
        const char* name;
        const char* pattern;
    };
    // A blank name gives "*.zix" and a name with wildcards is kept. Otherwise the part from the
    // first dot goes behind "*": "a.b.c" gives "*.b.c", and "noext" just "*".
    const Pat pats[] = {{"", "*.zix"}, {"   ", "*.zix"}, {"demo.zix", "*.zix"}, {"a.b.c", "*.b.c"},
                        {"t?.z*", "t?.z*"}, {"noext", "*"}};
    for (const auto& p : pats) EXPECT_EQ(selectionPattern(p.name), p.pattern) << p.name;
}

TEST(FileSelection, SortOfPaddedTexts) {
    struct Case {
        std::vector<std::string> in, out;
    };
    // The order is by character code, with short texts counting as padded with blanks: "Z" comes
    // before "a", and "a" before "a!" because a blank sorts below "!".
    const Case cases[] = {
        {{}, {}},
        {{"b"}, {"b"}},
        {{"b", "a"}, {"a", "b"}},
        {{"e", "d", "c", "b", "a"}, {"a", "b", "c", "d", "e"}},
        {{"ab", "a", "Z", "a!"}, {"Z", "a", "a!", "ab"}},
        {{"m", "k", "z", "a", "q", "b", "y", "c", "x"}, {"a", "b", "c", "k", "m", "q", "x", "y", "z"}},
    };
    // Taken by copy, as namsort sorts in place and the table is const.
    for (auto c : cases) {
        namsort(c.in);
        EXPECT_EQ(c.in, c.out);
    }
}

}  // namespace
}  // namespace zix::program
