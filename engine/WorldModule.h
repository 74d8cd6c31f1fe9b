#pragma once
// A platform layer plugged into the frame loop (physics, input, UI, cameras, rendering, HTTP).
// Hooks run in the order the modules were added.

namespace engine {

class World;

class WorldModule {
public:
    virtual ~WorldModule() = default;
    /// Start of the frame, after the platform's events reached the input layer.
    virtual void beginFrame(World&) {}
    /// One fixed step of `dt` game seconds, after the components' physics steps.
    virtual void physicsStep(World&, float dt) {}
    /// After the per-frame steps, routines and after-frame continuations (camera rig, UI layout).
    virtual void lateFrame(World&) {}
    /// Drawing, when the world renders this frame.
    virtual void render(World&) {}
    /// Very end of the frame, after deferred destroys (input clears its per-frame flags).
    virtual void endFrame(World&) {}
    /// The current scene is about to be torn down / a new one has been built and created.
    virtual void sceneUnloading(World&) {}
    virtual void sceneLoaded(World&) {}
};

} // namespace engine
