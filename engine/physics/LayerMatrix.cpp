/*
 * Edits the collision matrix one pair at a time, writing both layers' rows so that either can be
 * read alone.
 */
#include "engine/physics/LayerMatrix.h"

#include "engine/Log.h"

#include <string>

namespace engine {

bool LayerMatrix::set(int a, int b, bool collide) {
    if (!valid(a) || !valid(b)) {
        log::error(formatText("physics: setLayersCollide({0}, {1}): layers are 0..31", {std::to_string(a), std::to_string(b)}));
        return false;
    }
    auto ua = static_cast<std::size_t>(a), ub = static_cast<std::size_t>(b);
    std::uint32_t before = rows_[ua];
    if (collide) {
        rows_[ua] |= 1u << b;
        rows_[ub] |= 1u << a;
    } else {
        rows_[ua] &= ~(1u << b);
        rows_[ub] &= ~(1u << a);
    }
    // The rows mirror each other, so row a alone tells whether the pair changed.
    if (rows_[ua] != before) changed_ = true;
    return true;
}

} // namespace engine
