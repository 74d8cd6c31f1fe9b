/*
 * Carries a pool description built at run time, with its fields bound by name.
 */
#include "framework/pooling/PoolingData.h"

namespace Vantrel {

void PoolingData::bind(engine::ClassBuilder<PoolingData>& c) {
    c.field("capacity", &PoolingData::capacity);
    c.field("poolTime", &PoolingData::poolTime);
    c.field("dontDestroy", &PoolingData::dontDestroy);
    c.field("prefab", &PoolingData::prefab);
    c.field("components", &PoolingData::components);
}

// No component classes are listed here, so GetComponent refuses a pool registered straight from
// this constructor.
PoolingData::PoolingData(std::shared_ptr<const engine::Template> prefab_, int capacity_, bool dontDestroy_, float poolTime_)
    : capacity(capacity_), poolTime(poolTime_), dontDestroy(dontDestroy_), prefab(std::move(prefab_)) {}

} // namespace Vantrel
