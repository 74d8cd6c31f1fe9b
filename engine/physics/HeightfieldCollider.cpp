/*
 * Exposes a grid of height samples as a collider shape and answers height and normal queries on it
 * without going through Bullet. The fields are public and can be edited at any time, so nothing
 * derived is cached: each query recomputes the scaled extent and rechecks the grid. A normal is
 * built from four height lookups, and each lookup blends the samples of one cell. The revision
 * counter tells the physics side that the samples changed.
 */
#include "engine/physics/HeightfieldCollider.h"

#include "engine/Transform.h"

#include <algorithm>
#include <cmath>

namespace engine {

void HeightfieldCollider::bind(ClassBuilder<HeightfieldCollider>& c) {
    c.field("columns", &HeightfieldCollider::columns);
    c.field("rows", &HeightfieldCollider::rows);
    c.field("heights", &HeightfieldCollider::heights);
    c.field("size", &HeightfieldCollider::size);
}

void HeightfieldCollider::setHeights(int newColumns, int newRows, std::vector<float> values) {
    columns = newColumns;
    rows = newRows;
    heights = std::move(values);
    ++revision_;
}

bool HeightfieldCollider::valid() const { return columns >= 2 && rows >= 2 && heights.size() == std::size_t(columns) * std::size_t(rows); }

Collider::ShapeDesc HeightfieldCollider::shapeDesc() const {
    ShapeDesc d;
    d.kind = ShapeKind::Heightfield;
    d.size = size;
    d.columns = columns;
    d.rows = rows;
    // A pointer into the live vector, not a copy: it holds only until `heights` is reallocated.
    // Edits in place leave pointer and size equal, so the revision has to reveal them.
    d.data = heights.data();
    d.dataSize = heights.size();
    d.revision = revision_;
    return d;
}

float HeightfieldCollider::sample(int column, int row) const {
    // Needs a valid grid: with zero columns the upper bound would be -1, below the lower one,
    // which std::clamp does not allow.
    column = std::clamp(column, 0, columns - 1);
    row = std::clamp(row, 0, rows - 1);
    return heights[std::size_t(row) * std::size_t(columns) + std::size_t(column)] * worldSize().y;
}

Vec3 HeightfieldCollider::worldSize() const { return size * glm::abs(transform().lossyScale()); }

float HeightfieldCollider::sampleHeight(float worldX, float worldZ) const {
    const Vec3 origin = transform().position();
    const Vec3 extent = worldSize();
    // The negated comparisons also turn away NaN extents, and a zero extent never reaches the
    // divisions below.
    if (!valid() || !(extent.x > 0) || !(extent.z > 0)) return origin.y;
    // Grid coordinates, clamped to the grid (outside it the nearest edge is sampled).
    float gx = std::clamp((worldX - origin.x) / extent.x, 0.0f, 1.0f) * float(columns - 1);
    float gz = std::clamp((worldZ - origin.z) / extent.z, 0.0f, 1.0f) * float(rows - 1);
    // The far edge belongs to the last cell: with 5 columns gx can reach 4, so c0 becomes 3 and fx
    // 1, keeping c0 + 1 inside the grid.
    int c0 = std::min(int(gx), columns - 2), r0 = std::min(int(gz), rows - 2);
    float fx = gx - float(c0), fz = gz - float(r0);
    // The same two triangles per cell as Bullet's surface: split along the diagonal from
    // (c0 + 1, r0) to (c0, r0 + 1).
    float h00 = sample(c0, r0), h10 = sample(c0 + 1, r0), h01 = sample(c0, r0 + 1), h11 = sample(c0 + 1, r0 + 1);
    // Each triangle is measured from its own right-angle corner. For fx = 0.75, fz = 0.5 the sum
    // is 1.25, so the height is h11 + (h01 - h11) * 0.25 + (h10 - h11) * 0.5.
    float h = fx + fz <= 1 ? h00 + (h10 - h00) * fx + (h01 - h00) * fz : h11 + (h01 - h11) * (1 - fx) + (h10 - h11) * (1 - fz);
    return origin.y + h;
}

Vec3 HeightfieldCollider::sampleNormal(float worldX, float worldZ) const {
    const Vec3 extent = worldSize();
    if (!valid() || !(extent.x > 0) || !(extent.z > 0)) return Vec3(0, 1, 0);
    const Vec3 origin = transform().position();
    float cellX = extent.x / float(columns - 1), cellZ = extent.z / float(rows - 1);
    float x = std::clamp(worldX, origin.x, origin.x + extent.x);
    float z = std::clamp(worldZ, origin.z, origin.z + extent.z);
    // Central differences over one cell, kept inside the grid.
    float x0 = std::max(origin.x, x - cellX * 0.5f), x1 = std::min(origin.x + extent.x, x + cellX * 0.5f);
    float z0 = std::max(origin.z, z - cellZ * 0.5f), z1 = std::min(origin.z + extent.z, z + cellZ * 0.5f);
    // Divides by the span actually sampled: at an edge one side is cut off and only half a cell
    // remains.
    float dhdx = (sampleHeight(x1, z) - sampleHeight(x0, z)) / std::max(x1 - x0, 1e-6f);
    float dhdz = (sampleHeight(x, z1) - sampleHeight(x, z0)) / std::max(z1 - z0, 1e-6f);
    return glm::normalize(Vec3(-dhdx, 1, -dhdz));
}

} // namespace engine
