// Every fuzz input kept in the repository through its target's body: the seed corpora
// (fuzz/corpus/<target>/) and each input a fuzz run once failed on (fuzz/regressions/<target>/).
// A target aborts on a broken contract and lets an unexpected exception escape, so a fault
// fixed once stays fixed in the normal suite, with or without clang.

#include "fuzz/FuzzTargets.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Target {
    const char* name;
    int (*body)(ironroad::fuzzing::FuzzWorld&, const std::uint8_t*, std::size_t);
};

// Test names show the target, not its bytes.
void PrintTo(const Target& t, std::ostream* os) { *os << t.name; }

const Target kTargets[] = {
    {"scene_loader", &ironroad::fuzzing::sceneLoader},   {"player_record", &ironroad::fuzzing::playerRecord},
    {"input_script", &ironroad::fuzzing::inputScript},   {"analytics_settings", &ironroad::fuzzing::analyticsSettings},
    {"replay_reader", &ironroad::fuzzing::replayReader},
};

std::vector<fs::path> inputsOf(const std::string& target) {
    std::vector<fs::path> files;
    for (const char* kind : {"corpus", "regressions"}) {
        const fs::path folder = fs::path(IRONROAD_FUZZ_DIR) / kind / target;
        if (!fs::is_directory(folder)) continue;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.is_regular_file()) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

class FuzzReplay : public ::testing::TestWithParam<Target> {};

TEST_P(FuzzReplay, EveryKeptInputRunsClean) {
    const Target& target = GetParam();
    const auto files = inputsOf(target.name);
    ASSERT_FALSE(files.empty()) << "no seed inputs for " << target.name;
    ironroad::fuzzing::FuzzWorld world;
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.string());
        std::ifstream in(file, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        const std::string data = bytes.str();
        EXPECT_NO_THROW(target.body(world, reinterpret_cast<const std::uint8_t*>(data.data()), data.size()));
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, FuzzReplay, ::testing::ValuesIn(kTargets), [](const auto& info) { return std::string(info.param.name); });

} // namespace
