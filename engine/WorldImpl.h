#pragma once
// The world's private state and steps, shared by the world's units (World.cpp for the frame
// and the component steps, WorldObjects.cpp, SceneLoading.cpp, TemplateCopies.cpp,
// RoutineScheduler.cpp) and by Transform.cpp, SceneObject.cpp and SceneBuilder.cpp.
// Not part of the public interface: code outside the engine core uses World.h.

#include "engine/RoutineScheduler.h"
#include "engine/World.h"

#include <algorithm>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace engine {

struct World::Impl {
    explicit Impl(World& w);
    ~Impl();

    World& world;

    // Objects. Roots own their trees; objects being built live in the builder until swapped in.
    std::vector<std::shared_ptr<SceneObject>> sceneRoots;
    std::vector<std::shared_ptr<SceneObject>> keptRoots;

    // Created components in (run order, creation index) order; the step passes walk this by
    // index and it only changes between passes (merge of `fresh`, removal of destroyed ones).
    std::vector<std::shared_ptr<Component>> steppers;
    std::vector<std::shared_ptr<Component>> fresh; // created since the last merge

    /// The components one pass calls, in run order: live, past their first run, and of a class
    /// that has the step. Kept current as components go live, stop being live or are destroyed,
    /// also while a pass walks it (the walking passes' positions move with inserts and erases).
    struct StepList {
        std::vector<Component*> items;
        std::vector<std::ptrdiff_t*> cursors;
        void insert(Component* c);
        void erase(Component* c);
        /// Calls `step` of every component in the list, in order, each guarded (a throw is
        /// logged under `stepName`); components may join or leave the list meanwhile.
        void walk(const char* stepName, void (Component::*step)());
    };
    StepList framePass, physicsPass;
    /// Merged components whose first run has not come yet, in run order (some not live).
    std::vector<Component*> waitingFirstRun;
    std::uint64_t nextCreationIndex = 1;
    int iterating = 0;  // > 0 while a pass walks `steppers`
    int frameDepth = 0; // > 0 inside runFrame
    bool needCompact = false;
    /// Bumped whenever an object in this world is switched on or off or changes parent: the
    /// objects' remembered activeInHierarchy answers of older epochs are stale.
    std::uint64_t activeEpoch = 1;
    // Trees torn down while component code was on the stack; freed at the end of the frame.
    std::vector<std::shared_ptr<SceneObject>> graveyard;

    struct PendingDestroy {
        std::weak_ptr<SceneObject> object;
        std::weak_ptr<Component> component;
        std::uint32_t generation = 0; // of the target when asked: a reused copy is another object
        double due = 0;               // game time
        bool endOfFrame = true;       // due at the end of the frame it was asked in
        bool done = false;
    };
    std::vector<PendingDestroy> destroys;

    RoutineScheduler scheduler{world.time_};

    // Destroyed template copies to be handed out again (TemplateCopies.h).
    struct TemplateCopies;
    std::unique_ptr<TemplateCopies> copiesPtr;
    TemplateCopies& copies;
    // Scratch lists reused by spawns and destroys, so the steady state allocates nothing.
    // Steps run user code that may spawn or destroy again, so each nesting level has its own.
    template <class T> struct ScratchLists {
        std::vector<std::unique_ptr<std::vector<T>>> levels;
        std::size_t depth = 0;
        struct Lease {
            ScratchLists& owner;
            std::vector<T>& list;
            Lease(ScratchLists& o, std::vector<T>& l) : owner(o), list(l) {}
            Lease(const Lease&) = delete;
            ~Lease() {
                list.clear();
                --owner.depth;
            }
        };
        Lease take() {
            if (depth == levels.size()) levels.push_back(std::make_unique<std::vector<T>>());
            return Lease{*this, *levels[depth++]};
        }
    };
    ScratchLists<SceneObject*> scratchObjects;
    ScratchLists<std::shared_ptr<Component>> scratchComponents;
    ScratchLists<Component*> scratchRawComponents;

    /// Copies every registered field of `src` into `dst` (references remapped by `ctx`); a field
    /// that cannot be copied is logged under the copied object's path and left.
    static void copyFields(Component& dst, const Component& src, CloneContext& ctx, const SceneObject& copied);
    /// A copy's root at a world pose, as local values under `parent` (or as a root), before it
    /// is attached.
    static void placeRoot(SceneObject& root, Transform* parent, const Vec3& position, const Quat& rotation);

    bool perFrameStepsOver = false; // the running frame is past its per-frame steps
    int requestedScene = -1;
    std::unordered_set<std::string> validatedTemplates;

    // --- components ---------------------------------------------------------------------
    static bool runsBefore(const Component* a, const Component* b);
    void assignCreationIndex(Component& c) { c.creationIndex_ = nextCreationIndex++; }
    /// Creation (and enabled) steps for the components of the list that are due, in run order.
    void createComponents(std::vector<std::shared_ptr<Component>>& list);
    void createOne(const std::shared_ptr<Component>& c);
    /// Reports enabled / disabled when the component's live state changed.
    void refreshLive(Component& c);
    void mergeFresh();
    /// Puts the component on, or takes it off, the pass lists its state calls for.
    void updatePasses(Component& c);
    /// Hands an application event to every live component, each guarded like a frame step.
    template <class Call> void dispatchToLive(const char* stepName, Call&& call);
    void compact();
    void collectComponents(SceneObject& root, std::vector<std::shared_ptr<Component>>& out, bool activeOnly);

    // --- hierarchy ---------------------------------------------------------------------
    static void copyActiveFlag(SceneObject& copy, const SceneObject& src) { copy.active_ = src.active_; }
    static void reserveLike(SceneObject& copy, const SceneObject& src) {
        copy.components_.reserve(src.components_.size());
        copy.transform_.children_.reserve(src.transform_.children_.size());
    }
    void adoptComponent(SceneObject& o, const std::shared_ptr<Component>& c, const Component& like) {
        c->object_ = &o;
        c->enabled_ = like.enabled_;
        assignCreationIndex(*c);
        o.components_.push_back(c);
    }
    static void linkChild(SceneObject& parent, const std::shared_ptr<SceneObject>& child) {
        child->transform_.parent_ = &parent.transform_;
        parent.transform_.children_.push_back(child);
    }
    void markAttached(SceneObject& root, bool attached);
    /// Attaches a built tree under `parent` (or as a scene root) and creates its components.
    void attachTree(const std::shared_ptr<SceneObject>& root, Transform* parent, std::vector<std::shared_ptr<Component>>& components);
    std::shared_ptr<SceneObject> takeOut(SceneObject& o);
    bool reparent(SceneObject& o, Transform* newParent, bool keepWorld);
    int rootIndex(const SceneObject& o) const;
    std::vector<std::shared_ptr<SceneObject>>* rootListOf(const SceneObject& o);
    bool isKeptRoot(const SceneObject& root) const;

    // --- destroying ---------------------------------------------------------------------
    void teardownComponent(Component& c);
    void destroyTree(SceneObject& root);
    void unloadRoots(std::vector<std::shared_ptr<SceneObject>> roots);
    void processDestroys();

    static void logStepError(const Component& c, const char* step, const char* what);
};

} // namespace engine
