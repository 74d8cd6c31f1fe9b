#pragma once
// The forward renderer: a world module whose render step draws the scene from the world's main
// camera into the window (of the world's screen size) or into an off-screen target, then the UI
// on top.
//
// One frame: clear to the camera's background colour; opaque drawables (render queue below
// 2500) grouped by mesh and texture, one instanced draw per group; then blended drawables and
// particles, farthest first; then the UI through the UiPainter (the UI layer paints during
// render). With no main camera only the UI is drawn over a dark clear colour.
//
// Needs the platform layer's GL context when constructed (it compiles its shaders then) and
// for as long as it draws. Once warm, a frame allocates nothing on the heap: lists keep their
// capacity, and meshes are sent to the GPU the first time they are seen.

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
        Quat rotation{1, 0, 0, 0};  ///< the eye's world rotation (forward is +z of it)
        Color background{0.45f, 0.65f, 0.9f, 1};
    };

    void render(World& world) override;
    /// Draws `world` from `view` into the current target (tests and tools; render() uses the
    /// main camera). Null view: no 3D pass, only the UI over a dark background.
    void renderScene(World& world, const View* view);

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
        int drawCalls = 0;
        int instances = 0;
        int particles = 0;
        int uiQuads = 0;
    };
    const Stats& lastFrame() const { return stats_; }

private:
    struct GpuMesh {
        unsigned vao = 0, vbo = 0, ibo = 0;
        int indexCount = 0;
        std::shared_ptr<const Mesh> keep;  // holds the address used as the key
    };
    struct DrawItem {
        const GpuMesh* mesh;
        Texture* texture;
        float depth;           // along the view direction, for sorting blended items
        int queue;
        std::uint32_t order;   // submission order: the last tie-break, so sorting is repeatable
        std::uint32_t instance;
        std::uint8_t src, dst;
        bool zWrite, lit;
    };
    struct Instance {
        float model[16];
        float normal[12];  // three columns of the normal matrix, each padded to 4
        float color[4];
    };

    const GpuMesh* gpuMesh(const std::shared_ptr<const Mesh>& mesh);
    void collect(World& world, const View& view);
    void drawItems();
    void drawUi(World& world, int width, int height);
    void releaseGpu();

    std::unique_ptr<ShaderProgram> meshProgram_;
    int uViewProj_ = -1, uLightDir_ = -1, uLightColor_ = -1, uAmbient_ = -1, uLit_ = -1, uTextured_ = -1, uTexture_ = -1;
    std::unordered_map<const Mesh*, GpuMesh> meshes_;
    std::shared_ptr<const Mesh> cube_, quad_;
    unsigned instanceVbo_ = 0;
    std::size_t instanceCapacity_ = 0;  // in instances
    std::vector<DrawItem> items_;
    std::vector<Instance> instances_;
    std::vector<Instance> sortedInstances_;
    std::vector<std::uint8_t> readback_;
    std::unique_ptr<UiBatch> ui_;
    RenderTarget* target_ = nullptr;
    Stats stats_;
    std::uint64_t context_ = 0;
    bool contextLossReported_ = false;
};

} // namespace engine
