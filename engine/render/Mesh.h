#pragma once
// Triangle meshes in memory: the primitive shapes and simple Wavefront OBJ models.
//
// Front faces wind counter-clockwise as seen from outside in our space (x right, y up,
// z forward). Texture coordinates have v = 0 at the bottom of the picture (as OBJ files do).
// Primitive sizes (object space, centred on the origin):
//   Box       1 x 1 x 1
//   Sphere    diameter 1
//   Cylinder  diameter 1, height 2 (y from -1 to 1), with caps
//   Capsule   diameter 1, height 2 (hemispheres of radius 0.5 at both ends)
//   Plane     10 x 10 on the x-z plane, facing +y
//   Quad      1 x 1 on the x-y plane, facing -z (toward a camera that looks along +z)

#include "engine/Math.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace engine {

enum class PrimitiveMesh { None, Box, Sphere, Cylinder, Capsule, Plane, Quad };

struct MeshVertex {
    Vec3 position{0, 0, 0};
    Vec3 normal{0, 1, 0};
    Vec2 uv{0, 0};
};

class Mesh {
public:
    std::vector<MeshVertex> vertices;
    std::vector<std::uint32_t> indices; ///< three per triangle
    Vec3 boundsMin{0, 0, 0};
    Vec3 boundsMax{0, 0, 0};

    static Mesh box();
    static Mesh sphere(int slices = 24, int stacks = 16);
    static Mesh cylinder(int slices = 24);
    static Mesh capsule(int slices = 24, int stacks = 16);
    static Mesh plane();
    static Mesh quad();
    /// The shape for a primitive; an empty mesh for None.
    static Mesh primitive(PrimitiveMesh kind);
    /// One shared copy per primitive for the whole process.
    static std::shared_ptr<const Mesh> shared(PrimitiveMesh kind);

    /// Parses a Wavefront OBJ file: v, vt, vn and f lines (triangles and convex polygons,
    /// negative indices, v, v/t, v//n, v/t/n); other statements are ignored. OBJ files are
    /// right-handed, so x is mirrored on import. Faces without normals get flat normals.
    /// Throws std::runtime_error "<path>: <reason>" or "<path>:<line>: <reason>".
    static Mesh loadObj(const std::filesystem::path& path);
    /// The same, for text already in memory; `name` stands for the file in messages.
    static Mesh parseObj(const std::string& text, const std::string& name);

    void computeBounds();
    std::size_t triangleCount() const { return indices.size() / 3; }
};

} // namespace engine
