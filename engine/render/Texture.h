#pragma once
// A picture: pixels in memory (RGBA8, row 0 at the top) and, once uploaded, a GPU texture.
// As a resource: resources/<name>.json = {"class": "Texture", "file": "textures/x.png",
// "filter": "Bilinear"} (file relative to the assets folder), or {"class": "Texture",
// "width": 4, "height": 4, "color": [1,1,1,1]} for a solid one.

#include "engine/Assets.h"
#include "engine/Color.h"

#include <cstdint>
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

    int width() const { return width_; }
    int height() const { return height_; }
    FilterMode filter() const { return filter_; }
    void setFilter(FilterMode f) { filter_ = f; }
    /// RGBA8, width*height*4 bytes, row 0 at the top.
    const std::vector<std::uint8_t>& pixels() const { return pixels_; }
    std::vector<std::uint8_t>& mutablePixels();
    Color pixel(int x, int y) const;
    void setPixel(int x, int y, const Color& c);
    void resize(int width, int height);  ///< contents undefined afterwards

    /// GPU name once uploaded (0 otherwise); owned by the renderer.
    unsigned gpuHandle() const { return gpu_; }

private:
    friend class Renderer;
    std::string file;    // authored
    FilterMode filter_ = FilterMode::Bilinear;
    int width_ = 0, height_ = 0;
    std::vector<std::uint8_t> pixels_;
    unsigned gpu_ = 0;
    std::uint64_t revision_ = 1;  // bumped by writes so the renderer re-uploads
};

} // namespace engine
