#pragma once
// The Bullet side of a PhysicsModule (internal to the physics layer and its benchmarks): the
// Bullet world, the records of the simulated components, the step, contact reporting and the
// queries. Components register themselves when enabled; nothing is built until the next step
// or query, so fields set right after adding a component are taken into account.

#include "engine/Math.h"
#include "engine/physics/ContactTracker.h"
#include "engine/physics/LayerMatrix.h"
#include "engine/physics/RaycastHit.h"

#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

class Collider;
class RigidBody;
class SceneObject;
class Transform;
class WheelCollider;
class World;
struct BodyEntry;
struct ColliderEntry;
struct WheelEntry;

class PhysicsSpace;
/// The physics layer of a world, or null (logged once) when the world has no PhysicsModule.
PhysicsSpace* physicsSpaceOf(World& world);

class PhysicsSpace {
public:
    PhysicsSpace();
    ~PhysicsSpace();
    PhysicsSpace(const PhysicsSpace&) = delete;
    PhysicsSpace& operator=(const PhysicsSpace&) = delete;

    // --- registration (called by the components) ------------------------------------------
    void addCollider(Collider& c);
    /// Disabled: leaves its pairs at the next step. Destroyed: drops them silently.
    void removeCollider(Collider& c, bool destroyed);
    void addBody(RigidBody& rb);
    void removeBody(RigidBody& rb);
    void addWheel(WheelCollider& w);
    void removeWheel(WheelCollider& w);
    /// Registers the enabled components of a world that were enabled before this space existed.
    void adoptExisting(World& world);

    // --- running ---------------------------------------------------------------------------
    /// Brings Bullet up to date with the components (new, changed, moved, removed).
    void sync();
    /// One fixed step of `dt` seconds: sync, forces, Bullet step, write-back, contact reports.
    void step(float dt);
    /// Makes records and list room ahead, for a quarter more colliders and bodies than the most
    /// the space has held at once, so that a busy stretch that follows (a level's fight) does not
    /// grow them; for a quiet moment such as a level's start.
    void reserveAhead();

    // --- settings ---------------------------------------------------------------------------
    Vec3 gravity() const { return gravity_; }
    void setGravity(const Vec3& g) { gravity_ = g; }
    LayerMatrix& layers() { return layers_; }
    const LayerMatrix& layers() const { return layers_; }

    // --- queries ---------------------------------------------------------------------------
    bool raycast(const Vec3& origin, const Vec3& direction, float maxDistance, std::uint32_t mask, RaycastHit& hit, bool includeTriggers);
    std::size_t raycastAll(const Vec3& origin, const Vec3& direction, float maxDistance, std::uint32_t mask, std::vector<RaycastHit>& hits,
                           bool includeTriggers);
    std::size_t overlapSphere(const Vec3& center, float radius, std::uint32_t mask, std::vector<Collider*>& out, bool includeTriggers);

    // --- used by the components' own API --------------------------------------------------
    void wheelPose(WheelEntry& w, Vec3& position, Quat& rotation);
    bool wheelGrounded(const WheelEntry& w) const;

    // --- internals shared with the query and contact callbacks -----------------------------
    /// The collider a Bullet object (and compound child index) stands for; null when none.
    ColliderEntry* colliderOf(const btCollisionObject* object, int childIndex) const;
    ColliderEntry* colliderInSlot(std::uint32_t slot, std::uint32_t id) const;
    BodyEntry* bodyOf(const btCollisionObject* object) const;
    bool resting(const btCollisionObject* object) const;
    static bool resting(const BodyEntry& b);
    ContactTracker& tracker() { return tracker_; }
    btDiscreteDynamicsWorld& world() { return *world_; }

    std::size_t bodyCount() const { return bodies_.size(); }
    std::size_t colliderCount() const { return colliders_.size(); }
    std::size_t contactPairCount() const { return tracker_.previous().size(); }
    std::uint64_t stepCount() const { return steps_; }

private:
    // Registration bookkeeping.
    void freeCollider(ColliderEntry* e);
    void detachCollider(ColliderEntry& e);
    void attachCollider(ColliderEntry& e, BodyEntry* owner);
    void detachWheel(WheelEntry& w);
    void claimSubtree(BodyEntry& b, SceneObject& root);

    // Sync passes.
    void syncCollider(ColliderEntry& e);
    void syncBody(BodyEntry& b);
    void syncWheel(WheelEntry& w);
    BodyEntry* findOwner(const Transform& t) const;
    bool buildShape(ColliderEntry& e, const Vec3& scale);
    void placeStatic(ColliderEntry& e);
    void placeAttachedTriggers(BodyEntry& b, const btTransform& objectPose);
    void rebuildBody(BodyEntry& b);
    void rebuildVehicle(BodyEntry& b);
    void removeFromWorld(BodyEntry& b);
    void addToWorld(BodyEntry& b);
    void addToWorld(ColliderEntry& e);
    void removeFromWorld(ColliderEntry& e);
    void refilterAll();
    void applyForces(BodyEntry& b, float dt);
    void applyWheels(BodyEntry& b, float dt);
    void updateDamping(BodyEntry& b, float dt);

    // After the Bullet step.
    void writeBack();
    void gatherContacts();
    void reportContacts();
    void deliver(const ContactTracker::Pair& pair, bool began, bool fromPrevious);
    void deliverTo(SceneObject& receiver, ColliderEntry& own, ColliderEntry& other, bool trigger, bool began,
                   const ContactTracker::Pair& pair, bool ownIsLow, bool fromPrevious);

    // Recycling, so that components entering and leaving the world reach the heap no more once
    // a scene is warm: entries keep their Bullet objects, shapes are kept by how they were made.
    ColliderEntry* newColliderEntry();
    BodyEntry* newBodyEntry();
    void recycle(ColliderEntry* e);
    void recycle(BodyEntry* b);
    void keepShape(ColliderEntry& e);
    bool reuseShape(ColliderEntry& e, const Vec3& scale);
    struct SpareShape;

    // Bullet.
    struct MemoryUse {
        MemoryUse();
        ~MemoryUse();
    };
    MemoryUse memory_; // first: Bullet's blocks are recycled for the whole life of the space
    struct OverlapFilter : btOverlapFilterCallback {
        bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override;
    };
    std::unique_ptr<btDefaultCollisionConfiguration> config_;
    std::unique_ptr<btCollisionDispatcher> dispatcher_;
    std::unique_ptr<btDbvtBroadphase> broadphase_;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
    std::unique_ptr<btDiscreteDynamicsWorld> world_;
    OverlapFilter filter_;
    std::unique_ptr<btSphereShape> probeShape_;
    std::unique_ptr<btCollisionObject> probe_;

    // Records. Dense lists for the passes; slots so that pairs can find a collider by number.
    std::vector<ColliderEntry*> colliders_;
    std::vector<BodyEntry*> bodies_;
    std::vector<WheelEntry*> wheels_;
    std::vector<ColliderEntry*> slots_;
    std::vector<std::uint32_t> freeSlots_;
    std::vector<BodyEntry*> newBodies_;
    std::vector<ColliderEntry*> retired_;
    std::vector<ColliderEntry*> triggers_; // in-world triggers, for the contact tests
    std::uint32_t nextId_ = 1;
    std::size_t mostColliders_ = 0, mostBodies_ = 0; // held at once, seen at the steps
    std::vector<ColliderEntry*> spareColliders_;
    std::vector<BodyEntry*> spareBodies_;
    std::vector<SpareShape> spareShapes_;

    ContactTracker tracker_;
    LayerMatrix layers_;
    Vec3 gravity_{0, -9.81f, 0};
    float lastStep_ = 0.02f;
    std::uint64_t steps_ = 0;
    bool syncing_ = false;
    bool dispatching_ = false;
};

} // namespace engine
