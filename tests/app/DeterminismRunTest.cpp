// The pinned run: the seed-1 headless bot run of 3,000 frames ends in the state kept in
// tests/determinism.txt (the browser stage compares its page's run with the same line).

#include "tests/support/RunGame.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

/// The file's one line that is not a comment.
std::string pinnedState() {
    for (const std::string& line :
         ironroad::testing::nonEmptyLines(ironroad::testing::slurp(fs::path(IRONROAD_SOURCE_DIR) / "tests/determinism.txt")))
        if (line[0] != '#') return line;
    return {};
}

TEST(Determinism, TheSeedOneBotRunEndsInThePinnedState) {
    const std::string pinned = pinnedState();
    ASSERT_EQ(pinned.rfind("state after 3000 frames: transforms ", 0), 0u) << "tests/determinism.txt holds no state line";
    const fs::path data = fs::temp_directory_path() / ("ironroad_determinism_" + std::to_string(::getpid()));
    fs::remove_all(data);
    const auto r = ironroad::testing::runGame(
        {"--headless", "--autoplay", "--dt", "0.02", "--seed", "1", "--frames", "3000", "--print-state", "--data-dir", data.string()});
    fs::remove_all(data);
    ASSERT_EQ(r.code, 0) << r.err.substr(0, 3000);
    const auto lines = ironroad::testing::nonEmptyLines(r.out);
    ASSERT_EQ(lines.size(), 1u) << r.out;
    EXPECT_EQ(lines[0], pinned) << "a deliberate change updates tests/determinism.txt, with its reason in the commit";
}

} // namespace
