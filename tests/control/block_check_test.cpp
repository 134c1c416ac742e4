// The block-write check of the build (cmake/check_block_writes.cpp) run on a
// small tree of its own: a block of control written from phasing in each
// way the check knows, read in the ways it must let pass.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>

#include "tests/common/scratch.h"

namespace zix::control {
namespace {

using zix::testing::ScratchDir;

// Only the table under "Block owners" may count. The later table names `other`, which no header
// declares, so reading it would fail each run. The escaped bar in the first row must not split its
// cell, or the owner would be read from the wrong column.
constexpr const char* kTable =
    "# Tree\n\n## Block owners\n\n"
    "| block | what | owner (defined in) | others write through |\n"
    "| --- | --- | --- | --- |\n"
    "| `jobq` | the job, a \\| in the text | control (runctl.h) | `setResultLine` |\n"
    "| `pkdir` | settings | phasing (interp.h) | — |\n\n"
    "## Names\n\n| block | not | the | table |\n| `other` | x | control | — |\n";

// The constant and the function are extern too but not in the owner table, so the check must not
// ask for them. JobQ has ncmd alone although the cases use code, dir and result: nothing here
// compiles the tree.
constexpr const char* kHeader =
    "#pragma once\nnamespace zix::control {\nstruct JobQ { int ncmd = 0; };\nextern JobQ jobq;\n"
    "extern const int kFixed;\nextern int countOf(int k);\n}\n";

struct Outcome {
    int status = 0;
    std::string output;
};

// Runs the check on the tree in dir.
Outcome runCheck(const ScratchDir& dir) {
    // The arguments are the root of the tree, the file with the owner table and the list of known
    // writes. Error output is joined to the normal output because popen reads just the latter.
    const std::string cmd = std::string(ZIX_BLOCK_CHECK) + " " + dir.path().string() + " " + dir.file("ARCHITECTURE.md") +
                            " " + dir.file("known.txt") + " 2>&1";
    Outcome o;
    FILE* p = popen(cmd.c_str(), "r");
    if (p == nullptr) return o;
    std::array<char, 512> buf{};
    while (fgets(buf.data(), static_cast<int>(buf.size()), p) != nullptr) o.output += buf.data();
    // pclose waits for the check and gives its wait status, not the plain exit code, so tests
    // compare it with 0 and no other number.
    o.status = pclose(p);
    return o;
}

// Runs the check on a tree whose phasing/case.cpp (or `path`) holds `body`
// inside a function, with jobq brought in by a using-declaration.
Outcome check(const ScratchDir& dir, const std::string& body, const std::string& path = "phasing/case.cpp",
              const std::string& known = "") {
    // The common files are written anew each time, so one folder serves several calls. Files a
    // test added, or a case under another path, stay in the tree and are checked again. The
    // folders come first, since writing a file does not create them.
    dir.write("ARCHITECTURE.md", kTable);
    std::filesystem::create_directories(dir.path() / "control");
    std::filesystem::create_directories(dir.path() / "phasing");
    dir.write("control/runctl.h", kHeader);
    dir.write("phasing/interp.h", "#pragma once\nnamespace zix::phasing {\nextern int pkdir;\n}\n");
    dir.write("known.txt", known);
    dir.write(path,
              "#include <algorithm>\n#include \"control/runctl.h\"\nusing zix::control::jobq;\n"
              "namespace zix::phasing {\nvoid f() {\n" +
                  body + "\n}\n}\n");
    return runCheck(dir);
}

struct WriteCase {
    const char* body;
    const char* finding;  // "" when the check must pass
};

class BlockWrites : public ::testing::TestWithParam<WriteCase> {};

// Each write names the file and line (line 6: the body's first line) and
// fails; each read passes.
TEST_P(BlockWrites, AreFoundWithFileAndLine) {
    const WriteCase& c = GetParam();
    ScratchDir dir("zixblk_");
    const Outcome o = check(dir, c.body);
    if (*c.finding == '\0') {
        EXPECT_EQ(o.status, 0) << c.body << "\n" << o.output;
        // Status 0 is not enough: the check can pass and still print a note, as it does for a
        // stale known write.
        EXPECT_EQ(o.output, "") << c.body;
    } else {
        EXPECT_NE(o.status, 0) << c.body;
        EXPECT_NE(o.output.find(std::string("phasing/case.cpp:6: error: ") + c.finding + " outside its owner's folder (control/)"),
                  std::string::npos)
            << c.body << "\n" << o.output;
    }
}

// A finding names block and member without the index, so `jobq.dir[1].push_back` is reported as
// `jobq.dir.push_back()`. std::copy counts as a write when the block is its target and as a read
// when it is the source. Text in comments and strings, a jobq that belongs to something else, a
// local of that name and the result of a call must pass. Tests are named by position, so a row put
// in the middle renames those after it.
INSTANTIATE_TEST_SUITE_P(
    Cases, BlockWrites,
    ::testing::Values(
        WriteCase{"jobq.ncmd = 3;", "assigns jobq.ncmd"},
        WriteCase{"jobq.ncmd += 1;", "assigns jobq.ncmd"},
        WriteCase{"jobq.code[jobq.ncmd] <<= 2;", "assigns jobq.code"},
        WriteCase{"++jobq.ncmd;", "steps jobq.ncmd"},
        WriteCase{"jobq.ncmd--;", "steps jobq.ncmd"},
        WriteCase{"jobq = {};", "assigns jobq"},
        WriteCase{"zix::control::jobq.ncmd = 1;", "assigns jobq.ncmd"},
        WriteCase{"jobq.result.at(2) = \"x\";", "assigns jobq.result"},
        WriteCase{"jobq.dir.clear();", "calls jobq.dir.clear()"},
        WriteCase{"jobq.dir[1].push_back('x');", "calls jobq.dir.push_back()"},
        WriteCase{"std::fill(jobq.code.begin(), jobq.code.end(), 0);", "passes jobq.code to fill to be written"},
        WriteCase{"std::memset(&jobq, 0, sizeof jobq);", "passes jobq to memset to be written"},
        WriteCase{"std::copy(a, b, jobq.code.begin());", "passes jobq.code to copy to be written"},
        WriteCase{"auto& q = jobq.result;", "binds a non-const reference to jobq.result"},
        WriteCase{"for (auto& r : jobq.result) r = \"\";", "binds a non-const reference to jobq.result"},
        WriteCase{"int* p = &jobq.ncmd;", "takes a non-const pointer to jobq.ncmd"},
        WriteCase{"int n = jobq.ncmd + jobq.code[1];", ""},
        WriteCase{"if (jobq.ncmd == 1 || jobq.ncmd >= 2 || jobq.ncmd <= 0) {}", ""},
        WriteCase{"const auto& q = jobq.result;", ""},
        WriteCase{"for (const auto& r : jobq.result) use(r);", ""},
        WriteCase{"std::copy(jobq.code.begin(), jobq.code.end(), out);", ""},
        WriteCase{"// jobq.ncmd = 1;\nconst char* s = \"jobq.ncmd = 1\"; /* jobq = {}; */", ""},
        WriteCase{"s.jobq = 1; p->jobq.ncmd = 2; other::jobq = 3;", ""},
        WriteCase{"int jobq = 0;", ""},
        WriteCase{"jobq.entry(3).ncmd = 1;", ""}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(BlockWriteCheck, TheOwnerFolderWritesAndANameWithoutItsUsingIsAnother) {
    ScratchDir dir("zixblk_");
    // The owner's own folder.
    Outcome o = check(dir, "jobq.ncmd = 3;", "control/runctl.cpp");
    EXPECT_EQ(o.status, 0) << o.output;
    // A file that does not bring the block in writes something else.
    dir.write("phasing/plain.cpp", "namespace zix::phasing {\nint jobq;\nvoid g() { jobq = 1; }\n}\n");
    // The whole tree is checked again, with the owner's write from the first call still in it.
    o = check(dir, "int n = 0;");
    EXPECT_EQ(o.status, 0) << o.output;
}

TEST(BlockWriteCheck, AKnownWritePassesAndAStaleOneIsNamed) {
    ScratchDir dir("zixblk_");
    // An entry is the file and the written member with a blank between; a line starting with "#"
    // holds the reason and is passed over.
    Outcome o = check(dir, "jobq.ncmd = 3;", "phasing/case.cpp", "# reason\nphasing/case.cpp jobq.ncmd\n");
    EXPECT_EQ(o.status, 0) << o.output;
    o = check(dir, "jobq.ncmd = 3;\njobq.code[1] = 2;", "phasing/case.cpp", "phasing/case.cpp jobq.ncmd\n");
    EXPECT_NE(o.status, 0);
    EXPECT_NE(o.output.find("phasing/case.cpp:7: error: assigns jobq.code"), std::string::npos) << o.output;
    // The body just reads the block, so the entry matches no write. That is worth a note but no
    // failure, hence status 0 with text in the output.
    o = check(dir, "int n = jobq.ncmd;", "phasing/case.cpp", "phasing/case.cpp jobq\n");
    EXPECT_EQ(o.status, 0) << o.output;
    EXPECT_NE(o.output.find("\"phasing/case.cpp jobq\" is gone"), std::string::npos) << o.output;
}

TEST(BlockWriteCheck, ARowNamingNoGlobalFails) {
    ScratchDir dir("zixblk_");
    // This first call writes the tree and shows that it passes, so the failure below comes from
    // the removed header alone.
    EXPECT_EQ(check(dir, "int n = 0;").status, 0);
    std::filesystem::remove(dir.path() / "phasing/interp.h");
    // runCheck is called directly because check would write interp.h again.
    const Outcome o = runCheck(dir);
    EXPECT_NE(o.status, 0);
    EXPECT_NE(o.output.find("the owner table lists `pkdir`, which no header declares"), std::string::npos) << o.output;
}

TEST(BlockWriteCheck, AGlobalMissingFromTheTableFails) {
    ScratchDir dir("zixblk_");
    // check makes this folder too, but later; the header is written before that.
    std::filesystem::create_directories(dir.path() / "phasing");
    dir.write("phasing/words.h", "#pragma once\nnamespace zix::phasing {\nstruct W {};\n\nextern W lostWords;\n}\n");
    const Outcome o = check(dir, "int n = 0;");
    EXPECT_NE(o.status, 0);
    EXPECT_NE(o.output.find("phasing/words.h:5: error: the global `lostWords` is missing from the owner table"),
              std::string::npos)
        << o.output;
}

}  // namespace
}  // namespace zix::control
