#pragma once
// The 2D counterpart of CollisionListener. The engine's physics layer simulates 3D only, so a
// 2D physics back end (or a test) reports contacts through the four entry points below; each
// raises its event, if anyone subscribed, with the other side's object.

#include "engine/Component.h"
#include "engine/SignalHub.h"

namespace Vantrel {

class CollisionListener2D : public engine::Component {
    IRONROAD_CLASS(CollisionListener2D, engine::Component)
public:
    engine::Signal<engine::SceneObject&> CollisionEnterEvent2D;
    engine::Signal<engine::SceneObject&> CollisionExitEvent2D;
    engine::Signal<engine::SceneObject&> TriggerEnterEvent2D;
    engine::Signal<engine::SceneObject&> TriggetExitEvent2D;

    // 2D contact notifications: `other` is the hit object (its body's object when it has one)
    // for collisions, the object carrying the other collider for triggers.
    void collisionBegan2D(engine::SceneObject& other);
    void collisionEnded2D(engine::SceneObject& other);
    void triggerEntered2D(engine::SceneObject& other);
    void triggerLeft2D(engine::SceneObject& other);
};

} // namespace Vantrel
