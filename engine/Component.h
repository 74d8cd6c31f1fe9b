#pragma once
// A behaviour owned by a scene object. The engine calls its steps in ascending run order of
// its class (ClassBuilder::runOrder; equal orders in creation order):
//   created      once, when the object is first active in the hierarchy (at a scene load: all
//                creation steps of the scene come before any first run)
//   enabled /    each time it becomes active and enabled / stops being so
//   disabled
//   first run    once, before its first per-frame step
//   per frame    every frame while active and enabled
//   physics step every fixed physics step while active and enabled (after its first run)
//   contacts     trigger entered/left, collision began/ended (from the physics layer)
//   focus/pause  application focus and pause changes
//   destroyed    once, when the object or the component goes (end of frame, or scene unload)

#include "engine/ClassRegistry.h"
#include "engine/Ref.h"
#include "engine/Routine.h"

#include <memory>

namespace engine {

class SceneObject;
class Transform;
class World;
class Collider;
struct Collision;

class Component : public Object, public std::enable_shared_from_this<Component> {
    IRONROAD_CLASS(Component, Object)
public:
    Component() = default;
    ~Component() override;

    SceneObject& object() const { return *object_; }
    Transform& transform() const;
    World& world() const;

    bool enabled() const { return enabled_; }
    void setEnabled(bool e);
    /// Enabled, and its object active in the hierarchy.
    bool activeAndEnabled() const;
    bool created() const { return created_; }
    bool firstRunDone() const { return firstRunDone_; }
    bool destroyed() const { return destroyed_; }

    template <class T> T* find() const; ///< a component of the same object

    /// Starts a timed routine owned by this component: it runs at once up to its first wait and
    /// is resumed by the engine; it stops when the component or its object is destroyed.
    RoutineHandle startRoutine(Routine routine);
    /// Stops one routine of this component; a finished or unknown handle is ignored.
    void stopRoutine(RoutineHandle handle);
    void stopAllRoutines();

    template <class T = Component> Ref<T> ref() { return Ref<T>(static_cast<T*>(this)); }

protected:
    virtual void onCreated() {}
    virtual void onEnabled() {}
    virtual void onDisabled() {}
    virtual void onFirstRun() {}
    virtual void onFrame() {}
    virtual void onPhysicsStep() {}
    virtual void onDestroyed() {}
    virtual void onTriggerEntered(Collider& other) {}
    virtual void onTriggerLeft(Collider& other) {}
    virtual void onCollisionBegan(const Collision& collision) {}
    virtual void onCollisionEnded(const Collision& collision) {}
    virtual void onFocusChanged(bool focused) {}
    virtual void onPauseChanged(bool paused) {}
    /// The back key (Escape on a keyboard, a phone's back button): true when this component
    /// took it (closed a panel, paused), so that no other one sees it and the game does not quit.
    virtual bool onBack() { return false; }

private:
    friend class World;
    friend class SceneObject;
    friend class SceneBuilder;
    friend struct ComponentSteps;
    SceneObject* object_ = nullptr;
    bool enabled_ = true;
    bool created_ = false;
    bool firstRunDone_ = false;
    bool destroyed_ = false;
    bool destroyRequested_ = false;
    bool wasLive_ = false;       // last reported enabled state (for enabled/disabled steps)
    bool inFramePass_ = false;   // on the world's list of per-frame steps
    bool inPhysicsPass_ = false; // on the world's list of physics steps
    std::uint64_t creationIndex_ = 0;
};

/// How engine layers (physics, UI, input) call the protected steps of components.
struct ComponentSteps {
    static void triggerEntered(Component& c, Collider& other) { c.onTriggerEntered(other); }
    static void triggerLeft(Component& c, Collider& other) { c.onTriggerLeft(other); }
    static void collisionBegan(Component& c, const Collision& col) { c.onCollisionBegan(col); }
    static void collisionEnded(Component& c, const Collision& col) { c.onCollisionEnded(col); }
    static void focusChanged(Component& c, bool f) { c.onFocusChanged(f); }
    static void pauseChanged(Component& c, bool p) { c.onPauseChanged(p); }
    static bool back(Component& c) { return c.onBack(); }
};

} // namespace engine

#include "engine/SceneObject.h"

template <class T> T* engine::Component::find() const { return object_->find<T>(); }
