#pragma once
// The forward renderer: a world module whose render step draws the scene from the world's main
// camera into the window (of the world's screen size) or into an off-screen target, then the UI
// on top.
//
// One frame: clear to the camera's background colour; opaque drawables (render queue below
// 2500) grouped by mesh and texture, one instanced draw per group, near to far so that the
// depth test skips the shading of what is hidden: the groups in the order of their nearest
// member and each group's instances near to far, by the far side of their bounds (small
// things near the eye first, the wide ground after the road on it). What encloses the eye
// (the sky) draws after every other opaque drawable. Then blended drawables and particles,
// farthest first; then the UI through the UiPainter (the UI layer paints during render). With
// no main camera only the UI is drawn over a dark clear colour.
//
// Lighting is one directional light per vertex (the shapes are flat-faced or finely divided,
// so it looks as per pixel); a fragment only interpolates its colour, times its picture when
// textured.
//
// Render scale below 1: the 3D scene is drawn into an own target of that share of the
// target's pixels, then scaled up over it (bilinear), and the UI drawn at full size on top,
// so text stays sharp. A frame with nothing 3D to draw skips that target.
//
// Needs the platform layer's GL context when constructed (it compiles its shaders then) and
// for as long as it draws. Once warm, a frame allocates nothing on the heap: lists keep their
// capacity, meshes are sent to the GPU the first time they are seen, and the render scale's
// target is made on the first scaled frame and again only when the size changes. (The GL
// driver allocates inside its calls: llvmpipe about once per drawn instance.)
//
// Drawables whose bounds lie wholly outside the view volume are not sent at all.

#include "engine/Color.h"
#include "engine/Math.h"
#include "engine/WorldModule.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <unordered_map>
#include <vector>

namespace engine {

class Mesh;
class RenderTarget;
class ShaderProgram;
class Texture;
class UiBatch;
class UiPainter;
class World;

class Renderer final : public WorldModule {
public:
    /// `fontFile`: the UI font, usually Font::defaultPath of the world's assets folder.
    /// Throws std::runtime_error naming the shader or GL step that failed.
    explicit Renderer(const std::filesystem::path& fontFile);
    ~Renderer() override;
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    /// Where the eye is and how it projects; render() takes it from the world's main camera.
    struct View {
        Mat4 view{1.0f};
        Mat4 projection{1.0f};
        Vec3 eye{0, 0, 0};
        Quat rotation{1, 0, 0, 0}; ///< the eye's world rotation (forward is +z of it)
        Color background{0.45f, 0.65f, 0.9f, 1};
    };

    void render(World& world) override;
    /// Draws `world` from `view` into the current target (tests and tools; render() uses the
    /// main camera). Null view: no 3D pass, only the UI over a dark background.
    void renderScene(World& world, const View* view);

    /// The share of the target's width and height the 3D scene is drawn at, in (0, 1]; 1
    /// (the default) draws straight into the target, and so does any value outside (0, 1).
    void setRenderScale(float scale);
    float renderScale() const { return renderScale_; }

    /// Draws into `target` from now on (not owned; null: the window).
    void setTarget(RenderTarget* target) { target_ = target; }
    RenderTarget* target() const { return target_; }

    /// Writes what the last render left in its target as a PNG (opaque, rows top first).
    /// False with one log line naming the file when it cannot be read or written.
    bool saveScreenshot(const std::filesystem::path& file);

    /// The painter the UI is drawn through (the UI module's draw() is called in render).
    UiPainter& painter();
    UiBatch& uiBatch() { return *ui_; }

    struct Stats {
        int sceneWidth = 0, sceneHeight = 0; ///< the 3D pass's pixels (0 without one)
        int drawCalls = 0;
        int instances = 0;
        int triangles = 0; ///< of the 3D pass
        int particles = 0;
        int uiQuads = 0;
    };
    const Stats& lastFrame() const { return stats_; }

private:
    struct GpuMesh {
        unsigned vao = 0, vbo = 0, ibo = 0;
        int indexCount = 0;
        Vec3 centre{0, 0, 0}; // of the mesh's bounds, and their radius around it
        float radius = 0;
        std::shared_ptr<const Mesh> keep; // holds the address used as the key
    };
    struct DrawItem {
        const GpuMesh* mesh;
        Texture* texture;
        float depth;      // blended: the centre along the view direction; opaque: the far side of the bounds
        float groupDepth; // opaque: the depth of its group's nearest member
        int queue;
        std::uint32_t order; // submission order: the last tie-break, so sorting is repeatable
        std::uint32_t instance;
        std::uint8_t src, dst;
        bool zWrite;
        bool encloses; // opaque and its bounds hold the eye (the sky): drawn after the rest
    };
    struct Instance {
        float model[16];
        float normal[12]; // three columns of the normal matrix; normal[3] is 1 when lit, 0 when not
        float color[4];
    };

    const GpuMesh* gpuMesh(const std::shared_ptr<const Mesh>& mesh);
    void collect(World& world, const View& view);
    void sortItems();
    void drawItems();
    void drawScene(const View& view, World& world, int width, int height);
    RenderTarget& sceneTarget(int width, int height);
    void drawUi(World& world, int width, int height);
    void releaseGpu();

    // One program for colour alone and one that also samples a picture.
    struct MeshProgram {
        std::unique_ptr<ShaderProgram> program;
        int viewProj = -1, lightDir = -1, lightColor = -1, ambient = -1, texture = -1;
    };
    MeshProgram plain_, textured_;
    std::unordered_map<const Mesh*, GpuMesh> meshes_;
    std::shared_ptr<const Mesh> cube_, quad_;
    unsigned instanceVbo_ = 0;
    std::size_t instanceCapacity_ = 0; // in instances
    std::vector<DrawItem> items_;
    std::vector<Instance> instances_;
    std::vector<Instance> sortedInstances_;
    std::vector<std::uint8_t> readback_;
    std::unique_ptr<UiBatch> ui_;
    RenderTarget* target_ = nullptr;
    std::unique_ptr<RenderTarget> sceneTarget_; // the 3D pass below render scale 1
    float renderScale_ = 1;
    Stats stats_;
    std::uint64_t context_ = 0;
    bool contextLossReported_ = false;
};

} // namespace engine
