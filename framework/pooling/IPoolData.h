#pragma once
// The description of one pool: how many copies of which template to make up front, whether
// handed-out copies come back by themselves after a time, whether the pool survives scene
// loads, and which component classes to look up once per copy.

#include "engine/Assets.h"
#include "engine/ClassRegistry.h"

#include <memory>
#include <vector>

namespace Vantrel {

class IPoolData {
public:
    virtual ~IPoolData() = default;
    /// Copies made when the pool is created; 0 or less: PoolingSystem::baseCapacity.
    virtual int Capacity() const = 0;
    /// Seconds of real time after which a handed-out copy returns by itself; 0 or less: never.
    virtual float PoolTime() const = 0;
    /// The holder, the copies and the registration survive scene loads.
    virtual bool DontDestroy() const = 0;
    /// The template copied; its name is the pool's key.
    virtual std::shared_ptr<const engine::Template> Prefab() const = 0;
    /// Component classes looked up once per copy and handed out by class (distinct).
    virtual const std::vector<const engine::ClassInfo*>& Components() const = 0;
};

} // namespace Vantrel
