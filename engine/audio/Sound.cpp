/*
 * Turns authored JSON into a Sound. The codec accepts null, a plain path or an object, reduces the
 * last two to one path string, and has Sound::load check the path and fetch the clip from the
 * library belonging to the assets. Volume, pitch and variation are then read over the defaults,
 * and problems are reported through the load context under the field's name.
 */
#include "engine/audio/Sound.h"

#include "engine/Assets.h"
#include "engine/audio/AudioClip.h"

#include <sstream>
#include <stdexcept>

namespace engine {
namespace {

void readRange(float& out, const nlohmann::json& v, LoadContext& ctx, const char* key, float lo, float hi) {
    detail::FieldScope scope(ctx, std::string(".") + key);
    const double x = detail::readNumber(v, ctx);
    // Written as a negated test so that NaN, which fails both comparisons, is rejected too.
    if (!(x >= lo && x <= hi)) {
        std::ostringstream range;
        range << "a number from " << lo << " to " << hi;
        ctx.fail(range.str());
    }
    out = static_cast<float>(x);
}

} // namespace

Sound Sound::load(const Assets& assets, const std::string& relativePath) {
    Sound s;
    s.path = relativePath;
    if (relativePath.empty()) return s;
    const std::filesystem::path relative(relativePath);
    const std::string normal = Assets::normalizePath(relativePath);
    // The slash in "../" matters: a file whose name merely begins with two dots is not refused. An
    // empty path has already returned above, as a Sound without a clip.
    if (relative.is_absolute() || normal == ".." || normal.starts_with("../"))
        throw std::runtime_error("'" + relativePath + "' is outside the assets folder");
    if (std::string why = assets.unreadable(normal); !why.empty()) throw std::runtime_error("'" + normal + "': " + why);
    s.clip = AudioClipLibrary::of(assets).load(assets.resolve(normal), normal);
    return s;
}

void FieldCodec<Sound>::read(Sound& out, const nlohmann::json& v, LoadContext& ctx) {
    if (v.is_null()) {
        out = {};
        return;
    }
    const nlohmann::json* file = &v;
    if (v.is_object()) {
        // Unknown keys are reported before anything is loaded, so a misspelt "pich" is named
        // instead of silently leaving the pitch at 1.
        for (const auto& [key, value] : v.items())
            if (key != "sound" && key != "volume" && key != "pitch" && key != "pitchVariation") {
                detail::FieldScope scope(ctx, "." + key);
                ctx.fail("one of the keys sound, volume, pitch, pitchVariation");
            }
        if (!v.contains("sound")) ctx.fail("a sound object with a \"sound\" file path");
        file = &v.at("sound");
    }
    if (!file->is_string()) ctx.fail("a sound file path (a string), {\"sound\": path, ...} or null");
    // Built apart from the output, which is assigned only once the path and ranges have been read.
    Sound s;
    try {
        s = Sound::load(ctx.assets(), file->get<std::string>());
    } catch (const std::exception& e) {
        ctx.fail(std::string("a readable sound file inside the assets folder (") + e.what() + ")");
    }
    if (v.is_object()) {
        if (v.contains("volume")) readRange(s.volume, v.at("volume"), ctx, "volume", 0, 4);
        if (v.contains("pitch")) readRange(s.pitch, v.at("pitch"), ctx, "pitch", 0.25f, 4);
        if (v.contains("pitchVariation")) readRange(s.pitchVariation, v.at("pitchVariation"), ctx, "pitchVariation", 0, 0.5f);
    }
    out = std::move(s);
}

} // namespace engine
