/*
 * Feeds one byte string to a reader of scenes, saved player data, input scripts, recordings or
 * analytics settings, and checks that what was accepted keeps its rules. Text refused with the
 * reader's documented error ends that step quietly, while a broken rule goes to broken(), which
 * aborts. Scripts and recordings are parsed first, then checked, and only then run in the world.
 * The FuzzWorld is shared between inputs, so the scene, record, script and replay targets clean up
 * before they return.
 */
#include "fuzz/FuzzTargets.h"

#include "analytics/Events/TessavoSession.h"
#include "analytics/Settings.h"
#include "analytics/TessavoSender.h"
#include "app/Replay.h"
#include "engine/Assets.h"
#include "engine/Screen.h"
#include "engine/World.h"
#include "engine/input/Input.h"
#include "engine/input/InputScript.h"
#include "framework/PlayerData.h"
#include "framework/SaveExtension.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace ironroad::fuzzing {

namespace {

// A view of the input, not a copy: it has no terminating zero and is valid only as long as `data`
// is.
std::string_view text(const std::uint8_t* data, std::size_t size) { return {reinterpret_cast<const char*>(data), size}; }

/// A broken contract: libFuzzer keeps the input, the replay test fails on it.
[[noreturn]] void broken(const std::string& what) {
    std::fprintf(stderr, "fuzz: contract broken: %s\n", what.c_str());
    // abort() need not flush open streams, so the message is pushed out first.
    std::fflush(stderr);
    std::abort();
}

constexpr const char* kTemplateFile = "templates/fuzz_template.json";

} // namespace

int sceneLoader(FuzzWorld& w, const std::uint8_t* data, std::size_t size) {
    engine::World& world = w.world();
    // With exceptions off, bad JSON comes back as a discarded value: the scene half is skipped,
    // and the same bytes still go on to the template half.
    const nlohmann::json scene = nlohmann::json::parse(text(data, size), nullptr, /*allow_exceptions=*/false);
    if (!scene.is_discarded()) {
        try {
            world.loadScene(scene, "fuzz_scene.json");
        } catch (const engine::LoadError&) {
            // The documented answer to a bad file; anything else escaping is a fault.
        }
        // Runs after a refused scene too, so nothing built before the error stays for the template
        // half.
        w.reset();
    }

    // The same bytes as a template: placed by a scene, then spawned while it runs.
    w.writeAsset(kTemplateFile, text(data, size));
    const nlohmann::json placing = {{"objects", {{{"template", kTemplateFile}, {"name", "Placed"}}}}};
    try {
        world.loadScene(placing, "fuzz_placing.json");
        // Reached only when the placing scene loaded; a LoadError there goes straight to the
        // reset.
        world.spawn(*world.assets().loadTemplate(kTemplateFile));
    } catch (const engine::LoadError&) {}
    w.reset();
    return 0;
}

int playerRecord(FuzzWorld& w, const std::uint8_t* data, std::size_t size) {
    engine::SettingsStore& store = w.world().settings();
    const std::string key = "saveKey";
    store.set(key, std::string(text(data, size)));

    Vantrel::PlayerData overridden;
    // Override fills an existing record and Load returns one. Both are given a default PlayerData,
    // so they must agree on the level even when the text holds no usable one.
    Vantrel::SaveExtension::Override(key, overridden);
    const Vantrel::PlayerData loaded = Vantrel::SaveExtension::Load(key, Vantrel::PlayerData{});
    if (overridden.Level < 0) broken("a negative level " + std::to_string(overridden.Level) + " was taken");
    if (overridden.Level != loaded.Level)
        broken("Override read " + std::to_string(overridden.Level) + ", Load read " + std::to_string(loaded.Level));

    // What is read must save in the stored form and read back unchanged.
    if (!Vantrel::SaveExtension::Save(overridden, key)) broken("Save refused by a memory store");
    // The stored text is compared byte for byte, without spaces: level 7 must be stored as
    // {"Level":7}.
    const std::string expected = "{\"Level\":" + std::to_string(overridden.Level) + "}";
    if (store.get(key) != expected) broken("stored form " + store.get(key).value_or("<none>") + ", expected " + expected);
    Vantrel::PlayerData again;
    // A negative level was ruled out above, so -12345 cannot match by chance: an Override that
    // leaves the record untouched shows up as a mismatch.
    again.Level = -12345;
    Vantrel::SaveExtension::Override(key, again);
    if (again.Level != overridden.Level) broken("round trip read " + std::to_string(again.Level));
    store.remove(key);
    return 0;
}

int inputScript(FuzzWorld& w, const std::uint8_t* data, std::size_t size) {
    std::optional<engine::InputScript> script;
    try {
        script = engine::InputScript::parse(text(data, size), "fuzz_input.txt");
    } catch (const std::runtime_error&) {
        return 0;
    }
    using Kind = engine::InputScript::EventKind;
    std::uint64_t previous = 0;
    for (const auto& e : script->events()) {
        // Events may share a frame and only a step back is a fault: 3, 3, 7 passes, 3, 7, 5 does
        // not.
        if (e.frame < previous) broken("events out of frame order");
        previous = e.frame;
        if (!std::isfinite(e.x) || !std::isfinite(e.y)) broken("a pointer position that is not finite");
        // Written as a negated range so that NaN, which fails both comparisons, is caught as well.
        if (e.kind == Kind::Axis && !(e.value >= -1 && e.value <= 1)) broken("an axis value outside -1..1");
        if ((e.kind == Kind::Axis || e.kind == Kind::ButtonDown || e.kind == Kind::ButtonUp) && e.name.empty())
            broken("an empty axis or button name");
    }
    // Feed the first frames that hold events, each followed by a frame of the world.
    engine::World& world = w.world();
    engine::Input* input = world.module<engine::Input>();
    if (!input) broken("no input module");
    int framesFed = 0;
    bool any = false;
    std::uint64_t last = 0;
    for (const auto& e : script->events()) {
        // apply() takes a frame number, so it is called once per distinct frame: events at 3, 3, 7
        // give two calls and two world frames. `any` is needed because `last` starts at 0, which
        // can also be the first event's frame.
        if (any && e.frame == last) continue;
        any = true;
        last = e.frame;
        script->apply(e.frame, *input, world);
        world.runFrame(0.02);
        // Counts distinct frames, not events, which bounds the work one input can cause.
        if (++framesFed == 64) break;
    }
    // Leave nothing held for the next input.
    input->pointerUp();
    world.dispatchFocus(true);
    world.dispatchPause(false);
    world.runFrame(0.02);
    return 0;
}

int replayReader(FuzzWorld& w, const std::uint8_t* data, std::size_t size) {
    std::optional<Recording> recording;
    try {
        recording = Recording::parse(std::string(text(data, size)), "fuzz.replay");
    } catch (const std::runtime_error&) {
        return 0;
    }
    // What a replay relies on: a bounded run, ended by its end line, level ends inside it.
    const Recording& r = *recording;
    if (r.frames > kMaxRecordedFrames) broken("a run of " + std::to_string(r.frames) + " frames");
    // The end line is the last check, with level 0 and a frame equal to the frame count. The empty
    // test must come first, since back() on an empty vector is undefined.
    if (r.checks.empty() || r.checks.back().level != 0 || r.checks.back().frame != r.frames) broken("no end check at the last frame");
    // Leaves out the end check. With levels 1, 2, 0 the loop sees 1 and 2, which must equal i + 1.
    for (std::size_t i = 0; i + 1 < r.checks.size(); ++i) {
        if (r.checks[i].level != static_cast<int>(i) + 1) broken("level ends out of order");
        if (r.checks[i].frame >= r.frames) broken("a level end past the run");
    }
    // Copied now because `r` refers to the recording that is moved into the Replayer below.
    const std::uint64_t events = r.events;

    engine::World& world = w.world();
    engine::Input* input = world.module<engine::Input>();
    if (!input) broken("no input module");
    // Kept so that the screen can be set back to this size after the replay.
    const int width = world.screen().width(), height = world.screen().height();
    Replayer replay(std::move(*recording), "fuzz.replay");
    // The first frames run; then everything else is fed at once (the second reading of the text
    // must agree with the first).
    const std::uint64_t ran = std::min<std::uint64_t>(replay.frames(), 32);
    for (std::uint64_t f = 0; f < ran; ++f) {
        const double dt = replay.feed(f, input, world);
        // Negated so that a NaN frame time fails too; 0 is refused and 10 is the largest value
        // accepted.
        if (!(dt > 0 && dt <= 10)) broken("a frame time of " + std::to_string(dt));
        world.runFrame(dt);
    }
    // The frame count is one past the last frame index, so the events of the frames that were not
    // run are all due in this call.
    replay.feed(replay.frames(), input, world);
    if (replay.fed() != events) broken("fed " + std::to_string(replay.fed()) + " of " + std::to_string(events) + " events");
    // Leave nothing held for the next input.
    input->pointerUp();
    world.dispatchFocus(true);
    world.dispatchPause(false);
    world.screen().setSize(width, height);
    world.runFrame(0.02);
    w.reset();
    return 0;
}

int analyticsSettings(FuzzWorld& w, const std::uint8_t* data, std::size_t size) {
    // writeAsset clears the asset cache, so the previous input's text is not served from it.
    w.writeAsset("resources/Settings.json", text(data, size));
    std::shared_ptr<Tessavo::Settings> settings = Tessavo::Settings::Get(w.world().assets());
    if (!settings) return 0;
    Tessavo::TessavoSender sender("fuzz-device", settings);
    const std::string root = sender.ApiRoot();
    if (root.find("event/") == std::string::npos) broken("the event root lacks \"event/\": " + root);
    Tessavo::Events::TessavoSession session;
    session.Start();
    session.End();
    const std::string url = session.GenerateEventPath(root);
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    if (url.rfind(root, 0) != 0) broken("the event URL does not start with its root");
    return 0;
}

} // namespace ironroad::fuzzing
