/*
 * Runs one game session from the parsed command line to an exit code. Application::start adds the
 * log sinks and lets setUp build the surfaces, the world and the frame loop; frame steps that loop
 * until it declines, and end tears everything down however the run finished. FrameLoop takes
 * window events and scripted or replayed input first, then runs the world, checks the state and
 * presents. A recording stores state hashes at level ends and at the finish, and a replay is
 * compared at the same points. Standard exceptions from set-up or from a frame are logged and
 * become the fault code.
 */
#include "app/Application.h"

#include "engine/http/HttpClient.h"

#include "app/Autoplay.h"
#include "app/Bot.h"
#include "app/Modules.h"
#include "app/Replay.h"
#include "app/StateHash.h"
#include "app/Types.h"
#include "app/Validation.h"
#include "analytics/CollectorProgressionAnalytics.h"
#include "analytics/GAComponent.h"
#include "analytics/LocalProgressionAnalytics.h"
#include "analytics/TessavoAnalytics.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/World.h"
#include "engine/audio/Audio.h"
#include "engine/input/Input.h"
#include "engine/input/InputScript.h"
#include "engine/input/SdlInput.h"
#include "engine/platform/Display.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/Renderer.h"
#include "game/level/PauseUI.h"
#include "game/settings/GameSettings.h"

#ifdef __EMSCRIPTEN__
#include "engine/platform/web/WebPlatform.h"
#endif

#include <SDL.h>

#include <stdlib.h>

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
    OverrideContext(const engine::Assets& assets, std::string file, std::string field)
        : assets_(assets), file_(std::move(file)), field_(std::move(field)) {}
    // The object name stays empty because a value from the command line belongs to a resource, not
    // to an object in a scene.
    [[noreturn]] void fail(const std::string& expected) override { throw engine::LoadError(file_, "", field_, expected); }
    void resolveObject(const nlohmann::json&, std::function<void(engine::SceneObject&)>) override { fail("a plain value"); }
    void resolveComponent(const nlohmann::json&, const engine::ClassInfo&, std::function<void(engine::Component&)>) override {
        fail("a plain value");
    }
    const engine::Assets& assets() const override { return assets_; }
    std::shared_ptr<const engine::Template> loadTemplate(const std::string&) override { fail("a plain value"); }
    std::shared_ptr<engine::Object> loadResource(const std::string&, const engine::ClassInfo&) override { fail("a plain value"); }
    // Nested names are not tracked, so a failure deep inside a structured value is still reported
    // under the one field being overridden.
    void pushField(const std::string&) override {}
    void popField() override {}

private:
    const engine::Assets& assets_;
    std::string file_, field_;
};

void overrideResourceField(engine::World& world, const std::string& resource, const std::string& field, const nlohmann::json& value) {
    auto record = world.assets().loadResource(resource);
    std::string file = "resources/" + resource + ".json";
    // A null record and a field its class does not have take the same path: info is null and the
    // error names the resource's file, such as resources/Settings.json for the analytics address.
    const engine::FieldInfo* info = record ? record->classInfo().findField(field) : nullptr;
    if (!info) throw engine::LoadError(file, "", field, "a field named " + field + " (needed by the command line)");
    OverrideContext ctx(world.assets(), file, field);
    info->read(*record, value, ctx);
}

void reportFrameTimes(const FrameTimes& times, std::uint64_t frames) {
    if (times.count() == 0) return;
    std::printf("bench: %llu frames, %s\n", static_cast<unsigned long long>(frames), times.summary().c_str());
}

// Resident set size of this process in kB (VmRSS of /proc/self/status); -1 when unreadable.
long residentKb() {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    // Stays -1 when no line matches, so a status file without VmRSS gives the same answer as one
    // that cannot be opened.
    long kb = -1;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "VmRSS: %ld kB", &kb) == 1) break;
    std::fclose(f);
    return kb;
}

void logMemory(const char* when, std::uint64_t levels) {
    engine::log::info(
        engine::formatText("memory: {0} {1} levels, resident {2} kB", {when, std::to_string(levels), std::to_string(residentKb())}));
}

} // namespace

int Application::main(int argc, const char* const* argv) {
    ParsedOptions parsed = Options::parse(argc, argv);
    if (!parsed.ok()) {
        // Plain streams are used up to here, since the log sinks are added only in start.
        std::cerr << "ironroad: " << parsed.error << "\nTry 'ironroad --help' for the list of options.\n";
        return kBadCommandLine;
    }
    if (parsed.options.help) {
        std::cout << Options::helpText();
        return kDone;
    }
    if (parsed.options.version) {
        std::cout << "ironroad " << programVersion() << "\n";
        return kDone;
    }
    return Application(std::move(parsed.options)).run();
}

namespace {
// Returned by setUp for a run that goes on, beside the exit codes it returns for one that is
// already over, as after --validate. start turns it into true, so it does not reach end.
constexpr int kRunning = -1;

} // namespace

// What a run holds between its frames. Torn down in reverse: the world (which owns the renderer
// and the textures) first, the display (and with it the GL context) last.
struct Application::Running {
    std::optional<Replayer> replay; ///< --replay: read by the loop, so it goes last
    Surfaces surfaces;
    std::unique_ptr<engine::World> world;
    std::unique_ptr<FrameLoop> loop;
};

Application::Application(Options options) : options_(std::move(options)) {}

Application::~Application() {
    // Either pointer still being set means end has not run yet, as when the owner drops the object
    // between two frames.
    if (running_ || console_) end(code_);
}

engine::World* Application::world() const { return running_ ? running_->world.get() : nullptr; }

int Application::run() {
    // When start returns false it has already called end, so code_ holds the result on both paths.
    if (start())
        while (frame()) {}
    return code_;
}

bool Application::start() {
    console_ = std::make_shared<engine::ConsoleLogSink>();
    engine::log::addSink(console_);
    int code = kFault;
    try {
        // The console sink is already in place, and this sits inside the try, so anything thrown
        // while making the file sink is still printed as an error.
        if (!options_.logFile.empty()) {
            file_ = std::make_shared<engine::FileLogSink>(options_.logFile.string());
            engine::log::addSink(file_);
        }
        code = setUp();
    } catch (const std::exception& e) {
        // LoadError's text is already the one line naming file, object and field.
        engine::log::error(e.what());
        code = kFault;
    }
    if (code == kRunning) return true;
    end(code);
    return false;
}

bool Application::frame() {
    // Once the run is over running_ is empty, so further calls answer false and leave code_ as it
    // is.
    if (!running_ || !running_->loop) return false;
    int code = kFault;
    try {
        if (running_->loop->step()) return true;
        // A false from step only means stop; finish works out the exit code. After an exception
        // from step, finish is skipped, and the loop's destructor is what detaches a recorder
        // still in use.
        code = running_->loop->finish();
    } catch (const std::exception& e) {
        engine::log::error(e.what());
        code = kFault;
    }
    end(code);
    return false;
}

void Application::end(int code) {
    code_ = code;
    // The world goes while the sinks are still attached, so messages logged during its teardown
    // are not lost. It also goes before the temporary folder below, which was its data folder.
    running_.reset();
    if (!temporaryDataDir_.empty()) {
        // Failure to delete is ignored on purpose: the error code overload does not throw for it,
        // and the run's result is already decided.
        std::error_code ec;
        std::filesystem::remove_all(temporaryDataDir_, ec);
        temporaryDataDir_.clear();
    }
    if (file_) engine::log::removeSink(file_);
    if (console_) engine::log::removeSink(console_);
    file_.reset();
    console_.reset();
}

Surfaces::Surfaces() = default;
Surfaces::~Surfaces() = default;
Surfaces::Surfaces(Surfaces&&) noexcept = default;

bool Application::prepareFolders() const {
    const Options& o = options_;
    std::error_code ec;
    // The assets folder has to exist, while the data folder is created with its parents. The
    // directory test after that creation also catches a path where something other than a folder
    // stands.
    if (!std::filesystem::is_directory(o.assetsDir, ec)) {
        engine::log::error(engine::formatText("the assets folder {0} does not exist", {o.assetsDir.string()}));
        return false;
    }
    std::filesystem::create_directories(o.dataDir, ec);
    if (ec || !std::filesystem::is_directory(o.dataDir)) {
        engine::log::error(engine::formatText("cannot create the data folder {0}: {1}", {o.dataDir.string(), ec.message()}));
        return false;
    }
    return true;
}

bool Application::openDisplay(Surfaces& out) const {
    const Options& o = options_;
    // There are three cases: a window unless --headless or --validate is given, an offscreen
    // display for a headless run that wants a screenshot, and otherwise no display. The last one
    // is a success too, so callers must expect a null display.
    out.windowed = !o.headless && !o.validate;
    const bool offscreen = o.headless && o.wantsScreenshot() && !o.validate;
    if (!out.windowed && !offscreen) return true;
    engine::DisplaySettings settings;
    settings.width = o.width;
    settings.height = o.height;
    settings.offscreen = offscreen;
    try {
        out.display = std::make_unique<engine::Display>(settings);
    } catch (const std::exception& e) {
        if (offscreen)
            engine::log::error(engine::formatText("screenshot {0}: {1}", {o.screenshotFile.string(), e.what()}));
        else
            engine::log::error(engine::formatText("{0} (use --headless to run without one)", {e.what()}));
        return false;
    }
    if (offscreen) out.offscreenTarget = std::make_unique<engine::RenderTarget>(o.width, o.height, 24);
    if (out.windowed) {
        out.events = std::make_unique<engine::SdlInput>();
        out.events->prepare();
    }
    return true;
}

int Application::validate(engine::World& world) const {
    std::vector<std::string> faults;
    try {
        // What this throws is kept as one fault instead of ending the check, so validateAll still
        // runs on the same world and adds its own findings.
        installModules(world, options_);
    } catch (const std::exception& e) {
        faults.emplace_back(e.what());
    }
    for (std::string& f : validateAll(world)) faults.push_back(std::move(f));
    faults = onceEach(std::move(faults));
    if (faults.empty()) {
        std::cout << "no faults\n" << std::flush;
        return kDone;
    }
    // Faults are diagnostics, "file: object 'path': field 'name': expected ...", as a compiler's.
    for (const std::string& f : faults) std::cerr << f << "\n";
    std::cerr << "--validate: " << faults.size() << (faults.size() == 1 ? " fault" : " faults") << "\n" << std::flush;
    return kFault;
}

// Copies the recording's seed, screen size and scene over the command line's values, so it has to
// run before setUp seeds the random numbers, opens the display or builds the world. The output is
// filled in last and stays empty on failure.
bool Application::prepareReplay(std::optional<Replayer>& out) {
    Recording recording;
    try {
        recording = Recording::load(options_.replayFile);
    } catch (const std::exception& e) {
        engine::log::error(e.what());
        return false;
    }
    std::error_code ec;
    if (!std::filesystem::is_directory(options_.assetsDir, ec)) return true; // prepareFolders says so
    const std::uint64_t assets = hashFolder(options_.assetsDir);
    if (assets != recording.assetsHash) {
        char line[64];
        // Both hashes are padded to 16 hexadecimal digits, so 255 prints as 00000000000000ff. The
        // text takes 16 + 20 + 16 = 52 characters and a terminator, which fits the 64 bytes.
        std::snprintf(line, sizeof line, "%016llx, this folder gives %016llx", static_cast<unsigned long long>(recording.assetsHash),
                      static_cast<unsigned long long>(assets));
        engine::log::error(engine::formatText("replay {0}: recorded with other assets than {1} (assets hash {2}); not replayed",
                                              {options_.replayFile.string(), options_.assetsDir.string(), line}));
        return false;
    }
    // Other assets refuse the replay, but another version only warns: the state comparisons during
    // the run show whether the difference matters.
    if (recording.version != programVersion())
        engine::log::warning(
            engine::formatText("replay {0}: recorded by version {1}, this is {2}; the states may differ",
                               {options_.replayFile.string(), engine::escapeControl(recording.version), programVersion()}));
    options_.seed = recording.seed;
    options_.width = recording.width;
    options_.height = recording.height;
    options_.scene = recording.scene;
    PauseUI::quitHidden = recording.page; // the same UI as the recorded run's
    if (options_.dataDir.empty()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "ironroad-replay-XXXXXX").string();
        // mkdtemp replaces the six X characters in place, so afterwards the pattern holds the path
        // of the new folder.
        if (!::mkdtemp(pattern.data())) {
            engine::log::error(engine::formatText("replay: cannot make a temporary data folder {0}", {pattern}));
            return false;
        }
        // Only a folder made here is remembered for deletion; a data folder named on the command
        // line is left alone by end.
        options_.dataDir = temporaryDataDir_ = pattern;
    }
    out.emplace(std::move(recording), options_.replayFile);
    return true;
}

int Application::setUp() {
    // A reference, not a copy: the values prepareReplay writes into options_ are the ones used by
    // the steps below.
    const Options& o = options_;
    // Created before anything can fail, so end can take down whatever part of the set-up was
    // reached.
    running_ = std::make_unique<Running>();
    Running& r = *running_;
    if (o.pageUi) PauseUI::quitHidden = true;
    if (!o.replayFile.empty() && !prepareReplay(r.replay)) return kFault;
    if (!prepareFolders()) return kFault;
    if (o.seed) engine::sharedRandom().setSeed(*o.seed);
    registerAllTypes();
    // The game's bot joins the executable's --autoplay list.
    Bot::registerInstaller();

    if (!openDisplay(r.surfaces)) return kFault;

    engine::WorldConfig config;
    config.assetsDir = o.assetsDir;
    config.dataDir = o.dataDir;
    config.render = false;
    r.world = std::make_unique<engine::World>(config);
    engine::World& world = *r.world;
    // The size asked for, or the window's drawable size once it is open (the two differ on a
    // high-density display).
    world.screen().setSize(o.width, o.height);
    if (r.surfaces.display) world.screen().setSize(r.surfaces.display->width(), r.surfaces.display->height());
    // Validation needs the world but no frame loop; its exit code makes start end the run at once.
    if (o.validate) return validate(world);

    r.loop = std::make_unique<FrameLoop>(o, *r.world, r.surfaces, r.replay ? &*r.replay : nullptr);
    // From the loop's start, kDone means ready to play rather than finished, hence the change to
    // kRunning. Other codes end the run.
    if (const int code = r.loop->start(); code != kDone) return code;
    return kRunning;
}

// --- FrameLoop ---------------------------------------------------------------------------------

FrameLoop::FrameLoop(const Options& options, engine::World& world, Surfaces& surfaces, Replayer* replay)
    : o_(options), world_(world), surfaces_(surfaces), replay_(replay) {}

FrameLoop::~FrameLoop() {
    // Covers a loop destroyed without finish, as after an exception. Running declares the loop
    // after the world, so the world still exists here.
    if (recorder_) recorder_->detach(world_, input_);
}

void FrameLoop::startRecording() {
    // The header holds what a replay must restore before its first frame, so start calls this
    // before the scene is loaded. When a replay is itself recorded, its stored record and mode
    // have been put back by then and are what gets written.
    Recording header;
    header.version = programVersion();
    header.assetsHash = hashFolder(o_.assetsDir);
    header.seed = o_.seed;
    header.scene = o_.scene;
    header.width = recordedWidth_ = world_.screen().width();
    header.height = recordedHeight_ = world_.screen().height();
    header.record = world_.settings().get("saveKey");
    header.challenge = GameSettings::get(world_, GameSwitch::Challenge);
    header.page = PauseUI::quitHidden;
    recorder_ = std::make_unique<Recorder>(o_.recordFile, header); // names the file when it cannot
    recorder_->attach(world_, input_);
}

bool FrameLoop::checkLevelEnd() {
    const bool ended = levelEnds_.ended();
    if (recorder_) {
        // step has already advanced the counter, so the frame just run is frame_ - 1: after the
        // first frame the check is filed under 0.
        if (ended) recorder_->check({frame_ - 1, levelEnds_.levels(), hashGameState(world_)});
        // Ends the hold that step began before running the world, once the check for this frame
        // has been handed over.
        recorder_->holdEvents(false);
    }
    if (!replay_) return true;
    // Called after every replayed frame, with or without a level end, so the replayer also hears
    // of frames where none happened.
    const std::string mismatch = replay_->compare(frame_ - 1, ended, world_);
    if (mismatch.empty()) return true;
    engine::log::error(mismatch);
    failed_ = true;
    return false;
}

int FrameLoop::start() {
    installModules(world_, o_);
    renderer_ = world_.module<engine::Renderer>();
    // Only a raw pointer is passed: the surfaces keep the target, and Running destroys the world
    // with its renderer before them.
    if (renderer_ && surfaces_.offscreenTarget) renderer_->setTarget(surfaces_.offscreenTarget.get());
    if (renderer_) renderer_->setRenderScale(o_.renderScale);
    // step calls saveScreenshot without testing the renderer and relies on this refusal.
    if (o_.wantsScreenshot() && !renderer_) {
        engine::log::error(engine::formatText("screenshot {0}: no renderer in this run", {o_.screenshotFile.string()}));
        return Application::kFault;
    }
    input_ = world_.module<engine::Input>();
    if (replay_) {
        // The run starts from the stored record the recorded one started from.
        const Recording& r = replay_->recording();
        // A recording without a stored record must remove the key; a value left in this data
        // folder would start the run from another state.
        if (r.record)
            world_.settings().set("saveKey", *r.record);
        else
            world_.settings().remove("saveKey");
        // and in its mode: the dodge reads the switch when a window opens.
        if (r.challenge)
            world_.settings().set(GameSettings::key(GameSwitch::Challenge), "1");
        else
            world_.settings().remove(GameSettings::key(GameSwitch::Challenge));
        world_.screen().setSize(r.width, r.height);
    }
    if (!o_.recordFile.empty()) startRecording();
    if (!o_.inputFile.empty()) script_ = engine::InputScript::load(o_.inputFile); // names file and line
    if (script_ && input_) script_->checkNames(input_->setup());                  // axis and button names need the set-up
    if (o_.analyticsUrl) {
        Tessavo::TessavoAnalytics::warnUnlessFolderUrl(*o_.analyticsUrl);
        // Has to come before loadScene, because TessavoBehaviour asks for the settings as soon as
        // it is created.
        overrideResourceField(world_, "Settings", "Url", *o_.analyticsUrl);
    }
    if (o_.progressionToCollector)
        GAComponent::setService(std::make_shared<CollectorProgressionAnalytics>(std::make_shared<LocalProgressionAnalytics>()));
    if (o_.autoplay) {
        if (botInstallers().empty()) engine::log::warning("--autoplay: no bot is built into this executable; nobody plays");
        for (const auto& install : botInstallers()) install(world_, o_);
    }
    if (replay_) {
        // The recording's scene is checked as --scene would be, but blamed on its line.
        const Recording& r = replay_->recording();
        const auto scenes = world_.assets().sceneList().size();
        // The cast turns a negative index into a huge one, so a single comparison covers both
        // ends: with 5 scenes, 4 passes while 5 and -1 are refused.
        if (static_cast<std::size_t>(r.scene) >= scenes) {
            engine::log::error(engine::formatText("{0}:{1}: scene {2} is not a scene index from 0 to {3}",
                                                  {o_.replayFile.string(), std::to_string(r.sceneLine), std::to_string(r.scene),
                                                   std::to_string(static_cast<long long>(scenes) - 1)}));
            return Application::kFault;
        }
    }
    world_.loadScene(o_.scene);
    // Taken last, so the first measured frame time leaves out the set-up above.
    last_ = Clock::now();
    return Application::kDone;
}

bool FrameLoop::pollWindowEvents() {
    engine::Display* display = surfaces_.display.get();
    if (!display || display->offscreen()) return true;
    bool quit = false;
    SDL_Event event;
    // A quit request does not break the loop; the events queued behind it are still handled before
    // false is returned.
    while (SDL_PollEvent(&event)) {
#ifdef __EMSCRIPTEN__
        // An event refused here reaches neither the display nor the input.
        if (!engine::web::adaptEvent(event)) continue;
#endif
        if (display->handle(event)) quit = true;
        world_.screen().setSize(display->width(), display->height()); // after a resize, the world's screen follows
        if (input_ && !replay_ && surfaces_.events) surfaces_.events->handle(event, *input_, world_); // a replay feeds its own
    }
    return !quit;
}

bool FrameLoop::step() {
    // The limit is tested before the frame runs: with a limit of 3, frames 0, 1 and 2 run and the
    // fourth call stops.
    if (o_.frames && frame_ >= *o_.frames) return false;
    if (replay_ && frame_ >= replay_->frames()) return false;
    if (!pollWindowEvents()) return false;
    if (script_ && input_) script_->apply(frame_, *input_, world_);
    const double replayed = replay_ ? replay_->feed(frame_, input_, world_) : 0;

    const auto start = Clock::now();
    // A replayed time wins over --dt, and --dt wins over the clock. With --dt at 0.02 the world
    // advances 0.02 seconds a frame, however long the frame really takes.
    double dt = replay_ ? replayed : o_.dt ? *o_.dt : std::chrono::duration<double>(start - last_).count();
    // A recorded run takes only frame times its replay accepts (a stall of the machine
    // counts as the longest frame).
    if (recorder_) dt = std::clamp(dt, 1e-9, kMaxFrameSeconds);
    last_ = start;
    if (recorder_) {
        // pollWindowEvents may have resized the screen just now, so the new size is filed under
        // the frame about to run.
        if (world_.screen().width() != recordedWidth_ || world_.screen().height() != recordedHeight_) {
            recordedWidth_ = world_.screen().width(), recordedHeight_ = world_.screen().height();
            recorder_->screenSize(frame_, recordedWidth_, recordedHeight_);
        }
        recorder_->frameTime(frame_, dt);
        recorder_->holdEvents(true); // what the bot feeds during the frame is for the next one
    }
    // screenshotFrame counts from 1 while frame_ counts from 0, so a value of 1 picks the very
    // first frame.
    const bool shotFrame = o_.wantsScreenshot() && frame_ + 1 == o_.screenshotFrame;
    // A windowed run draws each frame; a headless one draws only the frame to be saved.
    world_.setRendering(renderer_ && (surfaces_.windowed || shotFrame));
    world_.runFrame(dt);
    ++frame_;
    // Comes before the screenshot and the presentation, so a replay that has diverged stops at
    // once; failed_ then makes finish return the fault code.
    if ((recorder_ || replay_) && !checkLevelEnd()) return false;
    bool goOn = true;
    if (shotFrame) {
        if (!renderer_->saveScreenshot(o_.screenshotFile)) {
            failed_ = true;
            return false;
        }
        // Without --frames a headless screenshot run ends with its picture; with it, the run goes
        // on to the full count.
        if (o_.headless && !o_.frames) goOn = false;
    }
    if (surfaces_.display) surfaces_.display->present();
    // The sample starts after input was gathered and ends after present, so it includes state
    // checks and any waiting done there.
    if (o_.bench) frameMs_.add(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    // countRestarts stands first because it also updates the count and logs memory, which
    // short-circuiting would otherwise skip.
    return countRestarts() && goOn && !world_.quitRequested();
}

bool FrameLoop::countRestarts() {
    // The first load starts the game and ends no level, so 3 loads mean 2 levels ended. Before any
    // load the difference is -1, and max keeps it from becoming a huge unsigned number.
    const auto loads = static_cast<std::uint64_t>(std::max(world_.sceneLoads() - 1, 0));
    if (loads <= levelsEnded_) return true;
    levelsEnded_ = loads;
    if (o_.reportMemory) logMemory("after", levelsEnded_);
    // With --levels 2 the run ends at the third scene load.
    return !(o_.levels && levelsEnded_ >= *o_.levels);
}

int FrameLoop::finish() {
    bool recordingFailed = false;
    if (recorder_) {
        recorder_->end(frame_, hashGameState(world_));
        recorder_->detach(world_, input_);
        recordingFailed = recorder_->failed(); // said when it happened
        // Released here so the destructor does not detach it a second time.
        recorder_.reset();
    }
    // Tested only after the recorder was closed, so a failed run still gets the end of its
    // recording written.
    if (failed_) return Application::kFault;
    if (replay_) {
        if (const std::string mismatch = replay_->compareEnd(frame_, world_); !mismatch.empty()) {
            engine::log::error(mismatch);
            return Application::kFault;
        }
        engine::log::info(engine::formatText("replay {0}: {1} frames, {2} level ends, every state as recorded",
                                             {o_.replayFile.string(), std::to_string(frame_), std::to_string(replay_->levelsChecked())}));
    }
    // Here frame_ is the number of frames run. Ending after 10 with the picture due in frame 12 is
    // a fault; ending after exactly 12 is not, as that frame took it.
    if (o_.wantsScreenshot() && frame_ < o_.screenshotFrame) {
        engine::log::error(engine::formatText("screenshot {0}: the run ended after {1} frames, before frame {2}",
                                              {o_.screenshotFile.string(), std::to_string(frame_), std::to_string(o_.screenshotFrame)}));
        return Application::kFault;
    }
    if (o_.reportMemory) logMemory("run ended after", levelsEnded_);
    if (o_.printState) std::cout << "state after " << frame_ << " frames: " << stateText(hashGameState(world_)) << "\n" << std::flush;
    if (o_.bench) reportFrameTimes(frameMs_, frame_);
    // What was played, one line per sound, for tests and checks of headless or logged runs.
    if (auto* audio = world_.module<engine::Audio>(); audio && (o_.headless || !o_.logFile.empty()))
        for (const std::string& line : audio->summary()) engine::log::info(line);
    // Let a request sent in the last frames report its outcome instead of vanishing.
    if (auto* http = world_.module<engine::HttpClient>()) http->finishPending(2.0);
    // A recording that could not be written stops neither the run nor the reports above; it only
    // changes the exit code.
    return recordingFailed ? Application::kFault : Application::kDone;
}

} // namespace ironroad
