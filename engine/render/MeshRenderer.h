#pragma once
// Draws a mesh at its object's transform: a primitive shape by name, or a model file (which
// wins when both are given), in a material's colour times the `color` tint.
// Authored: {"class": "MeshRenderer", "mesh": "Box", "model": "models/truck.obj",
// "material": {"resource": "Materials/Steel"}, "color": [1, 0, 0, 1]}.
// Without a material the surface is lit, opaque and of the colour `color` alone; a tint with
// alpha below 1 on an opaque material stays opaque (use a Fade material to see through).

#include "engine/Color.h"
#include "engine/Component.h"
#include "engine/render/Mesh.h"
#include "engine/render/ModelFile.h"

#include <memory>
#include <string>

namespace engine {

class Material;

class MeshRenderer : public Component {
    IRONROAD_CLASS(MeshRenderer, Component)
public:
    static void bind(ClassBuilder<MeshRenderer>& c);
    MeshRenderer() = default;
    MeshRenderer(const MeshRenderer&) = delete;
    MeshRenderer& operator=(const MeshRenderer&) = delete;
    ~MeshRenderer() override;

    PrimitiveMesh mesh = PrimitiveMesh::Box;
    ModelFile model;                    ///< empty path: the primitive `mesh`
    std::shared_ptr<Material> material; ///< shared with every user of the resource
    Color color{1, 1, 1, 1};            ///< tint; other layers (animation) set it at run time

    /// The mesh drawn: the model's when one is set, else the primitive's (null for None).
    const Mesh* drawnMesh() const;
    const std::shared_ptr<const Mesh>& drawnMeshShared() const;
    /// Loads a model at run time (path relative to its world's assets folder). On failure logs one
    /// line naming the file and keeps the current mesh; returns false.
    bool setModel(const std::string& path);
    /// A material of this renderer alone: the shared one is copied on first use (or a new
    /// opaque white one is made), so changing it leaves other objects alone.
    Material& ownMaterial();
    /// Material colour times the tint.
    Color finalColor() const;
    /// The state of `pristine` (a renderer never enabled), keeping this one's caches: for the
    /// world's reuse of template copies (torn down, so out of the registry).
    void resetFrom(const MeshRenderer& pristine);

protected:
    void onEnabled() override;
    void onDisabled() override;
    void onDestroyed() override;

private:
    template <class T> friend class RenderRegistry;
    int registrySlot_ = -1;
    bool ownsMaterial_ = false;
    mutable PrimitiveMesh cachedKind_ = PrimitiveMesh::None;
    mutable std::shared_ptr<const Mesh> cachedPrimitive_;
};

} // namespace engine
