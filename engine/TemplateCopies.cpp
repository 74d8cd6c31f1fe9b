#include "engine/TemplateCopies.h"

#include "engine/Log.h"
#include "engine/SceneBuilder.h"
#include "engine/WorldImpl.h"

#include <algorithm>

namespace engine {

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

void World::Impl::TemplateCopies::collectObjects(SceneObject& root, std::vector<SceneObject*>& out) {
    out.push_back(&root);
    for (auto& child : root.transform_.children_) collectObjects(*child, out);
}

bool World::Impl::TemplateCopies::sameShapeAndSoleOwner(const SceneObject& copy, const SceneObject& pristine) {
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

void World::Impl::TemplateCopies::nextGenerations(SceneObject& root) {
    World::nextGeneration(root);
    for (auto& c : root.components_) World::nextGeneration(*c);
    for (auto& child : root.transform_.children_) nextGenerations(*child);
}

World::Impl::TemplateCopies::Pool* World::Impl::TemplateCopies::poolFor(const Template& tmpl) {
    if (auto it = pools_.find(&tmpl); it != pools_.end()) return it->second->usable ? it->second.get() : nullptr;
    auto pool = std::make_unique<Pool>();
    pool->epoch = epoch_;
    // Only shared-owned templates (the assets' and their users'): the pool holds one, so its
    // address names it for as long as the pool lives.
    std::shared_ptr<const Template> owned = tmpl.weak_from_this().lock();
    if (owned) {
        try {
            SceneBuilder builder(impl_.world, &impl_.validatedTemplates);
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
    Pool* result = pool->usable ? pool.get() : nullptr;
    pools_.emplace(&tmpl, std::move(pool));
    return result;
}

void World::Impl::TemplateCopies::resetCopy(Pool& pool, SceneObject& root, std::vector<std::shared_ptr<Component>>& components) {
    auto objectsLease = impl_.scratchObjects.take();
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
        ++t.version_; // kept rising: a reader that saw the old copy sees a change
        for (auto& c : o.components_) components.push_back(c);
    }
    ++impl_.activeEpoch; // the active flags were written directly: remembered answers are stale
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

void World::Impl::TemplateCopies::asJustBuilt(SceneObject& o, const SceneObject& like) {
    o.name_ = like.name_;
    o.tag_ = like.tag_;
    o.layer_ = like.layer_;
    o.active_ = like.active_;
    o.destroyRequested_ = false;
    o.keptAcrossLoads_ = false;
    o.attached_ = false;
    o.destroyed_ = false;
}

void World::Impl::TemplateCopies::asJustBuilt(Component& c, SceneObject* owner, bool enabled) {
    c.object_ = owner;
    c.enabled_ = enabled;
    c.created_ = false;
    c.firstRunDone_ = false;
    c.destroyed_ = false;
    c.destroyRequested_ = false;
    c.wasLive_ = false;
    c.inFramePass_ = false;
    c.inPhysicsPass_ = false;
    impl_.assignCreationIndex(c);
}

bool World::Impl::TemplateCopies::sameShapeLive(const SceneObject& source, const SceneObject& pristine) {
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

World::Impl::TemplateCopies::Pool* World::Impl::TemplateCopies::poolOf(const SceneObject& root) {
    if (!root.poolKey_) return nullptr;
    auto it = pools_.find(root.poolKey_);
    if (it == pools_.end() || !it->second->usable || it->second->epoch != root.poolEpoch_) return nullptr;
    return it->second.get();
}

std::shared_ptr<SceneObject> World::Impl::TemplateCopies::spawn(const Template& tmpl, std::vector<std::shared_ptr<Component>>& components) {
    std::shared_ptr<SceneObject> root;
    Pool* pool = poolFor(tmpl);
    if (pool) handedOut(*pool);
    if (pool && !pool->free.empty()) {
        root = std::move(pool->free.back());
        pool->free.pop_back();
        resetCopy(*pool, *root, components);
    } else {
        SceneBuilder builder(impl_.world, &impl_.validatedTemplates);
        root = builder.buildTemplate(tmpl);
        components = std::move(builder.components());
        if (pool) {
            root->poolKey_ = &tmpl;
            root->poolEpoch_ = pool->epoch;
        }
    }
    return root;
}

std::shared_ptr<SceneObject> World::Impl::TemplateCopies::copyOf(const SceneObject& original,
                                                                 std::vector<std::shared_ptr<Component>>& components) {
    Pool* pool = poolOf(original);
    if (!pool || pool->free.empty()) return nullptr;
    // Objects or components added or destroyed since it was placed: copied the long way.
    if (!sameShapeLive(original, *pool->pristine)) return nullptr;
    std::shared_ptr<SceneObject> root = std::move(pool->free.back());
    pool->free.pop_back();
    handedOut(*pool);
    resetFromLive(*pool, *root, original, components);
    return root;
}

void World::Impl::TemplateCopies::copiedLongWay(SceneObject& copy, const SceneObject& original) {
    // Still the template's copy (the pool checks the shape when it comes back).
    copy.poolKey_ = original.poolKey_;
    copy.poolEpoch_ = original.poolEpoch_;
    if (Pool* pool = poolOf(original)) handedOut(*pool);
}

void World::Impl::TemplateCopies::resetFromLive(Pool& pool, SceneObject& root, const SceneObject& source,
                                                std::vector<std::shared_ptr<Component>>& components) {
    auto objectsLease = impl_.scratchObjects.take();
    auto sourcesLease = impl_.scratchObjects.take();
    auto sourceComponentsLease = impl_.scratchRawComponents.take();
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
    ++impl_.activeEpoch;
    PoolCloneContext ctx(sources, objects, sourceComponents, components);
    for (std::size_t i = 0; i < components.size(); ++i) {
        Component& c = *components[i];
        const Component& s = *sourceComponents[i];
        SceneObject* owner = c.object_;
        // What no field holds starts as in a new instance (the pristine copy's is that), and
        // every field takes the live value, as a copy built the long way does.
        c.classInfo().assigner()(c, *pool.pristineComponents[i]);
        asJustBuilt(c, owner, s.enabled_);
        World::Impl::copyFields(c, s, ctx, source);
    }
}

void World::Impl::TemplateCopies::returnCopies() {
    for (auto& root : returning_) {
        Pool* found = poolOf(*root);
        if (!found || found->free.size() >= std::max(kMaxFreeCopies, found->mostOut)) continue;
        Pool& pool = *found;
        if (root.use_count() != 1 || !sameShapeAndSoleOwner(*root, *pool.pristine)) continue;
        nextGenerations(*root);
        root->transform_.parent_ = nullptr;
        pool.free.push_back(std::move(root));
        if (pool.out > 0) --pool.out;
    }
    returning_.clear(); // what was not taken back is freed here, as before pools
}

void World::Impl::TemplateCopies::clear() {
    returning_.clear();
    reserving_.clear();
    pools_.clear();
    ++epoch_;
}

void World::Impl::TemplateCopies::reserve(const Template& tmpl, std::size_t count) {
    Pool* pool = poolFor(tmpl);
    if (!pool) return;
    count = std::min(count, kMaxFreeCopies);
    while (pool->free.size() < count) buildSpare(tmpl, *pool);
}

void World::Impl::TemplateCopies::reserveOverFrames(const Template& tmpl, std::size_t count, std::uint64_t fromFrame) {
    std::shared_ptr<const Template> owned = tmpl.weak_from_this().lock(); // as pools need
    if (!owned || count == 0) return;
    reserving_.push_back({std::move(owned), std::min(count, kMaxFreeCopies), 0, fromFrame, false});
}

// One build a frame, the jobs taking turns: a pool's pristine copy first if it has none yet,
// then the copies that were missing when its job began (spawns meanwhile do not make it build
// more).
void World::Impl::TemplateCopies::reserveStep(std::uint64_t frame) {
    if (nextReserving_ >= reserving_.size()) nextReserving_ = 0;
    const std::size_t at = nextReserving_++;
    Reserving& job = reserving_[at];
    if (frame < job.fromFrame) return;
    const bool hadPool = pools_.count(job.tmpl.get()) != 0;
    Pool* pool = poolFor(*job.tmpl);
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
        reserving_.erase(reserving_.begin() + static_cast<std::ptrdiff_t>(at));
        nextReserving_ = at;
    }
}

void World::Impl::TemplateCopies::refill() {
    for (auto& [key, pool] : pools_) {
        if (!pool->usable) continue;
        // A quarter and one more than the most taken at once so far: the next level may be busier.
        // A template the last level did not spawn at all (another level's layout, say) keeps no
        // copies waiting: the memory goes back, and a level that needs it reserves again.
        const std::size_t want = !pool->handedSinceRefill ? 0 : std::min(pool->mostOut + pool->mostOut / 4 + 1, kMaxFreeCopies);
        if (pool->free.size() > want) pool->free.resize(want);
        while (pool->free.size() < want) buildSpare(*pool->tmpl, *pool);
        pool->out = 0;
        pool->handedSinceRefill = false;
    }
}

void World::Impl::TemplateCopies::buildSpare(const Template& tmpl, Pool& pool) {
    SceneBuilder builder(impl_.world, &impl_.validatedTemplates);
    std::shared_ptr<SceneObject> root = builder.buildTemplate(tmpl);
    root->poolKey_ = &tmpl;
    root->poolEpoch_ = pool.epoch;
    pool.free.push_back(std::move(root));
}

} // namespace engine
