/*
 * Builds triangle meshes, either from formulas for the primitive shapes or from OBJ text. The
 * shape builders give addTriangle() three corners and an outward direction, and it settles the
 * winding; the parser writes its indices directly and depends on the mirrored x for the same
 * winding. Round shapes come from one routine that sweeps a profile about the y axis. Both routes
 * end with computeBounds(), which has to run after the last vertex is in place. shared() builds a
 * primitive on first request and hands out that copy from then on.
 */
#include "engine/render/Mesh.h"

#include "engine/FileRead.h"

#include <glm/gtc/constants.hpp>

#include <array>
#include <charconv>
#include <cmath>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <tuple>

namespace engine {
namespace {

constexpr float kPi = glm::pi<float>();

// Appends a triangle, swapping two corners when needed so that it is front-facing from the
// side `outward` points to (our rule: cross(b - a, c - a) points away from the viewer).
void addTriangle(Mesh& m, std::uint32_t a, std::uint32_t b, std::uint32_t c, const Vec3& outward) {
    const Vec3& pa = m.vertices[a].position;
    Vec3 n = glm::cross(m.vertices[b].position - pa, m.vertices[c].position - pa);
    // Callers need not think about corner order. On the box's +x face the first three corners give
    // n = (1, 0, 0), the same side as `outward`, so b and c trade places; on the plane n is (0,
    // -100, 0) against an outward +y, so the order stays.
    if (glm::dot(n, outward) > 0) std::swap(b, c);
    m.indices.insert(m.indices.end(), {a, b, c});
}

std::uint32_t addVertex(Mesh& m, const Vec3& p, const Vec3& n, const Vec2& uv) {
    m.vertices.push_back({p, n, uv});
    return static_cast<std::uint32_t>(m.vertices.size() - 1);
}

// A grid of (slices+1) x (rings+1) vertices over a surface of revolution about y; `profile`
// gives radius, height and the normal's (radial, y) parts for t in [0, 1] from bottom to top.
template <class Profile> void addRevolution(Mesh& m, int slices, int rings, float v0, float v1, Profile profile) {
    // Indices start from what the mesh already holds, which lets capsule() append three sections
    // to one mesh. `rings` must be at least 1, since t divides by it.
    auto base = static_cast<std::uint32_t>(m.vertices.size());
    for (int r = 0; r <= rings; ++r) {
        float t = static_cast<float>(r) / static_cast<float>(rings);
        auto [radius, y, nr, ny] = profile(t);
        // The last column repeats the first one's position with u = 1 instead of 0. Sharing those
        // vertices would squeeze the whole texture backwards into the last slice.
        for (int s = 0; s <= slices; ++s) {
            float u = static_cast<float>(s) / static_cast<float>(slices);
            float angle = u * 2 * kPi;
            float cx = std::cos(angle), cz = std::sin(angle);
            addVertex(m, {radius * cx, y, radius * cz}, glm::normalize(Vec3{nr * cx, ny, nr * cz}), {u, v0 + (v1 - v0) * t});
        }
    }
    auto row = static_cast<std::uint32_t>(slices + 1);
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < slices; ++s) {
            // Corners of one grid cell: i0 and i1 on the lower ring, i2 and i3 above them. With 24
            // slices a row is 25 long, so r = 1, s = 2 gives base + 27, 28, 52 and 53.
            std::uint32_t i0 = base + static_cast<std::uint32_t>(r) * row + static_cast<std::uint32_t>(s);
            std::uint32_t i1 = i0 + 1, i2 = i0 + row, i3 = i2 + 1;
            // Degenerate triangles at the poles are skipped.
            Vec3 out = m.vertices[i0].normal + m.vertices[i1].normal + m.vertices[i2].normal + m.vertices[i3].normal;
            // At a pole one ring shrinks to a point, which leaves one of the cell's two triangles
            // without area. The limit is above zero because cos() at a quarter turn gives a tiny
            // float, not an exact 0.
            if (glm::length(glm::cross(m.vertices[i1].position - m.vertices[i0].position,
                                       m.vertices[i3].position - m.vertices[i0].position)) > 1e-9f)
                addTriangle(m, i0, i1, i3, out);
            if (glm::length(glm::cross(m.vertices[i3].position - m.vertices[i0].position,
                                       m.vertices[i2].position - m.vertices[i0].position)) > 1e-9f)
                addTriangle(m, i0, i3, i2, out);
        }
}

// A fan around a centre vertex, for a disc of radius 0.5. It adds its own rim vertices instead of
// using the side wall's, because the normals there point outwards and a shared vertex would blur
// the sharp edge. The texture coordinates cut a circle from the picture: angle 0 maps to (1, 0.5).
void addCap(Mesh& m, int slices, float y, float ny) {
    Vec3 n{0, ny, 0};
    std::uint32_t centre = addVertex(m, {0, y, 0}, n, {0.5f, 0.5f});
    auto first = static_cast<std::uint32_t>(m.vertices.size());
    for (int s = 0; s <= slices; ++s) {
        float angle = static_cast<float>(s) / static_cast<float>(slices) * 2 * kPi;
        float cx = std::cos(angle), cz = std::sin(angle);
        addVertex(m, {0.5f * cx, y, 0.5f * cz}, n, {0.5f + 0.5f * cx, 0.5f + 0.5f * cz});
    }
    for (int s = 0; s < slices; ++s)
        addTriangle(m, centre, first + static_cast<std::uint32_t>(s), first + static_cast<std::uint32_t>(s) + 1, n);
}

} // namespace

void Mesh::computeBounds() {
    // An empty mesh gets a zero-size box at the origin; reading vertices[0] below needs at least
    // one vertex.
    if (vertices.empty()) {
        boundsMin = boundsMax = Vec3{0, 0, 0};
        return;
    }
    boundsMin = boundsMax = vertices[0].position;
    for (auto& v : vertices) {
        boundsMin = glm::min(boundsMin, v.position);
        boundsMax = glm::max(boundsMax, v.position);
    }
}

Mesh Mesh::box() {
    Mesh m;
    // Each face has four vertices of its own so that its normal stays flat: 24 vertices and 36
    // indices in all.
    const Vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const Vec3& n : normals) {
        // Two axes spanning the face.
        Vec3 a = std::abs(n.y) > 0.5f ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
        // `a` is perpendicular to the normal, so the cross product completes the face's axes at
        // unit length. For n = +x, a is +y and b is +z, and the first corner is (0.5, -0.5, -0.5).
        Vec3 b = glm::cross(n, a);
        Vec3 c = n * 0.5f;
        auto i0 = addVertex(m, c - a * 0.5f - b * 0.5f, n, {0, 0});
        auto i1 = addVertex(m, c + a * 0.5f - b * 0.5f, n, {1, 0});
        auto i2 = addVertex(m, c + a * 0.5f + b * 0.5f, n, {1, 1});
        auto i3 = addVertex(m, c - a * 0.5f + b * 0.5f, n, {0, 1});
        addTriangle(m, i0, i1, i2, n);
        addTriangle(m, i0, i2, i3, n);
    }
    m.computeBounds();
    return m;
}

Mesh Mesh::sphere(int slices, int stacks) {
    Mesh m;
    // Fewer than 3 slices or 2 stacks would enclose no volume, so smaller requests, zero and
    // negatives included, are raised.
    slices = std::max(slices, 3);
    stacks = std::max(stacks, 2);
    // At radius 0.5 the normal is just the position's direction, so the same cosine and sine serve
    // both. t = 0 is the south pole at y = -0.5, t = 0.5 the equator.
    addRevolution(m, slices, stacks, 0, 1, [](float t) {
        float phi = (t - 0.5f) * kPi; // -90 .. 90 degrees of latitude
        float c = std::cos(phi), s = std::sin(phi);
        return std::tuple{0.5f * c, 0.5f * s, c, s};
    });
    m.computeBounds();
    return m;
}

Mesh Mesh::cylinder(int slices) {
    Mesh m;
    slices = std::max(slices, 3);
    // One ring step is enough for a straight wall: y runs from -1 to 1 while the normal stays
    // purely radial.
    addRevolution(m, slices, 1, 0, 1, [](float t) { return std::tuple{0.5f, -1 + 2 * t, 1.0f, 0.0f}; });
    addCap(m, slices, 1, 1);
    addCap(m, slices, -1, -1);
    m.computeBounds();
    return m;
}

Mesh Mesh::capsule(int slices, int stacks) {
    Mesh m;
    slices = std::max(slices, 3);
    // Each hemisphere gets half the stacks, 8 of the default 16, and at least one.
    int half = std::max(stacks / 2, 1);
    // Bottom hemisphere, the straight middle, the top hemisphere.
    addRevolution(m, slices, half, 0, 0.25f, [](float t) {
        float phi = (t - 1) * kPi / 2;
        return std::tuple{0.5f * std::cos(phi), -0.5f + 0.5f * std::sin(phi), std::cos(phi), std::sin(phi)};
    });
    // The middle spans y from -0.5 to 0.5. Sections don't share vertices, but where they meet,
    // radius, height, normal and v agree, so no seam shows in the shading.
    addRevolution(m, slices, 1, 0.25f, 0.75f, [](float t) { return std::tuple{0.5f, -0.5f + t, 1.0f, 0.0f}; });
    addRevolution(m, slices, half, 0.75f, 1, [](float t) {
        float phi = t * kPi / 2;
        return std::tuple{0.5f * std::cos(phi), 0.5f + 0.5f * std::sin(phi), std::cos(phi), std::sin(phi)};
    });
    m.computeBounds();
    return m;
}

Mesh Mesh::plane() {
    Mesh m;
    Vec3 n{0, 1, 0};
    auto i0 = addVertex(m, {-5, 0, -5}, n, {0, 0});
    auto i1 = addVertex(m, {5, 0, -5}, n, {1, 0});
    auto i2 = addVertex(m, {5, 0, 5}, n, {1, 1});
    auto i3 = addVertex(m, {-5, 0, 5}, n, {0, 1});
    addTriangle(m, i0, i1, i2, n);
    addTriangle(m, i0, i2, i3, n);
    m.computeBounds();
    return m;
}

Mesh Mesh::quad() {
    Mesh m;
    Vec3 n{0, 0, -1};
    auto i0 = addVertex(m, {-0.5f, -0.5f, 0}, n, {0, 0});
    auto i1 = addVertex(m, {0.5f, -0.5f, 0}, n, {1, 0});
    auto i2 = addVertex(m, {0.5f, 0.5f, 0}, n, {1, 1});
    auto i3 = addVertex(m, {-0.5f, 0.5f, 0}, n, {0, 1});
    addTriangle(m, i0, i1, i2, n);
    addTriangle(m, i0, i2, i3, n);
    m.computeBounds();
    return m;
}

Mesh Mesh::primitive(PrimitiveMesh kind) {
    switch (kind) {
    case PrimitiveMesh::Box: return box();
    case PrimitiveMesh::Sphere: return sphere();
    case PrimitiveMesh::Cylinder: return cylinder();
    case PrimitiveMesh::Capsule: return capsule();
    case PrimitiveMesh::Plane: return plane();
    case PrimitiveMesh::Quad: return quad();
    case PrimitiveMesh::None: break;
    }
    return {};
}

// None gives a pointer to an empty mesh, not null. The mesh is const because its users share it.
std::shared_ptr<const Mesh> Mesh::shared(PrimitiveMesh kind) {
    // One slot per PrimitiveMesh value, None (0) to Quad (6), indexed by the enum's number; a new
    // shape needs a larger array.
    static std::array<std::shared_ptr<const Mesh>, 7> cache;
    auto& slot = cache[static_cast<std::size_t>(kind)];
    if (!slot) slot = std::make_shared<const Mesh>(primitive(kind));
    return slot;
}

// --- Wavefront OBJ --------------------------------------------------------------------------

namespace {

// Carries the current position for error messages: parseObj() advances `line`, and the helpers
// read it through a const reference.
struct ObjError {
    std::string name;
    int line;
    [[noreturn]] void fail(const std::string& what) const { throw std::runtime_error(name + ":" + std::to_string(line) + ": " + what); }
};

// Takes the next word off the front of `s`: "f 1/2 3" returns "f" and leaves " 1/2 3". An empty
// result means the line is used up. '\r' counts as a blank so that files with Windows line ends
// parse.
std::string_view nextToken(std::string_view& s) {
    std::size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string_view::npos) {
        s = {};
        return {};
    }
    std::size_t e = s.find_first_of(" \t\r", b);
    std::string_view tok = s.substr(b, e == std::string_view::npos ? std::string_view::npos : e - b);
    s = e == std::string_view::npos ? std::string_view{} : s.substr(e);
    return tok;
}

float parseFloat(std::string_view tok, const ObjError& err) {
    if (tok.empty()) err.fail("expected a number");
    float value = 0;
    auto [ptr, ec] = std::from_chars(tok.data(), tok.data() + tok.size(), value);
    // The whole token has to be used, so "1.5x" fails. from_chars accepts "inf" and "nan", hence
    // the finite check.
    if (ec != std::errc() || ptr != tok.data() + tok.size() || !std::isfinite(value))
        err.fail(std::string("'").append(tok).append("' is not a number"));
    return value;
}

// One 1-based (or negative, from the end) index; 0 when the part is empty.
int parseIndex(std::string_view part, std::size_t count, const char* what, const ObjError& err) {
    if (part.empty()) return 0;
    long long value = 0;
    auto [ptr, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
    if (ec != std::errc() || ptr != part.data() + part.size() || value == 0)
        err.fail(std::string("bad ") + what + " index '" + std::string(part) + "'");
    // Negative indices count back from the latest element: with 8 defined, -1 gives 8 and -8 gives
    // 1, while -9 gives 0 and is refused below.
    long long resolved = value > 0 ? value : static_cast<long long>(count) + value + 1;
    if (resolved < 1 || resolved > static_cast<long long>(count))
        err.fail(std::string(what) + " index " + std::to_string(value) + " is out of range (" + std::to_string(count) + " defined)");
    return static_cast<int>(resolved);
}

} // namespace

Mesh Mesh::parseObj(const std::string& text, const std::string& name) {
    std::vector<Vec3> positions, normals;
    std::vector<Vec2> uvs;
    Mesh mesh;
    std::map<std::tuple<int, int, int>, std::uint32_t> corners; // (v, vt, vn) -> vertex
    std::vector<std::uint32_t> face;
    // Runs parallel to mesh.vertices. A vertex's default normal looks like a real one, so the
    // vertices still awaiting a flat normal are marked here.
    std::vector<bool> hasNormal;
    std::istringstream in(text);
    std::string lineText;
    ObjError err{name, 0};
    while (std::getline(in, lineText)) {
        ++err.line;
        std::string_view rest = lineText;
        if (auto hash = rest.find('#'); hash != std::string_view::npos) rest = rest.substr(0, hash);
        std::string_view kind = nextToken(rest);
        if (kind == "v") {
            // Separate declarators are evaluated left to right, which keeps the tokens in x, y, z
            // order; as arguments of one call their order would not be fixed.
            float x = parseFloat(nextToken(rest), err), y = parseFloat(nextToken(rest), err), z = parseFloat(nextToken(rest), err);
            positions.push_back({-x, y, z}); // right-handed file, left-handed space
        } else if (kind == "vn") {
            float x = parseFloat(nextToken(rest), err), y = parseFloat(nextToken(rest), err), z = parseFloat(nextToken(rest), err);
            Vec3 n{-x, y, z};
            // A zero-length normal can't be normalised without producing NaNs, so it becomes
            // straight up.
            normals.push_back(glm::length(n) > 0 ? glm::normalize(n) : Vec3{0, 1, 0});
        } else if (kind == "vt") {
            float u = parseFloat(nextToken(rest), err);
            std::string_view vtok = nextToken(rest);
            uvs.push_back({u, vtok.empty() ? 0.0f : parseFloat(vtok, err)});
        } else if (kind == "f") {
            face.clear();
            bool allNormals = true;
            for (std::string_view tok = nextToken(rest); !tok.empty(); tok = nextToken(rest)) {
                std::size_t s1 = tok.find('/');
                // Splits v, v/t, v//n or v/t/n. For "3//7" `after` is "/7", so pt is empty and pn
                // is "7"; an empty part becomes index 0, meaning absent.
                std::string_view pv = tok.substr(0, s1), pt, pn;
                if (s1 != std::string_view::npos) {
                    std::string_view after = tok.substr(s1 + 1);
                    std::size_t s2 = after.find('/');
                    pt = after.substr(0, s2);
                    if (s2 != std::string_view::npos) pn = after.substr(s2 + 1);
                }
                if (pv.empty()) err.fail("face corner '" + std::string(tok) + "' has no vertex index");
                // The counts are those reached so far, so a face can refer only to elements
                // defined above it, and negative indices resolve from this line.
                int v = parseIndex(pv, positions.size(), "vertex", err);
                int t = parseIndex(pt, uvs.size(), "texture coordinate", err);
                int n = parseIndex(pn, normals.size(), "normal", err);
                allNormals = allNormals && n != 0;
                auto key = std::tuple{v, t, n};
                auto it = corners.find(key);
                if (n == 0) it = corners.end(); // flat-shaded corners are never shared
                if (it == corners.end()) {
                    MeshVertex mv;
                    mv.position = positions[static_cast<std::size_t>(v - 1)];
                    if (t) mv.uv = uvs[static_cast<std::size_t>(t - 1)];
                    if (n) mv.normal = normals[static_cast<std::size_t>(n - 1)];
                    mesh.vertices.push_back(mv);
                    hasNormal.push_back(n != 0);
                    auto index = static_cast<std::uint32_t>(mesh.vertices.size() - 1);
                    // The key holds resolved indices, so "-1" and "8" can name the same corner.
                    // Corners without a normal stay out of the map: each face writes its own flat
                    // normal into them, which would otherwise spoil a neighbour's.
                    if (n) corners.emplace(key, index);
                    face.push_back(index);
                } else {
                    face.push_back(it->second);
                }
            }
            if (face.size() < 3) err.fail("a face needs at least 3 corners");
            // Mirroring x turned the file's counter-clockwise winding into ours: keep the order.
            Vec3 flat{0, 1, 0};
            {
                const Vec3& a = mesh.vertices[face[0]].position;
                Vec3 c = glm::cross(mesh.vertices[face[1]].position - a, mesh.vertices[face[2]].position - a);
                // The cross product points away from the viewer in our winding, hence the minus. A
                // file triangle (0,0,0), (1,0,0), (0,1,0) is mirrored to (-1,0,0) in its second
                // corner, giving (0, 0, -1) and a normal of +z. If the first three corners lie on
                // one line, the normal stays straight up.
                if (glm::length(c) > 0) flat = -glm::normalize(c);
            }
            // A fan from the first corner: five corners give (0,1,2), (0,2,3) and (0,3,4). It
            // covers the face properly only when the polygon is convex.
            for (std::size_t i = 1; i + 1 < face.size(); ++i) mesh.indices.insert(mesh.indices.end(), {face[0], face[i], face[i + 1]});
            // In a face with mixed corners, those that brought a normal keep it.
            if (!allNormals)
                for (std::uint32_t idx : face)
                    if (!hasNormal[idx]) mesh.vertices[idx].normal = flat;
        }
        // mtllib, usemtl, o, g, s, l, p: not used by this renderer.
    }
    // Vertices alone aren't enough; without a face the text is refused, with no line number as no
    // single line is to blame.
    if (mesh.indices.empty()) throw std::runtime_error(name + ": no faces");
    mesh.computeBounds();
    return mesh;
}

Mesh Mesh::loadObj(const std::filesystem::path& path) {
    std::string text;
    try {
        text = readFileBytes(path);
    } catch (const FileReadError& e) {
        // Recast so that callers get one exception type with the path in front; parse errors
        // already have it, as the path is passed on as the name.
        throw std::runtime_error(path.string() + ": cannot open the file (" + e.reason() + ")");
    }
    return parseObj(text, path.string());
}

} // namespace engine
