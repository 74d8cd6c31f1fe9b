#pragma once
// The directional light: it shines along its object's forward axis (+z of the transform) with
// `color` x `intensity`, on top of the `ambient` light every lit surface receives. Surfaces
// get simple Lambert shading: colour x (ambient + light x max(0, n . -direction)).
// One light is used: the first active one. Without any light, lit surfaces show their colour
// as it is (full ambient).

#include "engine/Color.h"
#include "engine/Component.h"
#include "engine/Math.h"

#include <cstdint>

namespace engine {

class World;

class Light : public Component {
    IRONROAD_CLASS(Light, Component)
public:
    static void bind(ClassBuilder<Light>& c);
    Light() = default;
    Light(const Light&) = delete;
    Light& operator=(const Light&) = delete;
    ~Light() override;

    Color color{1, 0.96f, 0.9f, 1};
    float intensity = 1;
    Color ambient{0.35f, 0.37f, 0.42f, 1};

    /// The direction the light travels, unit length, in world space.
    Vec3 direction() const;
    /// The light the renderer uses for `world`: the first active and enabled one, or null.
    static Light* active(const World& world);

protected:
    void onEnabled() override;
    void onDisabled() override;
    void onDestroyed() override;

private:
    template <class T> friend class RenderRegistry;
    int registrySlot_ = -1;
    std::uint64_t firstEnabled_ = 0;
};

} // namespace engine
