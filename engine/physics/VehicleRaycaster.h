#pragma once
// Casts a vehicle's wheel rays through the physics layer: the vehicle's own body, triggers and
// layers that do not collide with the body's layer are passed through (internal).

#include <BulletDynamics/Vehicle/btVehicleRaycaster.h>

namespace engine {

class PhysicsSpace;
struct BodyEntry;

class VehicleRaycaster final : public btVehicleRaycaster {
public:
    VehicleRaycaster(PhysicsSpace& space, BodyEntry& body) : space_(space), body_(body) {}
    void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override;

private:
    PhysicsSpace& space_;
    BodyEntry& body_;
};

} // namespace engine
