// The pinned run: the seed-1 headless bot run of 3,000 frames ends in the state kept in
// tests/determinism.txt, once with the desktop's UI and once with the page's (--page-ui: no Quit
// button); the browser stage compares its page's run with the second line.

#include "tests/support/RunGame.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

/// The file's first line that is not a comment and starts with `prefix` (the prefix left out).
std::string pinnedState(const std::string& prefix) {
    for (const std::string& line :
         ironroad::testing::nonEmptyLines(ironroad::testing::slurp(fs::path(IRONROAD_SOURCE_DIR) / "tests/determinism.txt")))
        if (line[0] != '#' && line.rfind(prefix, 0) == 0) return line.substr(prefix.size());
    return {};
}

TEST(Determinism, TheSeedOneBotRunEndsInThePinnedState) {
    for (const bool page : {false, true}) {
        SCOPED_TRACE(page ? "the page's UI" : "the desktop's UI");
        const std::string pinned = pinnedState(page ? "page-ui: state after" : "state after");
        ASSERT_EQ(pinned.rfind(" 3000 frames: transforms ", 0), 0u) << "tests/determinism.txt holds no such state line";
        const fs::path data = fs::temp_directory_path() / ("ironroad_determinism_" + std::to_string(::getpid()));
        fs::remove_all(data);
        std::vector<std::string> args{"--headless", "--autoplay", "--dt",          "0.02",       "--seed",     "1",
                                      "--frames",   "3000",       "--print-state", "--data-dir", data.string()};
        if (page) args.push_back("--page-ui");
        const auto r = ironroad::testing::runGame(args);
        fs::remove_all(data);
        ASSERT_EQ(r.code, 0) << r.err.substr(0, 3000);
        const auto lines = ironroad::testing::nonEmptyLines(r.out);
        ASSERT_EQ(lines.size(), 1u) << r.out;
        std::string expected("state after");
        expected += pinned;
        EXPECT_EQ(lines[0], expected) << "a deliberate change updates tests/determinism.txt, with its reason in the commit";
    }
}

} // namespace
