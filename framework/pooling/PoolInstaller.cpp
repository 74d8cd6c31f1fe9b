/*
 * Connects a scene to the pools: creation hands Bootstrap the clearing function, and the first run
 * gathers the Pool assets and registers them in one call.
 */
#include "framework/pooling/PoolInstaller.h"

#include "engine/World.h"
#include "framework/Bootstrap.h"
#include "framework/pooling/Pool.h"
#include "framework/pooling/PoolingSystem.h"

namespace Vantrel {

void PoolInstaller::bind(engine::ClassBuilder<PoolInstaller>& c) {
    c.runOrder(10);
    c.field("usePooling", &PoolInstaller::usePooling);
    c.field("baseCapacity", &PoolInstaller::baseCapacity);
    c.field("loadingPath", &PoolInstaller::loadingPath);
}

void PoolInstaller::onCreated() {
    Bootstrap::SetPoolsClearHook("PoolingSystem", [] { PoolingSystem::Clear(); });
}

void PoolInstaller::onFirstRun() {
    // Switches off only the filling; the hook from onCreated stays set.
    if (!usePooling) return;
    std::vector<std::shared_ptr<IPoolData>> datas;
    // Resources under the path that are not a Pool fail the cast and are skipped.
    for (auto& resource : world().assets().loadAllResources(loadingPath))
        if (auto pool = std::dynamic_pointer_cast<Pool>(resource)) datas.push_back(pool);
    PoolingSystem::Init(datas, baseCapacity);
}

} // namespace Vantrel
