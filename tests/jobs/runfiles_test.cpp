// What a run does with the files of its structure and its job: the exports
// never go over them, one run at a time works on a structure file, a job
// that asks for lists before they exist ends as an input error, and Ctrl-C
// stops a long step with the file as it was and the listing kept.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "tests/jobs/job_fixture.h"

namespace zixtest {
namespace {

class RunFilesTest : public JobFileTest {
protected:
    // The example's data in structure t1 (lists 1, 2, 3, 6, 7, 14), then the
    // given commands.
    int prepare(const std::string& commands) {
        fs::copy_file(fs::path(ZIX_SOURCE_DIR) / "examples" / "example.hkl", dir / "example.hkl",
                      fs::copy_options::overwrite_existing);
        return run("%structure t1\n%initialize\n%job Test\n%data\ncell 7.9754 10.7302 14.8455 90 101.547 90\n"
                   "spac p 21/c\ncont c 60 h 60 n 4 o 8\nfosq\nrefl example.hkl\n" +
                   commands + "%end\n",
                   300);
    }
};

TEST_F(RunFilesTest, ExportsNeverGoOverTheRunsOwnFiles) {
    // A peak list to export.
    ASSERT_EQ(prepare("%normal\n%patterson\n"), 0) << joblisting();
    std::ofstream(dir / "t1.upd") << "kept\n";
    std::ofstream(dir / "more.zix") << "%menu\n%return\n";
    struct Case {
        const char* key;
        const char* name;  // the file the export would have replaced
        const char* role;
    } cases[] = {
        {"xyz", "t1.bin", "is the structure file"},
        {"shel", "t1.zix", "is the instruction file"},
        {"mold", "example.hkl", "is named as a reflection file"},  // read by an earlier job
        {"texa", "../other.bin", "is named as a structure file"},
        {"crys", "./t1.upd", "is the structure's update file"},
        {"scha", "more.zix", "is a file this job reads"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const std::string job = std::string("%structure t1\n%job Test\n%use more.zix\n") + c.key + " " + c.name +
                                "\n%end\n";
        std::ofstream(dir / "t1.zix") << job;
        const fs::path file = dir / c.name;
        const auto before = slurp(file);
        EXPECT_EQ(run(job), 2) << joblisting();
        EXPECT_TRUE(says(std::string(" The file ") + c.name + " " + c.role + "; the exports are not written over it"))
            << joblisting();
        EXPECT_EQ(slurp(file), before);
        EXPECT_FALSE(fs::exists(dir / "t1.ins")) << "nothing was exported";
    }
    // Other names are written as asked.
    ASSERT_EQ(run("%structure t1\n%job Test\n%menu\nxyz t1.xyz\n%end\n"), 0) << joblisting();
    EXPECT_TRUE(fs::exists(dir / "t1.xyz"));
    EXPECT_TRUE(fs::exists(dir / "t1.ins"));
}

TEST_F(RunFilesTest, CommandsBeforeTheirListsAreInputErrors) {
    // Nothing stored yet.
    EXPECT_EQ(run("%structure t1\n%initialize\n%job Test\n%lsq\n%end\n"), 2) << joblisting();
    EXPECT_TRUE(says("No cell parameters stored in direct access file. (list  1)")) << joblisting();
    // The same without a structure name: the files are struct's, and the
    // missing data is still the user's to mend.
    EXPECT_EQ(run("%job Test\n%lsq\n%end\n"), 2) << joblisting();
    EXPECT_TRUE(says("No cell parameters stored in direct access file. (list  1)")) << joblisting();
    EXPECT_TRUE(fs::exists(dir / "struct.bin"));
    // Patterson peaks alone: a refinement has no atoms to refine.
    ASSERT_EQ(prepare("%normal\n%patterson\n"), 0) << joblisting();
    EXPECT_EQ(run("%structure t1\n%job Test\n%lsq\n%end\n"), 2) << joblisting();
    EXPECT_TRUE(says("no atoms among the peaks")) << joblisting();
    // Nothing saved to restore, or a wrong directive: the update file stays
    // as it was.
    for (const char* directive : {"rest 5", "rest 12", "conn", "bogus"}) {
        SCOPED_TRACE(directive);
        std::ofstream(dir / "t1.upd") << "kept\n";
        const auto before = slurp(bin);
        EXPECT_EQ(run(std::string("%structure t1\n%job Test\n%update\n") + directive + "\n%end\n"), 2)
            << joblisting();
        EXPECT_TRUE(says(directive[0] == 'b' ? "Error in directive" : "no saved copy (list 3"))
            << joblisting();
        EXPECT_EQ(slurp(dir / "t1.upd"), (std::vector<unsigned char>{'k', 'e', 'p', 't', '\n'}));
        EXPECT_EQ(slurp(bin), before);
    }
    // The update may start from no atoms: one added by hand is stored.
    EXPECT_EQ(run("%structure t1\n%job Test\n%update\nadd c(1) 0.1 0.2 0.3 3\nend\n%end\n"), 0) << joblisting();
    EXPECT_NE(slurp(dir / "t1.upd"), (std::vector<unsigned char>{'k', 'e', 'p', 't', '\n'}));
}

TEST_F(RunFilesTest, TheRefinementRebuildsACancelledReflectionList) {
    ASSERT_EQ(prepare("%normal\n%invariants\n%seminvariants\n%phase\n%fourier\n"), 0) << joblisting();
    EXPECT_EQ(run("%structure t1\n%job Test\n%cancel 6\n%lsq\ncycl 1\n%end\n"), 0) << joblisting();
    EXPECT_TRUE(says("Cycle(s) requested    1")) << joblisting();
    // An atom of an element the cell content does not hold is the user's
    // to mend.
    EXPECT_EQ(run("%structure t1\n%job Test\n%update\nspec o s\nend\n%lsq\n%end\n"), 2) << joblisting();
    EXPECT_TRUE(says("form factor not in list 3")) << joblisting();
    EXPECT_TRUE(says(">>>>>>> ERROR <<<<<<<")) << joblisting();
}

TEST_F(RunFilesTest, MapsWithoutTheCellOrTheSymmetryAreInputErrors) {
    ASSERT_EQ(prepare("%normal\n%invariants\n%seminvariants\n%phase\n"), 0) << joblisting();
    const auto solved = slurp(bin);
    struct Case {
        int list;
        const char* command;
        const char* says;
    } cases[] = {
        {1, "fourier", "No cell parameters present"},
        {2, "fourier", "No Space Group symbol present"},
        {1, "patterson", "No cell parameters present"},
        {2, "patterson", "No Space Group symbol present"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " without list " + std::to_string(c.list));
        std::ofstream(bin, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(solved.data()), static_cast<std::streamsize>(solved.size()));
        EXPECT_EQ(run("%structure t1\n%job Test\n%one\n%cancel " + std::to_string(c.list) + "\n%" + c.command +
                      "\n%end\n"),
                  2)
            << joblisting();
        EXPECT_TRUE(says(c.says)) << joblisting();
    }
}

TEST_F(RunFilesTest, ASecondRunOnTheSameFileIsRefused) {
    ASSERT_EQ(prepare(""), 0) << joblisting();
    const auto before = slurp(bin);
    // This process holds the file as a run does.
    ASSERT_EQ(open(false), 0);
    EXPECT_EQ(run("%structure t1\n%job Test\n%normal\n%end\n"), 2);
    EXPECT_TRUE(says(" The binary structure file t1.bin is in use by another run")) << joblisting();
    EXPECT_EQ(slurp(bin), before);
    zix::lists::closeStructureFile();
    EXPECT_EQ(run("%structure t1\n%job Test\n%normal\n%end\n"), 0) << joblisting();
}

TEST_F(RunFilesTest, OneCtrlCStopsALongStepWithTheFileAsItWas) {
    ASSERT_EQ(prepare("%normal\n%invariants\n"), 0) << joblisting();
    const auto before = slurp(bin);
    // Far more random trials than the test waits for, each printed whole.
    std::ofstream(dir / "t1.zix") << "%structure t1\n%job Test\n%phase\nrand\nmaxt 9000\nminf 99\nall\n%end\n";
    const pid_t pid = zix::testing::startProgram(dir.string(), "t1");
    ASSERT_GT(pid, 0);
    // Once the listing shows the trials running, one Ctrl-C.
    int st = 0;
    bool exited = false;
    const auto t0 = std::chrono::steady_clock::now();
    while (joblisting().find("trial no.") == std::string::npos) {
        if (waitpid(pid, &st, WNOHANG) == pid) {
            exited = true;
            break;
        }
        if (std::chrono::steady_clock::now() - t0 > std::chrono::minutes(5)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_FALSE(exited) << joblisting();
    kill(pid, SIGINT);
    ASSERT_EQ(waitpid(pid, &st, 0), pid);
    ASSERT_TRUE(WIFEXITED(st)) << "ended by signal " << WTERMSIG(st);
    EXPECT_EQ(WEXITSTATUS(st), 130);
    // The step stopped at its next trial, long before its last: nothing of
    // it was stored, and the listing holds what it printed up to there.
    EXPECT_EQ(slurp(bin), before);
    const std::string out = joblisting();
    EXPECT_NE(out.find("Phase routine"), std::string::npos) << out;
    EXPECT_NE(out.find("trial no."), std::string::npos);
    EXPECT_EQ(out.find("trial no.9000"), std::string::npos) << "every trial ran";
}

}  // namespace
}  // namespace zixtest
