// Whole-job tests on a structure file of their own: zix97 run on job t1.zix
// in the test's folder, and readers of its listing t1.out.
#pragma once

#include "tests/common/jobrun.h"
#include "tests/common/listing.h"
#include "tests/lists/lists_fixture.h"

namespace zixtest {

class JobFileTest : public ListsTest {
protected:
    // Runs zix97 on t1.zix; returns the exit status (124 when it ran past
    // the time limit).
    int run(const std::string& text, int seconds = 60) {
        std::ofstream(dir / "t1.zix") << text;
        return zix::testing::runProgram(dir.string(), "t1", (dir / "stdout.txt").string(), zix::testing::programPath(),
                                        seconds);
    }
    std::string joblisting() {
        std::ifstream in(dir / "t1.out");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The listing holds the text, on a line or across the lines of a
    // message box.
    bool says(const std::string& text) {
        std::string t = zix::testing::flat(text);
        t.erase(0, t.find_first_not_of(' '));  // may follow a colon directly
        return zix::testing::flat(joblisting()).find(t) != std::string::npos;
    }
};

}  // namespace zixtest
