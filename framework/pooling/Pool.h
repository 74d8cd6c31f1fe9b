#pragma once
// A pool description stored as an asset: resources/Pooling/<Name>.json =
//   {"class": "Pool", "capacity": 16, "poolTime": 0, "dontDestroy": false,
//    "prefab": {"template": "templates/bullet.json"}, "cachedComponents": ["Bullet"]}
// (cachedComponents: component class names).

#include "engine/Assets.h"
#include "framework/pooling/IPoolData.h"

namespace Vantrel {

class Pool final : public engine::Resource, public IPoolData {
    IRONROAD_CLASS(Pool, engine::Resource)
public:
    static void bind(engine::ClassBuilder<Pool>& c);

    int Capacity() const override { return capacity; }
    float PoolTime() const override { return poolTime; }
    bool DontDestroy() const override { return dontDestroy; }
    std::shared_ptr<const engine::Template> Prefab() const override { return prefab; }
    const std::vector<const engine::ClassInfo*>& Components() const override { return cachedComponents; }

    int capacity = 0;
    float poolTime = 0;
    bool dontDestroy = false;
    std::shared_ptr<const engine::Template> prefab;
    std::vector<const engine::ClassInfo*> cachedComponents;

private:
    friend struct PoolAuthoring;
    /// Authoring step: fills cachedComponents with every component class on the prefab's root.
    void GetComponents();
};

/// Lets authoring tools (and tests) run Pool's private authoring step.
struct PoolAuthoring {
    static void GetComponents(Pool& pool) { pool.GetComponents(); }
};

} // namespace Vantrel
