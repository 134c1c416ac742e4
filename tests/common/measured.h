// The measured data sets beside the project (../shared/testdata): where
// they are, and the data section's words for each. The folder may be
// absent; a test that reads the sets starts with
// ZIX_SKIP_WITHOUT_MEASURED_DATA() and is skipped then.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

namespace zix::testing {

// One measured data set.
struct MeasuredSet {
    const char* name;
    const char* file;     // the reflections (F squared), in the data sets' folder
    const char* cell;
    const char* symbol;
    const char* content;  // the cell content
    bool centric;
};

inline constexpr MeasuredSet kMeasuredSets[] = {
    {"sucrose", "sucrose_p21/sucrose.hkl", "7.716 8.664 10.812 90 102.98 90", "p 21", "c 24 h 44 o 22", false},
    {"thpp", "thpp_p21n/thpp.hkl", "6.9196 14.5749 9.7248 90 90.637 90", "p 21/n", "c 40 h 40 f 8 n 16", true},
    {"ru", "ru_p21c/05srv085.hkl", "14.264 12.143 19.665 90 99.335 90", "p 21/c", "c 156 h 188 n 4 o 4 p 8 ru 4",
     true},
};

// The folder of the measured data sets.
inline std::filesystem::path measuredDataDir() { return ZIX_TESTDATA_DIR; }

// The reflection file of a set.
inline std::filesystem::path measuredFile(const MeasuredSet& s) { return measuredDataDir() / s.file; }

// A set is printed by its name.
inline void PrintTo(const MeasuredSet& s, std::ostream* os) { *os << s.name; }

// A parameterised test's name for a set.
inline std::string measuredSetName(const ::testing::TestParamInfo<MeasuredSet>& info) { return info.param.name; }

}  // namespace zix::testing

// Skips the running test when the measured data sets are not beside the
// project.
#define ZIX_SKIP_WITHOUT_MEASURED_DATA()                                         \
    if (!std::filesystem::is_directory(::zix::testing::measuredDataDir()))       \
    GTEST_SKIP() << "no measured data sets at " << ::zix::testing::measuredDataDir().string()
