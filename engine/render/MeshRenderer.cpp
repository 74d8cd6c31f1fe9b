/*
 * Picks the mesh and colour an object is drawn with and keeps the renderer listed in its world's
 * registry while it is enabled. A loaded model wins over the primitive shape, whose shared mesh is
 * cached here. Enabling joins the registry; disabling, destruction of the component and the
 * destructor leave it.
 */
#include "engine/render/MeshRenderer.h"

#include "engine/Log.h"
#include "engine/SceneObject.h"
#include "engine/World.h"
#include "engine/render/Material.h"
#include "engine/render/RenderRegistry.h"

namespace engine {

void MeshRenderer::bind(ClassBuilder<MeshRenderer>& c) {
    registerEnum<PrimitiveMesh>("PrimitiveMesh", {{"None", PrimitiveMesh::None},
                                                  {"Box", PrimitiveMesh::Box},
                                                  {"Sphere", PrimitiveMesh::Sphere},
                                                  {"Cylinder", PrimitiveMesh::Cylinder},
                                                  {"Capsule", PrimitiveMesh::Capsule},
                                                  {"Plane", PrimitiveMesh::Plane},
                                                  {"Quad", PrimitiveMesh::Quad}});
    c.field("mesh", &MeshRenderer::mesh);
    c.field("model", &MeshRenderer::model);
    c.field("material", &MeshRenderer::material);
    c.field("color", &MeshRenderer::color);
}

const std::shared_ptr<const Mesh>& MeshRenderer::drawnMeshShared() const {
    if (model.mesh) return model.mesh;
    // `mesh` is a public field that can change without notice, so the cached kind is compared on
    // each call. The returned reference is to a member and follows later changes.
    if (cachedKind_ != mesh || (!cachedPrimitive_ && mesh != PrimitiveMesh::None)) {
        cachedKind_ = mesh;
        cachedPrimitive_ = mesh == PrimitiveMesh::None ? nullptr : Mesh::shared(mesh);
    }
    return cachedPrimitive_;
}

const Mesh* MeshRenderer::drawnMesh() const { return drawnMeshShared().get(); }

bool MeshRenderer::setModel(const std::string& path) {
    try {
        // If load() throws, the assignment never happens, which is how the current model survives
        // a failure.
        model = ModelFile::load(world().assets(), path);
        return true;
    } catch (const std::exception& e) {
        log::error(formatText("MeshRenderer on '{0}': model not loaded: {1}", {object().path(), e.what()}));
        return false;
    }
}

Material& MeshRenderer::ownMaterial() {
    if (!ownsMaterial_) {
        // Copying the material copies its texture pointer, so the picture itself stays shared.
        // Later calls return this same copy.
        material = material ? std::make_shared<Material>(*material) : std::make_shared<Material>();
        ownsMaterial_ = true;
    }
    return *material;
}

Color MeshRenderer::finalColor() const {
    // White is neutral here, so without a material the tint passes through. A material of (1, 0.5,
    // 0, 1) under a tint of (0.5, 0.5, 1, 0.5) gives (0.5, 0.25, 0, 0.5).
    Color base = material ? material->color : Color{1, 1, 1, 1};
    return {base.r * color.r, base.g * color.g, base.b * color.b, base.a * color.a};
}

MeshRenderer::~MeshRenderer() {
    // A slot of -1 means not registered, and then the world isn't touched at all.
    if (registrySlot_ >= 0) RenderRegistry<MeshRenderer>::of(world()).leave(this, registrySlot_, &MeshRenderer::registrySlot_);
}

void MeshRenderer::onEnabled() { RenderRegistry<MeshRenderer>::of(world()).join(this, registrySlot_); }
void MeshRenderer::onDisabled() { RenderRegistry<MeshRenderer>::of(world()).leave(this, registrySlot_, &MeshRenderer::registrySlot_); }
void MeshRenderer::onDestroyed() { RenderRegistry<MeshRenderer>::of(world()).leave(this, registrySlot_, &MeshRenderer::registrySlot_); }

void MeshRenderer::resetFrom(const MeshRenderer& pristine) {
    mesh = pristine.mesh;
    model = pristine.model;
    material = pristine.material;
    color = pristine.color;
    // Goes together with the material: when the flag is false again, the next ownMaterial() makes
    // a new copy. The primitive cache can stay, as drawnMeshShared() checks it against `mesh`.
    ownsMaterial_ = pristine.ownsMaterial_;
}

} // namespace engine
