#pragma once
// Re-raises the physics contacts of its object as events carrying the other side's object:
// for collisions the object that was hit (its rigid body's object when it has one, else its
// collider's), for triggers the object that carries the other collider.
//
//   auto id = listener->TriggerEnterEvent.add([](engine::SceneObject& other) { ... });
//   listener->TriggerEnterEvent.remove(id);

#include "engine/Component.h"
#include "engine/SignalHub.h"

namespace Vantrel {

class CollisionListener : public engine::Component {
    IRONROAD_CLASS(CollisionListener, engine::Component)
public:
    engine::Signal<engine::SceneObject&> CollisionEnterEvent;
    engine::Signal<engine::SceneObject&> CollisionExitEvent;
    engine::Signal<engine::SceneObject&> TriggerEnterEvent;
    engine::Signal<engine::SceneObject&> TriggetExitEvent;

protected:
    void onCollisionBegan(const engine::Collision& collision) override;
    void onCollisionEnded(const engine::Collision& collision) override;
    void onTriggerEntered(engine::Collider& other) override;
    void onTriggerLeft(engine::Collider& other) override;
};

} // namespace Vantrel
