// End-to-end runs of the executable for sound: the record a headless run writes to its log at
// the end (one "sound: <file> played N times, ..." line per sound) lists every effect of a won
// fight, a lost one and a dodge; and with SDL's disk driver the mixed output of a fight is not
// silent, and exactly silent with sound switched off or both volumes at 0 in stored settings.

#include "tests/support/RunGame.h"
#include "engine/SettingsStore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using ironroad::testing::quote;
using ironroad::testing::slurp;

struct GameRun {
    int code = -1;
    std::string err;
    std::map<std::string, int> played; // sound file -> times, from the end-of-run record
    std::string summary() const { return "exit " + std::to_string(code) + "\n" + err.substr(0, 3000); }
};

class SoundRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("ironroad_sound_" + std::to_string(::getpid()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // A headless run with a fixed frame time; `env` goes before the command, `args` after it.
    GameRun play(const std::string& name, const std::string& env, const std::string& args) {
        GameRun r;
        const fs::path data = dir / name;
        ironroad::testing::GameCommand c;
        c.args = {"--headless", "--dt", "0.02", "--data-dir", data.string()};
        c.shellArgs = args;
        c.env = env;
        const auto run = ironroad::testing::runGame(c);
        r.code = run.code;
        r.err = run.err;
        // "sound: <file> played <n> time(s), ..."
        std::istringstream lines(r.err);
        for (std::string line; std::getline(lines, line);) {
            const std::size_t at = line.find("sound: ");
            if (at == std::string::npos) continue;
            std::istringstream words(line.substr(at + 7));
            std::string file, played, times;
            int count = 0;
            if (words >> file >> played >> count >> times && played == "played" && (times == "time," || times == "times,"))
                r.played[file] = count;
        }
        return r;
    }
    fs::path script(const std::string& name, const std::string& text) {
        const fs::path p = dir / name;
        std::ofstream(p) << text;
        return p;
    }
    void store(const std::string& name, const std::map<std::string, std::string>& values) {
        engine::SettingsStore s;
        ASSERT_TRUE(s.open(dir / name / "settings.sqlite3"));
        for (const auto& [k, v] : values) ASSERT_TRUE(s.set(k, v));
    }

    fs::path dir;
};

TEST_F(SoundRunTest, TheRecordListsEveryEffectOfAWinALossAndADodge) {
    // The bot fights its first levels; a player who only taps to start loses to the first attack;
    // one who keeps a finger down dodges every attack.
    const GameRun bot = play("bot", "", "--autoplay --seed 1 --frames 3500");
    const GameRun lost = play("lost", "", "--seed 1 --frames 2000 --input " + quote(script("tap.txt", "60 tap 270 480\n").string()));
    const GameRun held = play("held", "", "--seed 1 --frames 2000 --input " + quote(script("hold.txt", "60 down 270 480\n").string()));
    for (const GameRun* r : {&bot, &lost, &held}) ASSERT_EQ(r->code, 0) << r->summary();

    struct Expect {
        const GameRun& run;
        std::vector<std::string> sounds;
    };
    const Expect expected[] = {
        {bot,
         {"sounds/music_dust.ogg", "sounds/engine_loop.ogg", "sounds/fire.ogg", "sounds/hit.ogg", "sounds/plate_break.ogg",
          "sounds/enemy_wrecked.ogg", "sounds/victory.ogg", "sounds/ui_press.ogg"}},
        {lost, {"sounds/music_dust.ogg", "sounds/engine_loop.ogg", "sounds/slowmo_in.ogg", "sounds/loss.ogg", "sounds/truck_crash.ogg"}},
        {held, {"sounds/slowmo_in.ogg", "sounds/dodge_whoosh.ogg"}},
    };
    for (const Expect& e : expected)
        for (const std::string& sound : e.sounds) EXPECT_GT(e.run.played.count(sound), 0u) << sound << " missing\n" << e.run.summary();

    EXPECT_GT(bot.played.at("sounds/fire.ogg"), 50) << "a rattle per shot";
    EXPECT_EQ(lost.played.count("sounds/fire.ogg"), 0u) << "nobody fired";
    EXPECT_EQ(lost.played.count("sounds/victory.ogg"), 0u);
    EXPECT_EQ(lost.played.at("sounds/loss.ogg"), 1);
    EXPECT_EQ(held.played.at("sounds/dodge_whoosh.ogg"), held.played.at("sounds/slowmo_in.ogg")) << "every window was dodged";
    EXPECT_EQ(held.played.count("sounds/loss.ogg"), 0u);
}

// The bot fights on through the layouts: each level's start plays its layout's family music
// (the first layouts the open-road loop, the fourth the night one), and nothing else plays music.
TEST_F(SoundRunTest, EachLayoutPlaysItsFamilysMusic) {
    const GameRun bot = play("bot", "", "--autoplay --seed 1 --frames 30000");
    ASSERT_EQ(bot.code, 0) << bot.summary();
    std::set<int> reached; // layouts whose level ended
    std::istringstream lines(bot.err);
    for (std::string line; std::getline(lines, line);)
        if (const std::size_t at = line.find("level result: layout "); at != std::string::npos)
            reached.insert(std::atoi(line.c_str() + at + 21));
    ASSERT_TRUE(reached.count(3)) << "the bot reaches the fourth layout\n" << bot.summary();
    EXPECT_GE(bot.played.count("sounds/music_dust.ogg"), 1u);
    EXPECT_GE(bot.played.count("sounds/music_night.ogg"), 1u);
    if (reached.count(5)) {
        EXPECT_GE(bot.played.count("sounds/music_heat.ogg"), 1u);
    }
    for (const auto& [file, times] : bot.played) {
        if (file.find("music") == std::string::npos) continue;
        EXPECT_TRUE(file == "sounds/music_dust.ogg" || file == "sounds/music_night.ogg" || file == "sounds/music_heat.ogg") << file;
    }
}

// Float stereo samples as SDL's disk driver wrote them.
std::vector<float> samples(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<float> out;
    float f;
    while (in.read(reinterpret_cast<char*>(&f), sizeof f)) out.push_back(f);
    return out;
}

TEST_F(SoundRunTest, TheDiskDriversMixOfAFightIsHeardAndSilentWithSoundOff) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> settings;
        bool silent;
    };
    const Case cases[] = {
        {"default", {}, false},
        {"no_music", {{"music", "0"}}, false}, // the effects alone are heard
        {"sound_off", {{"sound", "0"}}, true},
        {"volumes_zero", {{"effectsVolume", "0"}, {"musicVolume", "0"}}, true}, // read at start-up
    };
    for (const Case& c : cases) {
        if (!c.settings.empty()) store(c.name, c.settings);
        const fs::path out = dir / (std::string(c.name) + ".raw");
        const GameRun r =
            play(c.name, "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=" + quote(out.string()), "--autoplay --seed 1 --frames 1500");
        ASSERT_EQ(r.code, 0) << c.name << "\n" << r.summary();
        EXPECT_NE(r.err.find("Audio: playing through disk"), std::string::npos) << r.summary();
        EXPECT_GT(r.played.count("sounds/fire.ogg"), 0u) << "the record is kept whether heard or not";

        const std::vector<float> mixed = samples(out);
        ASSERT_GT(mixed.size(), 2048u) << c.name << ": the device wrote almost nothing";
        float peak = 0;
        double energy = 0;
        for (float s : mixed) {
            ASSERT_TRUE(std::isfinite(s));
            peak = std::max(peak, std::fabs(s));
            energy += static_cast<double>(s) * s;
        }
        const double rms = std::sqrt(energy / static_cast<double>(mixed.size()));
        if (c.silent) {
            EXPECT_EQ(peak, 0.0f) << c.name;
        } else {
            EXPECT_GT(peak, 0.1f) << c.name;
            EXPECT_GT(rms, 0.01) << c.name;
            EXPECT_LE(peak, 1.0f) << c.name;
        }
    }
}

} // namespace
