#pragma once
// The world's private state and steps, shared by World.cpp, Transform.cpp and SceneBuilder.cpp.
// Not part of the public interface: code outside the engine core uses World.h.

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
    explicit Impl(World& w) : world(w) {}

    World& world;

    // Objects. Roots own their trees; objects being built live in the builder until swapped in.
    std::vector<std::shared_ptr<SceneObject>> sceneRoots;
    std::vector<std::shared_ptr<SceneObject>> keptRoots;

    // Created components in (run order, creation index) order; the step passes walk this by
    // index and it only changes between passes (merge of `fresh`, removal of destroyed ones).
    std::vector<std::shared_ptr<Component>> steppers;
    std::vector<std::shared_ptr<Component>> fresh;  // created since the last merge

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
    int iterating = 0;    // > 0 while a pass walks `steppers`
    int frameDepth = 0;   // > 0 inside runFrame
    bool needCompact = false;
    /// Bumped whenever an object in this world is switched on or off or changes parent: the
    /// objects' remembered activeInHierarchy answers of older epochs are stale.
    std::uint64_t activeEpoch = 1;
    // Trees torn down while component code was on the stack; freed at the end of the frame.
    std::vector<std::shared_ptr<SceneObject>> graveyard;

    struct PendingDestroy {
        std::weak_ptr<SceneObject> object;
        std::weak_ptr<Component> component;
        std::uint32_t generation = 0;  // of the target when asked: a reused copy is another object
        double due = 0;          // game time
        bool endOfFrame = true;  // due at the end of the frame it was asked in
        bool done = false;
    };
    std::vector<PendingDestroy> destroys;

    struct RoutineSlot {
        std::uint64_t id = 0;
        Component* owner = nullptr;
        std::coroutine_handle<Routine::promise_type> handle;
        WaitRequest wait;
        double start = 0;              // clock (game, or unpaused real) when the wait began
        std::uint64_t suspendFrame = 0;
        bool executing = false;
        bool stopRequested = false;
        bool dead = false;
    };
    std::vector<RoutineSlot> routines;
    std::uint64_t nextRoutineId = 1;
    int routinesRunning = 0;  // > 0 while a routine's body is on the stack: slots must not move

    std::vector<std::function<void()>> afterFrameQueue;
    std::vector<std::function<void()>> afterFrameRunning;
    struct Delayed {
        double due = 0;  // real time
        std::function<void()> fn;
        bool done = false;
    };
    std::vector<Delayed> delayed;

    // Destroyed template copies kept to be handed out again by the next spawn of the same
    // template (see World::spawn). A pool holds a pristine copy, built as a fresh spawn builds
    // one and never put in the world: a reused copy gets its values from it.
    struct TemplatePool {
        std::shared_ptr<const Template> tmpl;  // held, so the key's address is not reused
        bool usable = false;                   // every class can be reset by assignment
        std::shared_ptr<SceneObject> pristine;
        std::vector<SceneObject*> pristineObjects;   // pre-order
        std::vector<Component*> pristineComponents;  // creation order: each object's, then its children's
        std::vector<std::shared_ptr<SceneObject>> free;
        std::uint64_t epoch = 0;
        // Copies handed out and not come back since the last refill, and the most of that yet:
        // what a level takes from this pool (copies that change shape never come back).
        std::size_t out = 0, mostOut = 0;
        bool handedSinceRefill = false;
    };
    /// At most this many destroyed copies wait per template; a destroy beyond it frees the copy.
    static constexpr std::size_t kMaxFreeCopies = 64;
    std::unordered_map<const Template*, std::unique_ptr<TemplatePool>> pools;
    std::uint64_t poolEpoch = 1;
    std::vector<std::shared_ptr<SceneObject>> returning;  // destroyed pooled roots, checked after compact
    struct Reserving {
        std::shared_ptr<const Template> tmpl;
        std::size_t count = 0;  // waiting copies wanted when the job starts
        std::size_t left = 0;   // copies still to build, one a frame
        std::uint64_t fromFrame = 0;
        bool started = false;
    };
    std::vector<Reserving> reserving;
    std::size_t nextReserving = 0;  // the jobs take turns
    void reserveStep();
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

    /// The pool of a template the assets own, made (with its pristine copy) on first use;
    /// null when its copies cannot be reused.
    TemplatePool* poolFor(const Template& tmpl);
    /// Gives a destroyed copy the pristine copy's values and state (fields, names, tags,
    /// layers, active flags, transforms) and lists its components in creation order.
    void resetCopy(TemplatePool& pool, SceneObject& root, std::vector<std::shared_ptr<Component>>& components);
    /// The pool whose waiting copy can become a copy of `original`: a live copy of that
    /// template still shaped like it; null when there is none.
    TemplatePool* spareFor(const SceneObject& original);
    /// The pool a copy's root belongs to, if that pool still stands and can reuse copies.
    TemplatePool* poolOf(const SceneObject& root);
    /// Copies every registered field of `src` into `dst` (references remapped by `ctx`); a field
    /// that cannot be copied is logged under the copied object's path and left.
    static void copyFields(Component& dst, const Component& src, CloneContext& ctx, const SceneObject& copied);
    /// Gives a waiting copy the live values of `source` (shaped like it): what a copy built
    /// from `source` object by object would hold. Lists its components in creation order.
    void resetFromLive(TemplatePool& pool, SceneObject& root, const SceneObject& source,
                       std::vector<std::shared_ptr<Component>>& components);
    static bool sameShapeLive(const SceneObject& source, const SceneObject& pristine);
    /// A reused copy's object takes `like`'s names, tags, layer and active flag, and its
    /// component the engine's own state of one just built (a new creation index).
    static void asJustBuilt(SceneObject& o, const SceneObject& like);
    /// A copy's root at a world pose, as local values under `parent` (or as a root), before it
    /// is attached.
    static void placeRoot(SceneObject& root, Transform* parent, const Vec3& position, const Quat& rotation);
    void asJustBuilt(Component& c, SceneObject* owner, bool enabled);
    void buildSpare(const Template& tmpl, TemplatePool& pool);
    static void handedOut(TemplatePool& pool) {
        pool.mostOut = std::max(pool.mostOut, ++pool.out);
        pool.handedSinceRefill = true;
    }
    /// Puts the copies destroyed by this pass back in their pools when nothing else holds them.
    void returnCopies();
    void dropPools();
    static void collectObjects(SceneObject& root, std::vector<SceneObject*>& out);
    static bool sameShapeAndSoleOwner(const SceneObject& copy, const SceneObject& pristine);
    static void nextGenerations(SceneObject& root);

    bool perFrameStepsOver = false;  // the running frame is past its per-frame steps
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
    void attachTree(const std::shared_ptr<SceneObject>& root, Transform* parent,
                    std::vector<std::shared_ptr<Component>>& components);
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

    // --- routines and continuations -------------------------------------------------------
    void afterResume(std::size_t index);
    void resumeRoutines();
    void runContinuations();
    void stopSlot(RoutineSlot& s);

    static void logStepError(const Component& c, const char* step, const char* what);
};

} // namespace engine
