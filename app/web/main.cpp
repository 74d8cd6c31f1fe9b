// The browser's entry point: the options come from the page's query string, the data folder is
// the page's (kept in IndexedDB), and the browser's animation frames run the frame loop.

#include "app/Application.h"
#include "app/Options.h"
#include "app/Replay.h"
#include "app/StateHash.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/input/Haptics.h"
#include "engine/platform/web/WebPlatform.h"
#include "framework/Bootstrap.h"
#include "game/settings/GameSettings.h"

#include <emscripten.h>

#include <cstdint>
#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>
#include <string>

namespace {

// Where record=1 writes the run: a file of the page's memory, never the stored data folder.
constexpr const char* kRecordingFile = "/tmp/ironroad.replay";

std::unique_ptr<ironroad::Application> gApp;
std::string gRecordingFile;

struct PlayWatch {
    bool fighting = false;
    bool played = false; // a fight has been seen since the page started
    Vantrel::EGamestate state{};
};
PlayWatch gWatch;

// The page's comforts follow the game: the screen is kept on while a fight runs (not while
// paused or on a result), and the start screen after a played level is where a new build may
// take over without costing the player anything.
void watchPlay() {
    const engine::World* world = engine::World::currentOrNull();
    const Vantrel::EGamestate state = Vantrel::Bootstrap::GetCurrentGamestate();
    const bool fighting = world && !world->paused() && state == Vantrel::EGamestate::Game;
    if (fighting != gWatch.fighting) {
        gWatch.fighting = fighting;
        engine::web::fightChanged(fighting);
    }
    if (fighting) gWatch.played = true;
    if (state != gWatch.state) {
        gWatch.state = state;
        if (state == Vantrel::EGamestate::Menu && gWatch.played) engine::web::betweenLevels();
    }
}

// A headless bench draws nothing, so it need not wait for the browser's animation frames: it
// runs frames for a slice of each one and times the slice as a whole, since the browser's clock
// is coarse (0.1 ms) next to a frame.
bool gBatch = false;
double gBatchMs = 0;
std::uint64_t gBatchFrames = 0;
constexpr double kSliceMs = 12;

void endRun() {
    emscripten_cancel_main_loop();
    engine::web::stopWatching();
    const int code = gApp->exitCode();
    gApp.reset(); // closes the recording
    if (gWatch.fighting) engine::web::fightChanged(false);
    if (!gRecordingFile.empty()) engine::web::offerDownload(gRecordingFile, "ironroad.replay");
    if (gBatch && gBatchFrames > 0)
        std::printf("bench whole run: %llu frames in %.1f ms, %.4f ms a frame\n", static_cast<unsigned long long>(gBatchFrames), gBatchMs,
                    gBatchMs / static_cast<double>(gBatchFrames));
    engine::web::runEnded(code);
}

void runFrame(void*) {
    if (!gBatch) {
        if (gApp->frame()) {
            engine::web::frameShown();
            watchPlay();
            return;
        }
        return endRun();
    }
    const double start = emscripten_get_now();
    double now = start;
    bool goOn = true;
    while (now - start < kSliceMs) {
        // The last call also tears the run down: it is left out.
        if (!gApp->frame()) {
            goOn = false;
            break;
        }
        ++gBatchFrames;
        now = emscripten_get_now();
    }
    gBatchMs += now - start;
    if (goOn) {
        engine::web::frameShown();
        watchPlay();
        return;
    }
    endRun();
}

} // namespace

int main() {
    // The console's first line names the build: a report pasted from it says what ran (the
    // assets hash is the one a recording made here carries).
    std::string assets = "unknown";
    try {
        char text[17];
        std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(ironroad::hashFolder("/assets")));
        assets = text;
    } catch (const std::exception& e) {
        engine::log::warning(std::string("page: the assets hash is unknown: ") + e.what());
    }
    // Straight to the console: the game's log has no sink before the game starts.
    engine::ConsoleLogSink().write(engine::LogLevel::Info,
                                   std::string("Ironroad ") + ironroad::programVersion() + " in the browser, assets hash " + assets);
    const std::string query = engine::web::queryString();
    ironroad::ParsedOptions parsed = ironroad::Options::parseQuery(query, {"--data-dir", engine::web::dataDir()}, kRecordingFile);
    if (!parsed.warning.empty()) engine::log::warning(parsed.warning);
    if (!parsed.ok()) {
        // The query is anyone's link: its bytes are shown escaped.
        const std::string text = engine::escapeControl("ironroad: " + parsed.error + " (in the page's query string '?" + query + "')");
        engine::log::error(text);
        engine::web::showFault(text);
        return ironroad::Application::kBadCommandLine;
    }
    // The page sends analytics only to an address its link names: the assets' default (a port
    // browsers refuse) would cost a request and a console error for every event.
    if (!parsed.options.analyticsUrl) parsed.options.analyticsUrl = std::string();
    if (parsed.options.help) {
        std::cout << ironroad::Options::helpText() << std::flush;
        engine::web::runEnded(ironroad::Application::kDone);
        return ironroad::Application::kDone;
    }
    gRecordingFile = parsed.options.recordFile.string();
    gBatch = parsed.options.headless && parsed.options.bench;
    gApp = std::make_unique<ironroad::Application>(std::move(parsed.options));
    if (!gApp->start()) {
        const int code = gApp->exitCode();
        gApp.reset();
        engine::web::runEnded(code);
        return code;
    }
    engine::web::watchLifecycle(*gApp->world());
    // 0 frames a second: the browser's animation frame paces the loop. Never returns.
    emscripten_set_main_loop_arg(runFrame, nullptr, 0, 1);
    return 0;
}

// For tests that drive the page, through Module.ccall: the Vibration switch set as the settings
// panel sets it, and one haptic request as the game makes it (kind -1: the one-shot vibration).
extern "C" EMSCRIPTEN_KEEPALIVE int ironroad_set_switch(const char* name, int on) {
    engine::World* world = gApp ? gApp->world() : nullptr;
    if (!world || !name) return 0;
    for (ironroad::GameSwitch s :
         {ironroad::GameSwitch::Sound, ironroad::GameSwitch::Music, ironroad::GameSwitch::Vibration, ironroad::GameSwitch::Challenge}) {
        if (std::string(name) != ironroad::GameSettings::key(s)) continue;
        ironroad::GameSettings::set(*world, s, on != 0);
        return 1;
    }
    return 0;
}

extern "C" EMSCRIPTEN_KEEPALIVE int ironroad_haptic(int kind) {
    engine::World* world = gApp ? gApp->world() : nullptr;
    if (!world) return 0;
    auto& haptics = engine::Haptics::of(*world);
    if (kind < 0) return haptics.vibrate() ? 1 : 0;
    if (kind > static_cast<int>(engine::HapticKind::None)) return 0;
    return haptics.play(static_cast<engine::HapticKind>(kind)) ? 1 : 0;
}
