#pragma once
// A pool description made in code (PoolingSystem::InitPool with a template and numbers).

#include "engine/Object.h"
#include "framework/pooling/IPoolData.h"

namespace Vantrel {

class PoolingData final : public engine::Object, public IPoolData {
    IRONROAD_CLASS(PoolingData, engine::Object)
public:
    static void bind(engine::ClassBuilder<PoolingData>& c);

    PoolingData() = default;
    /// `poolTime` in seconds of real time; components starts empty.
    PoolingData(std::shared_ptr<const engine::Template> prefab, int capacity, bool dontDestroy, float poolTime);

    int Capacity() const override { return capacity; }
    float PoolTime() const override { return poolTime; }
    bool DontDestroy() const override { return dontDestroy; }
    std::shared_ptr<const engine::Template> Prefab() const override { return prefab; }
    const std::vector<const engine::ClassInfo*>& Components() const override { return components; }

    int capacity = 0;
    float poolTime = 0;
    bool dontDestroy = false;
    std::shared_ptr<const engine::Template> prefab;
    std::vector<const engine::ClassInfo*> components;
};

} // namespace Vantrel
