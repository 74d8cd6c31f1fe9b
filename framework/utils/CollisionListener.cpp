/*
 * Turns the engine's contact callbacks into signals that carry the other object. Collisions first
 * resolve that object through hitObject, while triggers take it straight from the collider. A
 * signal without listeners is not dispatched.
 */
#include "framework/utils/CollisionListener.h"

#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"

namespace Vantrel {

namespace {
// Null comes back when the contact names neither an object nor a collider, and the callers then
// raise no event.
engine::SceneObject* hitObject(const engine::Collision& c) {
    if (c.object) return c.object;
    return c.collider ? &c.collider->object() : nullptr;
}
} // namespace

void CollisionListener::onCollisionBegan(const engine::Collision& collision) {
    if (engine::SceneObject* o = hitObject(collision); o && CollisionEnterEvent.listenerCount() > 0) CollisionEnterEvent.dispatch(*o);
}

void CollisionListener::onCollisionEnded(const engine::Collision& collision) {
    if (engine::SceneObject* o = hitObject(collision); o && CollisionExitEvent.listenerCount() > 0) CollisionExitEvent.dispatch(*o);
}

void CollisionListener::onTriggerEntered(engine::Collider& other) {
    if (TriggerEnterEvent.listenerCount() > 0) TriggerEnterEvent.dispatch(other.object());
}

void CollisionListener::onTriggerLeft(engine::Collider& other) {
    if (TriggetExitEvent.listenerCount() > 0) TriggetExitEvent.dispatch(other.object());
}

} // namespace Vantrel
