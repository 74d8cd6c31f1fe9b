#pragma once
// A world over a scratch assets folder (scene 0 holds a TessavoBehaviour, Settings points at a
// local test server), a scratch data folder, a memory log and a pinned UTC clock.

#include "analytics/AnalyticsTypes.h"
#include "analytics/GAComponent.h"
#include "analytics/Helpers/DateTimeHelpers.h"
#include "analytics/Helpers/DeviceIdentifier.h"
#include "analytics/TessavoAnalytics.h"
#include "engine/EngineTypes.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/http/TestHttpServer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>

namespace analytics_test {

using Clock = std::chrono::system_clock;
using testing_http::TestHttpServer;

inline constexpr std::int64_t kStartUnix = 1700000000;

inline void writeFile(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

inline nlohmann::json behaviourScene() {
    return nlohmann::json::parse(R"({"objects": [
        {"name": "Analytics", "components": [{"class": "TessavoBehaviour"}]},
        {"name": "Level", "components": []}
    ]})");
}

/// Scratch folders removed at the end.
struct ScratchDir {
    ScratchDir() {
        std::random_device rd;
        path = std::filesystem::temp_directory_path() / ("ironroad-analytics-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(path);
    }
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::filesystem::path path;
};

class AnalyticsTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::registerCoreTypes();
        Tessavo::registerAnalyticsTypes();
        Tessavo::TessavoAnalytics::Reset();
        ironroad::GAComponent::setService(nullptr);
        now = Clock::time_point(std::chrono::seconds(kStartUnix));
        Tessavo::Helpers::DateTimeHelpers::SetClock([this] { return now; });
        log = std::make_shared<engine::MemoryLogSink>();
        engine::log::addSink(log);
        writeFile(assetsDir() / "scenes.json", R"({"scenes": ["scenes/main.json"]})");
        writeFile(assetsDir() / "scenes/main.json", behaviourScene().dump(2));
    }
    void TearDown() override {
        if (HasFailure() || std::getenv("IRONROAD_TEST_LOG"))
            for (const auto& m : log->messages()) std::fprintf(stderr, "  log: %s\n", m.c_str());
        world.reset();
        engine::log::removeSink(log);
        Tessavo::Helpers::DateTimeHelpers::SetClock({});
        Tessavo::TessavoAnalytics::Reset();
        ironroad::GAComponent::setService(nullptr);
    }

    std::filesystem::path assetsDir() const { return scratch.path / "assets"; }
    std::filesystem::path dataDir() const { return scratch.path / "data"; }

    void writeSettings(const std::string& url, const std::string& appId = "ironroad") {
        nlohmann::json s = {{"class", "Settings"}, {"SocialAppId", "77"}, {"AppId", appId}, {"ApiKey", "k"},
                            {"Url", url},         {"ConfigUrl", ""}};
        writeFile(assetsDir() / "resources/Settings.json", s.dump(2));
    }

    engine::World& makeWorld() {
        engine::WorldConfig config;
        config.assetsDir = assetsDir();
        config.dataDir = dataDir();
        world = std::make_unique<engine::World>(config);
        return *world;
    }

    /// Runs frames (fixed 0.02 s) until `done` holds or `maxSeconds` of real time pass.
    /// Returns the frames run.
    int runUntil(const std::function<bool()>& done, double maxSeconds = 5) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(maxSeconds);
        int frames = 0;
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            world->runFrame(0.02);
            ++frames;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return frames;
    }
    void runFrames(int n) {
        for (int i = 0; i < n; ++i) {
            world->runFrame(0.02);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    /// Waits until `n` requests completed (successfully or not) in all.
    void awaitCompletions(std::size_t n) {
        runUntil([&] { return completions() >= n; });
        ASSERT_EQ(completions(), n) << "requests did not complete";
    }
    std::size_t completions() const { return log->count("Pinged tessavo event") + log->count("Failed to ping tessavo "); }

    std::string deviceId() const {
        return world->settings().get(Tessavo::Helpers::DeviceIdentifier::SettingsKey).value_or("<none>");
    }
    /// The request target the collector sees for an event.
    std::string target(std::int64_t unixTime, int length, const std::string& level, const std::string& appId = "ironroad") const {
        return "/tessavo/event/" + appId + "/" + deviceId() + "/" + std::to_string(unixTime) + "/" + std::to_string(length) + "/" +
               level;
    }
    void advance(std::chrono::seconds s) { now += s; }
    std::int64_t unixNow() const { return std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count(); }

    ScratchDir scratch;
    Clock::time_point now;
    std::shared_ptr<engine::MemoryLogSink> log;
    std::unique_ptr<engine::World> world;
};

} // namespace analytics_test
