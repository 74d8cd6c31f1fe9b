// Runs the chromium check of the collector (tests/collector/browser/check.mjs) when Debian's
// chromium and the check's pinned packages are there; skipped with the reason otherwise.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

TEST(CollectorBrowser, CrossOriginRequestsAndTheDashboardInChromium) {
    const fs::path dir = fs::path(IRONROAD_SOURCE_DIR) / "tests/collector/browser";
    if (!fs::exists("/usr/bin/chromium"))
        GTEST_SKIP() << "chromium is not installed (scripts/deps.sh --web-test); the browser check is skipped";
    if (std::system("command -v node > /dev/null") != 0) GTEST_SKIP() << "node is not installed; the browser check is skipped";
    if (!fs::exists(dir / "node_modules/puppeteer-core"))
        GTEST_SKIP() << "puppeteer-core is not installed in " << dir.string()
                     << " (scripts/test runs npm ci there); the browser check is skipped";
    const std::string command = "node '" + (dir / "check.mjs").string() + "' '" + IRONROAD_COLLECTOR_BINARY + "' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}
