// The frame loop allocates nothing once warm: counts heap allocations while frames run.

#include "AllocationCount.h"
#include "CoreFixtures.h"

#include "engine/Log.h"
#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using namespace engine;

// One endless routine that goes through three kinds of wait, so a warm frame loop has to resume it
// from each without allocating.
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

/// Starts a short routine every third frame, as a gun starts one per burst: routines that
/// come and go all the time.
class CoreBurster : public Component {
    IRONROAD_CLASS(CoreBurster, Component)
public:
    int shots = 0;

protected:
    void onFrame() override {
        // The third, sixth and later frames each start one; with 0.05 seconds and a frame to wait,
        // routines end and begin during the counted frames.
        if (++frames_ % 3 == 0) startRoutine(burst());
    }

private:
    Routine burst() {
        ++shots;
        co_await seconds(0.05);
        co_await nextFrame();
    }
    int frames_ = 0;
};

// Heap allocations of 100 frames after 20 to warm up.
long allocationsOnceWarm(TestWorld& t) {
    // Uncounted, so that growth of lists and routine storage on first use falls outside the
    // measure.
    t.step(20);
    coretest::AllocationCount count;
    t.step(100);
    return count.count();
}

TEST(SteadyState, RoutinesThatComeAndGoAllocateNothingOnceWarm) {
    if (!coretest::allocationsCounted()) GTEST_SKIP() << "allocation counting is off under AddressSanitizer";
    engine::registerClass<CoreBurster>();
    TestWorld t;
    t.loadInline(R"({"objects": [{"name": "Gun", "components": [{"class": "CoreBurster"}]},
                                 {"name": "Gun2", "components": [{"class": "CoreBurster"}]}]})");
    EXPECT_EQ(allocationsOnceWarm(t), 0);
    // 120 frames start 40 bursts at one every third; 35 leaves some slack.
    EXPECT_GT(t.component<CoreBurster>("Gun").shots, 35);
    // Some bursts are still under way, so the zero above was measured with live routines.
    EXPECT_GT(t->routineCount(), 0u);
}

TEST(SteadyState, FramesAllocateNothingOnceWarm) {
    if (!coretest::allocationsCounted()) GTEST_SKIP() << "allocation counting is off under AddressSanitizer";
    coretest::registerFixtures();
    engine::registerClass<CoreTicker>();
    TestWorld t;
    nlohmann::json objects = nlohmann::json::array();
    // Each of the 50 has a probe, a ticker and a child with a late probe, so 100 objects with 150
    // components run in the counted frames.
    for (int i = 0; i < 50; ++i)
        objects.push_back({{"name", std::string("O").append(std::to_string(i))},
                           {"components", {{{"class", "CoreProbe"}, {"recordFrames", false}}, {{"class", "CoreTicker"}}}},
                           {"children", {{{"name", "Kid"}, {"components", {{{"class", "CoreLateProbe"}, {"recordFrames", false}}}}}}}});
    t.loadInline(nlohmann::json{{"objects", objects}});
    EXPECT_EQ(allocationsOnceWarm(t), 0);
    EXPECT_GT(t.component<CoreTicker>("O3").ticks, 10);
}

TEST(LogSinks, FileSinkWritesTheBareMessageAndConsoleLinesCarryTheLevel) {
    TestWorld t;
    auto path = t.dataDir() / "run.log";
    auto sink = std::make_shared<FileLogSink>(path.string());
    log::addSink(sink);
    // {5} has no argument to match and stays in the text as it is, while {0} and {1} are filled
    // in.
    log::warning(formatText("State changed to {0}! {1} {5}", {"Game", "x"}));
    // Sinks are registered globally, so this one is taken out again before the test ends; the
    // local pointer keeps it alive for the read below.
    log::removeSink(sink);
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "State changed to Game! x {5}"); // flushed at once: readable while the sink lives
    EXPECT_TRUE(t.log().contains("State changed to Game!"));
    EXPECT_THROW(FileLogSink("/nonexistent-folder/x.log"), std::runtime_error);
}

} // namespace
