// Runs the program on small jobs: the command-line forms, Korvane.cfg, the
// support files beside the executable and the history of a structure file.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/common/testutil.h"
#include "tests/common/jobrun.h"

namespace zix {
namespace {

namespace fs = std::filesystem;
using testing::lines;
using testing::ScratchDir;
using testing::slurp;

// The default status of -1 is neither of the values the tests expect (0 or 2), so a result that
// was never filled in cannot pass for a finished run.
struct ProgRun {
    int exitstatus = -1;
    std::string out;  // standard output and error
};

// Runs the executable exe with args in cwd without a display.
ProgRun run(const std::string& exe, const std::string& cwd, const std::string& args) {
    // The capture file lies in the working directory of the run. It has to be gone before the
    // caller looks there, because ArgumentForms lists that directory and would count it among the
    // files the program made.
    const std::string out = cwd + "/.stdout";
    ProgRun r;
    r.exitstatus = testing::runProgram(cwd, args, out, exe);
    r.out = slurp(out);
    fs::remove(out);
    return r;
}

// A private installation: the executable and the support files copied into
// home/, so that its Korvane.cfg belongs to this test alone.
struct Install {
    // Both directories must exist before the copies. copy_file throws when a source is missing or
    // the target is already there, so each Install needs a fresh ScratchDir. A test leaves a name
    // out of support to see how the program behaves without that file.
    explicit Install(const ScratchDir& d, std::vector<std::string> support = {"Korvane.xen", "Korvane.pal"})
        : home(d.file("home")), work(d.file("work")) {
        fs::create_directories(home);
        fs::create_directories(work);
        fs::copy_file(std::string(ZIX_BIN_DIR) + "/zix97", home + "/zix97");
        for (const auto& s : support) fs::copy_file(std::string(ZIX_BIN_DIR) + "/" + s, home + "/" + s);
    }
    // The program is started by its path in home but runs in work, so a file's location tells
    // which of the two directories the program used for it.
    ProgRun operator()(const std::string& args) const { return run(home + "/zix97", work, args); }
    // The temporary stream is closed at the end of the statement, so the text is on disk before
    // the program starts. A name may contain subdirectories, but they must exist already: a failed
    // open is not reported here.
    void write(const std::string& name, const std::string& text) const { std::ofstream(work + "/" + name) << text; }
    // Read anew at each call, so it shows the state after the latest run. Indexes start at 0:
    // cfg()[2] is the third line, the instruction file, and cfg()[3] the listing file.
    std::vector<std::string> cfg() const { return lines(slurp(home + "/Korvane.cfg")); }
    std::string home, work;
};

// The structure is named in the job, not taken from the file name, so T1.ZIX and t1.dat both lead
// to t1.bin.
const char* kJob =
    "%structure t1\n"
    "%initialize\n"
    "%quartets\n"
    "%end\n";

// The match is exact, including case, runs of blanks and line ends, so the column layout in the
// expected texts matters.
bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(StartupProgram, ArgumentForms) {
    struct Case {
        const char* file;     // instruction file written
        const char* args;
        int status;
        const char* listing;  // listing file expected ("" none)
        const char* inpshown; // instruction file in the "Files used" table
    };
    // A bare name gets .zix, while a name with an extension is taken as it is: t1.dat is read as
    // t1.dat and lists to t1.out. A second name replaces the listing file. A third name, no name
    // at all or a missing file ends with status 2 and leaves no listing.
    const Case cases[] = {
        {"t1.zix", "t1", 0, "t1.out", "t1.zix"},
        {"t1.dat", "t1.dat", 0, "t1.out", "t1.dat"},
        {"T1.ZIX", "T1.ZIX out.lst", 0, "out.lst", "T1.ZIX"},
        {"t1.zix", "t1 %test", 0, "", "t1.zix"},
        {"t1.zix", "t1 out.lst extra", 2, "", ""},
        {"t1.zix", "", 2, "", ""},
        {"t1.zix", "nothere", 2, "", ""},
    };
    // Each case gets its own installation, since a listing left by an earlier case would show up
    // in the directory scan.
    for (const Case& c : cases) {
        ScratchDir d;
        Install zix(d);
        zix.write(c.file, kJob);
        const ProgRun r = zix(c.args);
        EXPECT_EQ(r.exitstatus, c.status) << c.args << "\n" << r.out;
        std::vector<std::string> made;
        for (const auto& e : fs::directory_iterator(zix.work)) {
            const std::string n = e.path().filename().string();
            // The job itself and any name containing .bin are passed over. In the first case the
            // directory holds t1.zix, t1.bin and t1.out, so made becomes just t1.out; any further
            // file would fail the comparison.
            if (n != c.file && n.find(".bin") == std::string::npos) made.push_back(n);
        }
        if (*c.listing) {
            EXPECT_EQ(made, std::vector<std::string>{c.listing}) << c.args;
            const std::string lst = slurp(zix.work + "/" + c.listing);
            EXPECT_TRUE(has(lst, std::string("     5    instruction input file           ") + c.inpshown)) << lst;
            EXPECT_TRUE(has(lst, std::string("     6    printer output file              ") + c.listing)) << lst;
            EXPECT_TRUE(has(lst, "    30    direct access structure file     t1.bin")) << lst;
        } else {
            EXPECT_TRUE(made.empty()) << c.args << ": " << (made.empty() ? "" : made[0]);
        }
        if (std::string(c.args) == "t1 %test") {
            EXPECT_TRUE(has(r.out, "Used commands & directives:")) << r.out;
            EXPECT_TRUE(has(r.out, "ZIX97 ends ok")) << r.out;
        }
        // "nothere" is a well-formed command line whose file cannot be opened, so it is expected
        // to give the open error below instead of the usage text.
        if (c.status != 0 && std::string(c.args) != "nothere") {
            EXPECT_TRUE(has(r.out, "       Please supply the structure name\n"
                                   "                     or                \n"
                                   "             the input file name \n"))
                << c.args << "\n" << r.out;
        }
        if (std::string(c.args) == "nothere") {
            EXPECT_TRUE(has(r.out, " *** error ***  open error, code =")) << r.out;
        }
    }
}

TEST(StartupProgram, ConfigurationFileCreatedAndRewritten) {
    ScratchDir d;
    Install zix(d);
    zix.write("t1.zix", kJob);
    // The program's paths are compared as whole lines, so symbolic links in the scratch path must
    // be resolved here first.
    const std::string work = fs::canonical(zix.work).string();
    const std::string home = fs::canonical(zix.home).string();

    // A start that opens no listing leaves the new file as created.
    zix("t1 %test");
    EXPECT_EQ(zix.cfg(), (std::vector<std::string>{home, work, "*.zix ", "      ", "  0  0*", "  0  0*"}));

    // A start from the command line rewrites lines 1 to 4; the font lines
    // and the lines behind them stay as they are, long ones included.
    const std::string longline(150, 'x');
    // This replaces the file the first run created. It has nine lines: four to be rewritten, two
    // font lines, one of 150 characters, an empty one and a last one, so shortening or dropping
    // any of the tail is noticed.
    std::ofstream(zix.home + "/Korvane.cfg")
        << "old home\nold work\nold.zix\nold.out\n 12  8Courier\n 10  6Fixed\n" << longline << "\n\nlast line\n";
    const ProgRun r = zix("t1");
    EXPECT_EQ(r.exitstatus, 0) << r.out;
    EXPECT_EQ(zix.cfg(), (std::vector<std::string>{work, work, "t1.zix", "t1.out", " 12  8Courier", " 10  6Fixed",
                                                   longline, "", "last line"}));
    // Nothing but the file itself is left beside it.
    int files = 0;
    // Each match adds 1. Searching for the name as a part also counts leftovers such as a
    // temporary copy with a suffix.
    for (const auto& e : fs::directory_iterator(zix.home)) files += has(e.path().filename().string(), "Korvane.cfg");
    EXPECT_EQ(files, 1);
}

TEST(StartupProgram, LongPathsAreKeptWhole) {
    ScratchDir d;
    Install zix(d);
    std::string sub = "runs";
    // Each turn adds 31 characters to the 4 of "runs", giving 190; with "/t1.zix" the instruction
    // path is 197 long.
    for (int i = 0; i < 6; ++i) sub += "/a_rather_long_directory_name_" + std::to_string(i);
    fs::create_directories(zix.work + "/" + sub);
    zix.write(sub + "/t1.zix", kJob);
    const std::string inp = sub + "/t1.zix";
    ASSERT_GT(inp.size(), 120u);
    const ProgRun r = zix(inp);
    EXPECT_EQ(r.exitstatus, 0) << r.out;
    const std::string lst = slurp(zix.work + "/" + sub + "/t1.out");
    // The line end directly after the path makes the check fail if the name is cut short or
    // followed by anything else.
    EXPECT_TRUE(has(lst, "instruction input file           " + inp + "\n")) << lst;
    EXPECT_TRUE(has(lst, "printer output file              " + sub + "/t1.out\n")) << lst;
    EXPECT_TRUE(fs::exists(zix.work + "/" + sub + "/t1.bin"));
    const auto cfg = zix.cfg();
    // Stops the test before the indexing below could run past the end of a short file.
    ASSERT_GE(cfg.size(), 4u);
    EXPECT_EQ(cfg[2], inp);
    EXPECT_EQ(cfg[3], sub + "/t1.out");
}

TEST(StartupProgram, ConfigurationFileInTheWorkingDirectoryWhenHomeIsReadOnly) {
    if (::geteuid() == 0) GTEST_SKIP() << "file permissions do not bind the super-user";
    ScratchDir d;
    Install zix(d);
    zix.write("t1.zix", kJob);
    // Without write permission on the directory no new file can be created in it, though the
    // executable and support files can still be read.
    fs::permissions(zix.home, fs::perms::owner_write, fs::perm_options::remove);
    const ProgRun r = zix("t1");
    // Restored before any check, so home is writable again whatever the checks find; entries of a
    // read-only directory could not be removed.
    fs::permissions(zix.home, fs::perms::owner_write, fs::perm_options::add);
    EXPECT_EQ(r.exitstatus, 0) << r.out;
    EXPECT_FALSE(fs::exists(zix.home + "/Korvane.cfg"));
    // cfg() reads from home, so the copy in the working directory is read directly.
    const auto cfg = lines(slurp(zix.work + "/Korvane.cfg"));
    ASSERT_GE(cfg.size(), 4u);
    EXPECT_EQ(cfg[2], "t1.zix");
}

TEST(StartupProgram, SupportFilesBesideTheExecutable) {
    struct Case {
        std::vector<std::string> support;  // files installed beside the executable
        const char* job;
        int status;
        std::vector<std::string> listed;   // texts expected on the listing
        std::vector<std::string> absent;   // texts not expected
    };
    const char* withCont = "%structure t1\n%initialize\n%quartets\ncont C 10\n%end\n";
    // Missing hlp, spg and cif files bring only warnings and status 0. A missing Korvane.xen ends
    // the run with status 2 before the table of files is printed. With a cont line the listing
    // also names the scattering factors file and its release.
    const Case cases[] = {
        {{"Korvane.xen", "Korvane.pal"},
         kJob,
         0,
         {" *** WARNING ***  File ", "Korvane.hlp does not exist.\n                  Check %PATH command. ",
          "Korvane.spg does not exist.", "Korvane.cif does not exist.", " Files used in zix:"},
         {"Korvane.pal does not exist", "Korvane.xen does not exist"}},
        {{"Korvane.pal"},
         kJob,
         2,
         {">>>>>>> ERROR <<<<<<<", "Korvane.xen does not", "use %NOWINDOW", "ZIX97 ends in error"},
         {" Files used in zix:"}},
        {{"Korvane.xen", "Korvane.pal"},
         withCont,
         0,
         {"    41    scattering factors file          ", "Korvane.xen\n          ( Release : 12.96 )\n"},
         {"Release should be"}},
    };
    for (const Case& c : cases) {
        ScratchDir d;
        Install zix(d, c.support);
        zix.write("t1.zix", c.job);
        const ProgRun r = zix("t1");
        EXPECT_EQ(r.exitstatus, c.status) << r.out;
        const std::string lst = slurp(zix.work + "/t1.out");
        for (const auto& t : c.listed) EXPECT_TRUE(has(lst, t)) << t << "\n" << lst;
        for (const auto& t : c.absent) EXPECT_FALSE(has(lst, t)) << t << "\n" << lst;
        // The support files are looked up beside the executable, not in
        // the working directory.
        EXPECT_TRUE(has(lst, fs::canonical(zix.home).string() + "/Korvane.hlp") || c.status != 0) << lst;
    }
}

TEST(StartupProgram, ScatteringFactorsOfAnotherReleaseStopTheRun) {
    ScratchDir d;
    Install zix(d, {"Korvane.pal"});
    // Korvane.xen was left out of the installation so that this one can take its place. The number
    // opening its first line is what the listing reports as the release.
    std::ofstream(zix.home + "/Korvane.xen") << "11.95  an older file\n";
    zix.write("t1.zix", "%structure t1\n%initialize\n%quartets\ncontent C 10\n%end\n");
    const ProgRun r = zix("t1");
    EXPECT_EQ(r.exitstatus, 2) << r.out;
    const std::string lst = slurp(zix.work + "/t1.out");
    EXPECT_TRUE(has(lst, "( Release : 11.95 )")) << lst;
    EXPECT_TRUE(has(lst, "Release should be 12.96 !!")) << lst;
    EXPECT_TRUE(has(lst, "ZIX97 ends in error")) << lst;
}

TEST(StartupProgram, ContentsOfAStructureFileWithData) {
    ScratchDir d;
    Install zix(d, {"Korvane.xen", "Korvane.pal", "Korvane.spg"});
    fs::copy_file(std::string(ZIX_SOURCE_DIR) + "/examples/example.hkl", zix.work + "/example.hkl");
    zix.write("t1.zix",
              "%structure ex\n%initialize\n%data\ncell 7.9754 10.7302 14.8455 90 101.547 90\n"
              "space p 21/c\ncont C 60 H 60 N 4 O 8\nfosq\nrefl example.hkl\n%end\n");
    // The second job reads what this one stored, so there is no point in going on if it fails.
    ASSERT_EQ(zix("t1").exitstatus, 0) << slurp(zix.work + "/t1.out");
    // With no %initialize the stored data are kept. The two jobs are linked by the structure name
    // ex, not by their file names.
    zix.write("t2.zix", "%structure ex\n%end\n");
    ASSERT_EQ(zix("t2").exitstatus, 0);
    const std::string lst = slurp(zix.work + "/t2.out");
    const std::size_t at = lst.find("      Direct access structure file actually contains:\n\n");
    // substr would throw if the heading were missing. From the heading on, l[0] is the heading
    // itself and l[1] the empty line, so the contents start at l[2].
    ASSERT_NE(at, std::string::npos) << lst;
    const auto l = lines(lst.substr(at));
    ASSERT_GE(l.size(), 6u);
    EXPECT_EQ(l[2], "                       cell parameters ");
    EXPECT_EQ(l[3], "                     2 symmetry operators ");
    EXPECT_EQ(l[4], "                     4 atomic species");
    // rfind with position 0 tests only the start of the line, which fixes the count and its
    // column; the rest is searched loosely.
    EXPECT_TRUE(l[5].rfind("                  2200 ", 0) == 0 && has(l[5], "normalized reflections")) << l[5];
}

TEST(StartupProgram, HistoryOfTheRun) {
    struct Case {
        const char* job;
        std::vector<std::string> listed;
    };
    const Case cases[] = {
        {"%structure t1\n%initialize\n%quartets\n%history\n%end\n",
         {"      Direct access structure file has been initialized\n",
          "           List of commands issued in the past\n\n           %quartets      \n"}},
        {"%structure t1\n%history\n%end\n",
         {"      Direct access structure file actually contains:\n", "The structure has no story"}},
    };
    // One installation serves both cases, and their order matters: the second job has no
    // %initialize and expects the structure file left by the first.
    ScratchDir d;
    Install zix(d);
    for (const Case& c : cases) {
        zix.write("t1.zix", c.job);
        const ProgRun r = zix("t1");
        EXPECT_EQ(r.exitstatus, 0) << r.out;
        const std::string lst = slurp(zix.work + "/t1.out");
        for (const auto& t : c.listed) EXPECT_TRUE(has(lst, t)) << t << "\n" << lst;
    }
}

}  // namespace
}  // namespace zix
