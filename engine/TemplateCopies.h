#pragma once
// The recycling of template copies: an allocator under World::spawn that nobody sees. Internal
// to the engine core (World.cpp and its parts); game code only spawns and destroys.
//
// What is kept: a destroyed copy of a template (up to kMaxFreeCopies per template, or as many
// as were ever live at once if more: a stream of a thousand bullets reuses its own), and the
// copies still alive when a scene unloads; only copies of shared-owned templates (as Assets
// gives out) whose classes can all be reset by assignment, and only when nothing outside the
// copy's tree still owns a part of it and its shape (objects, component classes) is still the
// template's. Anything else is freed as before.
//
// For how long: the pools outlive scene loads (the next level spawns the same bullets and
// effects); World::clear drops them, and the pools' epoch keeps a copy made before that out of
// the new ones. refill frees the waiting copies of a template not spawned since the last refill.
//
// What a recycled copy resets: every registered field and the engine's own state of each
// object and component (names, tags, layers, active and enabled flags, local transforms; not
// created, no first run, a new creation index), from a pristine copy built as a fresh spawn
// builds one and never put in the world. Its memory is kept, so strings and lists keep their
// capacity and the reuse allocates nothing.
//
// It is a new object to every handle: each reused object and component takes a new generation
// (Object::generation), so Refs and pending destroys aimed at the old copy read it as gone, and
// its creation, enabled and first-run steps come again as for a new spawn.
//
// Bound: a spawn builds a new copy only when its pool is empty, so a template's copies (live
// and waiting) never outnumber its peak of live copies or its reserve, whichever is more.
//
// A copy of a live copy (the road copies its newest layout) takes a waiting copy of the same
// template while the live one still has the template's shape, and gets the live values field
// by field, as the copy built object by object would.
//
// The framework's PoolingSystem stands on this: its pools hold live copies that game code
// takes and gives back by hand (switched off, not destroyed). The copies it spawns come from
// here, and those it destroys (its Clear, a scene load) come back here. The two never share a
// copy's bookkeeping.

#include "engine/WorldImpl.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace engine {

struct World::Impl::TemplateCopies {
public:
    /// At most this many destroyed copies wait per template, or the most live at once if more; a
    /// destroy beyond that frees the copy.
    static constexpr std::size_t kMaxFreeCopies = 64;

    explicit TemplateCopies(World::Impl& impl) : impl_(impl) {}

    /// A copy of `tmpl`, not yet placed nor attached: a waiting one reset, else a new build.
    /// Its components, in creation order, go to `components`.
    std::shared_ptr<SceneObject> spawn(const Template& tmpl, std::vector<std::shared_ptr<Component>>& components);
    /// A waiting copy of the template `original` is a live copy of, given the live values of
    /// `original`; null when `original` is not such a copy still shaped like the template, or
    /// none waits.
    std::shared_ptr<SceneObject> copyOf(const SceneObject& original, std::vector<std::shared_ptr<Component>>& components);
    /// A copy of a template's copy built the long way stays a copy of that template.
    void copiedLongWay(SceneObject& copy, const SceneObject& original);

    /// Builds copies ahead until `count` (at most kMaxFreeCopies) wait.
    void reserve(const Template& tmpl, std::size_t count);
    /// The same, one copy a frame from frame `fromFrame` on (reserveStep).
    void reserveOverFrames(const Template& tmpl, std::size_t count, std::uint64_t fromFrame);
    bool reserving() const { return !reserving_.empty(); }
    /// One build of the reserving jobs, at the end of the frame `frame`.
    void reserveStep(std::uint64_t frame);
    /// World::refillPools.
    void refill();

    /// A destroyed or unloaded copy's root, checked once nothing else holds it (returnCopies).
    void returning(std::shared_ptr<SceneObject> root) { returning_.push_back(std::move(root)); }
    /// Puts the copies destroyed by this pass back in their pools when nothing else holds them.
    void returnCopies();
    /// Drops every pool and waiting copy.
    void clear();

private:
    struct Pool {
        std::shared_ptr<const Template> tmpl; // held, so the key's address is not reused
        bool usable = false;                  // every class can be reset by assignment
        std::shared_ptr<SceneObject> pristine;
        std::vector<SceneObject*> pristineObjects;  // pre-order
        std::vector<Component*> pristineComponents; // creation order: each object's, then its children's
        std::vector<std::shared_ptr<SceneObject>> free;
        std::uint64_t epoch = 0;
        // Copies handed out and not come back since the last refill, and the most of that yet:
        // what a level takes from this pool (copies that change shape never come back).
        std::size_t out = 0, mostOut = 0;
        bool handedSinceRefill = false;
    };
    struct Reserving {
        std::shared_ptr<const Template> tmpl;
        std::size_t count = 0; // waiting copies wanted when the job starts
        std::size_t left = 0;  // copies still to build, one a frame
        std::uint64_t fromFrame = 0;
        bool started = false;
    };

    /// The pool of a template the assets own, made (with its pristine copy) on first use;
    /// null when its copies cannot be reused.
    Pool* poolFor(const Template& tmpl);
    /// The pool a copy's root belongs to, if that pool still stands and can reuse copies.
    Pool* poolOf(const SceneObject& root);
    void resetCopy(Pool& pool, SceneObject& root, std::vector<std::shared_ptr<Component>>& components);
    /// Gives a waiting copy the live values of `source` (shaped like it): what a copy built
    /// from `source` object by object would hold.
    void resetFromLive(Pool& pool, SceneObject& root, const SceneObject& source, std::vector<std::shared_ptr<Component>>& components);
    static bool sameShapeLive(const SceneObject& source, const SceneObject& pristine);
    static bool sameShapeAndSoleOwner(const SceneObject& copy, const SceneObject& pristine);
    /// A reused copy's object takes `like`'s names, tags, layer and active flag, and its
    /// component the engine's own state of one just built (a new creation index).
    static void asJustBuilt(SceneObject& o, const SceneObject& like);
    void asJustBuilt(Component& c, SceneObject* owner, bool enabled);
    void buildSpare(const Template& tmpl, Pool& pool);
    static void handedOut(Pool& pool) {
        pool.mostOut = std::max(pool.mostOut, ++pool.out);
        pool.handedSinceRefill = true;
    }
    static void collectObjects(SceneObject& root, std::vector<SceneObject*>& out);
    static void nextGenerations(SceneObject& root);

    World::Impl& impl_;
    std::unordered_map<const Template*, std::unique_ptr<Pool>> pools_;
    std::uint64_t epoch_ = 1;
    std::vector<std::shared_ptr<SceneObject>> returning_; // destroyed pooled roots, checked after compact
    std::vector<Reserving> reserving_;
    std::size_t nextReserving_ = 0; // the jobs take turns
};

} // namespace engine
