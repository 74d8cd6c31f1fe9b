/*
 * Keeps an RGBA8 picture in memory and mirrors it to a GL texture on demand. The pixel buffer is
 * built late, by the first call that needs it, either from a decoded image or from a size and a
 * fill colour. Pixel writes raise a revision number, and filter or mipmap changes set a dirty
 * flag. gpuTexture() compares both with what was last sent, then uploads everything, refreshes
 * only the sampling parameters, or does nothing. Each GL name is stored with its context
 * generation, so a name from a lost context is neither used nor deleted.
 */
#include "engine/render/Texture.h"

#include "engine/Log.h"
#include "engine/render/GlState.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace engine {
namespace {

// Rounds to nearest, halves upward: 0.5 * 255 = 127.5 becomes 128.
std::uint8_t toByte(float v) {
    if (!(v > 0)) return 0; // also NaN
    if (v >= 1) return 255;
    return static_cast<std::uint8_t>(std::lround(v * 255.0f));
}

} // namespace

void Texture::bind(ClassBuilder<Texture>& c) {
    registerEnum<FilterMode>("FilterMode",
                             {{"Point", FilterMode::Point}, {"Bilinear", FilterMode::Bilinear}, {"Trilinear", FilterMode::Trilinear}});
    c.field("file", &Texture::file);
    c.field("filter", &Texture::filter_);
    c.field("mipmaps", &Texture::mipmaps_);
    c.field("width", &Texture::width_);
    c.field("height", &Texture::height_);
    c.field("color", &Texture::color_);
}

Texture::Texture(int width, int height, const Color& fill) : color_(fill) {
    // Marked before resize(), which calls prepare(); otherwise the lazy path would run on a size
    // that is not set yet.
    prepared_ = true;
    resize(width, height);
    this->fill(fill);
}

Texture::Texture(const Texture& other) : Resource(other) { *this = other; }

Texture& Texture::operator=(const Texture& other) {
    if (this == &other) return *this;
    // The source may still be unbuilt, so its pixels and final size are produced before they are
    // copied.
    other.prepare();
    Resource::operator=(other);
    file = other.file;
    filter_ = other.filter_;
    mipmaps_ = other.mipmaps_;
    color_ = other.color_;
    width_ = other.width_;
    height_ = other.height_;
    pixels_ = other.pixels_;
    prepared_ = true;
    // This object may already own a GPU texture showing the old pixels. The new revision makes the
    // next gpuTexture() replace its contents.
    ++revision_;
    samplingDirty_ = true;
    return *this;
}

Texture::~Texture() { releaseGpu(); }

std::shared_ptr<Texture> Texture::loadFile(const std::filesystem::path& path) {
    auto image = ImageFile::decode(path);
    auto t = std::make_shared<Texture>();
    t->file.path = path.string();
    t->file.image = std::move(image);
    t->prepare();
    return t;
}

// Runs once per object, through prepare(). It is const and fills mutable members so that plain
// getters can trigger it. A decoded image wins over the authored width, height and colour.
void Texture::prepareSlow() const {
    prepared_ = true;
    if (file.image) {
        width_ = file.image->width;
        height_ = file.image->height;
        pixels_ = file.image->rgba;
        return;
    }
    // An authored negative size becomes 0, which leaves an empty buffer instead of a huge unsigned
    // product.
    width_ = std::max(width_, 0);
    height_ = std::max(height_, 0);
    pixels_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4, 0);
    const std::uint8_t px[4] = {toByte(color_.r), toByte(color_.g), toByte(color_.b), toByte(color_.a)};
    for (std::size_t i = 0; i < pixels_.size(); i += 4) std::copy(px, px + 4, pixels_.begin() + static_cast<std::ptrdiff_t>(i));
}

void Texture::setFilter(FilterMode f) {
    if (f != filter_) samplingDirty_ = true;
    filter_ = f;
}

void Texture::setMipmaps(bool on) {
    if (on != mipmaps_) samplingDirty_ = true;
    mipmaps_ = on;
}

// The revision rises when the reference is handed out, not when it is written through. Ask for it
// again for writes made after an upload, or they will not reach the GPU.
std::vector<std::uint8_t>& Texture::mutablePixels() {
    prepare();
    ++revision_;
    return pixels_;
}

Color Texture::pixel(int x, int y) const {
    prepare();
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return {0, 0, 0, 0};
    // Four bytes per pixel, row by row: in a picture 4 wide, (1, 2) starts at (2 * 4 + 1) * 4 =
    // 36.
    std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)) * 4;
    return {pixels_[i] / 255.0f, pixels_[i + 1] / 255.0f, pixels_[i + 2] / 255.0f, pixels_[i + 3] / 255.0f};
}

void Texture::setPixel(int x, int y, const Color& c) {
    prepare();
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)) * 4;
    pixels_[i] = toByte(c.r);
    pixels_[i + 1] = toByte(c.g);
    pixels_[i + 2] = toByte(c.b);
    pixels_[i + 3] = toByte(c.a);
    ++revision_;
}

void Texture::resize(int width, int height) {
    prepare();
    if (width < 0 || height < 0) {
        log::warning(formatText("Texture '{0}': resize to {1}x{2} ignored (negative size)",
                                {resourceName(), std::to_string(width), std::to_string(height)}));
        return;
    }
    width_ = width;
    height_ = height;
    pixels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
    ++revision_;
}

void Texture::fill(const Color& c) {
    prepare();
    const std::uint8_t px[4] = {toByte(c.r), toByte(c.g), toByte(c.b), toByte(c.a)};
    for (std::size_t i = 0; i < pixels_.size(); i += 4) std::copy(px, px + 4, pixels_.begin() + static_cast<std::ptrdiff_t>(i));
    ++revision_;
}

void Texture::releaseGpu() {
    if (gpu_ && GlState::alive(gpuContext_)) glDeleteTextures(1, &gpu_);
    gpu_ = 0;
    gpuContext_ = 0;
    uploadedRevision_ = 0;
}

void Texture::applySampling() {
    // A mipmap filter on a texture without its mip levels makes it incomplete in GL, so those
    // filters need levels that were really built.
    bool mips = mipmaps() && uploadedMipmaps_;
    GLint minFilter = GL_LINEAR, magFilter = GL_LINEAR;
    switch (filter_) {
    case FilterMode::Point:
        minFilter = mips ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST;
        magFilter = GL_NEAREST;
        break;
    case FilterMode::Bilinear: minFilter = mips ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR; break;
    case FilterMode::Trilinear: minFilter = mips ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR; break;
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    samplingDirty_ = false;
}

bool Texture::upload(bool buildMipmaps) {
    prepare();
    if (!GlState::available()) {
        log::error(formatText("Texture '{0}': cannot upload: no OpenGL context", {resourceName().empty() ? file.path : resourceName()}));
        return false;
    }
    if (width_ <= 0 || height_ <= 0) {
        log::error(formatText("Texture '{0}': cannot upload an empty picture ({1}x{2})",
                              {resourceName().empty() ? file.path : resourceName(), std::to_string(width_), std::to_string(height_)}));
        return false;
    }
    // Only the name is dropped. Deleting it could hit an unrelated texture with the same number in
    // the new context.
    if (gpu_ && !GlState::alive(gpuContext_)) gpu_ = 0; // its context is gone with it
    if (!gpu_) {
        glGenTextures(1, &gpu_);
        gpuContext_ = GlState::generation();
    }
    glBindTexture(GL_TEXTURE_2D, gpu_);
    // Rows are tightly packed. This setting is context-wide, and a leftover 8 would make GL step
    // 16 bytes over the 12-byte rows of a picture 3 wide.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width_, height_, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels_.data());
    // Set before applySampling(), which reads it to choose the minifying filter.
    uploadedMipmaps_ = buildMipmaps || mipmaps();
    if (uploadedMipmaps_) glGenerateMipmap(GL_TEXTURE_2D);
    applySampling();
    uploadedRevision_ = revision_;
    return GlState::check("texture upload");
}

unsigned Texture::gpuTexture() {
    if (!GlState::available()) return 0;
    // Turning mipmaps on after an upload without them needs a full upload, because the levels do
    // not exist yet. Turning them off only changes the filter.
    if (!gpu_ || !GlState::alive(gpuContext_) || uploadedRevision_ != revision_ || (mipmaps() && !uploadedMipmaps_)) {
        // Stops a failing picture from being retried and logged on every draw.
        if (failedRevision_ == revision_) return 0; // already reported; wait for new pixels
        if (!upload()) {
            failedRevision_ = revision_;
            return 0;
        }
        return gpu_;
    }
    if (samplingDirty_) {
        glBindTexture(GL_TEXTURE_2D, gpu_);
        applySampling();
    }
    return gpu_;
}

} // namespace engine
