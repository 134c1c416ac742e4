// A batch run (no display named) maps no window library; a run with a
// display named loads the window module beside the executable, even when the
// display cannot be opened (the run then goes on without a window).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/common/jobrun.h"

namespace {

// What the dynamic loader says about the files it maps for an empty job.
std::string loadedFiles(const std::string& env, const std::filesystem::path& dir) {
    const std::string cmd = "cd '" + dir.string() + "' && env " + env + " LD_DEBUG=files '" +
                            zix::testing::programPath() + "' /dev/null 2>&1 >/dev/null";
    return zix::testing::commandOutput(cmd);
}

TEST(WindowModule, LoadedOnlyWhenADisplayIsNamed) {
    const std::filesystem::path module = std::filesystem::path(zix::testing::programPath()).parent_path() / "zix97_sdl.so";
    if (!std::filesystem::exists(module)) GTEST_SKIP() << "built without SDL";
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("zixwinmod_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    struct Case {
        const char* env;
        bool loaded;
    };
    for (const Case c : {Case{"-u DISPLAY -u WAYLAND_DISPLAY", false}, Case{"-u WAYLAND_DISPLAY DISPLAY=:97531", true}}) {
        const std::string out = loadedFiles(c.env, dir);
        ASSERT_NE(out.find("file="), std::string::npos) << "no loader trace: " << out.substr(0, 500);
        EXPECT_EQ(out.find("zix97_sdl.so") != std::string::npos, c.loaded) << c.env;
        EXPECT_EQ(out.find("libSDL2") != std::string::npos, c.loaded) << c.env;
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
