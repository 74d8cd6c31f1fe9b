/*
 * Makes the physics types known to the engine: one call to registerPhysicsTypes() registers the
 * ForceKind enum with a name for each of its four values, then the collider, body and wheel
 * classes.
 */
#include "engine/EngineTypes.h"
#include "engine/Enum.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/HeightfieldCollider.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/physics/WheelCollider.h"

namespace engine {

void registerPhysicsTypes() {
    registerEnum<ForceKind>("ForceKind", {{"ContinuousForce", ForceKind::ContinuousForce},
                                          {"ContinuousAcceleration", ForceKind::ContinuousAcceleration},
                                          {"Impulse", ForceKind::Impulse},
                                          {"VelocityChange", ForceKind::VelocityChange}});
    // The base goes in before SphereCollider, which names Collider as its parent class; RigidBody
    // and WheelCollider name Component instead.
    engine::registerClass<Collider>();
    engine::registerClass<BoxCollider>();
    engine::registerClass<SphereCollider>();
    engine::registerClass<CapsuleCollider>();
    engine::registerClass<HeightfieldCollider>();
    engine::registerClass<RigidBody>();
    engine::registerClass<WheelCollider>();
}

} // namespace engine
