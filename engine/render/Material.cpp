/*
 * Keeps what a surface is drawn with and answers for it through typed getters or by property name.
 * Blend factors, depth writes and the queue are stored as numbers in which a negative value means
 * "not set"; the getters then derive factors and depth writes from the mode, and the queue from
 * the resulting blend. Built-in names lead to those members, while other names go into small
 * lists, one per value type, searched in order. Ints and floats share one list.
 */
#include "engine/render/Material.h"

#include "engine/Log.h"
#include "engine/render/Texture.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

template <class V> V* findIn(std::vector<std::pair<std::string, V>>& list, std::string_view name) {
    for (auto& [k, v] : list)
        if (k == name) return &v;
    return nullptr;
}
template <class V> const V* findIn(const std::vector<std::pair<std::string, V>>& list, std::string_view name) {
    for (auto& [k, v] : list)
        if (k == name) return &v;
    return nullptr;
}
// Overwrites an existing entry or appends a new one, so a name occurs at most once per list. An
// append may move the entries, which ends the life of pointers got from findIn().
template <class V> void putIn(std::vector<std::pair<std::string, V>>& list, std::string_view name, V value) {
    if (V* v = findIn(list, name))
        *v = std::move(value);
    else
        list.emplace_back(std::string(name), std::move(value));
}

// Covers the BlendFactor enum from Zero (0) to OneMinusSrcAlpha (10), so a number that passes can
// be cast to a named factor.
bool validFactor(int f) { return f >= 0 && f <= 10; }

} // namespace

void Material::bind(ClassBuilder<Material>& c) {
    registerEnum<MaterialMode>(
        "MaterialMode", {{"Opaque", MaterialMode::Opaque}, {"Fade", MaterialMode::Fade}, {"Transparent", MaterialMode::Transparent}});
    c.field("color", &Material::color);
    c.field("texture", &Material::texture);
    c.field("lit", &Material::lit);
    // Mode and queue are bound as the bare members, past setMode() and setRenderQueue(). The
    // getters allow for that: blending is worked out on reading, and a negative queue counts as
    // not set.
    c.field("mode", &Material::mode_);
    c.field("renderQueue", &Material::renderQueue_);
}

Material::Material(const Color& c, MaterialMode m) : color(c) { setMode(m); }

// Clears the overrides too, so blend, depth or queue settings made before this call are lost; make
// them afterwards.
void Material::setMode(MaterialMode m) {
    mode_ = m;
    srcBlend_ = dstBlend_ = zWrite_ = -1;
    renderQueue_ = -1;
}

// Follows the actual blend, not the mode: an Opaque material with "_SrcBlend" set to 5 has the
// factors SrcAlpha, Zero, so it blends and lands in queue 3000.
int Material::renderQueue() const {
    if (renderQueue_ >= 0) return renderQueue_;
    return blends() ? kTransparentQueue : kOpaqueQueue;
}

BlendFactor Material::srcBlend() const {
    if (srcBlend_ >= 0) return static_cast<BlendFactor>(srcBlend_);
    return mode_ == MaterialMode::Opaque ? BlendFactor::One : BlendFactor::SrcAlpha;
}

BlendFactor Material::dstBlend() const {
    if (dstBlend_ >= 0) return static_cast<BlendFactor>(dstBlend_);
    return mode_ == MaterialMode::Opaque ? BlendFactor::Zero : BlendFactor::OneMinusSrcAlpha;
}

// Without an override the mode decides, not the blend: an Opaque material with custom factors
// still writes depth.
bool Material::zWrite() const {
    if (zWrite_ >= 0) return zWrite_ != 0;
    return mode_ == MaterialMode::Opaque;
}

// Built-in names are present even while the texture is null. Other names are present once stored,
// even if the stored texture is null.
bool Material::hasProperty(std::string_view name) const {
    return name == "_Color" || name == "_MainTex" || name == "_Mode" || name == "_SrcBlend" || name == "_DstBlend" || name == "_ZWrite" ||
           findIn(floats_, name) || findIn(colors_, name) || findIn(textures_, name);
}

// Reports the values in effect, not the -1 markers: a new Opaque material reads 1 and 0 for its
// factors, a Fade one 5 and 10.
float Material::getFloat(std::string_view name) const {
    if (name == "_Mode") return static_cast<float>(static_cast<int>(mode_));
    if (name == "_SrcBlend") return static_cast<float>(static_cast<int>(srcBlend()));
    if (name == "_DstBlend") return static_cast<float>(static_cast<int>(dstBlend()));
    if (name == "_ZWrite") return zWrite() ? 1.0f : 0.0f;
    if (const float* v = findIn(floats_, name)) return *v;
    return 0;
}

void Material::setFloat(std::string_view name, float value) {
    if (name == "_Mode" || name == "_SrcBlend" || name == "_DstBlend" || name == "_ZWrite") {
        // Rounding to the nearest whole number lets animated values land on a valid setting: 4.6
        // becomes 5. setInt() then does the range checks.
        setInt(name, static_cast<int>(std::lround(value)));
        return;
    }
    putIn(floats_, name, value);
}

int Material::getInt(std::string_view name) const { return static_cast<int>(std::lround(getFloat(name))); }

void Material::setInt(std::string_view name, int value) {
    if (name == "_Mode") {
        if (value < 0 || value > 2) {
            log::warning(
                formatText("Material '{0}': _Mode {1} ignored (0 Opaque, 1 Fade, 2 Transparent)", {resourceName(), std::to_string(value)}));
            return;
        }
        // The mode alone: blend factors set by name stay as they were set.
        mode_ = static_cast<MaterialMode>(value);
        return;
    }
    if (name == "_SrcBlend" || name == "_DstBlend") {
        if (!validFactor(value)) {
            log::warning(formatText("Material '{0}': {1} {2} ignored (blend factors are 0..10)",
                                    {resourceName(), std::string(name), std::to_string(value)}));
            return;
        }
        (name == "_SrcBlend" ? srcBlend_ : dstBlend_) = value;
        return;
    }
    if (name == "_ZWrite") {
        // Any non-zero value, -1 included, turns depth writes on. Going back to "from the mode"
        // takes setMode().
        zWrite_ = value != 0 ? 1 : 0;
        return;
    }
    // Kept as a float so that getFloat() finds it too; whole numbers beyond 2^24 can lose their
    // last digit (16777217 reads back as 16777216).
    putIn(floats_, name, static_cast<float>(value));
}

Color Material::getColor(std::string_view name) const {
    if (name == "_Color") return color;
    if (const Color* c = findIn(colors_, name)) return *c;
    return {1, 1, 1, 1};
}

void Material::setColor(std::string_view name, const Color& value) {
    if (name == "_Color") {
        color = value;
        return;
    }
    putIn(colors_, name, value);
}

std::shared_ptr<Texture> Material::getTexture(std::string_view name) const {
    if (name == "_MainTex") return texture;
    if (auto* t = findIn(textures_, name)) return *t;
    return nullptr;
}

void Material::setTexture(std::string_view name, std::shared_ptr<Texture> value) {
    if (name == "_MainTex") {
        texture = std::move(value);
        return;
    }
    putIn(textures_, name, std::move(value));
}

void Material::setOverrideTag(std::string_view tag, std::string_view value) { putIn(tags_, tag, std::string(value)); }

// A tag set to an empty value reads the same as one never set.
std::string Material::getTag(std::string_view tag) const {
    if (const std::string* v = findIn(tags_, tag)) return *v;
    return {};
}

void Material::enableKeyword(std::string_view keyword) {
    if (!isKeywordEnabled(keyword)) keywords_.emplace_back(keyword);
}

void Material::disableKeyword(std::string_view keyword) {
    std::erase_if(keywords_, [&](const std::string& k) { return k == keyword; });
}

bool Material::isKeywordEnabled(std::string_view keyword) const {
    return std::find(keywords_.begin(), keywords_.end(), keyword) != keywords_.end();
}

} // namespace engine
