/*
 * Keeps four tables under one key, the template's name: the description, the holder object, the
 * queue of free copies and the map of busy ones. InitPool checks and registers a description, then
 * CreatePool fills the queue through ExtendPool and PoolEnqueue. GetData moves a copy from the
 * front of the queue to the busy map, and Pool moves it back to the end by way of PoolEnqueue. A
 * copy's name leads back to its pool, so it must not be renamed while in use.
 */
#include "framework/pooling/PoolingSystem.h"

#include "engine/World.h"
#include "framework/Bootstrap.h"
#include "framework/pooling/PoolingData.h"

#include <algorithm>

namespace Vantrel {

namespace {
// Turns a missing world into a PoolingError that carries the operation's name, so callers can use
// the result without a check.
engine::World& world(const char* operation) {
    engine::World* w = engine::World::currentOrNull();
    if (!w) throw PoolingError(std::string("PoolingSystem.") + operation + ": there is no world to spawn in");
    return *w;
}
} // namespace

// Descriptions are handled one by one: if one is refused, the exception ends the loop, and the
// pools made before it stay.
void PoolingSystem::Init(const std::vector<std::shared_ptr<IPoolData>>& datas, int capacity) {
    if (capacity >= 1) baseCapacity = capacity;
    for (const auto& data : datas) InitPool(data);
}

// All checks on the description run before the first table is touched, so a refused one leaves no
// half-registered pool.
void PoolingSystem::InitPool(std::shared_ptr<IPoolData> data) {
    if (!data) throw PoolingError("PoolingSystem.InitPool: no pool description given");
    auto prefab = data->Prefab();
    if (!prefab) throw PoolingError("PoolingSystem.InitPool: the pool description has no template");
    const std::string key = prefab->name();
    // Returns before the component list is checked, so a second description with the same template
    // name is dropped silently even if its list is faulty.
    if (dataDictionary.count(key)) return;
    const auto& classes = data->Components();
    for (std::size_t i = 0; i < classes.size(); ++i) {
        if (!classes[i]) throw PoolingError("PoolingSystem.InitPool('" + key + "'): a listed component class is missing");
        if (!classes[i]->isA(engine::Component::staticClass()))
            throw PoolingError("PoolingSystem.InitPool('" + key + "'): " + classes[i]->name() + " is not a component class");
        for (std::size_t j = 0; j < i; ++j)
            if (classes[j] == classes[i])
                throw PoolingError("PoolingSystem.InitPool('" + key + "'): the component class " + classes[i]->name() + " is listed twice");
    }
    // Called only for its exception: without a world the pool must fail here, before it is
    // registered.
    world("InitPool");
    Bootstrap::SetPoolsClearHook("PoolingSystem", [] { Clear(); });
    // Must come before CreatePool, because ExtendPool and PoolEnqueue look the description up by
    // key to learn about DontDestroy and the component classes.
    dataDictionary.emplace(key, data);
    CreatePool(*data);
}

void PoolingSystem::InitPool(std::shared_ptr<const engine::Template> prefab, int count, bool dontDestroy, float poolTime) {
    InitPool(std::make_shared<PoolingData>(std::move(prefab), count, dontDestroy, poolTime));
}

void PoolingSystem::CreatePool(const IPoolData& data) {
    auto prefab = data.Prefab();
    const std::string key = prefab->name();
    if (poolDictionary.count(key)) return;
    // With the default baseCapacity, a capacity of 0 makes 16 copies and a capacity of 5 makes 5.
    const int n = data.Capacity() > 0 ? data.Capacity() : baseCapacity;
    poolDictionary[key];
    engine::World& w = world("InitPool");
    engine::SceneObject& holder = w.createObject("[POOL] " + key + " group");
    if (data.DontDestroy()) w.keepAcrossLoads(holder);
    // Recorded before the copies are made; otherwise PoolEnqueue would find no holder for the
    // first copy and create a second one.
    objectGroupDictinary[key] = holder.ref();
    for (int i = 0; i < n; ++i) ExtendPool(*prefab);
}

// Spawns one copy, looks up its listed components once and puts it in the free queue, so new
// copies reach a caller by the same path as returned ones.
void PoolingSystem::ExtendPool(const engine::Template& prefab) {
    const std::string key = prefab.name();
    engine::World& w = world("ExtendPool");
    engine::SceneObject& copy = w.spawn(prefab);
    auto it = dataDictionary.find(key);
    const IPoolData* data = it == dataDictionary.end() ? nullptr : it->second.get();
    if (data && data->DontDestroy()) w.keepAcrossLoads(copy);
    copy.setName(key); // a copy's name always equals its pool's key
    ObjectData od;
    od.gameObject = copy.ref();
    if (data)
        for (const engine::ClassInfo* cls : data->Components()) {
            engine::Component* c = copy.find(*cls);
            // A listed class that the copy lacks is stored as a null Ref, so GetComponent delivers
            // a null pointer for it rather than failing.
            od.components[cls] = c ? c->ref() : engine::Ref<engine::Component>();
        }
    PoolEnqueue(std::move(od));
}

// The single way into the free queue, for new and returned copies alike. The pool is found by the
// object's name, and an object that no longer exists is dropped.
void PoolingSystem::PoolEnqueue(ObjectData od) {
    engine::SceneObject* object = od.gameObject.get();
    if (!object) return;
    const std::string key = object->name();
    engine::SceneObject* holder = nullptr;
    if (auto it = objectGroupDictinary.find(key); it != objectGroupDictinary.end()) holder = it->second.get();
    if (!holder) {
        // The holder went with a scene load that did not clear the pools: make a new one.
        if (auto data = dataDictionary.find(key); data != dataDictionary.end()) {
            engine::World& w = object->world();
            holder = &w.createObject("[POOL] " + key + " group");
            if (data->second->DontDestroy()) w.keepAcrossLoads(*holder);
            objectGroupDictinary[key] = holder->ref();
        }
    }
    object->transform().setParent(holder ? &holder->transform() : nullptr, true);
    poolDictionary[key].push_back(std::move(od));
    object->setActive(false);
}

void PoolingSystem::CheckQueue(const engine::Template& prefab) {
    auto& queue = poolDictionary[prefab.name()];
    // Copies destroyed behind the pool's back (a scene load without Clear) are dropped.
    std::erase_if(queue, [](const ObjectData& od) { return !od.gameObject.alive() || od.gameObject->destroyRequested(); });
    // From here on the queue holds at least one copy, which GetData relies on when it takes the
    // front without a check.
    if (queue.empty()) ExtendPool(prefab);
}

const IPoolData& PoolingSystem::RequireData(const engine::Template& prefab, const char* operation) {
    const std::string key = prefab.name();
    auto it = dataDictionary.find(key);
    // Both tables must know the key: the description alone is not enough, since the callers go on
    // to use the queue.
    if (it == dataDictionary.end() || !poolDictionary.count(key))
        throw PoolingError(std::string("PoolingSystem.") + operation + "('" + key + "'): no pool is registered for this template");
    return *it->second;
}

void PoolingSystem::RequireListed(const IPoolData& data, const engine::ClassInfo& cls, const std::string& key) {
    const auto& list = data.Components();
    if (std::find(list.begin(), list.end(), &cls) == list.end())
        throw PoolingError("PoolingSystem.GetComponent('" + key + "'): the pool does not list the component class " + cls.name());
}

// The shared path behind GetObject and GetComponent. The registration is checked first, because
// the operator[] lookups further down would otherwise create empty entries for an unknown key.
PoolingSystem::ObjectData PoolingSystem::GetData(const engine::Template& prefab) {
    const IPoolData& data = RequireData(prefab, "GetObject");
    const std::string key = prefab.name();
    CheckQueue(prefab);
    auto& queue = poolDictionary[key];
    ObjectData od = std::move(queue.front());
    queue.pop_front();
    engine::SceneObject& object = *od.gameObject;
    auto& busy = busyDictionary[key];
    // Copies destroyed while handed out are no longer handed out.
    std::erase_if(busy, [](const auto& entry) { return !entry.first.alive(); });
    if (data.PoolTime() > 0) Pool(object, data.PoolTime());
    // Copied, not moved, since the same data is still returned to the caller.
    busy[object.ref()] = od;
    object.transform().setParent(nullptr, true);
    object.setActive(true);
    return od;
}

engine::SceneObject& PoolingSystem::GetObject(const engine::Template& prefab) { return *GetData(prefab).gameObject; }

// The name selects the pool's busy map and the identity selects the entry, so an unrelated object
// that merely shares the name is refused, as is a second return of the same copy.
void PoolingSystem::Pool(engine::SceneObject& object) {
    const std::string key = object.name();
    auto busyIt = busyDictionary.find(key);
    auto entry = busyIt == busyDictionary.end() ? BusyMap::iterator() : busyIt->second.find(object.ref());
    if (busyIt == busyDictionary.end() || entry == busyIt->second.end())
        throw PoolingError("PoolingSystem.Pool('" + key + "'): this object is not handed out by a pool");
    // Taken out before the erase, which destroys the entry.
    ObjectData od = std::move(entry->second);
    busyIt->second.erase(entry);
    PoolEnqueue(std::move(od));
}

void PoolingSystem::Pool(engine::SceneObject& object, float time) {
    engine::World& w = world("Pool");
    engine::Ref<engine::SceneObject> ref = object.ref();
    // The callback keeps a Ref instead of the reference, because the copy may be destroyed before
    // the time is up.
    w.afterRealDelay(time, [ref] {
        engine::SceneObject* o = ref.get();
        if (!o || o->destroyed()) return;
        try {
            Pool(*o);
        } catch (const PoolingError&) {
            // Returned by hand in between: the timed return has nothing to do.
        }
    });
}

void PoolingSystem::PoolEverything(const engine::Template& prefab) {
    auto it = busyDictionary.find(prefab.name());
    if (it == busyDictionary.end() || it->second.empty()) return;
    // Works on a list of its own, since each Pool call erases an entry from the busy map that
    // would otherwise be under iteration.
    std::vector<engine::Ref<engine::SceneObject>> snapshot;
    for (auto& [identity, od] : it->second) snapshot.push_back(od.gameObject);
    for (auto& ref : snapshot) {
        engine::SceneObject* o = ref.get();
        if (!o) continue;
        try {
            Pool(*o);
        } catch (const PoolingError&) {}
    }
}

void PoolingSystem::Clear() {
    // The loop erases from dataDictionary, so it walks a copy, which also keeps each description
    // alive while it is used.
    auto snapshot = dataDictionary;
    for (auto& [key, data] : snapshot) {
        if (data->DontDestroy()) {
            PoolEverything(*data->Prefab());
        } else {
            poolDictionary.erase(key);
            dataDictionary.erase(key);
            objectGroupDictinary.erase(key);
        }
    }
    // Has to come last: PoolEverything finds the copies to return through these maps.
    busyDictionary = {};
}

std::size_t PoolingSystem::FreeCount(const std::string& key) {
    auto it = poolDictionary.find(key);
    return it == poolDictionary.end() ? 0 : it->second.size();
}

std::size_t PoolingSystem::BusyCount(const std::string& key) {
    auto it = busyDictionary.find(key);
    if (it == busyDictionary.end()) return 0;
    // Destroyed copies stay in the map until the next GetData on this pool removes them, so the
    // map's size could be too high.
    return static_cast<std::size_t>(
        std::count_if(it->second.begin(), it->second.end(), [](const auto& entry) { return entry.first.alive(); }));
}

// Empties the tables only; no copy or holder is destroyed here.
void PoolingSystem::Reset() {
    baseCapacity = 16;
    dataDictionary.clear();
    objectGroupDictinary.clear();
    poolDictionary.clear();
    busyDictionary.clear();
}

} // namespace Vantrel
