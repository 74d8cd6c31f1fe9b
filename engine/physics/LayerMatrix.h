#pragma once
// Which of the 32 layers collide with which (symmetric; every pair collides by default), and
// the layers that ray casts skip by default.

#include <array>
#include <cstdint>

namespace engine {

class Assets;

class LayerMatrix {
public:
    static constexpr int kLayers = 32;

    LayerMatrix() { rows_.fill(0xFFFFFFFFu); }

    /// False (with a log line) when a layer is outside 0..31.
    bool set(int a, int b, bool collide);
    bool collide(int a, int b) const { return valid(a) && valid(b) && (rows_[static_cast<std::size_t>(a)] >> b & 1u) != 0; }
    /// Bit mask of the layers that collide with `layer`.
    std::uint32_t row(int layer) const { return valid(layer) ? rows_[static_cast<std::size_t>(layer)] : 0u; }
    static bool valid(int layer) { return layer >= 0 && layer < kLayers; }

    std::uint32_t raycastMask() const { return raycastMask_; }
    void setRaycastMask(std::uint32_t m) { raycastMask_ = m; }

    /// Changes since the last call (the physics layer refilters its pairs then).
    bool takeChanged() {
        bool c = changed_;
        changed_ = false;
        return c;
    }

private:
    std::array<std::uint32_t, kLayers> rows_{};
    std::uint32_t raycastMask_ = 0xFFFFFFFFu;
    bool changed_ = false;
};

} // namespace engine
