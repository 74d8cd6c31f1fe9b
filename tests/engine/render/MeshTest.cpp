// Primitive shapes and Wavefront OBJ models: sizes, winding, parsing and its errors, and model
// files in scenes.

#include "engine/EngineTypes.h"
#include "engine/World.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

using namespace engine;

namespace {

// Checks each primitive's extents and the winding of its triangles. The winding matters because
// the renderer culls by it: a reversed triangle would vanish from the side that should show it.
TEST(Mesh, PrimitivesHaveTheDocumentedSizesAndFaceOutward) {
    struct Case {
        PrimitiveMesh kind;
        Vec3 min, max;
        bool closed;
    };
    const Case cases[] = {
        {PrimitiveMesh::Box, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, true},
        {PrimitiveMesh::Sphere, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, true},
        {PrimitiveMesh::Cylinder, {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}, true},
        {PrimitiveMesh::Capsule, {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}, true},
        {PrimitiveMesh::Plane, {-5, 0, -5}, {5, 0, 5}, false},
        {PrimitiveMesh::Quad, {-0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        Mesh m = Mesh::primitive(c.kind);
        ASSERT_GT(m.triangleCount(), 0u);
        // The tolerance leaves room for rounding in the curved shapes, whose vertices are
        // computed.
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(m.boundsMin[i], c.min[i], 1e-3f);
            EXPECT_NEAR(m.boundsMax[i], c.max[i], 1e-3f);
        }
        // Front faces wind so that cross(b - a, c - a) points away from the viewer outside:
        // into the shape for closed ones, against the normal for flat ones.
        for (std::size_t t = 0; t < m.indices.size(); t += 3) {
            const MeshVertex& a = m.vertices[m.indices[t]];
            const MeshVertex& b = m.vertices[m.indices[t + 1]];
            const MeshVertex& d = m.vertices[m.indices[t + 2]];
            Vec3 n = glm::cross(b.position - a.position, d.position - a.position);
            // Closed shapes are centred on the origin, so a triangle's centroid points outward: on
            // the box's +z face it has z = 0.5, and n.z must be negative. A flat shape's centroid
            // lies in its own plane, where the dot product would be 0, so the vertex normal serves
            // instead.
            Vec3 outward = c.closed ? (a.position + b.position + d.position) / 3.0f : a.normal;
            // The strict comparison also rejects triangles without area, whose cross product is
            // zero. ASSERT ends the test at the first bad triangle instead of reporting every one.
            ASSERT_LT(glm::dot(n, outward), 0) << "triangle " << t / 3;
        }
    }
    EXPECT_TRUE(Mesh::primitive(PrimitiveMesh::None).vertices.empty());
}

TEST(Mesh, ObjFacesBecomeTrianglesWithMirroredXAndFlatNormalsWhenMissing) {
    // The face has four corners and no normals, so the parser must split it in two and work the
    // normals out itself. The o, usemtl and s lines must be passed over without an error.
    const char* text =
        "# a unit quad facing +z in the file's right-handed space\n"
        "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
        "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
        "o quad\nusemtl none\ns off\n"
        "f 1/1 2/2 3/3 4/4\n";
    Mesh m = Mesh::parseObj(text, "quad.obj");
    ASSERT_EQ(m.triangleCount(), 2u);
    EXPECT_FLOAT_EQ(m.boundsMin.x, -1); // x mirrored into our left-handed space
    EXPECT_FLOAT_EQ(m.boundsMax.x, 0);
    for (const MeshVertex& v : m.vertices) {
        EXPECT_NEAR(v.normal.z, 1, 1e-5f) << "faces +z, as in the file";
    }
    // Front-facing from +z, like the primitives' rule.
    const Vec3& a = m.vertices[m.indices[0]].position;
    // Mirroring x already turns the winding round. Corners (0,0), (1,0), (1,1) become (0,0),
    // (-1,0), (-1,1), and the z of their cross product goes from 1 to -1. Reversing the corner
    // order as well would undo this. The normals must still face +z, opposite to this product.
    Vec3 n = glm::cross(m.vertices[m.indices[1]].position - a, m.vertices[m.indices[2]].position - a);
    EXPECT_LT(n.z, 0);
}

TEST(Mesh, ObjSharesCornersWithNormalsAndTakesNegativeIndices) {
    // Negative indices count back from the latest definition: with four vertices, -4, -3 and -2
    // are vertices 1, 2 and 3, and -1 is the single normal. The faces have six corners in all, but
    // 1 and 3 occur in both, which leaves four vertices.
    const char* text =
        "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvn 0 0 1\n"
        "f -4//-1 -3//-1 -2//-1\n"
        "f 1//1 3//1 4//1\n";
    Mesh m = Mesh::parseObj(text, "n.obj");
    EXPECT_EQ(m.triangleCount(), 2u);
    EXPECT_EQ(m.vertices.size(), 4u) << "corners with the same v//vn are shared";
}

TEST(Mesh, ObjErrorsNameTheFileAndLine) {
    struct Case {
        const char* text;
        const char* fragment;
    };
    // Indices start at 1, so 0 is a malformed index rather than one out of range. A file without
    // faces has no single line to blame, hence no line number. For the overflowing 1e999 just the
    // position is checked, not the wording.
    const Case cases[] = {
        {"v 0 0 x\n", "m.obj:1: 'x' is not a number"},
        {"v 0 0 0\nv 1 0 0\nf 1 2\n", "m.obj:3: a face needs at least 3 corners"},
        {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 7\n", "m.obj:4: vertex index 7 is out of range (3 defined)"},
        {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1/5 2 3\n", "m.obj:4: texture coordinate index 5 is out of range"},
        {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 0\n", "m.obj:4: bad vertex index '0'"},
        {"v 0 0 0\n# no faces\n", "m.obj: no faces"},
        {"v 1e999 0 0\n", "m.obj:1:"},
    };
    for (const Case& c : cases) {
        try {
            Mesh::parseObj(c.text, "m.obj");
            // Reached when the parser accepts bad text. It records a failure without throwing, so
            // the remaining cases still run.
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.fragment), std::string::npos) << e.what();
        }
    }
}

// Gives each test a world whose assets folder is a temporary directory holding one good and one
// broken model.
class ModelInScene : public ::testing::Test {
protected:
    void SetUp() override {
        registerEngineTypes();
        // The process id keeps test programs running at the same time out of each other's folders.
        root = std::filesystem::temp_directory_path() / ("ironroad_models_" + std::to_string(::getpid()));
        std::filesystem::create_directories(root / "models");
        std::ofstream(root / "models/tri.obj") << "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
        std::ofstream(root / "models/bad.obj") << "v 0 0 0\nf 1 2 3\n";
        world = std::make_unique<World>(WorldConfig{root, {}, 0.02f, false});
    }
    void TearDown() override {
        // The world goes first, so that it no longer exists when its assets folder is deleted.
        world.reset();
        std::filesystem::remove_all(root);
    }
    static nlohmann::json sceneWith(const nlohmann::json& component) {
        // The brace depth matters: a list of string-keyed pairs becomes a JSON object, any other
        // list an array. Here "objects" and "components" are arrays of one element each.
        return {{"objects", {{{"name", "Truck"}, {"components", {component}}}}}};
    }
    std::filesystem::path root;
    std::unique_ptr<World> world;
};

TEST_F(ModelInScene, AModelFileReplacesThePrimitive) {
    // Both a primitive and a model are given. The single triangle drawn below can come only from
    // the file.
    world->loadScene(sceneWith({{"class", "MeshRenderer"}, {"mesh", "Sphere"}, {"model", "models/tri.obj"}}), "scenes/t.json");
    auto* r = world->findFirst<MeshRenderer>();
    ASSERT_NE(r, nullptr);
    ASSERT_NE(r->drawnMesh(), nullptr);
    EXPECT_EQ(r->drawnMesh()->triangleCount(), 1u);
    // At run time a bad path is reported by the return value, whereas the same mistake in a scene
    // file makes loadScene throw.
    EXPECT_FALSE(r->setModel("models/none.obj"));
    EXPECT_EQ(r->drawnMesh()->triangleCount(), 1u) << "a failed load keeps the old model";
}

TEST_F(ModelInScene, MissingBrokenOrMisnamedMeshesFailTheLoadInOneLine) {
    struct Case {
        nlohmann::json component;
        std::vector<std::string> fragments;
    };
    // The path cases differ in where they fail: an absolute path and one that climbs above the
    // root are refused as outside the assets folder, while "models" lies inside it and fails for
    // being a folder.
    const Case cases[] = {
        {{{"class", "MeshRenderer"}, {"model", "models/none.obj"}},
         {"scenes/t.json", "'Truck'", "MeshRenderer.model'", "none.obj", "cannot open"}},
        {{{"class", "MeshRenderer"}, {"model", "models/bad.obj"}}, {"MeshRenderer.model'", "bad.obj:2", "out of range"}},
        {{{"class", "MeshRenderer"}, {"mesh", "Cube"}}, {"MeshRenderer.mesh'", "Box, Sphere, Cylinder, Capsule, Plane, Quad"}},
        {{{"class", "MeshRenderer"}, {"model", 3}}, {"MeshRenderer.model'", "a model file path"}},
        {{{"class", "MeshRenderer"}, {"model", "/etc/passwd"}},
         {"MeshRenderer.model'", "/etc/passwd", "not a path inside the assets folder"}},
        {{{"class", "MeshRenderer"}, {"model", "models/../../tri.obj"}}, {"MeshRenderer.model'", "not a path inside the assets folder"}},
        {{{"class", "MeshRenderer"}, {"model", "models"}}, {"MeshRenderer.model'", "a folder"}},
    };
    for (const Case& c : cases) {
        try {
            // One world serves every case, so a failed load must leave it able to attempt the
            // next.
            world->loadScene(sceneWith(c.component), "scenes/t.json");
            ADD_FAILURE() << "loaded: " << c.component.dump();
        } catch (const LoadError& e) {
            std::string what = e.what();
            EXPECT_EQ(what.find('\n'), std::string::npos) << what;
            for (const std::string& f : c.fragments) EXPECT_NE(what.find(f), std::string::npos) << f << " in " << what;
        }
    }
}

} // namespace
