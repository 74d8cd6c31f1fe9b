#pragma once
// The enabled components of one class, in the order they were enabled, across every world of
// the process. Lets cameras, virtual cameras and canvases be found each frame without
// searching the scene (and without allocating once the list has grown).
// Components add themselves when enabled and remove themselves when disabled or destroyed.

#include "engine/World.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace engine {

template <class T>
class LiveList {
public:
    struct Entry {
        T* item;
        std::uint64_t serial;  ///< rises with every enable: the most recently enabled has the highest
    };

    static LiveList& instance() {
        // Never destroyed: components of a world torn down at exit may still remove themselves.
        static LiveList* list = new LiveList;
        return *list;
    }

    void add(T* item) {
        remove(item);
        entries_.push_back({item, ++serial_});
    }
    void remove(T* item) {
        entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [item](const Entry& e) { return e.item == item; }),
                       entries_.end());
    }
    /// Every entry (of every world); check item->world() when it matters.
    const std::vector<Entry>& entries() const { return entries_; }

private:
    std::vector<Entry> entries_;
    std::uint64_t serial_ = 0;
};

} // namespace engine
