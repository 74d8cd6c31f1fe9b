/*
 * Throws out a set of particles from the object's position and moves them by simple physics until
 * their lives run out. Play fills the front of the pool and sets alive_; simulate, called from
 * onFrame, ages the live range and shrinks it as particles die. The renderer finds bursts through
 * the world's registry, which they join when enabled, and asks sizeOf and colorOf for each
 * particle's look.
 */
#include "engine/render/ParticleBurst.h"

#include "engine/Log.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/World.h"
#include "engine/render/RenderRegistry.h"

#include <glm/gtc/constants.hpp>

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

// Each burst draws from its own generator, so effects never shift the game's shared random
// sequence; seeds follow creation order, which keeps runs repeatable.
std::uint64_t nextSeed() {
    static std::uint64_t seed = 0x9E3779B97F4A7C15ull;
    // The step is odd and the sum wraps at 64 bits, so no seed repeats until all 2^64 values have
    // been used.
    seed += 0x9E3779B97F4A7C15ull;
    return seed;
}

float lerp(float a, float b, float t) { return a + (b - a) * t; }

} // namespace

void ParticleBurst::bind(ClassBuilder<ParticleBurst>& c) {
    registerEnum<ParticleShape>("ParticleShape", {{"Cube", ParticleShape::Cube}, {"Quad", ParticleShape::Quad}});
    c.field("count", &ParticleBurst::count);
    c.field("speed", &ParticleBurst::speed);
    c.field("speedVariation", &ParticleBurst::speedVariation);
    c.field("spread", &ParticleBurst::spread);
    c.field("lifetime", &ParticleBurst::lifetime);
    c.field("lifetimeVariation", &ParticleBurst::lifetimeVariation);
    c.field("gravity", &ParticleBurst::gravity);
    c.field("size", &ParticleBurst::size);
    c.field("endSize", &ParticleBurst::endSize);
    c.field("color", &ParticleBurst::color);
    c.field("endColor", &ParticleBurst::endColor);
    c.field("shape", &ParticleBurst::shape);
    c.field("playOnCreate", &ParticleBurst::playOnCreate);
    c.method("Play", &ParticleBurst::Play);
    c.method("Stop", &ParticleBurst::Stop);
}

ParticleBurst::ParticleBurst() : random_(nextSeed()) {}

ParticleBurst::~ParticleBurst() {
    // A slot of -1 means the burst is not listed, and then world() is not touched at all.
    if (registrySlot_ >= 0) RenderRegistry<ParticleBurst>::of(world()).leave(this, registrySlot_, &ParticleBurst::registrySlot_);
}

void ParticleBurst::onCreated() {
    // Clamped silently here; Play warns about the same bad count when it is used.
    pool_.resize(static_cast<std::size_t>(std::clamp(count, 0, kMaxCount)));
    if (playOnCreate) Play();
}

void ParticleBurst::Play() {
    int n = count;
    if (n < 0 || n > kMaxCount) {
        log::warning(formatText("ParticleBurst on '{0}': count {1} clamped to 0..{2}",
                                {object().path(), std::to_string(n), std::to_string(kMaxCount)}));
        n = std::clamp(n, 0, kMaxCount);
    }
    // Grows only when `count` was raised after creation.
    if (pool_.size() < static_cast<std::size_t>(n)) pool_.resize(static_cast<std::size_t>(n));

    const Transform& t = transform();
    Vec3 origin = t.position();
    Quat rotation = t.rotation();
    float maxAngle = glm::radians(std::clamp(spread, 0.0f, 180.0f));
    // Equal steps of z cover equal areas of a sphere, so drawing z evenly from 1 to this cosine
    // spreads directions evenly. A spread of 90 gives 0, half the sphere; 180 gives -1, the whole
    // of it.
    float cosMax = std::cos(maxAngle);
    for (int i = 0; i < n; ++i) {
        // A direction uniform over the spherical cap around +z, then turned to the object's forward.
        float z = lerp(1.0f, cosMax, random_.value());
        float phi = random_.range(0.0f, 2 * glm::pi<float>());
        // Rounding could take 1 - z * z just below zero, and its root would be NaN.
        float r = std::sqrt(std::max(0.0f, 1 - z * z));
        Vec3 dir = rotation * Vec3{r * std::cos(phi), r * std::sin(phi), z};
        // With speed 4, variation 0.5 and a draw of 0.5 the particle starts at 4 x 0.75 = 3.
        float s = speed * (1 - std::clamp(speedVariation, 0.0f, 1.0f) * random_.value());
        float life = lifetime * (1 - std::clamp(lifetimeVariation, 0.0f, 0.99f) * random_.value());
        Particle& p = pool_[static_cast<std::size_t>(i)];
        p.position = origin;
        p.velocity = dir * s;
        p.age = 0;
        // Keeps age / life in sizeOf and colorOf from dividing by zero, also when lifetime is
        // authored as 0 or negative.
        p.life = std::max(life, 1e-4f);
    }
    alive_ = n;
}

void ParticleBurst::Stop() { alive_ = 0; }

void ParticleBurst::simulate(float dt) {
    if (alive_ == 0 || dt <= 0) return;
    Vec3 g{0, -gravity * dt, 0};
    int i = 0;
    while (i < alive_) {
        Particle& p = pool_[static_cast<std::size_t>(i)];
        p.age += dt;
        if (p.age >= p.life) {
            // Swap the dead one out of the live range.
            std::swap(p, pool_[static_cast<std::size_t>(alive_ - 1)]);
            --alive_;
            // i stays put: the particle just swapped in from the end has not been stepped this
            // frame.
            continue;
        }
        // Velocity changes before position, so this step's gravity already counts in this step's
        // movement.
        p.velocity += g;
        p.position += p.velocity * dt;
        ++i;
    }
}

void ParticleBurst::onFrame() { simulate(world().time().delta()); }

float ParticleBurst::sizeOf(const Particle& p) const { return lerp(size, endSize, std::clamp(p.age / p.life, 0.0f, 1.0f)); }

Color ParticleBurst::colorOf(const Particle& p) const {
    float t = std::clamp(p.age / p.life, 0.0f, 1.0f);
    return {lerp(color.r, endColor.r, t), lerp(color.g, endColor.g, t), lerp(color.b, endColor.b, t), lerp(color.a, endColor.a, t)};
}

void ParticleBurst::onEnabled() { RenderRegistry<ParticleBurst>::of(world()).join(this, registrySlot_); }
void ParticleBurst::onDisabled() { RenderRegistry<ParticleBurst>::of(world()).leave(this, registrySlot_, &ParticleBurst::registrySlot_); }
// Leaving after onDisabled already did so is harmless, because the first call set the slot to -1.
void ParticleBurst::onDestroyed() { RenderRegistry<ParticleBurst>::of(world()).leave(this, registrySlot_, &ParticleBurst::registrySlot_); }

void ParticleBurst::resetFrom(const ParticleBurst& pristine) {
    count = pristine.count;
    speed = pristine.speed;
    speedVariation = pristine.speedVariation;
    spread = pristine.spread;
    lifetime = pristine.lifetime;
    lifetimeVariation = pristine.lifetimeVariation;
    gravity = pristine.gravity;
    size = pristine.size;
    endSize = pristine.endSize;
    color = pristine.color;
    endColor = pristine.endColor;
    shape = pristine.shape;
    playOnCreate = pristine.playOnCreate;
    // Empties the list without giving up its memory; onCreated or Play sizes it again.
    // registrySlot_ is not copied, since it records this object's own place in the registry.
    pool_.clear();
    alive_ = 0;
    random_ = Random(nextSeed());
}

} // namespace engine
