/*
 * Forwards a component's requests to its object and that object's world, with the null checks that
 * let some calls run before an object is attached.
 */
#include "engine/Component.h"

#include "engine/World.h"

namespace engine {

Component::~Component() = default;

Transform& Component::transform() const { return object_->transform(); }

World& Component::world() const { return object_->world(); }

void Component::setEnabled(bool e) {
    // Setting the same value again stops here, so the world is told only of real changes.
    if (enabled_ == e) return;
    enabled_ = e;
    if (object_ && object_->inWorld()) world().componentEnabledChanged(*this);
}

bool Component::activeAndEnabled() const { return enabled_ && !destroyed_ && object_ && object_->activeInHierarchy(); }

RoutineHandle Component::startRoutine(Routine routine) {
    // Without an object there is no world to run the routine, so the caller gets an empty handle.
    if (!object_) return {};
    return world().startRoutine(*this, std::move(routine));
}

void Component::stopRoutine(RoutineHandle handle) {
    if (object_) world().stopRoutine(handle);
}

void Component::stopAllRoutines() {
    if (object_) world().stopRoutinesOf(*this);
}

} // namespace engine
