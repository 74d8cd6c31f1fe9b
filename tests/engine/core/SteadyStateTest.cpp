// The frame loop allocates nothing once warm: counts heap allocations while frames run.

#include "AllocationCount.h"
#include "CoreFixtures.h"

#include "engine/Log.h"
#include "engine/audio/Audio.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/LoopSound.h"
#include "engine/audio/SoundPlayer.h"
#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using namespace engine;

class CoreTicker : public Component {
    IRONROAD_CLASS(CoreTicker, Component)
public:
    int ticks = 0;

protected:
    void onFirstRun() override { startRoutine(run()); }

private:
    Routine run() {
        for (;;) {
            co_await nextFrame();
            ++ticks;
            co_await seconds(0.05);
            co_await realSeconds(0.03);
        }
    }
};

TEST(SteadyState, FramesAllocateNothingOnceWarm) {
    if (!coretest::allocationsCounted()) GTEST_SKIP() << "allocation counting is off under AddressSanitizer";
    coretest::registerFixtures();
    CoreTicker::staticClass();
    TestWorld t;
    nlohmann::json objects = nlohmann::json::array();
    for (int i = 0; i < 50; ++i)
        objects.push_back({{"name", "O" + std::to_string(i)},
                           {"components", {{{"class", "CoreProbe"}, {"recordFrames", false}}, {{"class", "CoreTicker"}}}},
                           {"children", {{{"name", "Kid"}, {"components", {{{"class", "CoreLateProbe"}, {"recordFrames", false}}}}}}}});
    t.loadInline(nlohmann::json{{"objects", objects}});
    t.step(20);
    long allocations = 0;
    {
        coretest::AllocationCount count;
        t.step(100);
        allocations = count.count();
    }
    EXPECT_EQ(allocations, 0);
    EXPECT_GT(t.component<CoreTicker>("O3").ticks, 10);
}

// Sounds in play: a one-shot every frame (past the voice cap and the record's size), an engine
// loop retuned every frame, and the mixer's blocks.
TEST(SteadyState, SoundsPlayedLoopsRetunedAndMixingAllocateNothingOnceWarm) {
    if (!IRONROAD_COUNT_ALLOCATIONS) GTEST_SKIP() << "allocation counting is off under AddressSanitizer";
    TestWorld t;
    Audio& audio = t->addModule(std::make_unique<Audio>(t.world(), AudioConfig{}));
    Sound shot;
    shot.path = "shot";
    shot.clip = std::make_shared<AudioClip>("a shot with a long name, past any small-string buffer", std::vector<float>(4000, 0.1f), 22050);
    shot.pitchVariation = 0.1f;
    t.loadInline(R"({"objects": [{"name": "Gun", "components": [{"class": "SoundPlayer"}]},
                                 {"name": "Truck", "active": false, "components": [{"class": "LoopSound", "pitchFromSpeed": true}]}]})");
    t.component<SoundPlayer>("Gun").sound = shot;
    Sound engineLoop;
    engineLoop.path = "engine";
    engineLoop.clip = std::make_shared<AudioClip>("engine", std::vector<float>(2000, 0.1f), 22050);
    t.component<LoopSound>("Truck").sound = engineLoop;
    t.object("Truck").setActive(true);
    ASSERT_TRUE(audio.playing(t.component<LoopSound>("Truck").voice()));
    std::vector<float> block(2 * 1024);
    auto frame = [&] {
        t.object("Truck").transform().translate(Vec3(0, 0, 0.5f));
        t.component<SoundPlayer>("Gun").Play();
        t.step(1);
        audio.mix(block.data(), 1024);
    };
    for (int i = 0; i < 50; ++i) frame();
    allocations = 0;
    counting = true;
    for (int i = 0; i < static_cast<int>(Audio::kKeep) + 100; ++i) frame();
    counting = false;
    EXPECT_EQ(allocations.load(), 0);
    EXPECT_EQ(audio.totals()[1].count, Audio::kKeep + 150);
    EXPECT_LE(audio.record().size(), Audio::kKeep);
    EXPECT_GT(t.component<LoopSound>("Truck").currentPitch(), 1.0f);
}

TEST(LogSinks, FileSinkWritesTheBareMessageAndConsoleLinesCarryTheLevel) {
    TestWorld t;
    auto path = t.dataDir() / "run.log";
    auto sink = std::make_shared<FileLogSink>(path.string());
    log::addSink(sink);
    log::warning(formatText("State changed to {0}! {1} {5}", {"Game", "x"}));
    log::removeSink(sink);
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "State changed to Game! x {5}");  // flushed at once: readable while the sink lives
    EXPECT_TRUE(t.log().contains("State changed to Game!"));
    EXPECT_THROW(FileLogSink("/nonexistent-folder/x.log"), std::runtime_error);
}

} // namespace
