#pragma once
// How a surface is drawn: a colour (and optionally a picture), lit or not, and how it blends.
// As a resource: resources/<name>.json = {"class": "Material", "color": [1, 0, 0, 1],
// "mode": "Opaque" | "Fade" | "Transparent", "texture": {"resource": "Crate"},
// "renderQueue": -1, "lit": true}.
//
// Render queue: lower queues draw first. -1 means the shader's own queue: 2000 for a material
// that does not blend, 3000 for one that does. Queues from 2500 up are drawn after the opaque
// ones, farthest first, without depth writes unless "_ZWrite" says otherwise.
//
// Named properties, read and written by name (as material helpers and animation do):
//   "_Color"     colour      the main colour (same as `color`)
//   "_MainTex"   texture     see `texture` (setTexture/getTexture)
//   "_Mode"      float       0 Opaque, 1 Fade, 2 Transparent; setting it is setMode()
//   "_SrcBlend", "_DstBlend" ints of the blend-factor list below
//   "_ZWrite"    int         1 depth writes on, 0 off
// Any other name stores a float or colour the renderer does not use. Override tags
// ("RenderType") and keywords ("_ALPHABLEND_ON") are kept for code that reads them back.

#include "engine/Assets.h"
#include "engine/Color.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

class Texture;

enum class MaterialMode { Opaque = 0, Fade = 1, Transparent = 2 };

/// The platform's blend-factor list (the numbers are what "_SrcBlend"/"_DstBlend" hold).
enum class BlendFactor {
    Zero = 0,
    One = 1,
    DstColor = 2,
    SrcColor = 3,
    OneMinusDstColor = 4,
    SrcAlpha = 5,
    OneMinusSrcColor = 6,
    DstAlpha = 7,
    OneMinusDstAlpha = 8,
    SrcAlphaSaturate = 9,
    OneMinusSrcAlpha = 10,
};

class Material : public Resource {
    IRONROAD_CLASS(Material, Resource)
public:
    static void bind(ClassBuilder<Material>& c);

    static constexpr int kOpaqueQueue = 2000;
    static constexpr int kTransparentQueue = 3000;
    /// Queues from here up are sorted back to front.
    static constexpr int kFirstSortedQueue = 2500;

    Material() = default;
    explicit Material(const Color& c, MaterialMode m = MaterialMode::Opaque);

    Color color{1, 1, 1, 1};
    std::shared_ptr<Texture> texture; ///< null: colour only
    bool lit = true;                  ///< false: the colour as it is, no light

    MaterialMode mode() const { return mode_; }
    /// Sets the mode and the blend factors, depth writes and queue that go with it.
    void setMode(MaterialMode m);

    /// The queue this material draws in (the shader's own one when the setting is -1).
    int renderQueue() const;
    int renderQueueSetting() const { return renderQueue_; }
    /// -1 for the shader's own queue; other values below -1 are taken as -1.
    void setRenderQueue(int queue) { renderQueue_ = queue < -1 ? -1 : queue; }

    // Named properties.
    bool hasProperty(std::string_view name) const;
    /// 0 for a name never set (except the built-in ones above).
    float getFloat(std::string_view name) const;
    void setFloat(std::string_view name, float value);
    int getInt(std::string_view name) const;
    void setInt(std::string_view name, int value);
    /// White for a name never set.
    Color getColor(std::string_view name) const;
    void setColor(std::string_view name, const Color& value);
    std::shared_ptr<Texture> getTexture(std::string_view name = "_MainTex") const;
    void setTexture(std::string_view name, std::shared_ptr<Texture> value);

    void setOverrideTag(std::string_view tag, std::string_view value);
    /// Empty when the tag was never set.
    std::string getTag(std::string_view tag) const;
    void enableKeyword(std::string_view keyword);
    void disableKeyword(std::string_view keyword);
    bool isKeywordEnabled(std::string_view keyword) const;

    // What the renderer draws with.
    BlendFactor srcBlend() const;
    BlendFactor dstBlend() const;
    bool zWrite() const;
    /// True unless the blend is One, Zero (a plain overwrite).
    bool blends() const { return !(srcBlend() == BlendFactor::One && dstBlend() == BlendFactor::Zero); }

private:
    MaterialMode mode_ = MaterialMode::Opaque;
    int renderQueue_ = -1;
    int srcBlend_ = -1, dstBlend_ = -1, zWrite_ = -1; // -1: from the mode
    std::vector<std::pair<std::string, float>> floats_;
    std::vector<std::pair<std::string, Color>> colors_;
    std::vector<std::pair<std::string, std::shared_ptr<Texture>>> textures_;
    std::vector<std::pair<std::string, std::string>> tags_;
    std::vector<std::string> keywords_;
};

} // namespace engine
