#include "PhysicsFixture.h"

#include "engine/physics/WheelCollider.h"

#include <cmath>

using namespace engine;
using namespace physicstest;

namespace {

/// An 800 kg truck body on four wheels over a wide flat ground, facing +z.
class Wheels : public PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        SceneObject& ground = object("Ground", {0, -0.5f, 0});
        box(ground, {400, 1, 400});
        truck = &object("Truck", {0, 1, 0});
        box(*truck, {2, 0.5f, 4});
        rb = &body(*truck, 800);
        const float xs[2] = {-0.9f, 0.9f}, zs[2] = {1.4f, -1.4f};
        for (int axle = 0; axle < 2; ++axle)
            for (int side = 0; side < 2; ++side) {
                SceneObject& w = object(axle == 0 ? "Front" : "Rear", {xs[side], 1, zs[axle]}, &truck->transform());
                auto& wheel = w.add<WheelCollider>();
                wheel.radius = 0.4f;
                wheel.suspensionDistance = 0.3f;
                (axle == 0 ? front : rear)[side] = &wheel;
            }
        t.step(100); // settle on the springs
    }
    void drive(float torque, float brake, float steer) {
        for (WheelCollider* w : {front[0], front[1], rear[0], rear[1]}) {
            w->motorTorque = torque;
            w->brakeTorque = brake;
        }
        front[0]->steerAngle = front[1]->steerAngle = steer;
    }
    float speed() const { return glm::length(rb->velocity()); }

    SceneObject* truck = nullptr;
    RigidBody* rb = nullptr;
    WheelCollider* front[2] = {};
    WheelCollider* rear[2] = {};
};

TEST_F(Wheels, TheBodyRestsOnItsSprings) {
    for (WheelCollider* w : {front[0], front[1], rear[0], rear[1]}) {
        EXPECT_TRUE(w->isGrounded());
        EXPECT_EQ(w->attachedRigidBody(), rb);
    }
    // Mounts at the body's height 1 above its centre... the springs hold it clear of the ground.
    EXPECT_GT(truck->transform().position().y, 0.5f);
    EXPECT_LT(truck->transform().position().y, 0.8f);
    EXPECT_LT(speed(), 0.05f);
    Vec3 p;
    Quat r;
    front[0]->worldPose(p, r);
    EXPECT_NEAR(p.y, 0.4f, 0.02f); // the wheel's centre one radius above the ground
    EXPECT_NEAR(p.x, -0.9f, 1e-3);
    EXPECT_NEAR(p.z, 1.4f, 1e-2);
}

TEST_F(Wheels, MotorTorqueDrivesBrakesStopAndThePoseFollows) {
    Vec3 p0;
    Quat r0;
    rear[0]->worldPose(p0, r0);
    drive(400, 0, 0);
    t.step(100);
    EXPECT_GT(truck->transform().position().z, 2);
    EXPECT_GT(rb->velocity().z, 2);
    EXPECT_NEAR(truck->transform().position().x, 0, 0.05f);
    Vec3 p1;
    Quat r1;
    rear[0]->worldPose(p1, r1);
    EXPECT_NEAR(p1.z - p0.z, truck->transform().position().z, 0.05f); // carried with the body
    // The wheel has spun about its axle.
    EXPECT_LT(std::abs(glm::dot(r0, r1)), 0.999f);

    drive(0, 2000, 0);
    t.step(150);
    EXPECT_LT(speed(), 0.05f);

    // Driving backwards.
    float z = truck->transform().position().z;
    drive(-400, 0, 0);
    t.step(50);
    EXPECT_LT(truck->transform().position().z, z - 0.3f);
}

TEST_F(Wheels, SteeringTurnsTowardPositiveX) {
    drive(400, 0, 20);
    t.step(150);
    EXPECT_GT(truck->transform().position().x, 0.5f);
    EXPECT_GT(truck->transform().forward().x, 0.1f);
    Vec3 p;
    Quat r;
    front[1]->worldPose(p, r);
    // The front wheel is turned right of the body: its axle (unchanged by its spin) leans back.
    Vec3 axle = r * Vec3(1, 0, 0);
    EXPECT_LT(glm::dot(axle, truck->transform().forward()), -0.2f);
}

TEST_F(PhysicsTest, AWheelWithoutABodyWarnsAndStays) {
    SceneObject& o = object("Loose", {0, 1, 0});
    auto& w = o.add<WheelCollider>();
    t.step(2);
    EXPECT_TRUE(t.log().contains("WheelCollider on 'Loose' has no RigidBody"));
    EXPECT_FALSE(w.isGrounded());
    Vec3 p;
    Quat r;
    w.worldPose(p, r);
    EXPECT_NEAR(p.y, 1 - w.suspensionDistance, 1e-6);
}

} // namespace
