/*
 * Runs a world frame by frame and carries its components through creation, enabling, first run,
 * repeated steps and destruction. New components wait in a fresh list until mergeFresh sorts them
 * into the owning steppers list; updatePasses then keeps raw pointers to the live ones in the
 * physics and frame passes. Destroying only marks and runs the last steps, and compact lets go of
 * the dead later. The iterating and frameDepth counters, shared by nearly all of this, hold back
 * merging, compacting and freeing while a walk or component code may still be on the stack.
 */
#include "engine/World.h"

#include "engine/Log.h"
#include "engine/SceneBuilder.h"
#include "engine/TemplateCopies.h"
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
constexpr double kWaitTolerance = 1e-6; // so delays written in float do not slip a frame
// With a step of 0.02, an accumulator at 0.01999995 still runs its step in this frame instead of
// slipping to the next through rounding.
constexpr double kStepTolerance = 1e-7;

// The last level has just been freed: hand the heap's free pages back to the system, so that
// a long session's resident size follows what is live, not the busiest level played so far.
void releaseFreeHeap() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

// The newest world is at the back and is the current one; when it goes, the one made before it is
// current again.
std::vector<World*>& worldStack() {
    static std::vector<World*> stack;
    return stack;
}

} // namespace

// =====================================================================================
// Impl: components
// =====================================================================================

bool World::Impl::runsBefore(const Component* a, const Component* b) {
    // This order is shared by steppers, waitingFirstRun and the pass lists, whose binary searches
    // depend on it: a lower run order first, then the older component.
    int oa = a->classInfo().runOrder(), ob = b->classInfo().runOrder();
    if (oa != ob) return oa < ob;
    return a->creationIndex_ < b->creationIndex_;
}

void World::Impl::logStepError(const Component& c, const char* step, const char* what) {
    std::string where = c.object_ ? c.object_->path() : std::string("?");
    log::error(c.classInfo().name() + " on '" + where + "': " + step + " failed: " + what);
}

// A step that throws is logged and the walk goes on with the next component. The callers rely on
// this: they raise and lower iterating, or push and pop a cursor, by plain statements that an
// escaping exception would skip.
#define IRONROAD_GUARDED_STEP(component, stepName, call)                     \
    try {                                                                    \
        call;                                                                \
    } catch (const std::exception& e) {                                      \
        World::Impl::logStepError(component, stepName, e.what());            \
    } catch (...) {                                                          \
        World::Impl::logStepError(component, stepName, "unknown exception"); \
    }

void World::Impl::StepList::walk(const char* stepName, void (Component::*step)()) {
    // The cursor is registered so that inserts and erases during the walk move it with them.
    std::ptrdiff_t i = 0;
    cursors.push_back(&i);
    for (; i < static_cast<std::ptrdiff_t>(items.size()); ++i) {
        Component& c = *items[static_cast<std::size_t>(i)];
        IRONROAD_GUARDED_STEP(c, stepName, (c.*step)());
    }
    // Walks can nest, and the inner one ends first, so the last cursor is this walk's own.
    cursors.pop_back();
}

void World::Impl::StepList::insert(Component* c) {
    auto pos = std::upper_bound(items.begin(), items.end(), c, [](const Component* a, const Component* b) { return runsBefore(a, b); });
    const std::ptrdiff_t at = pos - items.begin();
    items.insert(pos, c);
    // The component now running must not run twice. With the cursor at 3, an insert at 3 or before
    // pushes it to 4, and the cursor follows; an insert at 5 leaves the cursor alone and is
    // reached later in this same walk.
    for (std::ptrdiff_t* cursor : cursors)
        if (at <= *cursor) ++*cursor;
}

void World::Impl::StepList::erase(Component* c) {
    auto pos = std::lower_bound(items.begin(), items.end(), c, [](const Component* a, const Component* b) { return runsBefore(a, b); });
    // The binary search misses when the component no longer sits where the order puts it, so a
    // plain search follows before giving up.
    if (pos == items.end() || *pos != c) pos = std::find(items.begin(), items.end(), c);
    if (pos == items.end()) return;
    const std::ptrdiff_t at = pos - items.begin();
    items.erase(pos);
    // Steps back so that the loop's increment lands on the component after the erased one. Erasing
    // item 0 while it runs takes the cursor to -1 and then to 0 again, which is why cursors are
    // signed.
    for (std::ptrdiff_t* cursor : cursors)
        if (at <= *cursor) --*cursor;
}

void World::Impl::updatePasses(Component& c) {
    // A component gets repeated steps only once its first run is behind it. The two flags record
    // which lists hold it, so calling this again without a change neither inserts it twice nor
    // searches for it.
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
    bool live = c.created_ && !c.destroyed_ && c.enabled_ && c.object_ && c.object_->attached_ && !c.object_->destroyed_ &&
                c.object_->activeInHierarchy();
    if (live == c.wasLive_) return;
    // Recorded before the step runs, so an enabled step that switches its own component off comes
    // back in here, sees a real change and gets its disabled step, while a call that changes
    // nothing stops above.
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
    // Under an inactive object the component stays uncreated until objectActivated collects it.
    // Its own enabled flag is not asked here: a disabled component gets its created step but no
    // enabled step.
    if (!c->object_->activeInHierarchy()) return;
    // Set ahead of the created step, which may activate objects or add components and so lead back
    // here; the step still runs once.
    c->created_ = true;
    fresh.push_back(c);
    IRONROAD_GUARDED_STEP(*c, "created step", c->onCreated());
    refreshLive(*c);
}

void World::Impl::createComponents(std::vector<std::shared_ptr<Component>>& list) {
    // Creation indexes are unique, so the order is total and a plain sort is stable (and, unlike
    // std::stable_sort, needs no buffer).
    std::sort(list.begin(), list.end(), [](auto& a, auto& b) { return runsBefore(a.get(), b.get()); });
    // Each component has its created and enabled steps before the next one is touched, so an
    // earlier one in run order is ready when a later one looks for it.
    for (auto& c : list) {
        if (!c->created_)
            createOne(c);
        else
            refreshLive(*c);
    }
}

void World::Impl::mergeFresh() {
    // The lists are walked by index, and an insert in the middle of a walk would shift them. The
    // new components stay in fresh until the walk is over.
    if (iterating > 0 || fresh.empty()) return;
    for (auto& c : fresh) {
        if (c->destroyed_) continue;
        auto pos = std::upper_bound(
            steppers.begin(), steppers.end(), c,
            [](const std::shared_ptr<Component>& a, const std::shared_ptr<Component>& b) { return runsBefore(a.get(), b.get()); });
        if (!c->firstRunDone_) {
            // Goes before the insert into steppers, because that one moves the pointer out of c
            // and leaves it null.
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
    // These are raw pointers, so they go first: the two lists below may hold the last owner of a
    // component, and its flag could not be read after that.
    std::erase_if(waitingFirstRun, [](const Component* c) { return c->destroyed_; });
    std::erase_if(steppers, [](const std::shared_ptr<Component>& c) { return c->destroyed_; });
    std::erase_if(fresh, [](const std::shared_ptr<Component>& c) { return c->destroyed_; });
    needCompact = false;
}

void World::Impl::collectComponents(SceneObject& root, std::vector<std::shared_ptr<Component>>& out, bool activeOnly) {
    // An inactive object hides its whole subtree, active children included, since none of them is
    // active in the hierarchy.
    if (activeOnly && !root.active_) return;
    for (auto& c : root.components_) out.push_back(c);
    for (auto& child : root.transform_.children_) collectComponents(*child, out, activeOnly);
}

// =====================================================================================
// Impl: destroying
// =====================================================================================

void World::Impl::teardownComponent(Component& c) {
    if (c.destroyed_) return;
    world.stopRoutinesOf(c);
    const bool wasLive = c.wasLive_;
    c.wasLive_ = false;
    // The flags are set before any step is called, so a disabled or destroyed step that destroys
    // the component again returns at the top. wasLive keeps the old state to tell whether a
    // disabled step is owed.
    c.destroyed_ = true;
    c.destroyRequested_ = true;
    needCompact = true;
    // With destroyed_ set this takes the component out of both passes, whose raw pointers must not
    // outlive it.
    updatePasses(c);
    if (wasLive) IRONROAD_GUARDED_STEP(c, "disabled step", c.onDisabled());
    if (c.created_) IRONROAD_GUARDED_STEP(c, "destroyed step", c.onDestroyed());
    world.stopRoutinesOf(c); // in case the steps above started one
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
        // The whole tree is marked before the first component step runs, so those steps already
        // see every object in it as gone. A subtree destroyed earlier is skipped, and its steps do
        // not come twice.
        o->destroyed_ = true;
        o->destroyRequested_ = true;
        objects.push_back(o);
        // Pushed in reverse because the stack gives back the last one first: children A, B go in
        // as B, A and come out as A, B.
        for (auto it = o->transform_.children_.rbegin(); it != o->transform_.children_.rend(); ++it) stack.push_back(it->get());
    }
    // Shared pointers are gathered up front, so a step that changes a component list neither
    // disturbs the loop nor frees a component still to be torn down.
    for (SceneObject* o : objects)
        for (auto& c : o->components_) comps.push_back(c);
    for (auto& c : comps) teardownComponent(*c);
}

void World::Impl::unloadRoots(std::vector<std::shared_ptr<SceneObject>> roots) {
    for (auto& r : roots) destroyTree(*r);
    // Template copies still alive at an unload wait in their pools like destroyed ones, so the
    // next level's enemies and road take the last level's.
    for (auto& r : roots)
        if (r->poolKey_) copies.returning(std::move(r));
    if (frameDepth > 0 || iterating > 0) {
        // Component code may be on the stack: free the trees when the frame ends.
        for (auto& r : roots)
            if (r) graveyard.push_back(std::move(r));
    } else {
        // The steppers must drop their dead components first, as a copy goes back to its pool only
        // when nothing outside its tree owns a part of it.
        compact();
        copies.returnCopies();
    }
}

void World::Impl::processDestroys() {
    // Delays run on scaled time, so they stand still while the world is paused.
    const double now = world.time_.now_;
    bool sweepRoots = false;
    // Walked by index with the size read again each turn, so requests added by a destroyed step
    // are looked at in this same pass. Finished entries are only marked, and are erased after the
    // loop.
    for (std::size_t i = 0; i < destroys.size(); ++i) {
        if (destroys[i].done) continue;
        // A destroy due at 5.0 is taken at 4.9999995, since the gap is below the tolerance.
        // End-of-frame requests ignore the due time.
        if (!destroys[i].endOfFrame && now + kWaitTolerance < destroys[i].due) continue;
        destroys[i].done = true;
        auto object = destroys[i].object.lock();
        auto component = destroys[i].component.lock();
        if (object) {
            // A recycled copy lives at the same address under a newer generation, so the weak
            // pointer alone would let an old request kill the new object.
            if (object->destroyed_ || object->generation() != destroys[i].generation) continue;
            // A root stays in its list, destroyed (every walk of the roots skips those), until
            // the sweep below takes all of this pass's out at once: one by one is quadratic
            // when many die in a frame.
            std::shared_ptr<SceneObject> keep = object->transform_.parent_ ? takeOut(*object) : object;
            if (!object->transform_.parent_) sweepRoots = true;
            destroyTree(*object);
            if (object->poolKey_) copies.returning(std::move(keep));
        } else if (component) {
            if (component->destroyed_ || component->generation() != destroys[i].generation) continue;
            teardownComponent(*component);
            if (component->object_) std::erase(component->object_->components_, component);
        }
    }
    std::erase_if(destroys, [](const PendingDestroy& d) { return d.done; });
    if (sweepRoots) {
        // Stable: the roots' order is their walking order.
        for (auto* list : {&sceneRoots, &keptRoots})
            std::erase_if(*list, [](const std::shared_ptr<SceneObject>& r) { return r->destroyed_; });
    }
    compact();
    copies.returnCopies();
}

// =====================================================================================
// World
// =====================================================================================

World::Impl::Impl(World& w) : world(w), copiesPtr(std::make_unique<TemplateCopies>(*this)), copies(*copiesPtr) {}

// Defined here, where TemplateCopies is a complete type, as the unique_ptr that owns it needs to
// delete it.
World::Impl::~Impl() = default;

World::World(WorldConfig config)
    : config_(std::move(config)), assets_(std::make_unique<Assets>(config_.assetsDir)), impl_(std::make_unique<Impl>(*this)) {
    registerCoreTypes();
    time_.setFixedStep(config_.fixedStep);
    if (!config_.dataDir.empty()) settings_.open(config_.dataDir / "settings.sqlite3");
    // Comes last, so a constructor that throws leaves no dead world on the stack.
    worldStack().push_back(this);
}

World::~World() {
    // Runs while the modules still exist and this world is still on the stack, since the
    // components' last steps may use either.
    clear();
    modulesClosing_ = true; // a module's destructor may look up the others: no remembered answers
    moduleLookups_.clear();
    while (!modules_.empty()) modules_.pop_back(); // last added goes first
    std::erase(worldStack(), this);
}

World& World::current() {
    if (worldStack().empty()) throw std::logic_error("no World exists");
    return *worldStack().back();
}

World* World::currentOrNull() { return worldStack().empty() ? nullptr : worldStack().back(); }

void World::clear() {
    Impl& d = *impl_;
    // The lists are moved out before any step runs, so steps that look at or change the roots do
    // not touch the vectors being walked.
    auto scene = std::move(d.sceneRoots);
    auto kept = std::move(d.keptRoots);
    d.sceneRoots.clear();
    d.keptRoots.clear();
    d.unloadRoots(std::move(scene));
    d.unloadRoots(std::move(kept));
    d.scheduler.clear();
    d.destroys.clear();
    d.requestedScene = -1;
    // Has to follow the unloads, which hand living copies back to the pools.
    d.copies.clear();
    // Inside a frame or a walk this is left to the end of runFrame, since the component that
    // called clear may still be running.
    if (d.frameDepth == 0 && d.iterating == 0) {
        d.compact();
        d.graveyard.clear();
    }
}

// --- continuations -------------------------------------------------------------------------

void World::afterFrame(std::function<void()> fn) { impl_->scheduler.afterFrame(std::move(fn)); }

void World::afterRealDelay(double seconds, std::function<void()> fn) { impl_->scheduler.afterRealDelay(seconds, std::move(fn)); }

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
    if (!(realDelta > 0)) realDelta = 0; // also NaN
    // Added before the clamp: a stall of 2 s moves this clock by 2 and realNow_ by 0.25. An
    // infinite delta is left out here and clamped below.
    if (std::isfinite(realDelta)) time_.uncappedRealNow_ += realDelta;
    if (realDelta > kMaxFrame) realDelta = kMaxFrame;
    // Read once, so a step that pauses or resumes the world takes effect from the next frame and
    // not halfway through this one.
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
    // A step of 0.02 gives 12.5, rounded up to 13. The small subtraction keeps an exact ratio such
    // as 0.25 / 0.025 at 10 when the division lands a hair above it.
    const int maxSteps = std::max(1, static_cast<int>(std::ceil(kMaxFrame / time_.fixedStep_ - 1e-9)));
    int steps = 0;
    while (!paused && time_.accumulator_ + kStepTolerance >= time_.fixedStep_) {
        if (steps == maxSteps) {
            // Whole steps beyond the limit are dropped, or a slow frame would leave ever more work
            // to the next. At scale 4, a 0.25 s frame brings 1.0 s: 13 steps use 0.26, and of the
            // other 0.74 only a part smaller than one step is kept.
            time_.accumulator_ = std::fmod(time_.accumulator_, time_.fixedStep_);
            break;
        }
        ++steps;
        // Copied because a physics step may change the fixed step; the accumulator and the modules
        // must use the same length.
        const double step = time_.fixedStep_;
        time_.accumulator_ -= step;
        time_.inPhysicsStep_ = true;
        ++d.iterating;
        d.physicsPass.walk("physics step", &Component::onPhysicsStep);
        --d.iterating;
        for (auto& [type, m] : modules_) m->physicsStep(*this, static_cast<float>(step));
        time_.inPhysicsStep_ = false;
    }
    // The tolerance can start a step slightly early and leave the accumulator just below zero.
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
            // One that is not live stays in the list and gets its first run in a later round or
            // frame, once it is enabled.
            if (c.firstRunDone_ || !c.wasLive_) continue;
            c.firstRunDone_ = true;
            ran = true;
            // Joins the passes now, so its per-frame step follows in this same frame, after all
            // first runs, unless the world is paused. First runs themselves do not wait for a
            // pause to end.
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
    if (!paused) d.scheduler.resumeRoutines();
    // Continuations run in paused frames too, unlike the routines above.
    d.scheduler.runContinuations();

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
        // Cleared before the load, so a scene requested by the new scene's own steps is kept for
        // the next frame.
        d.requestedScene = -1;
        try {
            loaded = true;
            loadScene(index);
        } catch (const LoadError& e) {
            log::error(std::string("scene ") + std::to_string(index) + " could not be loaded: " + e.what());
            // Held back until the end of the frame, so that the modules' endFrame and the cleanup
            // still run before the caller sees the failure.
            loadFailure = std::current_exception();
        }
    }

    // 11. end of frame
    for (auto& [type, m] : modules_) m->endFrame(*this);
    d.compact();
    // Inside an outer walk compact has done nothing and the steppers still own the dead
    // components, so the copies wait for a later call.
    if (d.iterating == 0) d.copies.returnCopies();
    d.graveyard.clear();
    if (loaded && d.frameDepth == 1) releaseFreeHeap();
    if (d.copies.reserving() && d.frameDepth == 1) d.copies.reserveStep(time_.frameCount_);
    if (loadFailure) std::rethrow_exception(loadFailure);
}

template <class Call> void World::Impl::dispatchToLive(const char* stepName, Call&& call) {
    // Components created since the last merge get the call too. Those created by the call itself
    // stay in fresh, as iterating blocks the merge, and are not called.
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
    // The first argument tells the listener which event it is: false for focus, true for pause.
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
        // The first live component in run order that answers true takes the press. The walk goes
        // on, but no later one is asked.
        if (!taken) taken = ComponentSteps::back(c);
    });
    return taken;
}

// --- routines -------------------------------------------------------------------------------

RoutineHandle World::startRoutine(Component& owner, Routine routine) {
    auto h = routine.release();
    if (!h) return {};
    if (owner.destroyed_ || !owner.object_ || owner.object_->destroyed_) {
        // release() gave up the routine's ownership, so a coroutine that will not be started has
        // to be destroyed here.
        h.destroy();
        return {};
    }
    return impl_->scheduler.start(owner, h);
}

void World::stopRoutine(RoutineHandle handle) { impl_->scheduler.stop(handle); }

void World::stopRoutinesOf(const Component& owner) { impl_->scheduler.stopAllOf(owner); }

std::size_t World::routineCount() const { return impl_->scheduler.count(); }

// --- notifications from objects and components ------------------------------------------------

void World::componentAdded(Component& c) {
    // The index comes first, because creation sorts the component into lists by it. On an object
    // not yet attached, the created step waits.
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
    // Takes inactive subtrees as well; refreshLive does nothing for components that were not live.
    impl_->collectComponents(o, lease.list, false);
    for (auto& c : lease.list) impl_->refreshLive(*c);
}

void World::componentEnabledChanged(Component& c) { impl_->refreshLive(c); }

} // namespace engine
