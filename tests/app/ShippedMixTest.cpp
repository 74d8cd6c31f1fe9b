// The shipped sound data: each level layout names its family's music, a long loop, with at
// least three families (the scene's music loop plays whichever the layout names); and, mixed as the start screen plays them (the music and the truck's
// engine moving, at full engine volume), the music stands at least 3 dB over the engine's drone
// for every family. Mixed here for a fixed number of frames, so the figures are exact.

#include "engine/audio/AudioClip.h"
#include "engine/audio/Mixer.h"

#include "app/ShippedJson.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using json = nlohmann::json;
namespace fs = std::filesystem;

const fs::path kAssets = IRONROAD_DEFAULT_ASSETS;

using ironroad::apptest::componentOf;
using ironroad::apptest::findObject;
using ironroad::apptest::readJson;

struct Authored {
    std::string file;
    float volume = 1;
};

Authored soundOf(const json& v) {
    if (v.is_string()) return {v.get<std::string>(), 1};
    return {v.value("sound", ""), v.value("volume", 1.0f)};
}

std::shared_ptr<const engine::AudioClip> clip(const std::string& file) {
    engine::AudioClipLibrary clips; // the clip outlives it
    auto c = clips.load(kAssets / file, file);
    c->decode();
    return c;
}

/// Mean power of the mixer's output over `frames` frames, both channels.
double power(engine::Mixer& m, int frames) {
    std::vector<float> out(static_cast<std::size_t>(frames) * engine::Mixer::kChannels);
    m.mix(out.data(), 1024); // gain ramps settle
    m.mix(out.data(), frames);
    double sum = 0;
    for (float x : out) sum += static_cast<double>(x) * x;
    return sum / static_cast<double>(out.size());
}

TEST(ShippedMix, EveryLayoutNamesALongFamilyLoopAndTheMusicStandsOverTheDrone) {
    const json scene = readJson(kAssets / "scenes/main.json");
    const json* spawner = componentOf(*findObject(scene["objects"], "LevelSpawnSystem"), "LevelSpawnSystem");
    ASSERT_TRUE(spawner);
    std::vector<Authored> musics;
    for (const json& layout : (*spawner)["PrefabLevel"]) {
        const std::string file = layout.value("template", "");
        const json data = readJson(kAssets / file);
        const json* music = componentOf(data, "LayoutMusic");
        ASSERT_TRUE(music && music->contains("music")) << file << " names no music";
        musics.push_back(soundOf((*music)["music"]));
    }
    ASSERT_FALSE(musics.empty());
    // The scene's music loop waits for the layout's: no tune starts only to be cut off.
    const json* loop = componentOf(*findObject(scene["objects"], "Music"), "LoopSound");
    ASSERT_TRUE(loop && loop->value("music", false));
    EXPECT_TRUE((*loop)["sound"].is_null());

    const json truck = readJson(kAssets / "templates/truck.json");
    const json* engineLoop = componentOf(truck, "LoopSound");
    ASSERT_TRUE(engineLoop);
    const Authored drone = soundOf((*engineLoop)["sound"]);
    const auto droneClip = clip(drone.file);

    std::set<std::string> families;
    std::map<std::string, double> checked;
    for (const Authored& music : musics) {
        SCOPED_TRACE(music.file);
        const auto musicClip = clip(music.file);
        families.insert(music.file);
        EXPECT_GE(musicClip->seconds(), 30.0);
        if (checked.count(music.file + std::to_string(music.volume))) continue;
        // The whole loop, once with the music bus on and once off (the engine's loop is short,
        // so it adds the same power to both).
        const int frames = static_cast<int>(musicClip->seconds() * engine::Mixer::kRate);
        double p[2];
        for (int on = 0; on < 2; ++on) {
            engine::Mixer m;
            m.setMasterGain(0.7f);
            m.setBusGain(engine::AudioBus::Music, static_cast<float>(on));
            ASSERT_TRUE(m.play(*droneClip, drone.volume, 1, true, engine::AudioBus::Effects));
            ASSERT_TRUE(m.play(*musicClip, music.volume, 1, true, engine::AudioBus::Music));
            p[on] = power(m, frames);
        }
        ASSERT_GT(p[0], 0) << "the drone is heard";
        const double musicOverDrone = 10 * std::log10((p[1] - p[0]) / p[0]);
        checked[music.file + std::to_string(music.volume)] = musicOverDrone;
        EXPECT_GE(musicOverDrone, 3.0) << "music " << 10 * std::log10(p[1] - p[0]) << " dB, drone " << 10 * std::log10(p[0]) << " dB";
    }
    EXPECT_GE(families.size(), 3u);
}

} // namespace
