#include "app/Application.h"

#include "engine/http/HttpClient.h"

#include "app/Autoplay.h"
#include "app/Bot.h"
#include "app/GameValidation.h"
#include "app/Modules.h"
#include "app/Types.h"
#include "app/Validation.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/Screen.h"
#include "engine/World.h"
#include "engine/audio/Audio.h"
#include "engine/input/Input.h"
#include "engine/input/InputScript.h"
#include "engine/input/SdlInput.h"
#include "engine/platform/Display.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/Renderer.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <vector>

namespace ironroad {
namespace {

// Reads one authored field of a resource from a value given on the command line, through the
// same reader the data files use (so the value is checked the same way).
class OverrideContext final : public engine::LoadContext {
public:
    OverrideContext(std::string file, std::string field) : file_(std::move(file)), field_(std::move(field)) {}
    [[noreturn]] void fail(const std::string& expected) override { throw engine::LoadError(file_, "", field_, expected); }
    void resolveObject(const nlohmann::json&, std::function<void(engine::SceneObject&)>) override { fail("a plain value"); }
    void resolveComponent(const nlohmann::json&, const engine::ClassInfo&, std::function<void(engine::Component&)>) override {
        fail("a plain value");
    }
    std::shared_ptr<const engine::Template> loadTemplate(const std::string&) override { fail("a plain value"); }
    std::shared_ptr<engine::Object> loadResource(const std::string&, const engine::ClassInfo&) override { fail("a plain value"); }
    void pushField(const std::string&) override {}
    void popField() override {}

private:
    std::string file_, field_;
};

void overrideResourceField(engine::World& world, const std::string& resource, const std::string& field, const nlohmann::json& value) {
    auto record = world.assets().loadResource(resource);
    std::string file = "resources/" + resource + ".json";
    const engine::FieldInfo* info = record ? record->classInfo().findField(field) : nullptr;
    if (!info) throw engine::LoadError(file, "", field, "a field named " + field + " (needed by the command line)");
    OverrideContext ctx(file, field);
    info->read(*record, value, ctx);
}

struct FrameStats {
    std::vector<double> ms;
    void report(std::uint64_t frames) const {
        if (ms.empty()) return;
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        double sum = 0;
        for (double v : sorted) sum += v;
        auto at = [&](double q) { return sorted[std::min(sorted.size() - 1, static_cast<std::size_t>(q * static_cast<double>(sorted.size())))]; };
        std::printf("bench: %llu frames, frame time mean %.3f ms, median %.3f ms, p95 %.3f ms, max %.3f ms\n",
                    static_cast<unsigned long long>(frames), sum / static_cast<double>(sorted.size()), at(0.5), at(0.95),
                    sorted.back());
    }
};

// Resident set size of this process in kB (VmRSS of /proc/self/status); -1 when unreadable.
long residentKb() {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    long kb = -1;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "VmRSS: %ld kB", &kb) == 1) break;
    std::fclose(f);
    return kb;
}

void logMemory(const char* when, std::uint64_t levels) {
    engine::log::info(engine::formatText("memory: {0} {1} levels, resident {2} kB",
                                         {when, std::to_string(levels), std::to_string(residentKb())}));
}

} // namespace

int Application::main(int argc, const char* const* argv) {
    ParsedOptions parsed = Options::parse(argc, argv);
    if (!parsed.ok()) {
        std::cerr << "ironroad: " << parsed.error << "\nTry 'ironroad --help' for the list of options.\n";
        return kBadCommandLine;
    }
    if (parsed.options.help) {
        std::cout << Options::helpText();
        return kDone;
    }
    return Application(std::move(parsed.options)).run();
}

int Application::run() {
    auto console = std::make_shared<engine::ConsoleLogSink>();
    engine::log::addSink(console);
    std::shared_ptr<engine::LogSink> file;
    int code = kFault;
    try {
        if (!options_.logFile.empty()) {
            file = std::make_shared<engine::FileLogSink>(options_.logFile.string());
            engine::log::addSink(file);
        }
        code = runChecked();
    } catch (const std::exception& e) {
        // LoadError's text is already the one line naming file, object and field.
        engine::log::error(e.what());
        code = kFault;
    }
    if (file) engine::log::removeSink(file);
    engine::log::removeSink(console);
    return code;
}

int Application::runChecked() {
    const Options& o = options_;
    std::error_code ec;
    if (!std::filesystem::is_directory(o.assetsDir, ec)) {
        engine::log::error(engine::formatText("the assets folder {0} does not exist", {o.assetsDir.string()}));
        return kFault;
    }
    std::filesystem::create_directories(o.dataDir, ec);
    if (ec || !std::filesystem::is_directory(o.dataDir)) {
        engine::log::error(engine::formatText("cannot create the data folder {0}: {1}", {o.dataDir.string(), ec.message()}));
        return kFault;
    }
    if (o.seed) engine::sharedRandom().setSeed(*o.seed);
    registerAllTypes();
    // The game's bot and its data checks join the executable's --autoplay and --validate lists.
    Bot::registerInstaller();
    GameValidation::registerValidator();
    engine::Screen::setSize(o.width, o.height);

    const bool windowed = !o.headless && !o.validate;
    const bool offscreen = o.headless && o.wantsScreenshot() && !o.validate;

    // The display (and with it the GL context) must outlive the world, which owns the renderer
    // and the textures; the off-screen target sits between the two.
    std::unique_ptr<engine::Display> display;
    std::unique_ptr<engine::RenderTarget> offscreenTarget;
    if (windowed || offscreen) {
        engine::DisplaySettings settings;
        settings.width = o.width;
        settings.height = o.height;
        settings.offscreen = offscreen;
        try {
            display = std::make_unique<engine::Display>(settings);
        } catch (const std::exception& e) {
            if (offscreen)
                engine::log::error(engine::formatText("screenshot {0}: {1}", {o.screenshotFile.string(), e.what()}));
            else
                engine::log::error(engine::formatText("{0} (use --headless to run without one)", {e.what()}));
            return kFault;
        }
        if (offscreen) offscreenTarget = std::make_unique<engine::RenderTarget>(o.width, o.height, 24);
        if (windowed) engine::SdlInput::prepare();
    }
    struct SdlShutdown {
        bool active;
        ~SdlShutdown() {
            if (active) engine::SdlInput::shutdown();
        }
    } sdlShutdown{windowed};

    engine::WorldConfig config;
    config.assetsDir = o.assetsDir;
    config.dataDir = o.dataDir;
    config.render = false;
    engine::World world(config);

    if (o.validate) {
        std::vector<std::string> faults;
        try {
            installModules(world, o);
        } catch (const std::exception& e) {
            faults.emplace_back(e.what());
        }
        for (std::string& f : validateAll(world)) faults.push_back(std::move(f));
        for (const std::string& f : faults) std::cout << f << "\n";
        if (faults.empty()) std::cout << "no faults\n";
        std::cout.flush();
        return faults.empty() ? kDone : kFault;
    }

    installModules(world, o);
    engine::Renderer* renderer = world.module<engine::Renderer>();
    if (renderer && offscreenTarget) renderer->setTarget(offscreenTarget.get());
    if (o.wantsScreenshot() && !renderer) {
        engine::log::error(engine::formatText("screenshot {0}: no renderer in this run", {o.screenshotFile.string()}));
        return kFault;
    }
    engine::Input* input = world.module<engine::Input>();

    std::optional<engine::InputScript> script;
    if (!o.inputFile.empty()) script = engine::InputScript::load(o.inputFile);  // names file and line
    if (o.analyticsUrl) overrideResourceField(world, "Settings", "Url", *o.analyticsUrl);
    if (o.autoplay) {
        if (botInstallers().empty()) engine::log::warning("--autoplay: no bot is built into this executable; nobody plays");
        for (const auto& install : botInstallers()) install(world, o);
    }

    world.loadScene(o.scene);

    FrameStats stats;
    if (o.bench) stats.ms.reserve(o.frames ? static_cast<std::size_t>(std::min<std::uint64_t>(*o.frames, 1u << 22)) : 4096);
    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    std::uint64_t frame = 0;  // frames run so far
    std::uint64_t levelsEnded = 0;  // restarts: every scene load after the first
    bool quit = false;
    while (!quit) {
        if (o.frames && frame >= *o.frames) break;
        if (display && !display->offscreen()) {
            SDL_Event event;
            while (SDL_PollEvent(&event)) {
                if (display->handle(event)) quit = true;
                if (input) engine::SdlInput::handle(event, *input, world);
            }
            if (quit) break;
        }
        if (script && input) script->apply(frame, *input, world);

        auto start = Clock::now();
        double dt = o.dt ? *o.dt : std::chrono::duration<double>(start - last).count();
        last = start;
        const bool shotFrame = o.wantsScreenshot() && frame + 1 == o.screenshotFrame;
        world.setRendering(renderer && (windowed || shotFrame));
        world.runFrame(dt);
        ++frame;
        if (shotFrame) {
            if (!renderer->saveScreenshot(o.screenshotFile)) return kFault;
            if (o.headless && !o.frames) quit = true;
        }
        if (display) display->present();
        if (o.bench) stats.ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        if (const auto loads = static_cast<std::uint64_t>(std::max(world.sceneLoads() - 1, 0)); loads > levelsEnded) {
            levelsEnded = loads;
            if (o.reportMemory) logMemory("after", levelsEnded);
            if (o.levels && levelsEnded >= *o.levels) quit = true;
        }
    }
    if (o.wantsScreenshot() && frame < o.screenshotFrame) {
        engine::log::error(engine::formatText("screenshot {0}: the run ended after {1} frames, before frame {2}",
                                              {o.screenshotFile.string(), std::to_string(frame), std::to_string(o.screenshotFrame)}));
        return kFault;
    }
    if (o.reportMemory) logMemory("run ended after", levelsEnded);
    if (o.bench) stats.report(frame);
    // What was played, one line per sound, for tests and checks of headless or logged runs.
    if (auto* audio = world.module<engine::Audio>(); audio && (o.headless || !o.logFile.empty()))
        for (const std::string& line : audio->summary()) engine::log::info(line);
    // Let a request sent in the last frames report its outcome instead of vanishing.
    if (auto* http = world.module<engine::HttpClient>()) http->finishPending(2.0);
    return kDone;
}

} // namespace ironroad
