#pragma once
// The live drawables (or lights) of one world, so the renderer never searches the scene tree
// per frame. Each world keeps its own (RenderRegistry<T>::of(world)). Components join when they
// become active and enabled and leave when they stop being so or are destroyed; joining and
// leaving are O(1) (swap with the last entry).

#include "engine/World.h"

#include <cstddef>
#include <vector>

namespace engine {

template <class T> class RenderRegistry {
public:
    static RenderRegistry& of(const World& world) { return world.liveLists().get<RenderRegistry>(); }

    RenderRegistry() { items_.reserve(1024); }
    const std::vector<T*>& items() const { return items_; }
    /// `slot` is the component's own index holder (-1 when not listed).
    void join(T* item, int& slot) {
        if (slot >= 0) return;
        slot = static_cast<int>(items_.size());
        items_.push_back(item);
    }
    void leave(T* item, int& slot, int T::*slotMember) {
        if (slot < 0) return;
        auto index = static_cast<std::size_t>(slot);
        if (index < items_.size() && items_[index] == item) {
            T* last = items_.back();
            items_[index] = last;
            last->*slotMember = slot;
            items_.pop_back();
        }
        slot = -1;
    }

private:
    std::vector<T*> items_;
};

} // namespace engine
