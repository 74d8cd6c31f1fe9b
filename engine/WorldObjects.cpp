// The world's objects: placing trees in the hierarchy, spawns and copies, destroy requests and
// lookups by path or tag. The frame loop and the component steps are in World.cpp.

#include "engine/Log.h"
#include "engine/SceneBuilder.h"
#include "engine/TemplateCopies.h"
#include "engine/World.h"
#include "engine/WorldImpl.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
/// Live copies: maps originals inside the copied tree to their copies. Two sorted lists
/// (filled while the tree is copied, sorted once before the fields are): no allocation per node.
class TreeCloneContext final : public CloneContext {
public:
    // Pairs of original and copy, keyed by the original's address. They are appended in tree
    // order, so map() gives right answers only after sort(): its lookup is a binary search.
    std::vector<std::pair<const SceneObject*, SceneObject*>> objects;
    std::vector<std::pair<const Component*, Component*>> components;
    void sort() {
        std::sort(objects.begin(), objects.end());
        std::sort(components.begin(), components.end());
    }
    SceneObject* map(SceneObject* original) override { return find(objects, original); }
    Component* map(Component* original) override { return find(components, original); }

private:
    // An object outside the copied tree has no pair and comes back as itself, and so does null. A
    // copied component that refers to its own child thus gets the child's copy, while one that
    // refers to an object elsewhere in the scene goes on sharing it.
    template <class T> static T* find(const std::vector<std::pair<const T*, T*>>& list, T* original) {
        auto it = std::lower_bound(list.begin(), list.end(), original, [](const auto& p, const T* o) { return p.first < o; });
        return it != list.end() && it->first == original ? it->second : original;
    }
};

// Adds to the caller's counters, which must start at zero. Destroyed children and components are
// counted although cloneTree skips them, so the totals are upper bounds, good for reserving space
// but not as exact sizes.
void countTree(const SceneObject& o, std::size_t& objects, std::size_t& components) {
    ++objects;
    components += o.components().size();
    for (std::size_t i = 0; i < o.transform().childCount(); ++i) countTree(o.transform().child(i).object(), objects, components);
}
} // namespace

// =====================================================================================
// Impl: hierarchy
// =====================================================================================

void World::Impl::markAttached(SceneObject& root, bool attached) {
    root.attached_ = attached;
    for (auto& child : root.transform_.children_) markAttached(*child, attached);
}

// The caller fills in fields and pose first, because creation steps may run before this returns.
// `components` must hold the components of the new tree; they are not gathered here.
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
    // Under a parent that is not attached itself, the tree stays unattached and its components get
    // no creation steps yet. reparent() makes up for that when it later moves the tree to an
    // attached place.
    markAttached(*root, parent ? parent->owner_.attached_ : true);
    if (root->attached_) createComponents(components);
}

// Null means that `o` is not a root, or is part of a tree that has not been put in the world.
std::vector<std::shared_ptr<SceneObject>>* World::Impl::rootListOf(const SceneObject& o) {
    for (auto* list : {&sceneRoots, &keptRoots})
        for (auto& r : *list)
            if (r.get() == &o) return list;
    return nullptr;
}

// The place among the live roots of its own list; counting starts again at 0 for the kept roots.
// With scene roots A, B (destroyed) and C, C has index 1. An object that is in neither list gives
// -1.
int World::Impl::rootIndex(const SceneObject& o) const {
    // Destroyed roots wait in the lists for the end of processDestroys: they hold no place.
    for (auto* list : {&sceneRoots, &keptRoots}) {
        int at = 0;
        for (auto& r : *list) {
            if (r.get() == &o) return at;
            if (!r->destroyed_) ++at;
        }
    }
    return -1;
}

bool World::Impl::isKeptRoot(const SceneObject& root) const { return root.keptAcrossLoads_; }

// Removes the object from the list that owns it and returns that ownership. The returned pointer
// may be the last one, so dropping it can free the object. parent_ still names the old parent
// afterwards; the caller has to set it.
std::shared_ptr<SceneObject> World::Impl::takeOut(SceneObject& o) {
    std::vector<std::shared_ptr<SceneObject>>* list = o.transform_.parent_ ? &o.transform_.parent_->children_ : rootListOf(o);
    if (list) {
        auto it = std::find_if(list->begin(), list->end(), [&](auto& p) { return p.get() == &o; });
        if (it != list->end()) {
            // Copied before the erase, which would otherwise release what may be the only owner.
            auto self = *it;
            list->erase(it);
            return self;
        }
    }
    // In no list, as with a tree still being built: ownership is shared with whoever holds it now.
    return o.shared_from_this();
}

// Moves an object with its subtree to the end of the new parent's children, or to the end of a
// root list when `newParent` is null. The old state is read first, then the links and local values
// change, and component steps come last, so that user code sees the finished hierarchy.
bool World::Impl::reparent(SceneObject& o, Transform* newParent, bool keepWorld) {
    Transform& t = o.transform_;
    const bool wasActive = o.activeInHierarchy();
    const bool wasAttached = o.attached_;
    const bool rootWasKept = t.root().owner_.keptAcrossLoads_;
    // The world pose depends on the old parent chain, so it has to be read before takeOut() and
    // the change of parent_.
    Vec3 wp = t.position();
    Quat wr = t.rotation();
    Vec3 ws = t.lossyScale();

    auto self = takeOut(o);
    // A child does not carry the kept flag; its root's flag decides. It is set again below if the
    // object becomes a root.
    o.keptAcrossLoads_ = false;
    t.parent_ = newParent;
    // Makes the remembered activeInHierarchy answers stale. Without it, the question asked further
    // down could still get the answer from under the old parent.
    ++activeEpoch;
    if (newParent) {
        newParent->children_.push_back(self);
    } else {
        // A root again: it stays with the scene (or the kept objects) it was part of.
        o.keptAcrossLoads_ = rootWasKept;
        (rootWasKept ? keptRoots : sceneRoots).push_back(self);
    }
    // Without keepWorld the local values stay as they are, so the object moves along with its new
    // parent's frame.
    if (keepWorld) {
        if (newParent) {
            t.localPosition_ = newParent->inverseTransformPoint(wp);
            t.localRotation_ = glm::normalize(glm::inverse(newParent->rotation()) * wr);
            Vec3 ps = newParent->lossyScale();
            // A parent scale of about zero cannot be divided out, so the world value is kept as
            // the local one. World scale 4 under a parent scale of 2 gives 2; world scale 3 under
            // 0 gives 3 rather than infinity.
            auto safeDiv = [](float a, float b) { return std::abs(b) > 1e-12f ? a / b : a; };
            t.localScale_ = Vec3(safeDiv(ws.x, ps.x), safeDiv(ws.y, ps.y), safeDiv(ws.z, ps.z));
        } else {
            t.localPosition_ = wp;
            t.localRotation_ = wr;
            t.localScale_ = ws;
        }
    }
    t.markDirty();

    // Becoming a root does not change whether the tree is attached; going under a parent takes
    // over the parent's state.
    const bool nowAttached = newParent ? newParent->owner_.attached_ : wasAttached;
    if (nowAttached != wasAttached) markAttached(o, nowAttached);
    // Unattached trees get no component steps, and a destroyed object must not be brought to life
    // again.
    if (!nowAttached || o.destroyed_) return true;
    const bool nowActive = o.activeInHierarchy();
    // Steps are due only when the tree has just been attached or its active state flipped. A move
    // between two active parents disables and enables nothing.
    if (!wasAttached || wasActive != nowActive) {
        std::vector<std::shared_ptr<Component>> list;
        // Becoming active, only the active components are wanted. Becoming inactive, nothing under
        // `o` counts as active any more, so all are collected for refreshLive() to report the ones
        // that were live.
        collectComponents(o, list, nowActive);
        if (nowActive)
            createComponents(list);
        else
            for (auto& c : list) refreshLive(*c);
    }
    return true;
}

// --- objects -----------------------------------------------------------------------------

SceneObject& World::createObject(std::string name, Transform* parent) {
    // The new object has no components, so attaching it runs no steps. The parent's child list or
    // the scene roots own it; the caller gets only a reference.
    auto o = std::make_shared<SceneObject>(*this, std::move(name));
    std::vector<std::shared_ptr<Component>> none;
    impl_->attachTree(o, parent, none);
    return *o;
}

SceneObject& World::spawn(const Template& tmpl, const Vec3& position, const Quat& rotation, Transform* parent) {
    Impl& d = *impl_;
    // The lease has to last until attachTree() returns: creation steps may spawn again, and a
    // nested spawn then takes the next scratch list instead of this one.
    auto components = d.scratchComponents.take();
    std::shared_ptr<SceneObject> root = d.copies.spawn(tmpl, components.list);
    // Place before the creation steps run, so they see the final position.
    Impl::placeRoot(*root, parent, position, rotation);
    d.attachTree(root, parent, components.list);
    return *root;
}

void World::reserveCopies(const Template& tmpl, std::size_t count) { impl_->copies.reserve(tmpl, count); }

void World::reserveCopiesOverFrames(const Template& tmpl, std::size_t count) {
    impl_->copies.reserveOverFrames(tmpl, count, time_.frameCount_ + 1);
}

void World::refillPools() { impl_->copies.refill(); }

// The authored position is passed as a world position even when there is a parent. Authored at (1,
// 0, 0) under an unrotated, unscaled parent at (10, 0, 0), the copy gets the local position (-9,
// 0, 0).
SceneObject& World::spawn(const Template& tmpl, Transform* parent) { return spawn(tmpl, tmpl.position(), tmpl.rotation(), parent); }

// Converts against the parent's present pose although the root is not linked to it yet. The root's
// own scale is left alone, so a scaled parent also scales the copy.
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

// The field list of `src` is applied to both sides, so `dst` must be of the same class. With a
// TreeCloneContext, sort() must have run before.
void World::Impl::copyFields(Component& dst, const Component& src, CloneContext& ctx, const SceneObject& copied) {
    for (const FieldInfo* f : src.classInfo().allFields()) {
        // Guarded field by field: after a failure the remaining fields are still copied, and the
        // spawn goes on.
        try {
            f->copy(dst, src, ctx);
        } catch (const std::exception& e) {
            log::error("copy of '" + copied.path() + "': field " + src.classInfo().name() + "." + f->name + " was not copied: " + e.what());
        }
    }
}

namespace {
std::shared_ptr<SceneObject> cloneTree(World& world, const SceneObject& src, TreeCloneContext& ctx,
                                       std::vector<std::pair<const Component*, std::shared_ptr<Component>>>& pairs, World::Impl& impl);
} // namespace

// Tries a pooled copy first and otherwise clones the tree in two passes: cloneTree() makes all
// objects and components, then copyFields() fills them. A field may refer to an object further on
// in the tree, whose copy has to exist before the reference can be mapped.
SceneObject& World::spawn(const SceneObject& original, const Vec3& position, const Quat& rotation, Transform* parent) {
    Impl& d = *impl_;
    {
        // A copy of a template's copy: a waiting copy of that template takes the live values.
        auto components = d.scratchComponents.take();
        // Null means no pooled copy can serve. The block then ends and gives the scratch list back
        // before the long way begins.
        if (std::shared_ptr<SceneObject> root = d.copies.copyOf(original, components.list)) {
            Impl::placeRoot(*root, parent, position, rotation);
            d.attachTree(root, parent, components.list);
            return *root;
        }
    }
    TreeCloneContext ctx;
    std::vector<std::pair<const Component*, std::shared_ptr<Component>>> pairs;
    std::size_t objectCount = 0, componentCount = 0;
    countTree(original, objectCount, componentCount);
    ctx.objects.reserve(objectCount);
    ctx.components.reserve(componentCount);
    pairs.reserve(componentCount);
    auto root = cloneTree(*this, original, ctx, pairs, d);
    d.copies.copiedLongWay(*root, original);
    ctx.sort();
    // Pairs are in tree order, parents before children, and both ends are known to be of one
    // class, since cloneTree() made each copy from the original's class.
    for (auto& [src, dst] : pairs) Impl::copyFields(*dst, *src, ctx, original);
    std::vector<std::shared_ptr<Component>> comps;
    comps.reserve(pairs.size());
    for (auto& p : pairs) comps.push_back(p.second);
    Impl::placeRoot(*root, parent, position, rotation);
    // Fields and pose are final by now, so creation steps see the copied values and the right
    // place.
    d.attachTree(root, parent, comps);
    return *root;
}

namespace {
// Copies name, tag, layer, local pose and active flag, and makes the components without their
// field values. Nothing is attached, so no steps run. An object's components are adopted before
// its children's and so get lower creation indexes: at equal run order the parent's steps come
// first.
std::shared_ptr<SceneObject> cloneTree(World& world, const SceneObject& src, TreeCloneContext& ctx,
                                       std::vector<std::pair<const Component*, std::shared_ptr<Component>>>& pairs, World::Impl& impl) {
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
        // A destroyed component gets no copy and no pair, so map() returns the original for a
        // reference to it.
        if (c->destroyed()) continue;
        auto made = std::dynamic_pointer_cast<Component>(c->classInfo().create());
        // Also null when the class makes something that is not a Component. Only this component is
        // left out; the object and its other components are still copied.
        if (!made) {
            log::error("copy of '" + src.path() + "': " + c->classInfo().name() + " cannot be created and was left out");
            continue;
        }
        impl.adoptComponent(*copy, made, *c);
        // The context serves lookups and gets sorted by address; `pairs` keeps tree order and owns
        // the new components until they are attached.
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

// Only queues the request; the object stays in the hierarchy until the queue is processed. Asking
// twice before then queues two entries, since only destroyed_ stops a request here.
void World::destroy(SceneObject& object, double delay) {
    if (object.destroyed_) return;
    object.destroyRequested_ = true;
    Impl::PendingDestroy p;
    // Held weakly, so a waiting request does not keep the object's memory alive.
    p.object = object.weak_from_this();
    p.generation = object.generation();
    // Written so that zero, negative and NaN delays all mean the end of this frame. At game time
    // 10, a delay of 2 is due at 12, while a delay of -1 counts as none.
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
    // The defaults of PendingDestroy apply: no delay, due at the end of the frame.
    impl_->destroys.push_back(std::move(p));
}

void World::keepAcrossLoads(SceneObject& object) {
    SceneObject& root = object.transform().root().object();
    if (root.keptAcrossLoads_ || root.destroyed_) return;
    Impl& d = *impl_;
    auto it = std::find_if(d.sceneRoots.begin(), d.sceneRoots.end(), [&](auto& p) { return p.get() == &root; });
    // A root that is not among the scene's, as in a tree still being built, is left as it was and
    // does not become kept.
    if (it == d.sceneRoots.end()) return;
    auto self = *it;
    d.sceneRoots.erase(it);
    root.keptAcrossLoads_ = true;
    d.keptRoots.push_back(std::move(self));
}

// A snapshot that skips destroyed roots; objects added or removed later do not change it.
std::vector<SceneObject*> World::roots() const {
    std::vector<SceneObject*> out;
    out.reserve(impl_->sceneRoots.size() + impl_->keptRoots.size());
    for (auto* list : {&impl_->sceneRoots, &impl_->keptRoots})
        for (auto& r : *list)
            if (!r->destroyed_) out.push_back(r.get());
    return out;
}

std::size_t World::rootSlots() const { return impl_->sceneRoots.size() + impl_->keptRoots.size(); }

// `i` must be below rootSlots(). With 3 scene roots, slot 4 is the second kept one. Destroyed
// roots keep their slot, so a scan must expect null in the middle.
SceneObject* World::rootSlot(std::size_t i) const {
    const auto& scene = impl_->sceneRoots;
    SceneObject* r = i < scene.size() ? scene[i].get() : impl_->keptRoots[i - scene.size()].get();
    return r->destroyed_ ? nullptr : r;
}

// Inactive objects are found too, unlike in findObjectWithTag(). For "/Root/Child/Leaf" the
// leading slash is dropped, "Root" picks the root, and "Child/Leaf" is looked up below it.
SceneObject* World::findObject(std::string_view path) const {
    while (!path.empty() && path.front() == '/') path.remove_prefix(1);
    std::size_t slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    for (auto* list : {&impl_->sceneRoots, &impl_->keptRoots})
        for (auto& r : *list) {
            if (r->destroyed_ || r->name_ != first) continue;
            if (slash == std::string_view::npos) return r.get();
            // Root names may repeat: when this root lacks the rest of the path, the search goes on
            // with the next root of that name.
            if (Transform* t = r->transform_.find(path.substr(slash + 1))) return &t->object();
        }
    return nullptr;
}

namespace {
// An inactive object ends the search of its whole subtree. Starting from a root, checking
// activeSelf at each level therefore amounts to being active in the hierarchy. A parent is matched
// before its children.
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

} // namespace engine
