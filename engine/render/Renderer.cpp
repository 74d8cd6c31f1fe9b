/*
 * Draws a frame as batches of instanced meshes, then paints the UI over them. collect() turns mesh
 * renderers and live particles into pairs of DrawItem and Instance, sorts the items and lays the
 * instances out in the same order. drawItems() walks that sorted list and turns a run of items
 * with equal state into one instanced draw. The two share items_ and sortedInstances_, so
 * collect() has to run first in a frame. GPU copies of meshes are made on first sight and cached.
 * The GL context present at construction is remembered, and once it is gone renderScene() draws
 * nothing.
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

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cstring>
#include <functional>
#include <stdexcept>

namespace engine {
namespace {

// Locations 0 to 2 advance per vertex and 3 to 10 per instance; they must match the attribute
// set-up in gpuMesh() and drawItems(). A matrix attribute takes one location per column, which is
// why the model matrix arrives as four vec4s and the normal matrix as three.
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
out vec3 v_normal;
out vec2 v_uv;
out vec4 v_color;
void main() {
    mat4 model = mat4(i_model0, i_model1, i_model2, i_model3);
    gl_Position = u_viewProj * (model * vec4(a_position, 1.0));
    v_normal = mat3(i_normal0.xyz, i_normal1.xyz, i_normal2.xyz) * a_normal;
    v_uv = vec2(a_uv.x, 1.0 - a_uv.y);  // pictures are stored top row first
    v_color = i_color;
}
)";

// The light direction points away from the light, so it is negated before the dot product: light
// travelling (0,-1,0) onto a normal of (0,1,0) gives 1, the full light colour on top of the
// ambient. v_normal is read only when u_lit is 1, so unlit instances may carry zero normals.
const char* kMeshFragment = R"(
in vec3 v_normal;
in vec2 v_uv;
in vec4 v_color;
uniform vec3 u_lightDir;    // the way the light travels, unit length
uniform vec3 u_lightColor;  // colour x intensity
uniform vec3 u_ambient;
uniform int u_lit;
uniform int u_textured;
uniform sampler2D u_texture;
out vec4 o_color;
void main() {
    vec4 base = v_color;
    if (u_textured == 1) base *= texture(u_texture, v_uv);
    vec3 c = base.rgb;
    if (u_lit == 1) {
        vec3 n = normalize(v_normal);
        c *= u_ambient + u_lightColor * max(dot(n, -u_lightDir), 0.0);
    }
    o_color = vec4(c, base.a);
}
)";

// Translates a factor stored as a byte in DrawItem into its GL constant. A byte that matches no
// enumerator falls through to GL_ONE.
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

// Normals need the inverse transpose to stay perpendicular under uneven scale: a scale of (2,1,1)
// multiplies normals by (0.5,1,1). Their length does not matter, since the fragment shader
// normalizes them. A matrix flattened on one axis has determinant 0 and no inverse, so its linear
// part is used as it is.
void writeInstance(float* model, float* normal, const Mat4& m) {
    std::memcpy(model, glm::value_ptr(m), 16 * sizeof(float));
    glm::mat3 linear(m);
    float det = glm::determinant(linear);
    glm::mat3 n = std::abs(det) > 1e-12f ? glm::transpose(glm::inverse(linear)) : linear;
    for (int c = 0; c < 3; ++c) {
        normal[c * 4 + 0] = n[c][0];
        normal[c * 4 + 1] = n[c][1];
        normal[c * 4 + 2] = n[c][2];
        // Pads the column to four floats, the layout of Instance::normal; the shader reads only
        // xyz.
        normal[c * 4 + 3] = 0;
    }
}

// Blend factors as bytes, the form in which DrawItem stores and compares them.
constexpr auto kOne = static_cast<std::uint8_t>(BlendFactor::One);
constexpr auto kZero = static_cast<std::uint8_t>(BlendFactor::Zero);
constexpr auto kSrcAlpha = static_cast<std::uint8_t>(BlendFactor::SrcAlpha);
constexpr auto kOneMinusSrcAlpha = static_cast<std::uint8_t>(BlendFactor::OneMinusSrcAlpha);

} // namespace

// Throws when there is no context, when the shader does not build or when GL reports an error at
// the end. The context test comes first because the steps after it make GL calls.
Renderer::Renderer(const std::filesystem::path& fontFile) {
    if (!GlState::available()) throw std::runtime_error("renderer: no OpenGL context");
    // Kept so that renderScene() and releaseGpu() can later tell whether this same context still
    // exists.
    context_ = GlState::generation();
    meshProgram_ = std::make_unique<ShaderProgram>();
    meshProgram_->build("mesh", kMeshVertex, kMeshFragment);
    uViewProj_ = meshProgram_->uniform("u_viewProj");
    uLightDir_ = meshProgram_->uniform("u_lightDir");
    uLightColor_ = meshProgram_->uniform("u_lightColor");
    uAmbient_ = meshProgram_->uniform("u_ambient");
    uLit_ = meshProgram_->uniform("u_lit");
    uTextured_ = meshProgram_->uniform("u_textured");
    uTexture_ = meshProgram_->uniform("u_texture");
    // Makes only the buffer's name; drawItems() gives it storage when there is something to draw.
    glGenBuffers(1, &instanceVbo_);
    cube_ = Mesh::shared(PrimitiveMesh::Box);
    quad_ = Mesh::shared(PrimitiveMesh::Quad);
    // The lists start with room for 4096 entries, and collect() empties them with clear(), which
    // keeps that room from frame to frame.
    items_.reserve(4096);
    instances_.reserve(4096);
    sortedInstances_.reserve(4096);
    ui_ = std::make_unique<UiBatch>(fontFile);
    if (!GlState::check("renderer set-up")) throw std::runtime_error("renderer: OpenGL set-up failed (see the log)");
}

Renderer::~Renderer() { releaseGpu(); }

// Deletes GL objects only while their own context lives. After that the names mean nothing, and in
// a newer context the same numbers could belong to other objects.
void Renderer::releaseGpu() {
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

// Returns the GPU copy of a mesh, uploading it the first time its address is seen. The entry holds
// a shared_ptr, so the address cannot be reused by another mesh while it serves as the key.
// DrawItem keeps the returned pointer; that works because unordered_map does not move its elements
// when it grows.
const Renderer::GpuMesh* Renderer::gpuMesh(const std::shared_ptr<const Mesh>& mesh) {
    if (auto it = meshes_.find(mesh.get()); it != meshes_.end()) return &it->second;
    GpuMesh g;
    g.keep = mesh;
    g.indexCount = static_cast<int>(mesh->indices.size());
    glGenVertexArrays(1, &g.vao);
    glGenBuffers(1, &g.vbo);
    glGenBuffers(1, &g.ibo);
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh->vertices.size() * sizeof(MeshVertex)), mesh->vertices.data(), GL_STATIC_DRAW);
    // The vertex array records the index buffer binding, so this has to happen while g.vao is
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
    // Divisor 1 advances these attributes once per instance instead of once per vertex. Their
    // pointers are left to drawItems(), because the starting offset differs from group to group.
    for (GLuint loc = 3; loc <= 10; ++loc) {
        glEnableVertexAttribArray(loc);
        glVertexAttribDivisor(loc, 1);
    }
    // Unbinds the vertex array so that later index buffer or attribute calls cannot change this
    // mesh's recorded state.
    glBindVertexArray(0);
    GlState::check("mesh upload");
    return &meshes_.emplace(mesh.get(), std::move(g)).first->second;
}

// Makes the target current before anything else, because renderScene() takes its viewport size
// from whichever target is current. Without a main camera it passes a null view, which skips the
// 3D pass but still draws the UI.
void Renderer::render(World& world) {
    if (target_)
        target_->makeCurrent();
    else
        RenderTarget::makeWindowCurrent(world.screen().width(), world.screen().height());
    Camera* cam = Camera::main(world);
    if (!cam) {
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

// Gathers what is visible to the frame in submission order, then sorts the small DrawItems rather
// than the larger Instances. Meshes seen for the first time are uploaded from here, through
// gpuMesh().
void Renderer::collect(World& world, const View& view) {
    items_.clear();
    instances_.clear();
    const Vec3 forward = view.rotation * kForward;
    std::uint32_t order = 0;

    for (MeshRenderer* r : RenderRegistry<MeshRenderer>::of(world).items()) {
        if (!r->activeAndEnabled()) continue;
        const auto& mesh = r->drawnMeshShared();
        if (!mesh || mesh->indices.empty()) continue;
        const Material* m = r->material.get();
        Color c = r->finalColor();
        const Mat4& model = r->transform().localToWorld();
        DrawItem item{};
        item.mesh = gpuMesh(mesh);
        item.texture = m ? m->texture.get() : nullptr;
        // Depth is the distance along the view direction, not the straight-line distance. With the
        // eye at the origin looking along +z, an object at (3,0,10) has depth 10. Column 3 of the
        // model matrix holds the world position.
        item.depth = glm::dot(Vec3(model[3]) - view.eye, forward);
        // A renderer without a material counts as opaque, untextured and lit, writes depth and
        // replaces what is behind it (factors One and Zero).
        item.queue = m ? m->renderQueue() : Material::kOpaqueQueue;
        item.order = order++;
        item.instance = static_cast<std::uint32_t>(instances_.size());
        item.src = m ? static_cast<std::uint8_t>(m->srcBlend()) : kOne;
        item.dst = m ? static_cast<std::uint8_t>(m->dstBlend()) : kZero;
        item.zWrite = m ? m->zWrite() : true;
        item.lit = m ? m->lit : true;
        items_.push_back(item);
        Instance& inst = instances_.emplace_back();
        writeInstance(inst.model, inst.normal, model);
        inst.color[0] = c.r, inst.color[1] = c.g, inst.color[2] = c.b, inst.color[3] = c.a;
    }

    stats_.particles = 0;
    // The eye's own rotation as a matrix; applied to a quad particle, it turns the quad along with
    // the view.
    const glm::mat4 billboard = glm::mat4_cast(view.rotation);
    for (ParticleBurst* burst : RenderRegistry<ParticleBurst>::of(world).items()) {
        // The test for zero live particles also protects the read of particles[0] below.
        if (!burst->activeAndEnabled() || burst->aliveCount() == 0) continue;
        const bool isQuad = burst->shape == ParticleShape::Quad;
        const GpuMesh* mesh = gpuMesh(isQuad ? quad_ : cube_);
        const auto& particles = burst->particles();
        // One depth for the whole burst keeps its particles in one draw.
        float depth = glm::dot(particles[0].position - view.eye, forward);
        for (int i = 0; i < burst->aliveCount(); ++i) {
            const auto& p = particles[static_cast<std::size_t>(i)];
            float s = burst->sizeOf(p);
            // A particle of no size adds neither an item nor an instance, so the two lists stay
            // equally long.
            if (s <= 0) continue;
            Color c = burst->colorOf(p);
            // The matrices apply from right to left: scale first, then the billboard turn, then
            // the move. The particle's position is therefore neither scaled nor rotated.
            Mat4 model = glm::translate(Mat4(1.0f), p.position);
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
            item.zWrite = false;
            item.lit = false;
            items_.push_back(item);
            Instance& inst = instances_.emplace_back();
            std::memcpy(inst.model, glm::value_ptr(model), sizeof inst.model);
            // Particles are drawn unlit, so the shader never reads their normals and zeros will
            // do.
            std::memset(inst.normal, 0, sizeof inst.normal);
            inst.color[0] = c.r, inst.color[1] = c.g, inst.color[2] = c.b, inst.color[3] = c.a;
            ++stats_.particles;
        }
    }

    // Queues go in ascending order. From kFirstSortedQueue upwards, depth decides, because
    // blending depends on what is already drawn; below it, items are grouped by state so that
    // drawItems() gets long runs. The unique submission order settles ties, which makes the result
    // repeatable although std::sort is not stable. It also keeps a burst together, since its
    // particles share one depth and have consecutive orders.
    std::sort(items_.begin(), items_.end(), [](const DrawItem& a, const DrawItem& b) {
        if (a.queue != b.queue) return a.queue < b.queue;
        if (a.queue >= Material::kFirstSortedQueue) {
            if (a.depth != b.depth) return a.depth > b.depth;  // farthest first
        } else {
            // std::less gives a consistent order for pointers to unrelated objects, which the
            // plain < operator does not promise.
            std::less<const void*> lessPtr;
            if (a.mesh != b.mesh) return lessPtr(a.mesh, b.mesh);
            if (a.texture != b.texture) return lessPtr(a.texture, b.texture);
            if (a.src != b.src) return a.src < b.src;
            if (a.dst != b.dst) return a.dst < b.dst;
            if (a.zWrite != b.zWrite) return a.zWrite;
            if (a.lit != b.lit) return a.lit;
        }
        return a.order < b.order;
    });
    // Copies the instances into draw order, so that a run of items is also one unbroken range of
    // the buffer. If the sorted items refer to instances 2, 0, 1, the copy holds them in just that
    // sequence.
    sortedInstances_.resize(items_.size());
    for (std::size_t i = 0; i < items_.size(); ++i) sortedInstances_[i] = instances_[items_[i].instance];
}

// Expects the mesh program to be in use with its camera and light uniforms set, as renderScene()
// does before the call. Afterwards depth writes are on and blending is off again.
void Renderer::drawItems() {
    if (items_.empty()) return;
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    std::size_t count = sortedInstances_.size();
    // Growth at least doubles, starting from 1024: 300 instances give a capacity of 1024, a later
    // 1500 gives 2048, and 5000 after that gives 5000, as doubling to 4096 would not be enough.
    if (count > instanceCapacity_) {
        instanceCapacity_ = std::max<std::size_t>(instanceCapacity_ * 2, std::max<std::size_t>(count, 1024));
    }
    // Orphan the buffer each frame so the driver need not wait for the previous frame's draws.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity_ * sizeof(Instance)), nullptr, GL_STREAM_DRAW);
    // Fills only the part in use; the capacity beyond count stays undefined and is not drawn.
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(count * sizeof(Instance)), sortedInstances_.data());

    glActiveTexture(GL_TEXTURE0);
    const auto stride = static_cast<GLsizei>(sizeof(Instance));
    std::size_t i = 0;
    // -1 equals neither 0 nor 1, so the first group sets both uniforms whatever the previous frame
    // left in them.
    int boundLit = -1, boundTextured = -1;
    while (i < items_.size()) {
        const DrawItem& first = items_[i];
        std::size_t end = i + 1;
        // Extends the run while mesh, texture and state stay equal. Depth and queue need no test:
        // the items are already neighbours in draw order, and instances within one call are drawn
        // in sequence.
        while (end < items_.size()) {
            const DrawItem& d = items_[end];
            if (d.mesh != first.mesh || d.texture != first.texture || d.src != first.src || d.dst != first.dst ||
                d.zWrite != first.zWrite || d.lit != first.lit)
                break;
            ++end;
        }
        // One and Zero simply replace the old colour, so blending can be switched off for them.
        bool blend = !(first.src == kOne && first.dst == kZero);
        if (blend) {
            glEnable(GL_BLEND);
            // Alpha ignores the material's factors and accumulates coverage: a source alpha of 0.5
            // over a target alpha of 0.5 gives 0.5 + 0.5 x 0.5 = 0.75.
            glBlendFuncSeparate(glFactor(first.src), glFactor(first.dst), GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        } else {
            glDisable(GL_BLEND);
        }
        glDepthMask(first.zWrite ? GL_TRUE : GL_FALSE);
        // gpuTexture() may upload here, on the texture unit made active above. When it returns 0
        // the group is drawn with its instance colours alone.
        unsigned tex = first.texture ? first.texture->gpuTexture() : 0;
        int textured = tex ? 1 : 0;
        if (textured != boundTextured) glUniform1i(uTextured_, textured), boundTextured = textured;
        if (tex) glBindTexture(GL_TEXTURE_2D, tex);
        int lit = first.lit ? 1 : 0;
        if (lit != boundLit) glUniform1i(uLit_, lit), boundLit = lit;

        glBindVertexArray(first.mesh->vao);
        // glVertexAttribPointer captures the array buffer bound at the time of the call, so the
        // instance buffer must be bound before the pointers are set.
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
        // The group's start is expressed by moving the attribute pointers, as OpenGL 3.3 and ES
        // 3.0 have no instanced draw with a base instance. An Instance is 32 floats, or 128 bytes,
        // so a group starting at item 3 reads from byte 384, its normals from 448 and its colours
        // from 496.
        std::size_t base = i * sizeof(Instance);
        for (GLuint c = 0; c < 4; ++c)
            glVertexAttribPointer(3 + c, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base + offsetof(Instance, model) + c * 16));
        for (GLuint c = 0; c < 3; ++c)
            glVertexAttribPointer(7 + c, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base + offsetof(Instance, normal) + c * 16));
        glVertexAttribPointer(10, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base + offsetof(Instance, color)));
        glDrawElementsInstanced(GL_TRIANGLES, first.mesh->indexCount, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(end - i));
        ++stats_.drawCalls;
        stats_.instances += static_cast<int>(end - i);
        i = end;
    }
    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

// Statistics are cleared before the context test, so a frame that draws nothing reports zeros. The
// loss of the context is logged once, not on each frame.
void Renderer::renderScene(World& world, const View* view) {
    stats_ = {};
    if (!GlState::alive(context_)) {
        if (!contextLossReported_) log::error("renderer: its OpenGL context is gone; nothing is drawn from now on");
        contextLossReported_ = true;
        return;
    }
    const int width = RenderTarget::currentWidth(), height = RenderTarget::currentHeight();
    glViewport(0, 0, width, height);
    Color sky = view ? view->background : Color{0.08f, 0.08f, 0.1f, 1};
    glClearColor(sky.r, sky.g, sky.b, 1);
    // glClear obeys the depth mask; with depth writes off, the old depth values would survive the
    // clear.
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    if (view) {
        collect(world, *view);
        const Mat4 viewProj = view->projection * view->view;
        // Front faces are counter-clockwise on screen unless the camera's matrices mirror the
        // picture (one axis flipped); then the winding flips too.
        Vec3 ahead = view->eye + view->rotation * kForward;
        // Projects a world point to normalized device coordinates. A w of almost zero is replaced
        // by 1 to avoid dividing by it.
        auto ndc = [&](const Vec3& p) {
            Vec4 c = viewProj * Vec4(p, 1);
            return Vec2(c) / (std::abs(c.w) > 1e-12f ? c.w : 1.0f);
        };
        // Projects a point one unit ahead of the eye, and two more set 0.1 to its right and 0.1
        // above it. Normally both steps are positive on screen. If one comes out negative the
        // picture is mirrored; if both do, it is only turned by half a circle, which keeps the
        // winding.
        Vec2 o = ndc(ahead), r = ndc(ahead + view->rotation * kRight * 0.1f), u = ndc(ahead + view->rotation * kUp * 0.1f);
        bool mirrored = ((r.x - o.x) < 0) != ((u.y - o.y) < 0);

        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glFrontFace(mirrored ? GL_CW : GL_CCW);
        meshProgram_->use();
        glUniformMatrix4fv(uViewProj_, 1, GL_FALSE, glm::value_ptr(viewProj));
        // Unit 0 is the one drawItems() activates before it binds textures.
        glUniform1i(uTexture_, 0);
        if (const Light* light = Light::active(world)) {
            Vec3 d = light->direction();
            glUniform3f(uLightDir_, d.x, d.y, d.z);
            glUniform3f(uLightColor_, light->color.r * light->intensity, light->color.g * light->intensity,
                        light->color.b * light->intensity);
            glUniform3f(uAmbient_, light->ambient.r, light->ambient.g, light->ambient.b);
        } else {
            // Without a light the shader's factor becomes 1 + 0, so lit materials show their plain
            // base colour instead of black.
            glUniform3f(uLightDir_, 0, -1, 0);
            glUniform3f(uLightColor_, 0, 0, 0);
            glUniform3f(uAmbient_, 1, 1, 1);
        }
        drawItems();
        glDisable(GL_CULL_FACE);
    }
    drawUi(world, width, height);
    GlState::check("frame");
}

// Runs begin() and flush() even in a world without a UI module; then nothing is painted between
// them. The draw calls of the flush are added to those drawItems() has already counted.
void Renderer::drawUi(World& world, int width, int height) {
    ui_->begin(width, height);
    // The UI draws inside this pass, after the 3D scene; no painter is handed to the UI module,
    // so its own render step draws nothing over (or under) this frame.
    if (auto* ui = world.module<UiModule>()) ui->draw(world, *ui_);
    stats_.uiQuads = static_cast<int>(ui_->quadCount());
    ui_->flush();
    stats_.drawCalls += static_cast<int>(ui_->drawCallsLastFlush());
}

bool Renderer::saveScreenshot(const std::filesystem::path& file) {
    int w = 0, h = 0;
    if (!RenderTarget::readPixels(readback_, w, h)) {
        log::error(formatText("screenshot {0}: cannot read the frame back", {file.string()}));
        return false;
    }
    // Bytes come as RGBA, so every fourth one from index 3 is alpha.
    for (std::size_t i = 3; i < readback_.size(); i += 4) readback_[i] = 255;  // a screen has no holes
    std::filesystem::path temp = file;
    // The suffix is appended to the whole name, so shot.png is first written as shot.png.part in
    // the same folder.
    temp += ".part";
    // Written beside the target and renamed, so a failed write never leaves half a picture.
    stbi_flip_vertically_on_write(0);
    if (!stbi_write_png(temp.c_str(), w, h, 4, readback_.data(), w * 4)) {
        log::error(formatText("screenshot {0}: cannot write the PNG (is the folder there and writable?)", {file.string()}));
        std::error_code ec;
        // The error_code overload does not throw, and its result is ignored because the failed
        // write has already been logged.
        std::filesystem::remove(temp, ec);
        return false;
    }
    std::error_code ec;
    std::filesystem::rename(temp, file, ec);
    if (ec) {
        log::error(formatText("screenshot {0}: {1}", {file.string(), ec.message()}));
        // This call overwrites ec, so the rename's message has to be logged before it.
        std::filesystem::remove(temp, ec);
        return false;
    }
    log::info(formatText("screenshot {0} ({1}x{2})", {file.string(), std::to_string(w), std::to_string(h)}));
    return true;
}

} // namespace engine
