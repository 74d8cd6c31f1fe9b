/*
 * Holds a square grid of heights, answers height and normal queries on it, and feeds the same grid
 * to a physics collider. On creation the grid comes from the authored heights if there are some,
 * otherwise from layered value noise. setHeights(), generate() and the flat fallback each replace
 * the grid and then call updateCollider(), which keeps physics and sampling in step. Queries turn
 * a world position into 0..1 coordinates, find the cell and blend its four corners. Changing the
 * noise fields has no effect until generate() runs again.
 */
#include "engine/terrain/Terrain.h"

#include "engine/Log.h"
#include "engine/SceneObject.h"
#include "engine/World.h"
#include "engine/physics/HeightfieldCollider.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace engine {
namespace {

// Mixes a lattice point and a seed into 32 bits. The unsigned arithmetic wraps by definition, so
// negative coordinates work and a seed gives the same ground every time.
std::uint32_t hash(std::int32_t x, std::int32_t z, std::uint32_t seed) {
    std::uint32_t h = static_cast<std::uint32_t>(x) * 0x8da6b343u ^ static_cast<std::uint32_t>(z) * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 15;
    h *= 0x2c1b3c6du;
    h ^= h >> 12;
    h *= 0x297a2d39u;
    h ^= h >> 15;
    return h;
}

// Keeps the top 24 bits and divides by 2^24. A float holds 24 bits exactly, so the result cannot
// round up to 1.
float lattice(std::int32_t x, std::int32_t z, std::uint32_t seed) { return static_cast<float>(hash(x, z, seed) >> 8) / 16777216.0f; }

// Eases 0..1 with zero slope at both ends, which hides creases where noise cells meet: 0.25 gives
// 0.15625 and 0.5 stays 0.5.
float smooth(float t) { return t * t * (3 - 2 * t); }

// Value noise in [0, 1].
float valueNoise(float x, float z, std::uint32_t seed) {
    // floor, not a cast, so negative positions land in the right cell: -0.25 belongs to cell -1 at
    // fraction 0.75.
    float fx = std::floor(x), fz = std::floor(z);
    auto ix = static_cast<std::int32_t>(fx), iz = static_cast<std::int32_t>(fz);
    float tx = smooth(x - fx), tz = smooth(z - fz);
    float a = lattice(ix, iz, seed), b = lattice(ix + 1, iz, seed);
    float c = lattice(ix, iz + 1, seed), d = lattice(ix + 1, iz + 1, seed);
    float top = a + (b - a) * tx, bottom = c + (d - c) * tx;
    return top + (bottom - top) * tz;
}

} // namespace

void Terrain::bind(ClassBuilder<Terrain>& c) {
    c.field("size", &Terrain::size);
    c.field("resolution", &Terrain::resolution);
    c.field("heights", &Terrain::heights);
    c.field("baseHeight", &Terrain::baseHeight);
    c.field("noiseAmplitude", &Terrain::noiseAmplitude);
    c.field("noiseFrequency", &Terrain::noiseFrequency);
    c.field("noiseOctaves", &Terrain::noiseOctaves);
    c.field("noiseSeed", &Terrain::noiseSeed);
    c.field("collider", &Terrain::collider);
}

// Terrains enter the list in onEnabled() and leave it in onDisabled() or onDestroyed(), so a
// disabled one is not found here.
Terrain* Terrain::active(const World& world) {
    const auto& entries = world.live<Terrain>().entries();
    return entries.empty() ? nullptr : entries.back().item;
}

void Terrain::onCreated() {
    // Written as !(x > 0) so that NaN fails too. Both lengths must be positive because sampling
    // and normals divide by them.
    if (!(size.x > 0) || !(size.y > 0) || !std::isfinite(size.x) || !std::isfinite(size.y)) {
        log::error(formatText("Terrain on '{0}': field 'size': expected two numbers above 0; using 1 x 1", {object().path()}));
        size = {std::isfinite(size.x) && size.x > 0 ? size.x : 1.0f, std::isfinite(size.y) && size.y > 0 ? size.y : 1.0f};
    }
    if (heights.empty())
        generate();
    else
        setHeights(resolution, heights);
}

void Terrain::onEnabled() { world().live<Terrain>().add(this); }

void Terrain::onDisabled() { world().live<Terrain>().remove(this); }

void Terrain::onDestroyed() { world().live<Terrain>().remove(this); }

// The fallback for unusable input. Two samples per side is the smallest grid with a cell in it, so
// queries keep working without a special case. The authored fields stay as they were.
void Terrain::flat(const char* why) {
    log::error(formatText("Terrain on '{0}': {1}; the terrain is flat at baseHeight", {object().path(), why}));
    res_ = 2;
    samples_.assign(4, std::isfinite(baseHeight) ? baseHeight : 0.0f);
    updateCollider();
}

// Checks everything before storing. A refused call does not keep the earlier heights: the ground
// goes flat. Accepted values are used as given, without adding baseHeight, and the authored
// `heights` field is not updated.
bool Terrain::setHeights(int newResolution, std::vector<float> newHeights) {
    if (newResolution < 2 || newResolution > kMaxResolution) {
        flat(("field 'resolution': expected 2 to " + std::to_string(kMaxResolution) + ", got " + std::to_string(newResolution)).c_str());
        return false;
    }
    std::size_t want = static_cast<std::size_t>(newResolution) * static_cast<std::size_t>(newResolution);
    if (newHeights.size() != want) {
        flat(("field 'heights': expected " + std::to_string(want) + " values (resolution " + std::to_string(newResolution) +
              " squared), got " + std::to_string(newHeights.size()))
                 .c_str());
        return false;
    }
    // One NaN or infinity would spread through blending into heights and normals around it.
    if (!std::all_of(newHeights.begin(), newHeights.end(), [](float h) { return std::isfinite(h); })) {
        flat("field 'heights': every value must be a finite number");
        return false;
    }
    resolution = newResolution;
    res_ = newResolution;
    samples_ = std::move(newHeights);
    updateCollider();
    return true;
}

void Terrain::generate() {
    if (resolution < 2 || resolution > kMaxResolution) {
        flat(("field 'resolution': expected 2 to " + std::to_string(kMaxResolution) + ", got " + std::to_string(resolution)).c_str());
        return;
    }
    int octaves = std::clamp(noiseOctaves, 1, 8);
    if (octaves != noiseOctaves)
        log::warning(
            formatText("Terrain on '{0}': field 'noiseOctaves': expected 1 to 8, using {1}", {object().path(), std::to_string(octaves)}));
    float amplitude = std::isfinite(noiseAmplitude) ? noiseAmplitude : 0.0f;
    float frequency = std::isfinite(noiseFrequency) ? noiseFrequency : 0.0f;
    res_ = resolution;
    samples_.assign(static_cast<std::size_t>(res_) * static_cast<std::size_t>(res_), baseHeight);
    // Samples sit on both edges, so 33 of them span 32 cells; over a length of 100 they are 3.125
    // apart.
    float step = 1.0f / static_cast<float>(res_ - 1);
    float total = 0;
    // The sum of the octave weights, used to bring the noise back to 0..1. Three octaves give 1 +
    // 0.5 + 0.25 = 1.75, so with a positive amplitude heights stay between baseHeight and
    // baseHeight + noiseAmplitude.
    for (int o = 0, weight = 1; o < octaves; ++o, weight *= 2) total += 1.0f / static_cast<float>(weight);
    for (int z = 0; z < res_; ++z) {
        for (int x = 0; x < res_; ++x) {
            // Noise is read in world units from the corner, not in grid steps, so a higher
            // resolution shows the same hills in finer detail, and moving the object does not
            // reshape them.
            float wx = static_cast<float>(x) * step * size.x, wz = static_cast<float>(z) * step * size.y;
            float n = 0, f = frequency, w = 1;
            for (int o = 0; o < octaves; ++o, f *= 2, w *= 0.5f)
                n += w * valueNoise(wx * f, wz * f, static_cast<std::uint32_t>(noiseSeed) + static_cast<std::uint32_t>(o) * 7919u);
            samples_[static_cast<std::size_t>(z) * static_cast<std::size_t>(res_) + static_cast<std::size_t>(x)] =
                baseHeight + amplitude * (n / total);
        }
    }
    updateCollider();
}

Vec3 Terrain::corner() const { return transform().position(); }

namespace {
// The grid cell under (u, v) in 0..1 (clamped; non-finite reads as 0) and the position in it.
struct GridCell {
    int x0, z0;
    float tx, tz;
};

GridCell gridCell(float u, float v, int res) {
    u = std::isfinite(u) ? std::clamp(u, 0.0f, 1.0f) : 0.0f;
    v = std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
    float gx = u * static_cast<float>(res - 1), gz = v * static_cast<float>(res - 1);
    // The far edge belongs to the last cell, so the corner at x0 + 1 stays inside the grid. With
    // 33 samples, u = 1 gives gx = 32, x0 = 31 and tx = 1.
    int x0 = std::min(static_cast<int>(gx), res - 2), z0 = std::min(static_cast<int>(gz), res - 2);
    return {x0, z0, gx - static_cast<float>(x0), gz - static_cast<float>(z0)};
}

// Bilinear blend of a value sampled at the cell's four corners.
template <class Sample> auto bilinear(const GridCell& g, Sample&& sample) {
    auto a = sample(g.x0, g.z0), b = sample(g.x0 + 1, g.z0), c = sample(g.x0, g.z0 + 1), d = sample(g.x0 + 1, g.z0 + 1);
    auto near = a + (b - a) * g.tx, far = c + (d - c) * g.tx;
    return near + (far - near) * g.tz;
}
} // namespace

float Terrain::interpolatedHeight(float u, float v) const {
    return bilinear(gridCell(u, v, res_), [this](int x, int z) { return at(x, z); });
}

// Takes the slope between the neighbours on either side. On a border the missing neighbour is
// replaced by the point itself, and dividing by xr - xl or zr - zl accounts for the shorter
// distance. A rise of 1 per unit along x gives about (-0.71, 0.71, 0).
Vec3 Terrain::gridNormal(int x, int z) const {
    float dx = size.x / static_cast<float>(res_ - 1), dz = size.y / static_cast<float>(res_ - 1);
    int xl = std::max(x - 1, 0), xr = std::min(x + 1, res_ - 1);
    int zl = std::max(z - 1, 0), zr = std::min(z + 1, res_ - 1);
    float slopeX = (at(xr, z) - at(xl, z)) / (static_cast<float>(xr - xl) * dx);
    float slopeZ = (at(x, zr) - at(x, zl)) / (static_cast<float>(zr - zl) * dz);
    return glm::normalize(Vec3(-slopeX, 1, -slopeZ));
}

Vec3 Terrain::interpolatedNormal(float u, float v) const {
    // A blend of unit vectors is shorter than 1, hence the second normalize. It cannot be zero,
    // since each grid normal points upward.
    return glm::normalize(bilinear(gridCell(u, v, res_), [this](int x, int z) { return gridNormal(x, z); }));
}

float Terrain::sampleHeight(const Vec3& worldPos) const {
    Vec3 c = corner();
    // size.y is the length along z. With the corner at x 10 and a width of 100, world x 35 gives u
    // = 0.25.
    return c.y + interpolatedHeight((worldPos.x - c.x) / size.x, (worldPos.z - c.z) / size.y);
}

Vec3 Terrain::sampleNormal(const Vec3& worldPos) const {
    Vec3 c = corner();
    return interpolatedNormal((worldPos.x - c.x) / size.x, (worldPos.z - c.z) / size.y);
}

// Brings the object's collider in line with the current grid and the `collider` flag. A change to
// the flag or to `size` reaches the collider only through this call.
void Terrain::updateCollider() {
    // A collider already on the object is reused. colliderAdded_ then stays false, so switching
    // `collider` off later leaves that one in place.
    HeightfieldCollider* field = find<HeightfieldCollider>();
    if (!collider) {
        if (field && colliderAdded_) world().destroy(*field); // only the one this terrain added
        colliderAdded_ = colliderFed_ = false;
        return;
    }
    if (!field) {
        field = &object().add<HeightfieldCollider>();
        colliderAdded_ = true;
    }
    // Heights are already in world units: a height scale of 1.
    field->size = {size.x, 1, size.y};
    field->setHeights(res_, res_, samples_);
    colliderFed_ = true;
}

} // namespace engine
