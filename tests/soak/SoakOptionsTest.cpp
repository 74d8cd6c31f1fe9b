// The two options the soak relies on: --levels N (stop after N restarts) and --report-memory.

#include "app/Options.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    std::vector<std::string> args;
    bool ok;
    std::uint64_t levels; // 0: not set
};

TEST(SoakOptions, LevelsAndMemoryReportParse) {
    // The rows cover both accepted spellings, a separate word and "=", then the refusals: zero, a
    // negative, a word, a missing value, and a value given to the plain flag.
    const Case cases[] = {
        {{"--levels", "500"}, true, 500},    {{"--levels=3", "--report-memory"}, true, 3},
        {{"--levels", "0"}, false, 0},       {{"--levels", "-1"}, false, 0},
        {{"--levels", "ten"}, false, 0},     {{"--levels"}, false, 0},
        {{"--report-memory=yes"}, false, 0},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (auto& a : c.args) shown += a + " ";
        SCOPED_TRACE(shown);
        const ironroad::ParsedOptions p = ironroad::Options::parse(c.args);
        // A mismatch ends the whole test, so later rows are not tried; the trace shows the
        // arguments of the row that failed.
        ASSERT_EQ(p.ok(), c.ok) << p.error;
        if (!c.ok) {
            EXPECT_NE(p.error.find("--"), std::string::npos) << "the error names the option: " << p.error;
            continue;
        }
        // Stops before the dereference of an empty optional. Accepted rows therefore need a level
        // count, and the lone --report-memory is checked after the loop.
        ASSERT_TRUE(p.options.levels.has_value());
        EXPECT_EQ(*p.options.levels, c.levels);
    }
    EXPECT_TRUE(ironroad::Options::parse(std::vector<std::string>{"--report-memory"}).options.reportMemory);
    EXPECT_NE(ironroad::Options::helpText().find("--levels N"), std::string::npos);
    EXPECT_NE(ironroad::Options::helpText().find("--report-memory"), std::string::npos);
}

} // namespace
