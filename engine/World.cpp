#include "engine/World.h"

#include "engine/Log.h"
#include "engine/SceneBuilder.h"
#include "engine/WorldImpl.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace engine {

namespace {
constexpr double kMaxFrame = 0.25;      // longer gaps (a debugger stop, a slow load) are clamped
constexpr double kWaitTolerance = 1e-6;  // so waits written in float do not slip a frame
constexpr double kStepTolerance = 1e-7;

// The last level has just been freed: hand the heap's free pages back to the system, so that
// a long session's resident size follows what is live, not the busiest level played so far.
void releaseFreeHeap() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

std::vector<World*>& worldStack() {
    static std::vector<World*> stack;
    return stack;
}

/// Live copies: maps originals inside the copied tree to their copies. Two sorted lists
/// (filled while the tree is copied, sorted once before the fields are): no allocation per node.
class TreeCloneContext final : public CloneContext {
public:
    std::vector<std::pair<const SceneObject*, SceneObject*>> objects;
    std::vector<std::pair<const Component*, Component*>> components;
    void sort() {
        std::sort(objects.begin(), objects.end());
        std::sort(components.begin(), components.end());
    }
    SceneObject* map(SceneObject* original) override { return find(objects, original); }
    Component* map(Component* original) override { return find(components, original); }

private:
    template <class T> static T* find(const std::vector<std::pair<const T*, T*>>& list, T* original) {
        auto it = std::lower_bound(list.begin(), list.end(), original, [](const auto& p, const T* o) { return p.first < o; });
        return it != list.end() && it->first == original ? it->second : original;
    }
};

void countTree(const SceneObject& o, std::size_t& objects, std::size_t& components) {
    ++objects;
    components += o.components().size();
    for (std::size_t i = 0; i < o.transform().childCount(); ++i) countTree(o.transform().child(i).object(), objects, components);
}
} // namespace

// =====================================================================================
// Impl: components
// =====================================================================================

bool World::Impl::runsBefore(const Component* a, const Component* b) {
    int oa = a->classInfo().runOrder(), ob = b->classInfo().runOrder();
    if (oa != ob) return oa < ob;
    return a->creationIndex_ < b->creationIndex_;
}

void World::Impl::logStepError(const Component& c, const char* step, const char* what) {
    std::string where = c.object_ ? c.object_->path() : std::string("?");
    log::error(c.classInfo().name() + " on '" + where + "': " + step + " failed: " + what);
}

#define IRONROAD_GUARDED_STEP(component, stepName, call)                                   \
    try {                                                                                  \
        call;                                                                              \
    } catch (const std::exception& e) {                                                    \
        World::Impl::logStepError(component, stepName, e.what());                          \
    } catch (...) {                                                                        \
        World::Impl::logStepError(component, stepName, "unknown exception");               \
    }

void World::Impl::StepList::walk(const char* stepName, void (Component::*step)()) {
    // The cursor is registered so that inserts and erases during the walk move it with them.
    std::ptrdiff_t i = 0;
    cursors.push_back(&i);
    for (; i < static_cast<std::ptrdiff_t>(items.size()); ++i) {
        Component& c = *items[static_cast<std::size_t>(i)];
        IRONROAD_GUARDED_STEP(c, stepName, (c.*step)());
    }
    cursors.pop_back();
}

void World::Impl::StepList::insert(Component* c) {
    auto pos = std::upper_bound(items.begin(), items.end(), c, [](const Component* a, const Component* b) { return runsBefore(a, b); });
    const std::ptrdiff_t at = pos - items.begin();
    items.insert(pos, c);
    for (std::ptrdiff_t* cursor : cursors)
        if (at <= *cursor) ++*cursor;
}

void World::Impl::StepList::erase(Component* c) {
    auto pos = std::lower_bound(items.begin(), items.end(), c, [](const Component* a, const Component* b) { return runsBefore(a, b); });
    if (pos == items.end() || *pos != c) pos = std::find(items.begin(), items.end(), c);
    if (pos == items.end()) return;
    const std::ptrdiff_t at = pos - items.begin();
    items.erase(pos);
    for (std::ptrdiff_t* cursor : cursors)
        if (at <= *cursor) --*cursor;
}

void World::Impl::updatePasses(Component& c) {
    const bool due = c.wasLive_ && c.firstRunDone_ && !c.destroyed_;
    const unsigned steps = c.classInfo().steps();
    const bool frame = due && (steps & ClassInfo::kFrameStep) != 0;
    const bool physics = due && (steps & ClassInfo::kPhysicsStep) != 0;
    if (frame != c.inFramePass_) {
        c.inFramePass_ = frame;
        if (frame)
            framePass.insert(&c);
        else
            framePass.erase(&c);
    }
    if (physics != c.inPhysicsPass_) {
        c.inPhysicsPass_ = physics;
        if (physics)
            physicsPass.insert(&c);
        else
            physicsPass.erase(&c);
    }
}

void World::Impl::refreshLive(Component& c) {
    bool live = c.created_ && !c.destroyed_ && c.enabled_ && c.object_ && c.object_->attached_ &&
                !c.object_->destroyed_ && c.object_->activeInHierarchy();
    if (live == c.wasLive_) return;
    c.wasLive_ = live;
    updatePasses(c);
    if (live) {
        IRONROAD_GUARDED_STEP(c, "enabled step", c.onEnabled());
    } else {
        IRONROAD_GUARDED_STEP(c, "disabled step", c.onDisabled());
    }
}

void World::Impl::createOne(const std::shared_ptr<Component>& c) {
    if (c->created_ || c->destroyed_ || !c->object_ || !c->object_->attached_ || c->object_->destroyed_) return;
    if (!c->object_->activeInHierarchy()) return;
    c->created_ = true;
    fresh.push_back(c);
    IRONROAD_GUARDED_STEP(*c, "created step", c->onCreated());
    refreshLive(*c);
}

void World::Impl::createComponents(std::vector<std::shared_ptr<Component>>& list) {
    // Creation indexes are unique, so the order is total and a plain sort is stable (and, unlike
    // std::stable_sort, needs no buffer).
    std::sort(list.begin(), list.end(), [](auto& a, auto& b) { return runsBefore(a.get(), b.get()); });
    for (auto& c : list) {
        if (!c->created_)
            createOne(c);
        else
            refreshLive(*c);
    }
}

void World::Impl::mergeFresh() {
    if (iterating > 0 || fresh.empty()) return;
    for (auto& c : fresh) {
        if (c->destroyed_) continue;
        auto pos = std::upper_bound(steppers.begin(), steppers.end(), c,
                                    [](const std::shared_ptr<Component>& a, const std::shared_ptr<Component>& b) {
                                        return runsBefore(a.get(), b.get());
                                    });
        if (!c->firstRunDone_) {
            auto wait = std::upper_bound(waitingFirstRun.begin(), waitingFirstRun.end(), c.get(),
                                         [](const Component* a, const Component* b) { return runsBefore(a, b); });
            waitingFirstRun.insert(wait, c.get());
        }
        steppers.insert(pos, std::move(c));
    }
    fresh.clear();
}

void World::Impl::compact() {
    if (iterating > 0 || !needCompact) return;
    std::erase_if(waitingFirstRun, [](const Component* c) { return c->destroyed_; });
    std::erase_if(steppers, [](const std::shared_ptr<Component>& c) { return c->destroyed_; });
    std::erase_if(fresh, [](const std::shared_ptr<Component>& c) { return c->destroyed_; });
    needCompact = false;
}

void World::Impl::collectComponents(SceneObject& root, std::vector<std::shared_ptr<Component>>& out, bool activeOnly) {
    if (activeOnly && !root.active_) return;
    for (auto& c : root.components_) out.push_back(c);
    for (auto& child : root.transform_.children_) collectComponents(*child, out, activeOnly);
}

// =====================================================================================
// Impl: hierarchy
// =====================================================================================

void World::Impl::markAttached(SceneObject& root, bool attached) {
    root.attached_ = attached;
    for (auto& child : root.transform_.children_) markAttached(*child, attached);
}

void World::Impl::attachTree(const std::shared_ptr<SceneObject>& root, Transform* parent,
                             std::vector<std::shared_ptr<Component>>& components) {
    if (parent) {
        root->transform_.parent_ = parent;
        parent->children_.push_back(root);
        root->transform_.markDirty();
    } else {
        root->transform_.parent_ = nullptr;
        sceneRoots.push_back(root);
    }
    markAttached(*root, parent ? parent->owner_.attached_ : true);
    if (root->attached_) createComponents(components);
}

std::vector<std::shared_ptr<SceneObject>>* World::Impl::rootListOf(const SceneObject& o) {
    for (auto* list : {&sceneRoots, &keptRoots})
        for (auto& r : *list)
            if (r.get() == &o) return list;
    return nullptr;
}

int World::Impl::rootIndex(const SceneObject& o) const {
    for (auto* list : {&sceneRoots, &keptRoots})
        for (std::size_t i = 0; i < list->size(); ++i)
            if ((*list)[i].get() == &o) return static_cast<int>(i);
    return -1;
}

bool World::Impl::isKeptRoot(const SceneObject& root) const { return root.keptAcrossLoads_; }

std::shared_ptr<SceneObject> World::Impl::takeOut(SceneObject& o) {
    std::vector<std::shared_ptr<SceneObject>>* list = o.transform_.parent_ ? &o.transform_.parent_->children_ : rootListOf(o);
    if (list) {
        auto it = std::find_if(list->begin(), list->end(), [&](auto& p) { return p.get() == &o; });
        if (it != list->end()) {
            auto self = *it;
            list->erase(it);
            return self;
        }
    }
    return o.shared_from_this();
}

bool World::Impl::reparent(SceneObject& o, Transform* newParent, bool keepWorld) {
    Transform& t = o.transform_;
    const bool wasActive = o.activeInHierarchy();
    const bool wasAttached = o.attached_;
    const bool rootWasKept = t.root().owner_.keptAcrossLoads_;
    Vec3 wp = t.position();
    Quat wr = t.rotation();
    Vec3 ws = t.lossyScale();

    auto self = takeOut(o);
    o.keptAcrossLoads_ = false;
    t.parent_ = newParent;
    ++activeEpoch;
    if (newParent) {
        newParent->children_.push_back(self);
    } else {
        // A root again: it stays with the scene (or the kept objects) it was part of.
        o.keptAcrossLoads_ = rootWasKept;
        (rootWasKept ? keptRoots : sceneRoots).push_back(self);
    }
    if (keepWorld) {
        if (newParent) {
            t.localPosition_ = newParent->inverseTransformPoint(wp);
            t.localRotation_ = glm::normalize(glm::inverse(newParent->rotation()) * wr);
            Vec3 ps = newParent->lossyScale();
            auto safeDiv = [](float a, float b) { return std::abs(b) > 1e-12f ? a / b : a; };
            t.localScale_ = Vec3(safeDiv(ws.x, ps.x), safeDiv(ws.y, ps.y), safeDiv(ws.z, ps.z));
        } else {
            t.localPosition_ = wp;
            t.localRotation_ = wr;
            t.localScale_ = ws;
        }
    }
    t.markDirty();

    const bool nowAttached = newParent ? newParent->owner_.attached_ : wasAttached;
    if (nowAttached != wasAttached) markAttached(o, nowAttached);
    if (!nowAttached || o.destroyed_) return true;
    const bool nowActive = o.activeInHierarchy();
    if (!wasAttached || wasActive != nowActive) {
        std::vector<std::shared_ptr<Component>> list;
        collectComponents(o, list, nowActive);
        if (nowActive)
            createComponents(list);
        else
            for (auto& c : list) refreshLive(*c);
    }
    return true;
}

// =====================================================================================
// Impl: destroying
// =====================================================================================

void World::Impl::teardownComponent(Component& c) {
    if (c.destroyed_) return;
    world.stopRoutinesOf(c);
    const bool wasLive = c.wasLive_;
    c.wasLive_ = false;
    c.destroyed_ = true;
    c.destroyRequested_ = true;
    needCompact = true;
    updatePasses(c);
    if (wasLive) IRONROAD_GUARDED_STEP(c, "disabled step", c.onDisabled());
    if (c.created_) IRONROAD_GUARDED_STEP(c, "destroyed step", c.onDestroyed());
    world.stopRoutinesOf(c);  // in case the steps above started one
}

void World::Impl::destroyTree(SceneObject& root) {
    if (root.destroyed_) return;
    auto objectsLease = scratchObjects.take();
    auto stackLease = scratchObjects.take();
    auto compsLease = scratchComponents.take();
    std::vector<SceneObject*>& objects = objectsLease.list;
    std::vector<SceneObject*>& stack = stackLease.list;
    std::vector<std::shared_ptr<Component>>& comps = compsLease.list;
    stack.push_back(&root);
    while (!stack.empty()) {
        SceneObject* o = stack.back();
        stack.pop_back();
        if (o->destroyed_) continue;
        o->destroyed_ = true;
        o->destroyRequested_ = true;
        objects.push_back(o);
        for (auto it = o->transform_.children_.rbegin(); it != o->transform_.children_.rend(); ++it) stack.push_back(it->get());
    }
    for (SceneObject* o : objects)
        for (auto& c : o->components_) comps.push_back(c);
    for (auto& c : comps) teardownComponent(*c);
}

void World::Impl::unloadRoots(std::vector<std::shared_ptr<SceneObject>> roots) {
    for (auto& r : roots) destroyTree(*r);
    // Template copies still alive at an unload wait in their pools like destroyed ones, so the
    // next level's enemies and road take the last level's.
    for (auto& r : roots)
        if (r->poolKey_) returning.push_back(std::move(r));
    if (frameDepth > 0 || iterating > 0) {
        // Component code may be on the stack: free the trees when the frame ends.
        for (auto& r : roots)
            if (r) graveyard.push_back(std::move(r));
    } else {
        compact();
        returnCopies();
    }
}

void World::Impl::processDestroys() {
    const double now = world.time_.now_;
    for (std::size_t i = 0; i < destroys.size(); ++i) {
        if (destroys[i].done) continue;
        if (!destroys[i].endOfFrame && now + kWaitTolerance < destroys[i].due) continue;
        destroys[i].done = true;
        auto object = destroys[i].object.lock();
        auto component = destroys[i].component.lock();
        if (object) {
            if (object->destroyed_ || object->generation() != destroys[i].generation) continue;
            auto keep = takeOut(*object);
            destroyTree(*object);
            if (object->poolKey_) returning.push_back(std::move(keep));
        } else if (component) {
            if (component->destroyed_ || component->generation() != destroys[i].generation) continue;
            teardownComponent(*component);
            if (component->object_) std::erase(component->object_->components_, component);
        }
    }
    std::erase_if(destroys, [](const PendingDestroy& d) { return d.done; });
    compact();
    returnCopies();
}

// =====================================================================================
// Impl: routines and continuations
// =====================================================================================

void World::Impl::stopSlot(RoutineSlot& s) {
    if (s.dead) return;
    if (s.executing) {
        s.stopRequested = true;  // its frame is on the stack: freed once it suspends
        return;
    }
    s.dead = true;
    if (s.handle) s.handle.destroy();
    s.handle = nullptr;
}

void World::Impl::afterResume(std::size_t index) {
    RoutineSlot& s = routines[index];
    s.executing = false;
    auto h = s.handle;
    if (h.done()) {
        if (auto error = h.promise().error) {
            const char* what = "unknown exception";
            std::string text;
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                text = e.what();
                what = text.c_str();
            } catch (...) {
            }
            if (s.owner)
                logStepError(*s.owner, "timed routine", what);
            else
                log::error(std::string("timed routine failed: ") + what);
        }
        h.destroy();
        s.handle = nullptr;
        s.dead = true;
        return;
    }
    if (s.stopRequested) {
        h.destroy();
        s.handle = nullptr;
        s.dead = true;
        return;
    }
    s.wait = h.promise().wait;
    h.promise().wait = {};
    s.start = s.wait.kind == WaitKind::RealSeconds ? world.time_.unpausedRealNow_ : world.time_.now_;
    s.suspendFrame = world.time_.frameCount_;
}

void World::Impl::resumeRoutines() {
    const std::size_t n = routines.size();
    const double now = world.time_.now_;
    const double realNow = world.time_.unpausedRealNow_;
    const std::uint64_t frame = world.time_.frameCount_;
    for (std::size_t i = 0; i < n; ++i) {
        RoutineSlot& s = routines[i];
        if (s.dead || s.executing || s.suspendFrame >= frame) continue;
        bool ready = true;
        if (s.wait.kind == WaitKind::GameSeconds)
            ready = now - s.start + kWaitTolerance >= s.wait.seconds;
        else if (s.wait.kind == WaitKind::RealSeconds)
            ready = realNow - s.start + kWaitTolerance >= s.wait.seconds;
        if (!ready) continue;
        s.executing = true;
        auto h = s.handle;
        ++routinesRunning;
        h.resume();  // may start routines (appended past n) or stop any of them
        --routinesRunning;
        afterResume(i);
    }
    std::erase_if(routines, [](const RoutineSlot& s) { return s.dead; });
}

void World::Impl::runContinuations() {
    afterFrameRunning.swap(afterFrameQueue);
    for (auto& fn : afterFrameRunning) {
        try {
            fn();
        } catch (const std::exception& e) {
            log::error(std::string("after-frame continuation failed: ") + e.what());
        } catch (...) {
            log::error("after-frame continuation failed: unknown exception");
        }
    }
    afterFrameRunning.clear();

    const double realNow = world.time_.uncappedRealNow_;
    const std::size_t n = delayed.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (delayed[i].done || delayed[i].due > realNow + kWaitTolerance) continue;
        delayed[i].done = true;
        auto fn = std::move(delayed[i].fn);
        try {
            fn();
        } catch (const std::exception& e) {
            log::error(std::string("real-delay continuation failed: ") + e.what());
        } catch (...) {
            log::error("real-delay continuation failed: unknown exception");
        }
    }
    std::erase_if(delayed, [](const Delayed& d) { return d.done; });
}

// =====================================================================================
// World
// =====================================================================================

World::World(WorldConfig config)
    : config_(std::move(config)), assets_(std::make_unique<Assets>(config_.assetsDir)), impl_(std::make_unique<Impl>(*this)) {
    registerCoreTypes();
    time_.setFixedStep(config_.fixedStep);
    if (!config_.dataDir.empty()) settings_.open(config_.dataDir / "settings.sqlite3");
    worldStack().push_back(this);
}

World::~World() {
    clear();
    modulesClosing_ = true;  // a module's destructor may look up the others: no remembered answers
    moduleLookups_.clear();
    while (!modules_.empty()) modules_.pop_back();  // last added goes first
    std::erase(worldStack(), this);
}

World& World::current() {
    if (worldStack().empty()) throw std::logic_error("no World exists");
    return *worldStack().back();
}

World* World::currentOrNull() { return worldStack().empty() ? nullptr : worldStack().back(); }

void World::clear() {
    Impl& d = *impl_;
    auto scene = std::move(d.sceneRoots);
    auto kept = std::move(d.keptRoots);
    d.sceneRoots.clear();
    d.keptRoots.clear();
    d.unloadRoots(std::move(scene));
    d.unloadRoots(std::move(kept));
    for (auto& s : d.routines) d.stopSlot(s);
    if (d.routinesRunning == 0) std::erase_if(d.routines, [](const Impl::RoutineSlot& s) { return s.dead; });
    d.afterFrameQueue.clear();
    d.delayed.clear();
    d.destroys.clear();
    d.requestedScene = -1;
    d.returning.clear();
    d.reserving.clear();
    d.dropPools();
    if (d.frameDepth == 0 && d.iterating == 0) {
        d.compact();
        d.graveyard.clear();
    }
}

// --- scenes ------------------------------------------------------------------------------

void World::loadScene(int index) {
    const auto& list = assets_->sceneList();
    if (index < 0 || index >= static_cast<int>(list.size()))
        throw LoadError("scenes.json", "", "scenes",
                        "a scene index from 0 to " + std::to_string(static_cast<int>(list.size()) - 1) + " (asked for " +
                            std::to_string(index) + ")");
    const std::string file = list[static_cast<std::size_t>(index)];
    const nlohmann::json& scene = assets_->json(file);
    loadScene(scene, file);
    sceneIndex_ = index;
}

void World::loadScene(const nlohmann::json& scene, const std::string& file) {
    Impl& d = *impl_;
    // Everything is built off to the side first: a fault leaves the current scene as it was.
    SceneBuilder builder(*this, &d.validatedTemplates);
    builder.buildScene(scene, file);

    for (auto& [type, m] : modules_) m->sceneUnloading(*this);
    auto old = d.sceneRoots;  // copied: the list keeps its room for the next level's roots
    d.sceneRoots.clear();
    d.unloadRoots(std::move(old));

    sceneIndex_ = -1;
    ++sceneLoads_;
    for (auto& root : builder.roots()) {
        root->transform_.parent_ = nullptr;
        d.sceneRoots.push_back(root);
        d.markAttached(*root, true);
    }
    d.createComponents(builder.components());
    for (auto& [type, m] : modules_) m->sceneLoaded(*this);
}

void World::requestSceneLoad(int index) { impl_->requestedScene = index; }

void World::checkScene(const nlohmann::json& scene, const std::string& file) {
    std::unordered_set<std::string> validated;
    SceneBuilder builder(*this, &validated);
    builder.buildScene(scene, file);
}

// --- objects -----------------------------------------------------------------------------

SceneObject& World::createObject(std::string name, Transform* parent) {
    auto o = std::make_shared<SceneObject>(*this, std::move(name));
    std::vector<std::shared_ptr<Component>> none;
    impl_->attachTree(o, parent, none);
    return *o;
}

SceneObject& World::spawn(const Template& tmpl, const Vec3& position, const Quat& rotation, Transform* parent) {
    Impl& d = *impl_;
    auto components = d.scratchComponents.take();
    std::shared_ptr<SceneObject> root;
    Impl::TemplatePool* pool = d.poolFor(tmpl);
    if (pool) Impl::handedOut(*pool);
    if (pool && !pool->free.empty()) {
        root = std::move(pool->free.back());
        pool->free.pop_back();
        d.resetCopy(*pool, *root, components.list);
    } else {
        SceneBuilder builder(*this, &d.validatedTemplates);
        root = builder.buildTemplate(tmpl);
        components.list = std::move(builder.components());
        if (pool) {
            root->poolKey_ = &tmpl;
            root->poolEpoch_ = pool->epoch;
        }
    }
    // Place before the creation steps run, so they see the final position.
    Impl::placeRoot(*root, parent, position, rotation);
    d.attachTree(root, parent, components.list);
    return *root;
}

SceneObject& World::spawn(const Template& tmpl, Transform* parent) {
    return spawn(tmpl, tmpl.position(), tmpl.rotation(), parent);
}

void World::reserveCopies(const Template& tmpl, std::size_t count) {
    Impl& d = *impl_;
    Impl::TemplatePool* pool = d.poolFor(tmpl);
    if (!pool) return;
    count = std::min(count, Impl::kMaxFreeCopies);
    while (pool->free.size() < count) d.buildSpare(tmpl, *pool);
}

void World::reserveCopiesOverFrames(const Template& tmpl, std::size_t count) {
    std::shared_ptr<const Template> owned = tmpl.weak_from_this().lock();  // as pools need
    if (!owned || count == 0) return;
    impl_->reserving.push_back({std::move(owned), std::min(count, Impl::kMaxFreeCopies), 0, time_.frameCount_ + 1, false});
}

// One build a frame, the jobs taking turns: a pool's pristine copy first if it has none yet,
// then the copies that were missing when its job began (spawns meanwhile do not make it build
// more).
void World::Impl::reserveStep() {
    if (nextReserving >= reserving.size()) nextReserving = 0;
    const std::size_t at = nextReserving++;
    Reserving& job = reserving[at];
    if (world.time_.frameCount_ < job.fromFrame) return;
    const bool hadPool = pools.count(job.tmpl.get()) != 0;
    TemplatePool* pool = poolFor(*job.tmpl);
    if (!job.started) {
        job.started = true;
        job.left = pool && pool->free.size() < job.count ? job.count - pool->free.size() : 0;
    }
    if (pool && hadPool && job.left > 0) {
        try {
            buildSpare(*job.tmpl, *pool);
            --job.left;
        } catch (const std::exception& e) {
            // Its spawns will report the fault too; the frame itself is over and fine.
            log::error("copies of '" + job.tmpl->path() + "' could not be made ahead: " + e.what());
            job.left = 0;
        }
    }
    if (!pool || job.left == 0) {
        reserving.erase(reserving.begin() + static_cast<std::ptrdiff_t>(at));
        nextReserving = at;
    }
}

void World::refillPools() {
    Impl& d = *impl_;
    for (auto& [key, pool] : d.pools) {
        if (!pool->usable) continue;
        // A quarter and one more than the most taken at once so far: the next level may be busier.
        // A template the last level did not spawn at all (another level's layout, say) keeps no
        // copies waiting: the memory goes back, and a level that needs it reserves again.
        const std::size_t want = !pool->handedSinceRefill ? 0 : std::min(pool->mostOut + pool->mostOut / 4 + 1, Impl::kMaxFreeCopies);
        if (pool->free.size() > want) pool->free.resize(want);
        while (pool->free.size() < want) d.buildSpare(*pool->tmpl, *pool);
        pool->out = 0;
        pool->handedSinceRefill = false;
    }
}

void World::Impl::buildSpare(const Template& tmpl, TemplatePool& pool) {
    SceneBuilder builder(world, &validatedTemplates);
    std::shared_ptr<SceneObject> root = builder.buildTemplate(tmpl);
    root->poolKey_ = &tmpl;
    root->poolEpoch_ = pool.epoch;
    pool.free.push_back(std::move(root));
}

namespace {
std::shared_ptr<SceneObject> cloneTree(World& world, const SceneObject& src, TreeCloneContext& ctx,
                                       std::vector<std::pair<const Component*, std::shared_ptr<Component>>>& pairs,
                                       World::Impl& impl);
} // namespace

SceneObject& World::spawn(const SceneObject& original, const Vec3& position, const Quat& rotation, Transform* parent) {
    Impl& d = *impl_;
    if (Impl::TemplatePool* pool = d.spareFor(original)) {
        // A copy of a template's copy: a waiting copy of that template takes the live values.
        auto components = d.scratchComponents.take();
        std::shared_ptr<SceneObject> root = std::move(pool->free.back());
        pool->free.pop_back();
        Impl::handedOut(*pool);
        d.resetFromLive(*pool, *root, original, components.list);
        Impl::placeRoot(*root, parent, position, rotation);
        d.attachTree(root, parent, components.list);
        return *root;
    }
    TreeCloneContext ctx;
    std::vector<std::pair<const Component*, std::shared_ptr<Component>>> pairs;
    std::size_t objectCount = 0, componentCount = 0;
    countTree(original, objectCount, componentCount);
    ctx.objects.reserve(objectCount);
    ctx.components.reserve(componentCount);
    pairs.reserve(componentCount);
    auto root = cloneTree(*this, original, ctx, pairs, d);
    // Still the template's copy (the pool checks the shape when it comes back).
    root->poolKey_ = original.poolKey_;
    root->poolEpoch_ = original.poolEpoch_;
    if (Impl::TemplatePool* pool = d.poolOf(original)) Impl::handedOut(*pool);
    ctx.sort();
    for (auto& [src, dst] : pairs) Impl::copyFields(*dst, *src, ctx, original);
    std::vector<std::shared_ptr<Component>> comps;
    comps.reserve(pairs.size());
    for (auto& p : pairs) comps.push_back(p.second);
    Impl::placeRoot(*root, parent, position, rotation);
    d.attachTree(root, parent, comps);
    return *root;
}

namespace {
std::shared_ptr<SceneObject> cloneTree(World& world, const SceneObject& src, TreeCloneContext& ctx,
                                       std::vector<std::pair<const Component*, std::shared_ptr<Component>>>& pairs,
                                       World::Impl& impl) {
    auto copy = std::make_shared<SceneObject>(world, src.name());
    copy->setTag(src.tag());
    copy->setLayer(src.layer());
    ctx.objects.emplace_back(&src, copy.get());
    World::Impl::reserveLike(*copy, src);
    Transform& t = copy->transform();
    t.setLocalPosition(src.transform().localPosition());
    t.setLocalRotation(src.transform().localRotation());
    t.setLocalScale(src.transform().localScale());
    impl.copyActiveFlag(*copy, src);
    for (auto& c : src.components()) {
        if (c->destroyed()) continue;
        auto made = std::dynamic_pointer_cast<Component>(c->classInfo().create());
        if (!made) {
            log::error("copy of '" + src.path() + "': " + c->classInfo().name() + " cannot be created and was left out");
            continue;
        }
        impl.adoptComponent(*copy, made, *c);
        ctx.components.emplace_back(c.get(), made.get());
        pairs.emplace_back(c.get(), made);
    }
    for (std::size_t i = 0; i < src.transform().childCount(); ++i) {
        const SceneObject& child = src.transform().child(i).object();
        if (child.destroyed()) continue;
        auto childCopy = cloneTree(world, child, ctx, pairs, impl);
        impl.linkChild(*copy, childCopy);
    }
    return copy;
}
} // namespace

void World::destroy(SceneObject& object, double delay) {
    if (object.destroyed_) return;
    object.destroyRequested_ = true;
    Impl::PendingDestroy p;
    p.object = object.weak_from_this();
    p.generation = object.generation();
    p.endOfFrame = !(delay > 0);
    p.due = time_.now_ + (delay > 0 ? delay : 0);
    impl_->destroys.push_back(std::move(p));
}

void World::destroy(Component& component) {
    if (component.destroyed_) return;
    component.destroyRequested_ = true;
    Impl::PendingDestroy p;
    p.component = component.weak_from_this();
    p.generation = component.generation();
    impl_->destroys.push_back(std::move(p));
}

void World::keepAcrossLoads(SceneObject& object) {
    SceneObject& root = object.transform().root().object();
    if (root.keptAcrossLoads_ || root.destroyed_) return;
    Impl& d = *impl_;
    auto it = std::find_if(d.sceneRoots.begin(), d.sceneRoots.end(), [&](auto& p) { return p.get() == &root; });
    if (it == d.sceneRoots.end()) return;
    auto self = *it;
    d.sceneRoots.erase(it);
    root.keptAcrossLoads_ = true;
    d.keptRoots.push_back(std::move(self));
}

std::vector<SceneObject*> World::roots() const {
    std::vector<SceneObject*> out;
    out.reserve(impl_->sceneRoots.size() + impl_->keptRoots.size());
    for (auto* list : {&impl_->sceneRoots, &impl_->keptRoots})
        for (auto& r : *list)
            if (!r->destroyed_) out.push_back(r.get());
    return out;
}

std::size_t World::rootSlots() const { return impl_->sceneRoots.size() + impl_->keptRoots.size(); }

SceneObject* World::rootSlot(std::size_t i) const {
    const auto& scene = impl_->sceneRoots;
    SceneObject* r = i < scene.size() ? scene[i].get() : impl_->keptRoots[i - scene.size()].get();
    return r->destroyed_ ? nullptr : r;
}

SceneObject* World::findObject(std::string_view path) const {
    while (!path.empty() && path.front() == '/') path.remove_prefix(1);
    std::size_t slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    for (auto* list : {&impl_->sceneRoots, &impl_->keptRoots})
        for (auto& r : *list) {
            if (r->destroyed_ || r->name_ != first) continue;
            if (slash == std::string_view::npos) return r.get();
            if (Transform* t = r->transform_.find(path.substr(slash + 1))) return &t->object();
        }
    return nullptr;
}

namespace {
SceneObject* findTagged(SceneObject& o, std::string_view tag) {
    if (o.destroyed() || !o.activeSelf()) return nullptr;
    if (o.tag() == tag) return &o;
    for (std::size_t i = 0; i < o.transform().childCount(); ++i)
        if (SceneObject* f = findTagged(o.transform().child(i).object(), tag)) return f;
    return nullptr;
}
} // namespace

SceneObject* World::findObjectWithTag(std::string_view tag) const {
    for (auto* list : {&impl_->sceneRoots, &impl_->keptRoots})
        for (auto& r : *list)
            if (SceneObject* f = findTagged(*r, tag)) return f;
    return nullptr;
}

// --- template pools ----------------------------------------------------------------------
//
// A destroyed template copy is kept (up to kMaxFreeCopies per template) and handed out by the
// next spawn of that template instead of a new build. Its objects and components keep their
// memory, so strings and lists keep their capacity and the reuse allocates nothing; everything
// else is as a fresh spawn: the values come from a pristine copy built the same way, every
// component starts uncreated with a new creation index, and the creation, enabled and first-run
// steps follow as they would. Each reused object and component takes a new generation, so Refs
// and pending destroys aimed at the old copy read it as gone. A copy is reused only when
// nothing outside its tree still owns a part of it and its shape (objects, component classes)
// is still the template's. The pools outlive scene loads (the next level spawns the same bullets
// and effects, so its first shots reuse the last level's copies), and the copies still alive
// when a scene unloads go back to them too; clearing the world drops them, and the epoch keeps
// a copy made before that out of the new pools.
//
// A copy of a live copy (the road copies its newest layout) takes a waiting copy of the same
// template when the live one still has the template's shape: it gets the live values field by
// field, as the copy built object by object would. Game code that knows a burst of spawns or
// copies is coming asks for copies ahead (reserveCopies) at a quiet moment.
//
// Bound: a copy enters its pool when it is destroyed or unloaded, or when reserved, and a
// spawn builds a new one only when the pool is empty, so a template's copies (live and
// waiting) never outnumber its peak of live copies or its reserve, whichever is more; and at
// most kMaxFreeCopies wait, so a one-off burst is freed again as it is destroyed.

namespace {
/// Maps the pristine copy's objects and components to a reused copy's, by position in the
/// creation-order walk both trees share.
class PoolCloneContext final : public CloneContext {
public:
    PoolCloneContext(const std::vector<SceneObject*>& fromObjects, const std::vector<SceneObject*>& toObjects,
                     const std::vector<Component*>& fromComponents, const std::vector<std::shared_ptr<Component>>& toComponents)
        : fromObjects_(fromObjects), toObjects_(toObjects), fromComponents_(fromComponents), toComponents_(toComponents) {}
    SceneObject* map(SceneObject* original) override {
        for (std::size_t i = 0; i < fromObjects_.size(); ++i)
            if (fromObjects_[i] == original) return toObjects_[i];
        return original;
    }
    Component* map(Component* original) override {
        for (std::size_t i = 0; i < fromComponents_.size(); ++i)
            if (fromComponents_[i] == original) return toComponents_[i].get();
        return original;
    }

private:
    const std::vector<SceneObject*>& fromObjects_;
    const std::vector<SceneObject*>& toObjects_;
    const std::vector<Component*>& fromComponents_;
    const std::vector<std::shared_ptr<Component>>& toComponents_;
};
} // namespace

void World::Impl::collectObjects(SceneObject& root, std::vector<SceneObject*>& out) {
    out.push_back(&root);
    for (auto& child : root.transform_.children_) collectObjects(*child, out);
}

bool World::Impl::sameShapeAndSoleOwner(const SceneObject& copy, const SceneObject& pristine) {
    if (copy.components_.size() != pristine.components_.size()) return false;
    if (copy.transform_.children_.size() != pristine.transform_.children_.size()) return false;
    for (std::size_t i = 0; i < copy.components_.size(); ++i) {
        const auto& c = copy.components_[i];
        if (c.use_count() != 1 || &c->classInfo() != &pristine.components_[i]->classInfo()) return false;
    }
    for (std::size_t i = 0; i < copy.transform_.children_.size(); ++i) {
        const auto& child = copy.transform_.children_[i];
        if (child.use_count() != 1 || !sameShapeAndSoleOwner(*child, *pristine.transform_.children_[i])) return false;
    }
    return true;
}

void World::Impl::nextGenerations(SceneObject& root) {
    World::nextGeneration(root);
    for (auto& c : root.components_) World::nextGeneration(*c);
    for (auto& child : root.transform_.children_) nextGenerations(*child);
}

World::Impl::TemplatePool* World::Impl::poolFor(const Template& tmpl) {
    if (auto it = pools.find(&tmpl); it != pools.end()) return it->second->usable ? it->second.get() : nullptr;
    auto pool = std::make_unique<TemplatePool>();
    pool->epoch = poolEpoch;
    // Only shared-owned templates (the assets' and their users'): the pool holds one, so its
    // address names it for as long as the pool lives.
    std::shared_ptr<const Template> owned = tmpl.weak_from_this().lock();
    if (owned) {
        try {
            SceneBuilder builder(world, &validatedTemplates);
            pool->pristine = builder.buildTemplate(tmpl);
            collectObjects(*pool->pristine, pool->pristineObjects);
            for (SceneObject* o : pool->pristineObjects)
                for (auto& c : o->components_) pool->pristineComponents.push_back(c.get());
            pool->usable = std::all_of(pool->pristineComponents.begin(), pool->pristineComponents.end(),
                                       [](const Component* c) { return c->classInfo().assigner() != nullptr; });
            // The field lists a reset walks are made on first use: now, not in the first reuse.
            for (const Component* c : pool->pristineComponents) c->classInfo().allFields();
            pool->tmpl = std::move(owned);
            pool->free.reserve(kMaxFreeCopies);
        } catch (const std::exception&) {
            // The spawn's own build reports the fault.
            pool->usable = false;
        }
    }
    if (!pool->usable) {
        pool->pristine.reset();
        pool->pristineObjects.clear();
        pool->pristineComponents.clear();
    }
    TemplatePool* result = pool->usable ? pool.get() : nullptr;
    pools.emplace(&tmpl, std::move(pool));
    return result;
}

void World::Impl::resetCopy(TemplatePool& pool, SceneObject& root, std::vector<std::shared_ptr<Component>>& components) {
    auto objectsLease = scratchObjects.take();
    std::vector<SceneObject*>& objects = objectsLease.list;
    collectObjects(root, objects);
    for (std::size_t i = 0; i < objects.size(); ++i) {
        SceneObject& o = *objects[i];
        const SceneObject& p = *pool.pristineObjects[i];
        asJustBuilt(o, p);
        Transform& t = o.transform_;
        t.localPosition_ = p.transform_.localPosition_;
        t.localRotation_ = p.transform_.localRotation_;
        t.localScale_ = p.transform_.localScale_;
        t.dirty_ = true;
        ++t.version_;  // kept rising: a reader that saw the old copy sees a change
        for (auto& c : o.components_) components.push_back(c);
    }
    ++activeEpoch;  // the active flags were written directly: remembered answers are stale
    PoolCloneContext ctx(pool.pristineObjects, objects, pool.pristineComponents, components);
    for (std::size_t i = 0; i < components.size(); ++i) {
        Component& c = *components[i];
        const Component& p = *pool.pristineComponents[i];
        SceneObject* owner = c.object_;
        c.classInfo().assigner()(c, p);
        asJustBuilt(c, owner, p.enabled_);
        // References into the template's own tree now point into this copy.
        for (const FieldInfo* f : c.classInfo().allFields()) f->copy(c, p, ctx);
    }
}

void World::Impl::placeRoot(SceneObject& root, Transform* parent, const Vec3& position, const Quat& rotation) {
    if (parent) {
        root.transform_.localPosition_ = parent->inverseTransformPoint(position);
        root.transform_.localRotation_ = glm::normalize(glm::inverse(parent->rotation()) * rotation);
    } else {
        root.transform_.localPosition_ = position;
        root.transform_.localRotation_ = glm::normalize(rotation);
    }
    root.transform_.markDirty();
}

void World::Impl::asJustBuilt(SceneObject& o, const SceneObject& like) {
    o.name_ = like.name_;
    o.tag_ = like.tag_;
    o.layer_ = like.layer_;
    o.active_ = like.active_;
    o.destroyRequested_ = false;
    o.keptAcrossLoads_ = false;
    o.attached_ = false;
    o.destroyed_ = false;
}

void World::Impl::asJustBuilt(Component& c, SceneObject* owner, bool enabled) {
    c.object_ = owner;
    c.enabled_ = enabled;
    c.created_ = false;
    c.firstRunDone_ = false;
    c.destroyed_ = false;
    c.destroyRequested_ = false;
    c.wasLive_ = false;
    c.inFramePass_ = false;
    c.inPhysicsPass_ = false;
    assignCreationIndex(c);
}

bool World::Impl::sameShapeLive(const SceneObject& source, const SceneObject& pristine) {
    if (source.destroyed_ || source.components_.size() != pristine.components_.size()) return false;
    if (source.transform_.children_.size() != pristine.transform_.children_.size()) return false;
    for (std::size_t i = 0; i < source.components_.size(); ++i) {
        const auto& c = source.components_[i];
        if (c->destroyed_ || &c->classInfo() != &pristine.components_[i]->classInfo()) return false;
    }
    for (std::size_t i = 0; i < source.transform_.children_.size(); ++i)
        if (!sameShapeLive(*source.transform_.children_[i], *pristine.transform_.children_[i])) return false;
    return true;
}

World::Impl::TemplatePool* World::Impl::poolOf(const SceneObject& root) {
    if (!root.poolKey_) return nullptr;
    auto it = pools.find(root.poolKey_);
    if (it == pools.end() || !it->second->usable || it->second->epoch != root.poolEpoch_) return nullptr;
    return it->second.get();
}

void World::Impl::copyFields(Component& dst, const Component& src, CloneContext& ctx, const SceneObject& copied) {
    for (const FieldInfo* f : src.classInfo().allFields()) {
        try {
            f->copy(dst, src, ctx);
        } catch (const std::exception& e) {
            log::error("copy of '" + copied.path() + "': field " + src.classInfo().name() + "." + f->name +
                       " was not copied: " + e.what());
        }
    }
}

World::Impl::TemplatePool* World::Impl::spareFor(const SceneObject& original) {
    TemplatePool* pool = poolOf(original);
    if (!pool || pool->free.empty()) return nullptr;
    // Objects or components added or destroyed since it was placed: copied the long way.
    if (!sameShapeLive(original, *pool->pristine)) return nullptr;
    return pool;
}

void World::Impl::resetFromLive(TemplatePool& pool, SceneObject& root, const SceneObject& source,
                                std::vector<std::shared_ptr<Component>>& components) {
    auto objectsLease = scratchObjects.take();
    auto sourcesLease = scratchObjects.take();
    auto sourceComponentsLease = scratchRawComponents.take();
    std::vector<SceneObject*>& objects = objectsLease.list;
    std::vector<SceneObject*>& sources = sourcesLease.list;
    std::vector<Component*>& sourceComponents = sourceComponentsLease.list;
    collectObjects(root, objects);
    collectObjects(const_cast<SceneObject&>(source), sources);
    for (std::size_t i = 0; i < objects.size(); ++i) {
        SceneObject& o = *objects[i];
        const SceneObject& s = *sources[i];
        asJustBuilt(o, s);
        Transform& t = o.transform_;
        // Through the setters, as a copy built object by object: the rotation is normalized
        // again, and the version rises, so a reader of the old copy sees a change.
        t.setLocalPosition(s.transform_.localPosition_);
        t.setLocalRotation(s.transform_.localRotation_);
        t.setLocalScale(s.transform_.localScale_);
        for (auto& c : o.components_) components.push_back(c);
        for (auto& c : s.components_) sourceComponents.push_back(c.get());
    }
    ++activeEpoch;
    PoolCloneContext ctx(sources, objects, sourceComponents, components);
    for (std::size_t i = 0; i < components.size(); ++i) {
        Component& c = *components[i];
        const Component& s = *sourceComponents[i];
        SceneObject* owner = c.object_;
        // What no field holds starts as in a new instance (the pristine copy's is that), and
        // every field takes the live value, as a copy built the long way does.
        c.classInfo().assigner()(c, *pool.pristineComponents[i]);
        asJustBuilt(c, owner, s.enabled_);
        copyFields(c, s, ctx, source);
    }
}

void World::Impl::returnCopies() {
    for (auto& root : returning) {
        TemplatePool* found = poolOf(*root);
        if (!found || found->free.size() >= kMaxFreeCopies) continue;
        TemplatePool& pool = *found;
        if (root.use_count() != 1 || !sameShapeAndSoleOwner(*root, *pool.pristine)) continue;
        nextGenerations(*root);
        root->transform_.parent_ = nullptr;
        pool.free.push_back(std::move(root));
        if (pool.out > 0) --pool.out;
    }
    returning.clear();  // what was not taken back is freed here, as before pools
}

void World::Impl::dropPools() {
    pools.clear();
    ++poolEpoch;
}

// --- continuations -------------------------------------------------------------------------

void World::afterFrame(std::function<void()> fn) {
    if (fn) impl_->afterFrameQueue.push_back(std::move(fn));
}

void World::afterRealDelay(double seconds, std::function<void()> fn) {
    if (!fn) return;
    Impl::Delayed d;
    d.due = time_.uncappedRealNow_ + (seconds > 0 ? seconds : 0);
    d.fn = std::move(fn);
    impl_->delayed.push_back(std::move(d));
}

// --- running --------------------------------------------------------------------------------

bool World::perFrameStepsOver() const { return impl_->perFrameStepsOver; }

void World::runFrame(double realDelta) {
    Impl& d = *impl_;
    ++d.frameDepth;
    struct DepthGuard {
        Impl& d;
        bool outerOver;
        ~DepthGuard() {
            --d.frameDepth;
            d.perFrameStepsOver = outerOver;
        }
    } guard{d, d.perFrameStepsOver};
    d.perFrameStepsOver = false;

    // 1. time
    if (!(realDelta > 0)) realDelta = 0;  // also NaN
    if (std::isfinite(realDelta)) time_.uncappedRealNow_ += realDelta;
    if (realDelta > kMaxFrame) realDelta = kMaxFrame;
    const bool paused = paused_;
    time_.paused_ = paused;
    time_.realDelta_ = realDelta;
    time_.delta_ = paused ? 0 : realDelta * time_.scale_;
    time_.now_ += time_.delta_;
    time_.realNow_ += realDelta;
    if (!paused) time_.unpausedRealNow_ += realDelta;
    ++time_.frameCount_;

    // 2. platform modules
    for (auto& [type, m] : modules_) m->beginFrame(*this);

    // 3. physics: whole fixed steps of the accumulated scaled time, at most a quarter second's worth
    time_.accumulator_ += time_.delta_;
    const int maxSteps = std::max(1, static_cast<int>(std::ceil(kMaxFrame / time_.fixedStep_ - 1e-9)));
    int steps = 0;
    while (!paused && time_.accumulator_ + kStepTolerance >= time_.fixedStep_) {
        if (steps == maxSteps) {
            time_.accumulator_ = std::fmod(time_.accumulator_, time_.fixedStep_);
            break;
        }
        ++steps;
        const double step = time_.fixedStep_;
        time_.accumulator_ -= step;
        time_.inPhysicsStep_ = true;
        ++d.iterating;
        d.physicsPass.walk("physics step", &Component::onPhysicsStep);
        --d.iterating;
        for (auto& [type, m] : modules_) m->physicsStep(*this, static_cast<float>(step));
        time_.inPhysicsStep_ = false;
    }
    if (time_.accumulator_ < 0) time_.accumulator_ = 0;

    // 4. first runs, repeated while they create more components
    for (;;) {
        d.compact();
        d.mergeFresh();
        bool ran = false;
        ++d.iterating;
        // Only merges add to the list, and none happens while it is walked.
        for (std::size_t i = 0; i < d.waitingFirstRun.size(); ++i) {
            Component& c = *d.waitingFirstRun[i];
            if (c.firstRunDone_ || !c.wasLive_) continue;
            c.firstRunDone_ = true;
            ran = true;
            d.updatePasses(c);
            IRONROAD_GUARDED_STEP(c, "first-run step", c.onFirstRun());
        }
        --d.iterating;
        if (ran) std::erase_if(d.waitingFirstRun, [](const Component* c) { return c->firstRunDone_; });
        if (!ran) break;
    }

    // 5. per-frame steps
    ++d.iterating;
    if (!paused) d.framePass.walk("per-frame step", &Component::onFrame);
    --d.iterating;
    d.perFrameStepsOver = true;

    // 6. timed routines, 7. continuations
    if (!paused) d.resumeRoutines();
    d.runContinuations();

    // 8. camera rig, UI, drawing
    for (auto& [type, m] : modules_) m->lateFrame(*this);
    if (config_.render)
        for (auto& [type, m] : modules_) m->render(*this);

    // 9. deferred destroys
    d.processDestroys();

    // 10. requested scene load
    std::exception_ptr loadFailure;
    bool loaded = false;
    if (d.requestedScene >= 0) {
        int index = d.requestedScene;
        d.requestedScene = -1;
        try {
            loaded = true;
            loadScene(index);
        } catch (const LoadError& e) {
            log::error(std::string("scene ") + std::to_string(index) + " could not be loaded: " + e.what());
            loadFailure = std::current_exception();
        }
    }

    // 11. end of frame
    for (auto& [type, m] : modules_) m->endFrame(*this);
    d.compact();
    if (d.iterating == 0) d.returnCopies();
    d.graveyard.clear();
    if (loaded && d.frameDepth == 1) releaseFreeHeap();
    if (!d.reserving.empty() && d.frameDepth == 1) d.reserveStep();
    if (loadFailure) std::rethrow_exception(loadFailure);
}

template <class Call>
void World::Impl::dispatchToLive(const char* stepName, Call&& call) {
    mergeFresh();
    ++iterating;
    for (std::size_t i = 0; i < steppers.size(); ++i) {
        Component& c = *steppers[i];
        if (!c.wasLive_) continue;
        IRONROAD_GUARDED_STEP(c, stepName, call(c));
    }
    --iterating;
    if (frameDepth == 0) compact();
}

void World::dispatchFocus(bool focused) {
    if (lifecycleListener_) lifecycleListener_(false, focused);
    impl_->dispatchToLive("focus step", [focused](Component& c) { ComponentSteps::focusChanged(c, focused); });
}

void World::dispatchPause(bool paused) {
    if (lifecycleListener_) lifecycleListener_(true, paused);
    impl_->dispatchToLive("pause step", [paused](Component& c) { ComponentSteps::pauseChanged(c, paused); });
}

bool World::dispatchBack() {
    bool taken = false;
    impl_->dispatchToLive("back step", [&taken](Component& c) {
        if (!taken) taken = ComponentSteps::back(c);
    });
    return taken;
}

// --- routines -------------------------------------------------------------------------------

RoutineHandle World::startRoutine(Component& owner, Routine routine) {
    Impl& d = *impl_;
    auto h = routine.release();
    if (!h) return {};
    if (owner.destroyed_ || !owner.object_ || owner.object_->destroyed_) {
        h.destroy();
        return {};
    }
    Impl::RoutineSlot slot;
    slot.id = d.nextRoutineId++;
    slot.owner = &owner;
    slot.handle = h;
    slot.executing = true;
    const RoutineHandle handle{slot.id};
    d.routines.push_back(slot);
    const std::size_t index = d.routines.size() - 1;
    ++d.routinesRunning;
    h.resume();  // runs up to its first wait
    --d.routinesRunning;
    // Only appends happen while it runs, so the index still names this slot.
    d.afterResume(index);
    return handle;
}

void World::stopRoutine(RoutineHandle handle) {
    if (!handle) return;
    for (auto& s : impl_->routines)
        if (s.id == handle.id) {
            impl_->stopSlot(s);
            return;
        }
}

void World::stopRoutinesOf(const Component& owner) {
    for (auto& s : impl_->routines)
        if (s.owner == &owner) impl_->stopSlot(s);
}

std::size_t World::routineCount() const {
    return static_cast<std::size_t>(
        std::count_if(impl_->routines.begin(), impl_->routines.end(), [](const Impl::RoutineSlot& s) { return !s.dead && !s.stopRequested; }));
}

// --- notifications from objects and components ------------------------------------------------

void World::componentAdded(Component& c) {
    impl_->assignCreationIndex(c);
    if (c.object_ && c.object_->attached_) impl_->createOne(c.shared_from_this());
}

void World::objectActivated(SceneObject& o) {
    auto lease = impl_->scratchComponents.take();
    impl_->collectComponents(o, lease.list, true);
    impl_->createComponents(lease.list);
}

void World::objectDeactivated(SceneObject& o) {
    auto lease = impl_->scratchComponents.take();
    impl_->collectComponents(o, lease.list, false);
    for (auto& c : lease.list) impl_->refreshLive(*c);
}

void World::componentEnabledChanged(Component& c) { impl_->refreshLive(c); }

} // namespace engine
