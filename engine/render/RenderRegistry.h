#pragma once
// The live drawables of every world, so the renderer never searches the scene tree per frame.
// Components join when they become active and enabled and leave when they stop being so or are
// destroyed; joining and leaving are O(1) (swap with the last entry). The renderer skips
// entries of other worlds.

#include <cstddef>
#include <vector>

namespace engine {

template <class T>
class RenderRegistry {
public:
    static std::vector<T*>& items() {
        static std::vector<T*> list = [] {
            std::vector<T*> v;
            v.reserve(1024);
            return v;
        }();
        return list;
    }
    /// `slot` is the component's own index holder (-1 when not listed).
    static void join(T* item, int& slot) {
        if (slot >= 0) return;
        auto& list = items();
        slot = static_cast<int>(list.size());
        list.push_back(item);
    }
    static void leave(T* item, int& slot, int T::*slotMember) {
        if (slot < 0) return;
        auto& list = items();
        auto index = static_cast<std::size_t>(slot);
        if (index < list.size() && list[index] == item) {
            T* last = list.back();
            list[index] = last;
            last->*slotMember = slot;
            list.pop_back();
        }
        slot = -1;
    }
};

} // namespace engine
