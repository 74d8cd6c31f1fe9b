#pragma once
// A terrain: a heightfield over a rectangle of the xz plane. Its corner is the object's
// position; it spans `size.x` along +x and `size.y` along +z (its object's rotation and scale
// play no part). Heights are in world units above the object's y, either authored
// (`heights`, resolution x resolution values, row by row along +z: heights[z * resolution + x])
// or, when `heights` is empty, generated from the noise fields (deterministic for a seed).
//
// Sampling interpolates bilinearly between the four nearest samples; positions outside the
// rectangle sample its nearest edge. With `collider` on, the object gets a HeightfieldCollider
// with the same heights (an authored one on the object is used and kept up to date).
//
// Authored faults (a wrong number of heights, a resolution below 2) are reported in one log
// line naming the object and the field; the terrain then stays flat at baseHeight.

#include "engine/Component.h"
#include "engine/Math.h"

#include <vector>

namespace engine {

class Terrain : public Component {
    IRONROAD_CLASS(Terrain, Component)
public:
    static void bind(ClassBuilder<Terrain>& c);

    Vec2 size{100, 100};          ///< width along x and length along z, world units (> 0)
    int resolution = 33;          ///< samples per side, 2 .. kMaxResolution
    std::vector<float> heights;   ///< authored heights, or empty to generate
    float baseHeight = 0;         ///< generated heights start here (world units above the object)
    float noiseAmplitude = 0;     ///< the largest rise of the generated noise, world units
    float noiseFrequency = 0.05f; ///< features per world unit of the first octave
    int noiseOctaves = 3;         ///< 1..8; each adds detail at twice the frequency and half the height
    int noiseSeed = 1;
    bool collider = true; ///< keep a HeightfieldCollider with these heights on the object

    static constexpr int kMaxResolution = 4097;

    /// The most recently enabled terrain of `world`; null when there is none.
    static Terrain* active(const World& world);

    /// World y of the surface under worldPos (its y plays no part).
    float sampleHeight(const Vec3& worldPos) const;
    /// Unit surface normal under worldPos.
    Vec3 sampleNormal(const Vec3& worldPos) const;
    /// Height above the object's y at normalised coordinates (0,0 the corner, 1,1 the far
    /// corner; clamped to [0, 1]).
    float interpolatedHeight(float u, float v) const;
    Vec3 interpolatedNormal(float u, float v) const;
    /// World position of the corner (the object's position).
    Vec3 corner() const;

    /// Replaces the heights (resolution x resolution values); false, with a log line, when the
    /// count does not fit. The collider follows.
    bool setHeights(int resolution, std::vector<float> heights);
    /// Fills the heights from the noise fields.
    void generate();
    /// The heights in use (resolution() squared values).
    const std::vector<float>& samples() const { return samples_; }
    int sampleResolution() const { return res_; }
    /// A HeightfieldCollider on the object carries these heights.
    bool hasCollider() const { return collider && colliderFed_; }

protected:
    void onCreated() override;
    void onEnabled() override;
    void onDisabled() override;
    void onDestroyed() override;

private:
    float at(int x, int z) const {
        return samples_[static_cast<std::size_t>(z) * static_cast<std::size_t>(res_) + static_cast<std::size_t>(x)];
    }
    Vec3 gridNormal(int x, int z) const;
    void flat(const char* why);
    void updateCollider();

    std::vector<float> samples_{0, 0, 0, 0};
    int res_ = 2;
    bool colliderAdded_ = false; // the HeightfieldCollider was added by this terrain
    bool colliderFed_ = false;
};

} // namespace engine
