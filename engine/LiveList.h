#pragma once
// The enabled components of one class in one world, in the order they were enabled. Lets
// cameras, virtual cameras, canvases and terrains be found each frame without searching the
// scene (and without allocating once the list has grown). Each world owns its lists
// (World::live<T>(); the renderer's drawables are kept the same way, engine/render/
// RenderRegistry.h), so a component only ever meets the others of its own world.
// Components add themselves when enabled and remove themselves when disabled or destroyed.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

template <class T> class LiveList {
public:
    struct Entry {
        T* item;
        std::uint64_t serial; ///< rises with every enable: the most recently enabled has the highest
    };

    void add(T* item) {
        remove(item);
        entries_.push_back({item, ++serial_});
    }
    void remove(T* item) {
        entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [item](const Entry& e) { return e.item == item; }), entries_.end());
    }
    const std::vector<Entry>& entries() const { return entries_; }

private:
    std::vector<Entry> entries_;
    std::uint64_t serial_ = 0;
};

/// A world's live lists, one of each list type (LiveList<Camera>, RenderRegistry<Light>...),
/// made on first use.
class LiveLists {
public:
    template <class L> L& get() {
        const std::size_t id = typeId<L>();
        if (id >= lists_.size()) lists_.resize(id + 1);
        if (!lists_[id]) lists_[id] = std::make_unique<Holder<L>>();
        return static_cast<Holder<L>&>(*lists_[id]).list;
    }

private:
    struct Base {
        virtual ~Base() = default;
    };
    template <class L> struct Holder final : Base { L list; };
    // A small index per list type, the same in every world: the lookup is one vector step.
    static std::size_t nextTypeId() {
        static std::atomic<std::size_t> next{0};
        return next.fetch_add(1);
    }
    template <class L> static std::size_t typeId() {
        static const std::size_t id = nextTypeId();
        return id;
    }

    std::vector<std::unique_ptr<Base>> lists_;
};

} // namespace engine
