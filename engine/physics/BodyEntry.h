#pragma once
// The physics layer's record of one RigidBody (internal).

#include "engine/Math.h"
#include "engine/physics/OptionalVec3.h"
#include "engine/physics/VehicleRaycaster.h"

#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

class RigidBody;
struct ColliderEntry;
struct WheelEntry;

struct BodyEntry {
    std::uint32_t id = 0;
    std::size_t dense = 0;
    RigidBody* rb = nullptr;

    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btCompoundShape> compound; ///< its shape unless one collider serves directly
    bool direct = false;                       ///< the one solid collider's shape is the body's shape
    std::vector<ColliderEntry*> solids;        ///< compound child order
    std::vector<ColliderEntry*> triggers;      ///< follow the body, tested on their own
    std::vector<WheelEntry*> wheels;
    std::unique_ptr<VehicleRaycaster> raycaster;
    std::unique_ptr<btRaycastVehicle> vehicle;

    /// Object frame to centre-of-mass (Bullet body) frame.
    btTransform comLocal = btTransform::getIdentity();
    btTransform comLocalInverse = btTransform::getIdentity();
    btVector3 velocityBefore{0, 0, 0}; ///< linear velocity before the last step (impact speed)

    // What was applied, to notice changes.
    float mass = 1;
    bool kinematic = false;
    bool useGravity = true;
    Vec3 gravity{0, 0, 0};
    float drag = -1, angularDrag = -1, dampingStep = -1;
    bool freezeRotation = false;
    Vec3 linearFactor{1, 1, 1}, angularFactor{1, 1, 1};
    OptionalVec3 centerOfMass;
    int layer = 0;
    Vec3 scale{1, 1, 1};
    std::uint64_t version = 0;

    bool inWorld = false;
    bool pending = true;        ///< registered, its Bullet body not made yet
    bool built = false;         ///< built once (initial velocities applied)
    bool needsRebuild = true;   ///< shape, mass or kind must be rebuilt
    bool vehicleDirty = false;  ///< wheels changed
    bool placeTriggers = false; ///< an attached trigger's place changed
    bool snap = true;           ///< next placement is a jump (no kinematic velocity from it)
    bool moved = true;          ///< moved since the last contact pass
    bool warned = false;
};

} // namespace engine
