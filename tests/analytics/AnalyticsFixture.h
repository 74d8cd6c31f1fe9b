#pragma once
// A test world whose scene 0 holds a TessavoBehaviour (tests write Settings pointing at a local
// test server), with its scratch folders and memory log, and a pinned UTC clock.

#include "analytics/AnalyticsTypes.h"
#include "analytics/GAComponent.h"
#include "analytics/Helpers/DateTimeHelpers.h"
#include "analytics/Helpers/DeviceIdentifier.h"
#include "analytics/TessavoAnalytics.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "tests/support/TestWorld.h"
#include "engine/http/TestHttpServer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace analytics_test {

using Clock = std::chrono::system_clock;
using testing_http::TestHttpServer;

inline constexpr std::int64_t kStartUnix = 1700000000;

inline nlohmann::json behaviourScene() {
    return nlohmann::json::parse(R"({"objects": [
        {"name": "Analytics", "components": [{"class": "TessavoBehaviour"}]},
        {"name": "Level", "components": []}
    ]})");
}

class AnalyticsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Tessavo::registerAnalyticsTypes();
        Tessavo::TessavoAnalytics::Reset();
        ironroad::GAComponent::setService(nullptr);
        now = Clock::time_point(std::chrono::seconds(kStartUnix));
        Tessavo::Helpers::DateTimeHelpers::SetClock([this] { return now; });
        newWorld();
    }
    void TearDown() override {
        if (HasFailure() || std::getenv("IRONROAD_TEST_LOG"))
            for (const auto& m : log->messages()) std::fprintf(stderr, "  log: %s\n", m.c_str());
        t.reset();
        Tessavo::Helpers::DateTimeHelpers::SetClock({});
        Tessavo::TessavoAnalytics::Reset();
        ironroad::GAComponent::setService(nullptr);
    }

    /// A fresh world over fresh folders whose scene 0 holds a TessavoBehaviour (not loaded yet).
    void newWorld(engine::TestWorldOptions options = {}) {
        t.reset();
        t = std::make_unique<engine::TestWorld>(options);
        world = &t->world();
        log = &t->log();
        t->writeSceneList({"scenes/main.json"});
        t->writeJson("scenes/main.json", behaviourScene());
    }

    std::filesystem::path assetsDir() const { return t->assetsDir(); }
    std::filesystem::path dataDir() const { return t->dataDir(); }

    void writeSettings(const std::string& url, const std::string& appId = "ironroad") {
        t->writeJson("resources/Settings.json",
                     {{"class", "Settings"}, {"SocialAppId", "77"}, {"AppId", appId}, {"ApiKey", "k"}, {"Url", url}, {"ConfigUrl", ""}});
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

    std::string deviceId() const { return world->settings().get(Tessavo::Helpers::DeviceIdentifier::SettingsKey).value_or("<none>"); }
    /// The request target the collector sees for an event.
    std::string target(std::int64_t unixTime, int length, const std::string& level, const std::string& appId = "ironroad") const {
        return "/tessavo/event/" + appId + "/" + deviceId() + "/" + std::to_string(unixTime) + "/" + std::to_string(length) + "/" + level;
    }
    void advance(std::chrono::seconds s) { now += s; }

    Clock::time_point now;
    std::unique_ptr<engine::TestWorld> t;
    engine::World* world = nullptr;
    engine::MemoryLogSink* log = nullptr;
};

} // namespace analytics_test
