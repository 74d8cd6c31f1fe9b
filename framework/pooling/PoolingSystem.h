#pragma once
// The framework-wide pool of ready-made copies of templates, keyed by the template's name.
//
// A copy is either free (in its pool's queue, switched off, under the pool's holder object
// "[POOL] <key> group") or handed out (in the busy map, switched on, without parent). A request
// that finds no free copy spawns one more; pools never shrink. A pool marked DontDestroy keeps
// its holder, copies and registration across scene loads.
//
// Everything runs on the main thread of the current engine::World. Errors (a template without
// a registered pool, a component class the pool does not list, returning an object that is not
// handed out) throw PoolingError before anything changes.
//
// Bootstrap::GameRestart empties the pools through Clear(): PoolInstaller registers Clear as
// Bootstrap's pools-clear hook "PoolingSystem" whenever it is created.

#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/SceneObject.h"
#include "framework/pooling/IPoolData.h"
#include "framework/pooling/PoolingError.h"

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace Vantrel {

class PoolingSystem {
public:
    struct ObjectData {
        engine::Ref<engine::SceneObject> gameObject;
        /// Component class -> the copy's first component of that class (absent: null Ref).
        std::unordered_map<const engine::ClassInfo*, engine::Ref<engine::Component>> components;
    };
    /// Copies are told apart by their identity, never by their name: the object and its
    /// generation, since the engine hands a destroyed copy's memory out again as a new object.
    using Identity = engine::Ref<engine::SceneObject>;
    using BusyMap = std::map<Identity, ObjectData, engine::RefLess>;

    PoolingSystem() = delete;

    // --- state, by pool key (template name) ----------------------------------------------
    static inline int baseCapacity = 16;
    static inline std::map<std::string, std::shared_ptr<IPoolData>> dataDictionary;
    static inline std::map<std::string, engine::Ref<engine::SceneObject>> objectGroupDictinary;
    static inline std::map<std::string, std::deque<ObjectData>> poolDictionary;
    static inline std::map<std::string, BusyMap> busyDictionary;

    // --- operations -----------------------------------------------------------------------
    /// capacity >= 1 becomes baseCapacity; then InitPool for each description in order.
    static void Init(const std::vector<std::shared_ptr<IPoolData>>& datas, int capacity);
    /// Registers and creates one pool; a key already registered is left alone (first wins).
    /// PoolingError for a description without a template or with a repeated or non-component class.
    static void InitPool(std::shared_ptr<IPoolData> data);
    static void InitPool(std::shared_ptr<const engine::Template> prefab, int count, bool dontDestroy, float poolTime);

    /// A copy, switched on and without parent (the oldest free one; a new one if none is free).
    static engine::SceneObject& GetObject(const engine::Template& prefab);
    /// Hands out a copy like GetObject and delivers its cached components of the asked classes.
    template <class T1> static void GetComponent(const engine::Template& prefab, T1*& c1);
    template <class T1, class T2> static void GetComponent(const engine::Template& prefab, T1*& c1, T2*& c2);
    template <class T1, class T2, class T3> static void GetComponent(const engine::Template& prefab, T1*& c1, T2*& c2, T3*& c3);

    /// Returns a handed-out copy now (under its holder, switched off, last in the free queue).
    static void Pool(engine::SceneObject& object);
    /// Returns it after `time` seconds of real time (slow motion does not stretch it). Not
    /// cancelled by anything; when it comes due and the copy is not handed out, nothing happens.
    static void Pool(engine::SceneObject& object, float time);
    /// Returns every handed-out copy of the template's pool.
    static void PoolEverything(const engine::Template& prefab);
    /// Before a scene reload: surviving pools get all their copies back; the others are
    /// forgotten (their objects go with the scene); the busy maps are emptied.
    static void Clear();

    /// Number of free copies of a pool (0 when it is not registered).
    static std::size_t FreeCount(const std::string& key);
    /// Number of handed-out copies of a pool.
    static std::size_t BusyCount(const std::string& key);
    /// Forgets every pool and sets baseCapacity back to 16 (tests start from here).
    static void Reset();

private:
    static void CreatePool(const IPoolData& data);
    static void ExtendPool(const engine::Template& prefab);
    static ObjectData GetData(const engine::Template& prefab);
    static void CheckQueue(const engine::Template& prefab);
    static void PoolEnqueue(ObjectData data);
    static const IPoolData& RequireData(const engine::Template& prefab, const char* operation);
    static void RequireListed(const IPoolData& data, const engine::ClassInfo& cls, const std::string& key);
    template <class T> static T* Cached(const ObjectData& od);
};

template <class T> T* PoolingSystem::Cached(const ObjectData& od) {
    auto it = od.components.find(&T::staticClass());
    return it == od.components.end() ? nullptr : dynamic_cast<T*>(it->second.get());
}

template <class T1> void PoolingSystem::GetComponent(const engine::Template& prefab, T1*& c1) {
    const IPoolData& data = RequireData(prefab, "GetComponent");
    RequireListed(data, T1::staticClass(), prefab.name());
    ObjectData od = GetData(prefab);
    c1 = Cached<T1>(od);
}

template <class T1, class T2> void PoolingSystem::GetComponent(const engine::Template& prefab, T1*& c1, T2*& c2) {
    const IPoolData& data = RequireData(prefab, "GetComponent");
    RequireListed(data, T1::staticClass(), prefab.name());
    RequireListed(data, T2::staticClass(), prefab.name());
    ObjectData od = GetData(prefab);
    c1 = Cached<T1>(od);
    c2 = Cached<T2>(od);
}

template <class T1, class T2, class T3> void PoolingSystem::GetComponent(const engine::Template& prefab, T1*& c1, T2*& c2, T3*& c3) {
    const IPoolData& data = RequireData(prefab, "GetComponent");
    RequireListed(data, T1::staticClass(), prefab.name());
    RequireListed(data, T2::staticClass(), prefab.name());
    RequireListed(data, T3::staticClass(), prefab.name());
    ObjectData od = GetData(prefab);
    c1 = Cached<T1>(od);
    c2 = Cached<T2>(od);
    c3 = Cached<T3>(od);
}

} // namespace Vantrel
