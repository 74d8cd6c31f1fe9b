/*
 * Draws one frame of a world: its meshes and particles seen from the main camera, then the UI on
 * top. render picks the destination and builds the View; renderScene has collect turn visible
 * objects into DrawItems with matching Instances, sortItems put them in draw order, and drawItems
 * issue one instanced draw per run of compatible items. With a render scale below 1 the 3D part
 * goes to a smaller target that is stretched over the destination before the UI. The lists and
 * statistics are members refilled each frame, so collecting must come before drawing.
 */
#include "engine/render/Renderer.h"

#include "engine/Log.h"
#include "engine/World.h"
#include "engine/camera/Camera.h"
#include "engine/render/GlState.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleBurst.h"
#include "engine/render/RenderRegistry.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/ShaderProgram.h"
#include "engine/render/Texture.h"
#include "engine/render/UiBatch.h"

#include "engine/ui/UiModule.h"

#include <epoxy/gl.h>
#include <stb_image_write.h>

#include <glm/gtc/matrix_access.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <stdexcept>

namespace engine {
namespace {

// Lambert per vertex: i_normal0.w is 1 for a lit instance, 0 for an unlit one (its colour as it
// is). The colour varying is mediump: phones interpolate it at half the cost, and 8-bit
// targets cannot show more.
const char* kMeshVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 i_model0;
layout(location = 4) in vec4 i_model1;
layout(location = 5) in vec4 i_model2;
layout(location = 6) in vec4 i_model3;
layout(location = 7) in vec4 i_normal0;
layout(location = 8) in vec4 i_normal1;
layout(location = 9) in vec4 i_normal2;
layout(location = 10) in vec4 i_color;
uniform mat4 u_viewProj;
uniform vec3 u_lightDir;    // the way the light travels, unit length
uniform vec3 u_lightColor;  // colour x intensity
uniform vec3 u_ambient;
out mediump vec4 v_color;
#ifdef TEXTURED
out vec2 v_uv;
#endif
void main() {
    mat4 model = mat4(i_model0, i_model1, i_model2, i_model3);
    gl_Position = u_viewProj * (model * vec4(a_position, 1.0));
    vec3 n = normalize(mat3(i_normal0.xyz, i_normal1.xyz, i_normal2.xyz) * a_normal);
    vec3 light = u_ambient + u_lightColor * max(dot(n, -u_lightDir), 0.0);
    v_color = vec4(i_color.rgb * mix(vec3(1.0), light, i_normal0.w), i_color.a);
#ifdef TEXTURED
    v_uv = vec2(a_uv.x, 1.0 - a_uv.y);  // pictures are stored top row first
#endif
}
)";

// Built with and without TEXTURED. The define must match the vertex shader's, as v_uv exists only
// in the textured pair.
const char* kMeshFragment = R"(
in mediump vec4 v_color;
#ifdef TEXTURED
in vec2 v_uv;
uniform mediump sampler2D u_texture;
#endif
out mediump vec4 o_color;
void main() {
#ifdef TEXTURED
    o_color = v_color * texture(u_texture, v_uv);
#else
    o_color = v_color;
#endif
}
)";

// Maps a material's stored blend factor to GL's constant; a byte outside the listed values falls
// through to GL_ONE.
GLenum glFactor(std::uint8_t f) {
    switch (static_cast<BlendFactor>(f)) {
    case BlendFactor::Zero: return GL_ZERO;
    case BlendFactor::One: return GL_ONE;
    case BlendFactor::DstColor: return GL_DST_COLOR;
    case BlendFactor::SrcColor: return GL_SRC_COLOR;
    case BlendFactor::OneMinusDstColor: return GL_ONE_MINUS_DST_COLOR;
    case BlendFactor::SrcAlpha: return GL_SRC_ALPHA;
    case BlendFactor::OneMinusSrcColor: return GL_ONE_MINUS_SRC_COLOR;
    case BlendFactor::DstAlpha: return GL_DST_ALPHA;
    case BlendFactor::OneMinusDstAlpha: return GL_ONE_MINUS_DST_ALPHA;
    case BlendFactor::SrcAlphaSaturate: return GL_SRC_ALPHA_SATURATE;
    case BlendFactor::OneMinusSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
    }
    return GL_ONE;
}

// Stores a 3x3 matrix as three padded four-float columns, the layout of i_normal0 to i_normal2.
// The spare w of the first column carries the lit flag.
void writeNormals(float* normal, const glm::mat3& n, bool lit) {
    for (int c = 0; c < 3; ++c) {
        normal[c * 4 + 0] = n[c][0];
        normal[c * 4 + 1] = n[c][1];
        normal[c * 4 + 2] = n[c][2];
        normal[c * 4 + 3] = 0;
    }
    normal[3] = lit ? 1.0f : 0.0f;
}

void writeInstance(float* model, float* normal, const Mat4& m, bool lit) {
    std::memcpy(model, glm::value_ptr(m), 16 * sizeof(float));
    glm::mat3 linear(m);
    float det = glm::determinant(linear);
    // Normals need the inverse transpose to stay perpendicular under uneven scale: scale (2, 1, 1)
    // gives (0.5, 1, 1). A matrix flattened to almost no volume has no usable inverse, so its
    // linear part is used as it is.
    writeNormals(normal, std::abs(det) > 1e-12f ? glm::transpose(glm::inverse(linear)) : linear, lit);
}

// Compiles one variant and looks up its uniforms. The untextured one gets -1 for its sampler,
// which drawScene tests before setting it.
void buildMeshProgram(auto& p, const char* name, bool textured) {
    const std::string define = textured ? "#define TEXTURED 1\n" : "";
    p.program = std::make_unique<ShaderProgram>();
    p.program->build(name, define + kMeshVertex, define + kMeshFragment);
    p.viewProj = p.program->uniform("u_viewProj");
    p.lightDir = p.program->uniform("u_lightDir");
    p.lightColor = p.program->uniform("u_lightColor");
    p.ambient = p.program->uniform("u_ambient");
    p.texture = textured ? p.program->uniform("u_texture") : -1;
}

// The six planes of the view volume (left, right, bottom, top, near, far) from the matrix that
// takes the world to clip space, each as a unit normal pointing inward and its offset.
using ViewPlanes = std::array<Vec4, 6>;

// A point is inside when -w <= x <= w in clip space, and likewise for y and z. Each half is a
// plane: row 3 plus row i for the lower bound, row 3 minus row i for the upper.
void viewPlanes(const Mat4& m, ViewPlanes& out) {
    const Vec4 row[4] = {glm::row(m, 0), glm::row(m, 1), glm::row(m, 2), glm::row(m, 3)};
    for (int i = 0; i < 3; ++i) {
        out[static_cast<std::size_t>(2 * i)] = row[3] + row[i];
        out[static_cast<std::size_t>(2 * i + 1)] = row[3] - row[i];
    }
    for (Vec4& p : out) {
        const float length = glm::length(Vec3(p));
        // Dividing the offset too makes the plane equation give a true world distance, which
        // outsideView compares with a radius. A degenerate plane is left undivided.
        if (length > 1e-12f) p /= length;
    }
}

/// True when the sphere lies wholly outside one of the planes: nothing of it can show.
bool outsideView(const ViewPlanes& planes, const Vec3& centre, float radius) {
    // The sum is the signed distance, positive inside: a sphere of radius 1 is dropped at -1.5 and
    // kept at -0.5. Near a corner a sphere may pass although nothing of it shows, which costs a
    // draw but hides nothing.
    for (const Vec4& p : planes)
        if (glm::dot(Vec3(p), centre) + p.w < -radius) return true;
    return false;
}

// Kept as bytes, the form DrawItem stores. One with Zero overwrites the pixel, and drawItems takes
// that pair to mean no blending.
constexpr auto kOne = static_cast<std::uint8_t>(BlendFactor::One);
constexpr auto kZero = static_cast<std::uint8_t>(BlendFactor::Zero);
constexpr auto kSrcAlpha = static_cast<std::uint8_t>(BlendFactor::SrcAlpha);
constexpr auto kOneMinusSrcAlpha = static_cast<std::uint8_t>(BlendFactor::OneMinusSrcAlpha);

} // namespace

// Needs a live GL context, whose generation is kept so that later calls can tell whether the GL
// names still hold. Also gets the shapes for particles and reserves room for the frame lists.
Renderer::Renderer(const std::filesystem::path& fontFile) {
    if (!GlState::available()) throw std::runtime_error("renderer: no OpenGL context");
    context_ = GlState::generation();
    buildMeshProgram(plain_, "mesh", false);
    buildMeshProgram(textured_, "textured mesh", true);
    glGenBuffers(1, &instanceVbo_);
    cube_ = Mesh::shared(PrimitiveMesh::Box);
    quad_ = Mesh::shared(PrimitiveMesh::Quad);
    items_.reserve(4096);
    instances_.reserve(4096);
    sortedInstances_.reserve(4096);
    ui_ = std::make_unique<UiBatch>(fontFile);
    if (!GlState::check("renderer set-up")) throw std::runtime_error("renderer: OpenGL set-up failed (see the log)");
}

Renderer::~Renderer() { releaseGpu(); }

void Renderer::releaseGpu() {
    // With the context gone its objects are gone too, and their numbers could name something else
    // in a newer context.
    if (!GlState::alive(context_)) return;
    for (auto& [key, m] : meshes_) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
    }
    meshes_.clear();
    glDeleteBuffers(1, &instanceVbo_);
    instanceVbo_ = 0;
}

UiPainter& Renderer::painter() { return *ui_; }

// Returns the GL copy of a mesh, uploading it on first use. collect keeps the returned address in
// its items while further meshes are added, so meshes_ must be a container whose elements stay in
// place as it grows.
const Renderer::GpuMesh* Renderer::gpuMesh(const std::shared_ptr<const Mesh>& mesh) {
    if (auto it = meshes_.find(mesh.get()); it != meshes_.end()) return &it->second;
    GpuMesh g;
    // The map is keyed by raw address. Sharing ownership keeps the mesh alive, so a new mesh
    // cannot appear at the same address and be mistaken for this one.
    g.keep = mesh;
    g.indexCount = static_cast<int>(mesh->indices.size());
    // A sphere around the bounding box: its middle and half its diagonal. A 2x2x2 box gets a
    // radius of about 1.73, looser than needed for many shapes but cheap to test.
    g.centre = (mesh->boundsMin + mesh->boundsMax) * 0.5f;
    g.radius = glm::length(mesh->boundsMax - mesh->boundsMin) * 0.5f;
    glGenVertexArrays(1, &g.vao);
    glGenBuffers(1, &g.vbo);
    glGenBuffers(1, &g.ibo);
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh->vertices.size() * sizeof(MeshVertex)), mesh->vertices.data(),
                 GL_STATIC_DRAW);
    // The index buffer binding is recorded in the vertex array, so it must happen while g.vao is
    // bound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh->indices.size() * sizeof(std::uint32_t)), mesh->indices.data(),
                 GL_STATIC_DRAW);
    const auto stride = static_cast<GLsizei>(sizeof(MeshVertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, uv)));
    // Per-instance inputs: 3..6 the model matrix, 7..9 the normal matrix, 10 the colour. Divisor 1
    // moves them on once per instance. Their pointers are set in drawItems, because each group
    // starts elsewhere in the instance buffer.
    for (GLuint loc = 3; loc <= 10; ++loc) {
        glEnableVertexAttribArray(loc);
        glVertexAttribDivisor(loc, 1);
    }
    glBindVertexArray(0);
    GlState::check("mesh upload");
    return &meshes_.emplace(mesh.get(), std::move(g)).first->second;
}

// Binds the chosen target or the window first, because renderScene takes its size from whatever is
// current.
void Renderer::render(World& world) {
    if (target_)
        target_->makeCurrent();
    else
        RenderTarget::makeWindowCurrent(world.screen().width(), world.screen().height());
    Camera* cam = Camera::main(world);
    if (!cam) {
        // Without a camera the frame is still cleared and the UI drawn; just the 3D part is left
        // out.
        renderScene(world, nullptr);
        return;
    }
    View view;
    view.view = cam->viewMatrix();
    view.projection = cam->projectionMatrix();
    view.eye = cam->transform().position();
    view.rotation = cam->transform().rotation();
    view.background = cam->background;
    renderScene(world, &view);
}

// Fills items_ (small records to sort) and instances_ (the data for the GPU) from the registries.
// Items refer to their instance by index, so sorting need not move the large records.
void Renderer::collect(World& world, const View& view) {
    items_.clear();
    instances_.clear();
    const Vec3 forward = view.rotation * kForward;
    std::uint32_t order = 0;
    ViewPlanes planes;
    viewPlanes(view.projection * view.view, planes);

    for (MeshRenderer* r : RenderRegistry<MeshRenderer>::of(world).items()) {
        if (!r->activeAndEnabled()) continue;
        const auto& mesh = r->drawnMeshShared();
        if (!mesh || mesh->indices.empty()) continue;
        const Material* m = r->material.get();
        Color c = r->finalColor();
        const Mat4& model = r->transform().localToWorld();
        DrawItem item{};
        // Looked up before culling because the bounding sphere is kept with the GL copy; a mesh is
        // therefore uploaded even when it is out of view.
        item.mesh = gpuMesh(mesh);
        // The bounding sphere in the world: its centre moved, its radius by the longest axis.
        const Vec3 centre(model * Vec4(item.mesh->centre, 1));
        // The longest transformed axis: a scale of (1, 3, 2) gives 3. Using less could cull an
        // object that still shows.
        const float scale = std::sqrt(std::max({glm::dot(Vec3(model[0]), Vec3(model[0])), glm::dot(Vec3(model[1]), Vec3(model[1])),
                                                glm::dot(Vec3(model[2]), Vec3(model[2]))}));
        const float radius = item.mesh->radius * scale;
        if (outsideView(planes, centre, radius)) continue;
        item.texture = m ? m->texture.get() : nullptr;
        item.queue = m ? m->renderQueue() : Material::kOpaqueQueue;
        const Vec3 toCentre = centre - view.eye;
        if (item.queue >= Material::kFirstSortedQueue) {
            // Sorted queues measure to the object's origin along the view direction, not to the
            // centre of its bounds, so where a mesh's origin lies affects its order.
            item.depth = glm::dot(Vec3(model[3]) - view.eye, forward);
        } else {
            // Other queues use the far side of the sphere: a centre 10 ahead with radius 2 gives
            // 12, so large things such as a floor tend to come after the smaller ones standing on
            // them.
            item.depth = glm::dot(toCentre, forward) + radius;
            // The camera is inside the sphere. sortItems puts such items last in their queue, as
            // what surrounds the viewer is likely to be covered by nearer things.
            item.encloses = glm::dot(toCentre, toCentre) < radius * radius;
        }
        if (!std::isfinite(item.depth)) item.depth = 0; // a broken transform must not break the sort
        item.order = order++;
        item.instance = static_cast<std::uint32_t>(instances_.size());
        // Without a material the item counts as opaque: it overwrites, writes depth and is lit.
        item.src = m ? static_cast<std::uint8_t>(m->srcBlend()) : kOne;
        item.dst = m ? static_cast<std::uint8_t>(m->dstBlend()) : kZero;
        item.zWrite = m ? m->zWrite() : true;
        items_.push_back(item);
        Instance& inst = instances_.emplace_back();
        writeInstance(inst.model, inst.normal, model, m ? m->lit : true);
        inst.color[0] = c.r, inst.color[1] = c.g, inst.color[2] = c.b, inst.color[3] = c.a;
    }

    stats_.particles = 0;
    // The camera's own rotation, applied to quads to keep them parallel to the picture.
    const glm::mat4 billboard = glm::mat4_cast(view.rotation);
    for (ParticleBurst* burst : RenderRegistry<ParticleBurst>::of(world).items()) {
        // The check for zero also guards particles[0] below, since an unplayed burst may have an
        // empty pool.
        if (!burst->activeAndEnabled() || burst->aliveCount() == 0) continue;
        const bool isQuad = burst->shape == ParticleShape::Quad;
        const GpuMesh* mesh = gpuMesh(isQuad ? quad_ : cube_);
        const auto& particles = burst->particles();
        // One depth for the whole burst keeps its particles in one draw.
        float depth = glm::dot(particles[0].position - view.eye, forward);
        for (int i = 0; i < burst->aliveCount(); ++i) {
            const auto& p = particles[static_cast<std::size_t>(i)];
            float s = burst->sizeOf(p);
            // A size of zero shows nothing and a negative one would turn the shape inside out.
            if (s <= 0) continue;
            Color c = burst->colorOf(p);
            Mat4 model = glm::translate(Mat4(1.0f), p.position);
            // Multiplied so that scale applies first, then rotation, then translation; another
            // order would move the particle away from its position.
            if (isQuad) model = model * billboard;
            model = glm::scale(model, Vec3(s));
            DrawItem item{};
            item.mesh = mesh;
            item.texture = nullptr;
            item.depth = depth;
            item.queue = Material::kTransparentQueue;
            item.order = order++;
            item.instance = static_cast<std::uint32_t>(instances_.size());
            item.src = kSrcAlpha;
            item.dst = kOneMinusSrcAlpha;
            // Particles are still hidden by solid objects through the depth test, but do not hide
            // one another or later transparent items.
            item.zWrite = false;
            items_.push_back(item);
            Instance& inst = instances_.emplace_back();
            std::memcpy(inst.model, glm::value_ptr(model), sizeof inst.model);
            // Unlit, yet identity rather than zeros: the shader normalizes the normal in any case,
            // and the result for a zero vector is undefined.
            writeNormals(inst.normal, glm::mat3(1.0f), false);
            inst.color[0] = c.r, inst.color[1] = c.g, inst.color[2] = c.b, inst.color[3] = c.a;
            ++stats_.particles;
        }
    }

    sortItems();
}

namespace {

// Items that may share one instanced draw.
bool sameGroup(const auto& a, const auto& b) {
    // Depth and order are left out, as they may differ within one draw. A new field that changes
    // GL state per draw must be added here and in groupBefore.
    return a.queue == b.queue && a.encloses == b.encloses && a.mesh == b.mesh && a.texture == b.texture && a.src == b.src &&
           a.dst == b.dst && a.zWrite == b.zWrite;
}

// The order within a queue of unsorted (opaque) items after their group's depth: by group,
// then near to far. Pointers compare with std::less (a total order).
bool groupBefore(const auto& a, const auto& b) {
    // The built-in < gives no dependable order for pointers into unrelated objects.
    std::less<const void*> lessPtr;
    if (a.mesh != b.mesh) return lessPtr(a.mesh, b.mesh);
    if (a.texture != b.texture) return lessPtr(a.texture, b.texture);
    if (a.src != b.src) return a.src < b.src;
    if (a.dst != b.dst) return a.dst < b.dst;
    if (a.zWrite != b.zWrite) return a.zWrite;
    if (a.depth != b.depth) return a.depth < b.depth;
    // order is unique within a frame, so no two items tie and the result does not depend on how
    // std::sort treats equals.
    return a.order < b.order;
}

} // namespace

// Example: mesh A at depths 5 and 20, mesh B at 8 and 9. Pure depth order A B B A needs three
// draws. Here A takes group depth 5 and B takes 8, giving A A B B in two draws, still roughly near
// to far so that the depth test can reject hidden pixels.
void Renderer::sortItems() {
    // First each opaque group together, its members near to far; then each group takes its
    // nearest member's depth and the groups go near to far by it.
    auto byQueue = [](const DrawItem& a, const DrawItem& b) {
        if (a.queue != b.queue) return a.queue < b.queue;
        if (a.queue >= Material::kFirstSortedQueue) {
            if (a.depth != b.depth) return a.depth > b.depth; // farthest first
            return a.order < b.order;
        }
        // Puts a before b exactly when b is the one that encloses the camera.
        if (a.encloses != b.encloses) return b.encloses;
        return groupBefore(a, b);
    };
    std::sort(items_.begin(), items_.end(), byQueue);
    for (std::size_t i = 0; i < items_.size();) {
        std::size_t end = i + 1;
        while (end < items_.size() && sameGroup(items_[end], items_[i])) ++end;
        // The first sort put the nearest member first, so items_[i] holds the group's smallest
        // depth.
        for (std::size_t k = i; k < end; ++k) items_[k].groupDepth = items_[i].depth;
        i = end;
    }
    std::sort(items_.begin(), items_.end(), [&](const DrawItem& a, const DrawItem& b) {
        // Queue, sorted-queue and enclosing cases keep the first sort's order; group depth matters
        // only between ordinary items of one queue.
        if (a.queue != b.queue || a.queue >= Material::kFirstSortedQueue || a.encloses != b.encloses) return byQueue(a, b);
        if (a.groupDepth != b.groupDepth) return a.groupDepth < b.groupDepth;
        // Groups with equal nearest depth are told apart by mesh, texture and state, so their
        // members do not interleave.
        return groupBefore(a, b);
    });
    sortedInstances_.resize(items_.size());
    // Copies instances into draw order, so that item i uses instance i and a group is one unbroken
    // range of the buffer.
    for (std::size_t i = 0; i < items_.size(); ++i) sortedInstances_[i] = instances_[items_[i].instance];
}

// Uploads the sorted instances, then walks the items group by group, setting blending, depth
// writes, program and texture for each. Relies on drawScene having set the uniforms and the depth
// and culling state.
void Renderer::drawItems() {
    if (items_.empty()) return;
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    std::size_t count = sortedInstances_.size();
    if (count > instanceCapacity_) {
        // Doubles, or jumps straight to the need: from 1024, 1500 instances give 2048 and 5000
        // give 5000.
        instanceCapacity_ = std::max<std::size_t>(instanceCapacity_ * 2, std::max<std::size_t>(count, 1024));
    }
    // Orphan the buffer each frame so the driver need not wait for the previous frame's draws.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity_ * sizeof(Instance)), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(count * sizeof(Instance)), sortedInstances_.data());

    glActiveTexture(GL_TEXTURE0);
    const auto stride = static_cast<GLsizei>(sizeof(Instance));
    std::size_t i = 0;
    const ShaderProgram* bound = nullptr;
    while (i < items_.size()) {
        const DrawItem& first = items_[i];
        std::size_t end = i + 1;
        while (end < items_.size()) {
            const DrawItem& d = items_[end];
            // Only neighbours are joined, so in sorted queues the back-to-front order survives: A
            // B A of different textures stays three draws.
            if (!sameGroup(d, first)) break;
            ++end;
        }
        bool blend = !(first.src == kOne && first.dst == kZero);
        if (blend) {
            glEnable(GL_BLEND);
            // Alpha has factors of its own, so the target's alpha builds up as coverage whatever
            // the material does with colour.
            glBlendFuncSeparate(glFactor(first.src), glFactor(first.dst), GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        } else {
            glDisable(GL_BLEND);
        }
        glDepthMask(first.zWrite ? GL_TRUE : GL_FALSE);
        // A texture that yields no GL name makes the group fall back to the plain program and its
        // instance colours.
        unsigned tex = first.texture ? first.texture->gpuTexture() : 0;
        const ShaderProgram* program = tex ? textured_.program.get() : plain_.program.get();
        if (program != bound) program->use(), bound = program;
        if (tex) glBindTexture(GL_TEXTURE_2D, tex);

        glBindVertexArray(first.mesh->vao);
        // glVertexAttribPointer captures the buffer bound to GL_ARRAY_BUFFER at that moment, so
        // the instance buffer must be bound here.
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
        // The draw call counts its instances from 0, so the group's start goes into the pointers:
        // a group whose first item is number 10 begins 10 x sizeof(Instance) bytes in.
        std::size_t base = i * sizeof(Instance);
        for (GLuint c = 0; c < 4; ++c)
            glVertexAttribPointer(3 + c, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base + offsetof(Instance, model) + c * 16));
        for (GLuint c = 0; c < 3; ++c)
            glVertexAttribPointer(7 + c, 4, GL_FLOAT, GL_FALSE, stride,
                                  reinterpret_cast<void*>(base + offsetof(Instance, normal) + c * 16));
        glVertexAttribPointer(10, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base + offsetof(Instance, color)));
        glDrawElementsInstanced(GL_TRIANGLES, first.mesh->indexCount, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(end - i));
        ++stats_.drawCalls;
        stats_.instances += static_cast<int>(end - i);
        stats_.triangles += first.mesh->indexCount / 3 * static_cast<int>(end - i);
        i = end;
    }
    glBindVertexArray(0);
    // Leaves depth writes on and blending off, whatever the last group used.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

void Renderer::setRenderScale(float scale) {
    // Accepts just the range between 0 and 1; zero, negative values and enlargements mean full
    // size.
    renderScale_ = scale > 0 && scale < 1 ? scale : 1.0f; // NaN too gives 1
}

RenderTarget& Renderer::sceneTarget(int width, int height) {
    if (!sceneTarget_ || sceneTarget_->width() != width || sceneTarget_->height() != height) {
        // If the new target's constructor throws, the pointer stays null and the next call tries
        // again.
        sceneTarget_.reset(); // the old one's memory goes before the new one's comes
        sceneTarget_ = std::make_unique<RenderTarget>(width, height, 24);
    }
    return *sceneTarget_;
}

void Renderer::renderScene(World& world, const View* view) {
    // Must precede collect, which counts particles into these statistics.
    stats_ = {};
    if (!GlState::alive(context_)) {
        // Logged once rather than on every frame.
        if (!contextLossReported_) log::error("renderer: its OpenGL context is gone; nothing is drawn from now on");
        contextLossReported_ = true;
        return;
    }
    // Saved before the smaller target becomes current, so that the picture can be sent back to
    // where the caller was drawing.
    RenderTarget* destination = RenderTarget::current();
    const int width = RenderTarget::currentWidth(), height = RenderTarget::currentHeight();
    if (view) collect(world, *view);
    const Color sky = view ? view->background : Color{0.08f, 0.08f, 0.1f, 1};
    // Rounded to nearest and at least 1, as a RenderTarget refuses 0: at scale 0.5, width 1281
    // gives 641.
    const int sceneWidth = std::max(1, static_cast<int>(std::lround(static_cast<float>(width) * renderScale_)));
    const int sceneHeight = std::max(1, static_cast<int>(std::lround(static_cast<float>(height) * renderScale_)));
    // With nothing to draw the detour is skipped, since clearing the destination gives the same
    // background.
    if (view && !items_.empty() && (sceneWidth < width || sceneHeight < height)) {
        RenderTarget& scene = sceneTarget(sceneWidth, sceneHeight);
        scene.makeCurrent();
        RenderTarget::clear({sky.r, sky.g, sky.b, 1});
        drawScene(*view, world, sceneWidth, sceneHeight);
        if (destination)
            destination->makeCurrent();
        else
            RenderTarget::makeWindowCurrent(width, height);
        // Every pixel is written: no clear of the destination.
        RenderTarget::drawTarget(scene);
    } else {
        glViewport(0, 0, width, height);
        RenderTarget::clear({sky.r, sky.g, sky.b, 1});
        if (view) drawScene(*view, world, width, height);
    }
    // Drawn after any enlargement and at full size, so text and edges stay sharp whatever the
    // render scale.
    drawUi(world, width, height);
    GlState::check("frame");
}

// Sets the GL state and uniforms that drawItems depends on, draws, then turns culling and depth
// testing off again for the UI.
void Renderer::drawScene(const View& view, World& world, int width, int height) {
    stats_.sceneWidth = width;
    stats_.sceneHeight = height;
    const Mat4 viewProj = view.projection * view.view;
    // Front faces are counter-clockwise on screen unless the camera's matrices mirror the
    // picture (one axis flipped); then the winding flips too.
    Vec3 ahead = view.eye + view.rotation * kForward;
    // Projects a world point to screen coordinates; a w near zero is replaced by 1 to avoid
    // dividing by it.
    auto ndc = [&](const Vec3& p) {
        Vec4 c = viewProj * Vec4(p, 1);
        return Vec2(c) / (std::abs(c.w) > 1e-12f ? c.w : 1.0f);
    };
    Vec2 o = ndc(ahead), r = ndc(ahead + view.rotation * kRight * 0.1f), u = ndc(ahead + view.rotation * kUp * 0.1f);
    // Compares small steps to the camera's right and up on screen. If one of them runs backwards
    // the picture is mirrored; if both do, it is merely turned by 180 degrees and the winding
    // holds.
    bool mirrored = ((r.x - o.x) < 0) != ((u.y - o.y) < 0);

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(mirrored ? GL_CW : GL_CCW);
    // Used when there is no active light: full white ambient and no directional part, so lit
    // objects show their own colour.
    Vec3 lightDir{0, -1, 0}, lightColor{0, 0, 0}, ambient{1, 1, 1};
    if (const Light* light = Light::active(world)) {
        lightDir = light->direction();
        lightColor = Vec3(light->color.r, light->color.g, light->color.b) * light->intensity;
        ambient = Vec3(light->ambient.r, light->ambient.g, light->ambient.b);
    }
    // Uniform values belong to a program, so both need them: drawItems may switch between the two
    // within a frame.
    for (const MeshProgram* p : {&plain_, &textured_}) {
        p->program->use();
        glUniformMatrix4fv(p->viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
        glUniform3f(p->lightDir, lightDir.x, lightDir.y, lightDir.z);
        glUniform3f(p->lightColor, lightColor.x, lightColor.y, lightColor.z);
        glUniform3f(p->ambient, ambient.x, ambient.y, ambient.z);
        if (p->texture >= 0) glUniform1i(p->texture, 0);
    }
    drawItems();
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
}

void Renderer::drawUi(World& world, int width, int height) {
    ui_->begin(width, height);
    // The UI draws inside this pass, after the 3D scene; no painter is handed to the UI module,
    // so its own render step draws nothing over (or under) this frame.
    if (auto* ui = world.module<UiModule>()) ui->draw(world, *ui_);
    // Quads are counted before flush and draw calls after it, as the second figure describes the
    // flush just made.
    stats_.uiQuads = static_cast<int>(ui_->quadCount());
    ui_->flush();
    stats_.drawCalls += static_cast<int>(ui_->drawCallsLastFlush());
}

// Saves whatever target is current as a PNG, so call it after rendering and before another target
// is bound. Returns false, with a log line, when reading, writing or renaming fails.
bool Renderer::saveScreenshot(const std::filesystem::path& file) {
    int w = 0, h = 0;
    if (!RenderTarget::readPixels(readback_, w, h)) {
        log::error(formatText("screenshot {0}: cannot read the frame back", {file.string()}));
        return false;
    }
    for (std::size_t i = 3; i < readback_.size(); i += 4) readback_[i] = 255; // a screen has no holes
    std::filesystem::path temp = file;
    // += appends to the name itself: shot.png becomes shot.png.part in the same folder, so the
    // rename stays within one directory.
    temp += ".part";
    // Written beside the target and renamed, so a failed write never leaves half a picture.
    stbi_flip_vertically_on_write(0);
    if (!stbi_write_png(temp.c_str(), w, h, 4, readback_.data(), w * 4)) {
        log::error(formatText("screenshot {0}: cannot write the PNG (is the folder there and writable?)", {file.string()}));
        std::error_code ec;
        // The error code is there to keep remove from throwing; its result is ignored, since the
        // failure has been logged.
        std::filesystem::remove(temp, ec);
        return false;
    }
    std::error_code ec;
    std::filesystem::rename(temp, file, ec);
    if (ec) {
        log::error(formatText("screenshot {0}: {1}", {file.string(), ec.message()}));
        // Reuses ec, which is fine only because its message was logged on the line before.
        std::filesystem::remove(temp, ec);
        return false;
    }
    log::info(formatText("screenshot {0} ({1}x{2})", {file.string(), std::to_string(w), std::to_string(h)}));
    return true;
}

} // namespace engine
