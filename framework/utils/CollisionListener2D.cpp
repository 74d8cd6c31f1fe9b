/*
 * Forwards four publicly callable contact notifications to their signals through one shared
 * helper.
 */
#include "framework/utils/CollisionListener2D.h"

namespace Vantrel {

namespace {
// The entry points can be called directly at any time, so the check that the component is active
// and enabled sits here and covers all four.
void raise(const CollisionListener2D& self, engine::Signal<engine::SceneObject&>& event, engine::SceneObject& other) {
    if (!self.activeAndEnabled() || event.listenerCount() == 0) return;
    event.dispatch(other);
}
} // namespace

void CollisionListener2D::collisionBegan2D(engine::SceneObject& other) { raise(*this, CollisionEnterEvent2D, other); }
void CollisionListener2D::collisionEnded2D(engine::SceneObject& other) { raise(*this, CollisionExitEvent2D, other); }
void CollisionListener2D::triggerEntered2D(engine::SceneObject& other) { raise(*this, TriggerEnterEvent2D, other); }
void CollisionListener2D::triggerLeft2D(engine::SceneObject& other) { raise(*this, TriggetExitEvent2D, other); }

} // namespace Vantrel
