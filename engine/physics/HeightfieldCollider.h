#pragma once
// A terrain surface from a grid of heights. The object's position is the grid's corner; the
// grid extends `size.x` metres along +x and `size.z` metres along +z, with `columns` samples
// along x and `rows` samples along z. heights[row * columns + column] times `size.y` is the
// surface height in metres above the object's position. Always static (never part of a body).
//
// After editing `heights` in place, call markHeightsChanged() (assigning another vector, or
// changing the counts or size, is noticed by itself).

#include "engine/physics/Collider.h"

#include <vector>

namespace engine {

class HeightfieldCollider : public Collider {
    IRONROAD_CLASS(HeightfieldCollider, Collider)
public:
    static void bind(ClassBuilder<HeightfieldCollider>& c);

    int columns = 0;
    int rows = 0;
    std::vector<float> heights;
    Vec3 size{1, 1, 1};

    /// Replaces the grid; `values` holds rows x columns samples.
    void setHeights(int columns, int rows, std::vector<float> values);
    void markHeightsChanged() { ++revision_; }
    /// True when the grid is usable: at least 2 x 2 samples and rows x columns of them.
    bool valid() const;

    /// Surface height (world y) under a world x, z, interpolated; outside the grid the nearest
    /// edge is sampled. The object's scale applies; its rotation is ignored (terrains lie flat).
    float sampleHeight(float worldX, float worldZ) const;
    /// Unit surface normal under a world x, z, smoothed over one cell (nearest edge outside the grid).
    Vec3 sampleNormal(float worldX, float worldZ) const;

    ShapeDesc shapeDesc() const override;

private:
    float sample(int column, int row) const;
    Vec3 worldSize() const;
    std::uint64_t revision_ = 0;
};

} // namespace engine
