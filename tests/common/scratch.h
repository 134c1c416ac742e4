// A scratch folder per test and readers of the files a run leaves in it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace zix::testing {

// A fresh folder under the temporary directory (or under parent), named by
// the process and a serial number so that concurrent test programs never
// share one; removed with everything in it when the object goes (kept when
// ZIX_KEEP is set). Names that travel in 80-character fields want a short
// parent ("/tmp") whatever the temporary directory is.
class ScratchDir {
public:
    explicit ScratchDir(const std::string& prefix = "zixctl_",
                        const std::filesystem::path& parent = std::filesystem::temp_directory_path());
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    std::string dir() const { return path_.string() + "/"; }
    const std::filesystem::path& path() const { return path_; }
    void write(const std::string& name, const std::string& text) const;

private:
    std::filesystem::path path_;
};

// The whole content of a file ("" when it cannot be read).
std::string slurp(const std::string& path);

// The lines of a text, without their line ends.
std::vector<std::string> lines(const std::string& text);

}  // namespace zix::testing
