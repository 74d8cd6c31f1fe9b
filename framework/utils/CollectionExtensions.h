#pragma once
// List helpers. Draws use the engine's shared random generator. Misuse (an empty list, a
// maxCount below 1, a range outside the list) throws std::invalid_argument or std::out_of_range
// naming the operation.

#include "engine/Random.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace Vantrel {

class CollectionExtensions {
public:
    CollectionExtensions() = delete;

    /// Keeps the newest maxCount items, oldest first: appends while shorter, else drops entry 0,
    /// shifts entries 1..maxCount-1 down and writes `item` at maxCount-1 (entries past that stay).
    template <class T> static void Push(std::vector<T>& collection, T item, int maxCount) {
        if (maxCount < 1)
            throw std::invalid_argument("CollectionExtensions.Push: maxCount must be at least 1, not " + std::to_string(maxCount));
        const auto max = static_cast<std::size_t>(maxCount);
        if (collection.size() < max) {
            collection.push_back(std::move(item));
            return;
        }
        for (std::size_t i = 1; i < max; ++i) collection[i - 1] = std::move(collection[i]);
        collection[max - 1] = std::move(item);
    }

    /// A uniformly drawn entry of the whole list.
    template <class T> static const T& GetRandom(const std::vector<T>& collection) { return GetRandom(collection, 0, 0); }
    /// An entry with index drawn from [min, max); max 0 means the list's count; max <= min gives
    /// entry min.
    template <class T> static const T& GetRandom(const std::vector<T>& collection, int min, int max) {
        int rng = 0;
        return GetRandom(collection, rng, min, max);
    }
    /// The same, also writing the drawn index to `rng`.
    template <class T> static const T& GetRandom(const std::vector<T>& collection, int& rng, int min, int max) {
        if (collection.empty()) throw std::out_of_range("CollectionExtensions.GetRandom: the list is empty");
        const int count = static_cast<int>(collection.size());
        if (max == 0) max = count;
        // Checked before drawing, so a bad range neither draws nor depends on the draw.
        if (min < 0 || min >= count || max > count)
            throw std::out_of_range("CollectionExtensions.GetRandom: range [" + std::to_string(min) + ", " + std::to_string(max) +
                                    ") is outside a list of " + std::to_string(count));
        const int index = engine::sharedRandom().range(min, max);
        rng = index;
        return collection[static_cast<std::size_t>(index)];
    }
};

} // namespace Vantrel
