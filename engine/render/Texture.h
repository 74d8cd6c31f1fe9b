#pragma once
// A picture: pixels in memory (RGBA8, row 0 at the top) and, once uploaded, a GPU texture.
// As a resource: resources/<name>.json = {"class": "Texture", "file": "textures/x.png",
// "filter": "Bilinear"} (file relative to the assets folder; PNG or JPG, decoded when the
// resource loads, so a missing file fails the load naming it), or {"class": "Texture",
// "width": 4, "height": 4, "color": [1,1,1,1]} for a solid one. "mipmaps": true builds
// mipmaps on upload (always done for Trilinear).
//
// The GPU copy follows the memory copy: every write bumps a revision and the next draw (or
// upload()) sends the pixels again. GPU calls need the platform layer's GL context; without
// one, uploads log a line and fail, and everything in memory keeps working.

#include "engine/Assets.h"
#include "engine/Color.h"
#include "engine/render/ImageFile.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace engine {

enum class FilterMode { Point, Bilinear, Trilinear };

class Texture : public Resource {
    IRONROAD_CLASS(Texture, Resource)
public:
    static void bind(ClassBuilder<Texture>& c);

    Texture() = default;
    Texture(int width, int height, const Color& fill = {});
    /// Copies the pixels and settings, never the GPU texture (the copy uploads its own).
    Texture(const Texture& other);
    Texture& operator=(const Texture& other);
    ~Texture() override;

    /// A texture from a PNG or JPG file; throws std::runtime_error naming the file.
    static std::shared_ptr<Texture> loadFile(const std::filesystem::path& path);

    int width() const { return prepare().width_; }
    int height() const { return prepare().height_; }
    FilterMode filter() const { return filter_; }
    void setFilter(FilterMode f);
    bool mipmaps() const { return mipmaps_ || filter_ == FilterMode::Trilinear; }
    void setMipmaps(bool on);
    /// RGBA8, width*height*4 bytes, row 0 at the top.
    const std::vector<std::uint8_t>& pixels() const { return prepare().pixels_; }
    /// For writing pixels directly; marks the texture for upload again.
    std::vector<std::uint8_t>& mutablePixels();
    /// Transparent black outside the picture.
    Color pixel(int x, int y) const;
    /// Ignored outside the picture.
    void setPixel(int x, int y, const Color& c);
    void resize(int width, int height); ///< contents undefined afterwards (zeroed here)
    void fill(const Color& c);

    /// Sends the pixels to the GPU now (building mipmaps when `buildMipmaps` or the texture
    /// asks for them). False, with a log line, without a GL context or on a GL error.
    bool upload(bool buildMipmaps = false);
    /// The GPU name for drawing, uploading first when the pixels or settings changed since the
    /// last upload in the current context; 0 when it cannot be uploaded.
    unsigned gpuTexture();
    /// GPU name once uploaded (0 otherwise).
    unsigned gpuHandle() const { return gpu_; }
    std::uint64_t revision() const { return revision_; }

private:
    friend class Renderer;
    friend class RenderTarget;
    const Texture& prepare() const {
        if (!prepared_) prepareSlow();
        return *this;
    }
    void prepareSlow() const;
    void releaseGpu();
    void applySampling();

    ImageFile file; // authored
    FilterMode filter_ = FilterMode::Bilinear;
    bool mipmaps_ = false;
    Color color_{1, 1, 1, 1}; // authored fill of a solid texture
    mutable int width_ = 0, height_ = 0;
    mutable std::vector<std::uint8_t> pixels_;
    mutable bool prepared_ = false;
    unsigned gpu_ = 0;
    std::uint64_t gpuContext_ = 0;
    std::uint64_t revision_ = 1; // bumped by writes so the GPU copy is sent again
    std::uint64_t uploadedRevision_ = 0;
    std::uint64_t failedRevision_ = 0;
    bool uploadedMipmaps_ = false;
    bool samplingDirty_ = true;
};

} // namespace engine
