#pragma once
// The world: the current scene and the objects that survive scene loads, time, timed routines,
// continuations, the signal hub, stored settings, assets and the platform modules.
//
// One frame (runFrame), in this order:
//   1. time: real delta (clamped to 0.25 s), scaled delta = real delta x time scale
//   2. modules' beginFrame (input has been fed by the platform)
//   3. physics: the scaled time accumulates; for every whole fixed step: the physics steps of
//      the components (run order), then the modules' physicsStep (simulation, contact steps)
//   4. first-run steps of components that have not run yet (run order; repeated until none new)
//   5. per-frame steps (run order)
//   6. timed routines whose wait is over
//   7. after-frame continuations queued before this point, then real-delay continuations due
//   8. modules' lateFrame (camera rig, UI), then render when rendering is on
//   9. deferred destroys whose time has come (at the end of the frame, or after their delay)
//  10. the scene load requested during the frame, if any
//  11. modules' endFrame
// The per-frame and per-physics-step passes allocate nothing once warm.
//
// A paused frame (setPaused) keeps the game still: its scaled delta is 0, so game time stands,
// and steps 3, 5 and 6 do not run (no physics, no per-frame steps, no timed routines); game-time
// destroys wait. Input, first runs, the UI (its buttons still click), continuations, the late
// steps, rendering and end-of-frame destroys go on.

#include "engine/Assets.h"
#include "engine/Component.h"
#include "engine/LiveList.h"
#include "engine/Math.h"
#include "engine/Routine.h"
#include "engine/SceneObject.h"
#include "engine/Screen.h"
#include "engine/SettingsStore.h"
#include "engine/SignalHub.h"
#include "engine/Time.h"
#include "engine/WorldModule.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

namespace engine {

struct WorldConfig {
    /// The game data folder (scenes, templates, resources, pictures, models, fonts); empty:
    /// the working directory.
    std::filesystem::path assetsDir;
    /// Where settings.sqlite3 and local event files live; empty: no stored settings file (memory).
    std::filesystem::path dataDir;
    float fixedStep = 0.02f;
    bool render = false;
};

class World {
public:
    explicit World(WorldConfig config = {});
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    /// The world being run (the last one constructed and not yet destroyed). For the static
    /// entry points of the layers above; the engine itself always goes through the world it
    /// was given.
    static World& current();
    static World* currentOrNull();

    const WorldConfig& config() const { return config_; }
    Assets& assets() { return *assets_; }
    const Assets& assets() const { return *assets_; }
    /// The size of what this world is shown in (the platform keeps it up to date).
    Screen& screen() { return screen_; }
    const Screen& screen() const { return screen_; }
    /// The enabled components of class T in this world, in the order they were enabled (made on
    /// first use; reading one does not change the world, hence const).
    template <class T> LiveList<T>& live() const { return liveLists_.get<LiveList<T>>(); }
    /// Where those lists and the renderer's lists of drawables are kept.
    LiveLists& liveLists() const { return liveLists_; }
    Time& time() { return time_; }
    SignalHub& signals() { return signals_; }
    SettingsStore& settings() { return settings_; }

    // --- scenes ---------------------------------------------------------------------------
    /// Replaces the current scene with scene `index` of scenes.json now. The new scene is built
    /// off to the side first: on a LoadError nothing of it remains and the current scene stays
    /// as it was. Then the modules hear sceneUnloading, the old scene's components get their
    /// disabled and destroyed steps, and the new scene's components all get their creation
    /// (and enabled) steps in run order; their first runs come in the next frame. Called during
    /// a frame, the old objects' memory is kept until the frame ends (code on the stack may
    /// still use them), so Refs to them read null from the next frame on.
    void loadScene(int index);
    /// Replaces the current scene with one built from a scene JSON ({"objects": [...]});
    /// `file` names it in error messages.
    void loadScene(const nlohmann::json& scene, const std::string& file);
    /// Loads scene `index` at the end of the current frame (the last request wins).
    void requestSceneLoad(int index);
    int sceneIndex() const { return sceneIndex_; }
    /// Counts scene loads since the world started (1 after the first).
    int sceneLoads() const { return sceneLoads_; }
    /// Builds every object of a scene file in a scratch area and discards it: a dry run that
    /// reports the first fault. DetachedTree (DetachedTree.h) keeps what it built for inspection.
    void checkScene(const nlohmann::json& scene, const std::string& file);

    // --- objects ---------------------------------------------------------------------------
    SceneObject& createObject(std::string name, Transform* parent = nullptr);
    /// A copy of a template placed at a world position and rotation, under `parent` if given.
    /// A destroyed copy of the same template may be handed out again, reset to the template's
    /// values: it looks and steps exactly as a new one (creation and enabled steps now, first
    /// run next frame) and Refs to the old copy stay null. Up to 64 destroyed copies wait per
    /// template (shared-owned templates only, as Assets gives out); they outlive scene loads
    /// and clear() drops them.
    SceneObject& spawn(const Template& tmpl, const Vec3& position, const Quat& rotation, Transform* parent = nullptr);
    /// A copy of a template at its own authored position and rotation.
    SceneObject& spawn(const Template& tmpl, Transform* parent = nullptr);
    /// Builds copies of the template ahead, until `count` (at most 64) wait in its pool, for a
    /// quiet moment (a level's start) before the spawns that need them. A copy of a live copy of
    /// the template takes one as well.
    void reserveCopies(const Template& tmpl, std::size_t count);
    /// The same, but built one copy a frame, at the ends of the frames after this one, so that
    /// the frame that asks (a level's first) stays as light as before: for copies needed some
    /// seconds on.
    void reserveCopiesOverFrames(const Template& tmpl, std::size_t count);
    /// Builds copies ahead for every template spawned so far, until each pool holds a quarter and one more
    /// than the most copies it had out at once between two refills (at most 64), and frees the
    /// copies beyond that, all of them for a template not spawned since the last refill; for the
    /// same quiet moments, once a level. Spawns that follow find copies waiting up to the
    /// busiest level's need so far.
    void refillPools();
    /// A copy of a live object with everything under it, carrying the registered fields' current
    /// values; references into the copied subtree point at the copy. When the object is a copy of
    /// a template, still shaped like it, a waiting copy of that template is used.
    SceneObject& spawn(const SceneObject& original, const Vec3& position, const Quat& rotation, Transform* parent = nullptr);
    /// Destroys at the end of this frame, or after `delay` seconds of game time: its routines
    /// stop, its components get disabled and destroyed steps, and Refs to it read null after.
    void destroy(SceneObject& object, double delay = 0);
    void destroy(Component& component);
    /// Keeps a root object (and everything under it) when scenes load. Given a child, keeps
    /// the child's root. A kept root that is later put under a scene object belongs to that
    /// scene again; a kept object taken out of its parent stays kept.
    void keepAcrossLoads(SceneObject& object);

    /// Root objects of the current scene, then the kept ones.
    std::vector<SceneObject*> roots() const;
    /// Root or path "Root/Child" among the roots; null when absent.
    SceneObject* findObject(std::string_view path) const;
    /// First object active in the hierarchy with this tag (roots in order, depth first).
    SceneObject* findObjectWithTag(std::string_view tag) const;
    /// First component that is a T on any active object (roots in order, depth first).
    template <class T> T* findFirst(bool includeInactive = false) const {
        // By slot rather than through roots(): no list is built (game code looks systems up often).
        for (std::size_t i = 0, n = rootSlots(); i < n; ++i)
            if (SceneObject* r = rootSlot(i))
                if (T* t = r->findInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T> std::vector<T*> findAll(bool includeInactive = false) const {
        std::vector<T*> out;
        for (SceneObject* r : roots()) r->findAllInChildren<T>(out, includeInactive);
        return out;
    }

    // --- continuations -----------------------------------------------------------------------
    /// Runs after this frame's per-frame steps and routines (or the next frame's, when queued
    /// after that point). Continuations outlive scene loads: capture Refs, not raw pointers.
    /// An exception escaping one is logged as one error line.
    void afterFrame(std::function<void()> fn);
    /// Runs on the main thread once `seconds` of real time have passed, on the unclamped clock
    /// (Time::uncappedRealNow): a frame longer than 0.25 s counts whole, paused frames too.
    void afterRealDelay(double seconds, std::function<void()> fn);
    /// True while a frame runs and its per-frame steps are over (routines, continuations, late
    /// steps, destroys, the scene load, endFrame): an afterFrame queued now waits a whole frame.
    /// False between frames.
    bool perFrameStepsOver() const;

    // --- modules ---------------------------------------------------------------------------
    template <class M> M& addModule(std::unique_ptr<M> module) {
        M& ref = *module;
        moduleLookups_.clear();
        modules_.push_back({std::type_index(typeid(M)), std::move(module)});
        return ref;
    }
    /// The first module that is an M, or null. Systems ask for their modules every frame: the
    /// answer (also "none") is remembered per type until a module is added or removed.
    template <class M> M* module() const {
        const void* key = &moduleKey<M>;
        for (const ModuleLookup& l : moduleLookups_)
            if (l.key == key) return static_cast<M*>(l.found);
        M* found = nullptr;
        for (auto& [type, m] : modules_)
            if ((found = dynamic_cast<M*>(m.get()))) break;
        if (!modulesClosing_) moduleLookups_.push_back({key, found});
        return found;
    }

    // --- running ---------------------------------------------------------------------------
    /// One whole frame (see the order above). `realDelta` in seconds (negative or NaN counts as
    /// 0, more than 0.25 as 0.25). An exception escaping a component step or a routine is
    /// logged as one error line naming the class and object, and the frame goes on. A LoadError
    /// of the scene load requested for this frame is logged and rethrown once the frame is over.
    void runFrame(double realDelta);
    void setRendering(bool on) { config_.render = on; }
    bool rendering() const { return config_.render; }
    /// Holds the game still from the next frame on (a frame runs as it began), until
    /// setPaused(false): see the order above. Real time passes, but real-time waits of timed
    /// routines count only unpaused time, so a pause inside one does not use it up. The time
    /// scale and physics step are left as they are. Nothing here follows the application's
    /// focus or pause: the game decides when to pause.
    void setPaused(bool paused) { paused_ = paused; }
    bool paused() const { return paused_; }
    /// Focus and pause changes of the application, to every component that listens.
    void dispatchFocus(bool focused);
    void dispatchPause(bool paused);
    /// The back key, to the live components in run order until one takes it (Component::onBack).
    /// False when none did.
    bool dispatchBack();
    /// Asks the application to end the run after this frame (the game's Quit, an untaken back
    /// key in a window). Nothing in the world stops; the frame loop reads it.
    void requestQuit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }
    /// Hears every focus and pause change before the components do (recordings); empty: none.
    void setLifecycleListener(std::function<void(bool pause, bool value)> listener) { lifecycleListener_ = std::move(listener); }

    // Used by Component and routines.
    RoutineHandle startRoutine(Component& owner, Routine routine);
    void stopRoutine(RoutineHandle handle);
    void stopRoutinesOf(const Component& owner);
    std::size_t routineCount() const;

    /// Unloads the scene and everything kept (onDestroyed steps run); used by the destructor and tests.
    void clear();

    struct Impl;

private:
    friend class SceneObject;
    friend class Component;
    friend class Transform;
    friend class SceneBuilder;
    void componentAdded(Component& c);
    void objectActivated(SceneObject& o);
    void objectDeactivated(SceneObject& o);
    void componentEnabledChanged(Component& c);
    static void nextGeneration(Object& o) { ++o.generation_; }
    /// The scene roots, then the kept ones, by index; a destroyed root's slot reads null.
    std::size_t rootSlots() const;
    SceneObject* rootSlot(std::size_t i) const;

    WorldConfig config_;
    std::unique_ptr<Assets> assets_;
    Time time_;
    SignalHub signals_;
    SettingsStore settings_;
    Screen screen_;
    mutable LiveLists liveLists_; // before the objects, which leave their lists when destroyed
    std::vector<std::pair<std::type_index, std::unique_ptr<WorldModule>>> modules_;
    // module<M>()'s remembered answers, keyed by the address of moduleKey<M>.
    template <class M> static constexpr char moduleKey = 0;
    struct ModuleLookup {
        const void* key;
        void* found;
    };
    mutable std::vector<ModuleLookup> moduleLookups_;
    bool modulesClosing_ = false; // the destructor is taking the modules down
    std::unique_ptr<Impl> impl_;
    int sceneIndex_ = -1;
    int sceneLoads_ = 0;
    std::function<void(bool pause, bool value)> lifecycleListener_;
    bool paused_ = false;
    bool quitRequested_ = false;
};

/// Registers the core classes (Object, SceneObject, Component, Resource). The platform layers
/// register theirs in registerEngineTypes (engine/EngineTypes.h).
void registerCoreTypes();

} // namespace engine
