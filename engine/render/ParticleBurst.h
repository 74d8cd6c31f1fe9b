#pragma once
// A burst of small coloured cubes or camera-facing quads thrown out from the object when
// Play() is called (muzzle flashes, sparks, debris). Simulated on the CPU in world space, in
// game time: each particle flies at its start velocity, falls by `gravity`, and shrinks and
// fades from `size`/`color` to `endSize`/`endColor` over its life. The particles live in a
// pool sized at creation; a frame allocates nothing.
// Authored: {"class": "ParticleBurst", "count": 12, "speed": 6, "spread": 25, "lifetime": 0.3,
// "gravity": 0, "size": 0.12, "color": [1, 0.8, 0.2, 1], "shape": "Cube"}.

#include "engine/Color.h"
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Random.h"

#include <cstdint>
#include <vector>

namespace engine {

enum class ParticleShape { Cube, Quad };

class ParticleBurst : public Component {
    IRONROAD_CLASS(ParticleBurst, Component)
public:
    static void bind(ClassBuilder<ParticleBurst>& c);
    ParticleBurst();
    ParticleBurst(const ParticleBurst&) = delete;
    ParticleBurst& operator=(const ParticleBurst&) = delete;
    ~ParticleBurst() override;

    static constexpr int kMaxCount = 4096;

    int count = 16;                  ///< particles per play, 0..kMaxCount
    float speed = 4;                 ///< units per second at the start
    float speedVariation = 0.5f;     ///< each particle's speed is speed x (1 - v .. 1)
    float spread = 180;              ///< half-angle of the cone around forward, degrees (180: all ways)
    float lifetime = 0.6f;           ///< seconds
    float lifetimeVariation = 0.25f; ///< each life is lifetime x (1 - v .. 1)
    float gravity = 0;               ///< downward acceleration, units per second squared
    float size = 0.15f;              ///< edge length at the start
    float endSize = 0;               ///< edge length at the end of a life
    Color color{1, 0.85f, 0.3f, 1};
    Color endColor{1, 0.3f, 0.05f, 0};
    ParticleShape shape = ParticleShape::Cube;
    bool playOnCreate = false;

    struct Particle {
        Vec3 position{0, 0, 0};
        Vec3 velocity{0, 0, 0};
        float age = 0;
        float life = 1;
    };

    /// Starts the burst from its start: particles of an earlier play vanish and `count` new
    /// ones leave from the object's current position.
    void Play();
    /// Removes every particle at once.
    void Stop();
    bool isPlaying() const { return alive_ > 0; }
    int aliveCount() const { return alive_; }
    /// The live particles are the first aliveCount() entries.
    const std::vector<Particle>& particles() const { return pool_; }
    /// Advances the simulation by `dt` game seconds (the per-frame step does this).
    void simulate(float dt);
    /// Size and colour of a particle at its current age.
    float sizeOf(const Particle& p) const;
    Color colorOf(const Particle& p) const;
    /// The state of `pristine` (a burst never enabled), with a seed of its own as a new burst
    /// gets and its particle list's capacity kept: for the world's reuse of template copies.
    void resetFrom(const ParticleBurst& pristine);

protected:
    void onCreated() override;
    void onFrame() override;
    void onEnabled() override;
    void onDisabled() override;
    void onDestroyed() override;

private:
    template <class T> friend class RenderRegistry;
    std::vector<Particle> pool_;
    int alive_ = 0;
    Random random_;
    int registrySlot_ = -1;
};

} // namespace engine
