// The soak: the bot plays many levels of the real game in one headless process (fixed frame
// time, fixed seed). The resident memory after the first levels and at the end must stay
// within 2 % of each other, the run must end cleanly, and the stored record must hold one level
// per victory.
//
// IRONROAD_SOAK_LEVELS sets the number of levels (default 1,000, about 45 s; 50 under
// AddressSanitizer, whose resident size says nothing anyway). The reference point is after 50
// levels; a run shorter than 250 levels reports its growth from a fifth of the run but does not
// check it, since the pools are still warming up. IRONROAD_SOAK_SECONDS limits the wall-clock
// time (default 900).

#include "soak/GameRun.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <string>

namespace fs = std::filesystem;
using ironroad::testing::GameRun;
using ironroad::testing::GameRunResult;
using ironroad::testing::botLevelsRunArgs;

namespace {

long envNumber(const char* name, long fallback) {
    const char* v = std::getenv(name);
    if (!v || !*v) return fallback;
    char* end = nullptr;
    long n = std::strtol(v, &end, 10);
    return end && *end == 0 && n > 0 ? n : fallback;
}

/// "memory: after N levels, resident K kB" lines: resident kB by levels ended.
std::map<long, long> residentByLevels(const GameRunResult& r) {
    std::map<long, long> out;
    for (const auto& line : r.linesWith("memory: after ")) {
        long levels = 0, kb = 0;
        if (std::sscanf(line.c_str() + line.find("memory: after "), "memory: after %ld levels, resident %ld kB", &levels, &kb) == 2)
            out[levels] = kb;
    }
    return out;
}

bool underAddressSanitizer() {
#if defined(__SANITIZE_ADDRESS__)
    return true;
#else
    return false;
#endif
}

} // namespace

TEST(Soak, BotPlaysManyLevelsInOneProcessWithoutGrowing) {
    const long levels = envNumber("IRONROAD_SOAK_LEVELS", underAddressSanitizer() ? 50 : 1000);
    const long reference = std::min<long>(50, std::max<long>(1, levels / 5));
    const fs::path dir = ironroad::testing::freshFolder("soak");
    const fs::path data = dir / "data";

    GameRun run;
    run.outputFile = dir / "output.txt";
    run.limit = std::chrono::seconds(envNumber("IRONROAD_SOAK_SECONDS", 900));
    run.args = botLevelsRunArgs("20240611", levels, data);
    const GameRunResult r = run.run();

    ASSERT_FALSE(r.timedOut) << r.summary();
    ASSERT_EQ(r.exitCode, 0) << r.summary();
    const auto resident = residentByLevels(r);
    ASSERT_TRUE(resident.count(levels)) << "the run ended before " << levels << " levels\n" << r.summary();
    ASSERT_TRUE(resident.count(reference)) << r.summary();

    const long atReference = resident.at(reference), atEnd = resident.at(levels);
    const double growth = 100.0 * static_cast<double>(atEnd - atReference) / static_cast<double>(atReference);
    const int level = ironroad::testing::storedLevel(ironroad::testing::storedSetting(data / "settings.sqlite3", "saveKey"));
    const int victories = ironroad::testing::progressionEvents(data, "complete");
    const int losses = ironroad::testing::progressionEvents(data, "fail");

    std::printf(
        "soak: %ld levels in %.0f s; resident %ld kB after %ld levels, %ld kB at the end (%+.2f %%); "
        "%d victories, %d losses; stored level %d\n",
        levels, r.seconds, atReference, reference, atEnd, growth, victories, losses, level);
    ::testing::Test::RecordProperty("resident_reference_kb", std::to_string(atReference));
    ::testing::Test::RecordProperty("resident_end_kb", std::to_string(atEnd));
    ::testing::Test::RecordProperty("victories", std::to_string(victories));

    // AddressSanitizer keeps freed memory in quarantine, so its resident size says nothing; before
    // level 50 the pools are still growing to what the busiest levels need.
    if (!underAddressSanitizer() && reference >= 50) {
        EXPECT_LT(growth, 2.0) << "resident memory grew from " << atReference << " to " << atEnd << " kB";
    }
    // Every level reports its start and its end; each victory raises the stored level by one.
    EXPECT_EQ(victories + losses, levels) << "progression events of " << (data / "progression.jsonl");
    EXPECT_EQ(level, victories) << "the stored record after the run";
    EXPECT_TRUE(r.linesWith("[error]").empty()) << r.linesWith("[error]").front();

    fs::remove_all(dir);
}
