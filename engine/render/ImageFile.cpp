/*
 * Turns picture paths from authored JSON into RGBA pixels shared across the process. The codec's
 * read() hands the string to load(), which checks that it stays inside the assets folder and
 * resolves it; decode() then returns the cached picture or reads and decodes the file. Errors
 * travel up as exceptions until read() reports them through the load context.
 */
#include "engine/render/ImageFile.h"

#include "engine/Assets.h"
#include "engine/FileRead.h"

#include <stb_image.h>

#include <cstring>
#include <map>
#include <mutex>
#include <stdexcept>

namespace engine {

std::shared_ptr<const DecodedImage> ImageFile::decode(const std::filesystem::path& fullPath) {
    static std::mutex mutex;
    static std::map<std::filesystem::path, std::shared_ptr<const DecodedImage>> cache;
    std::filesystem::path key = fullPath.lexically_normal();
    // Held through reading and decoding, so two threads asking for the same file decode it once;
    // requests for other files wait too.
    std::lock_guard lock(mutex);
    if (auto it = cache.find(key); it != cache.end()) return it->second;

    const std::string bytes = readFileBytes(key); // FileReadError names the file
    int w = 0, h = 0, channels = 0;
    stbi_uc* data =
        stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()), static_cast<int>(bytes.size()), &w, &h, &channels, 4);
    if (!data) {
        const char* reason = stbi_failure_reason();
        throw std::runtime_error(key.string() + ": " + (reason ? reason : "cannot decode the picture"));
    }
    auto image = std::make_shared<DecodedImage>();
    image->width = w;
    image->height = h;
    // The decoder was asked for 4 channels whatever the file holds, so a 2 x 3 picture takes 24
    // bytes.
    image->rgba.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    std::memcpy(image->rgba.data(), data, image->rgba.size());
    stbi_image_free(data);
    // Only successes are stored, so a failed file is tried again on the next call; a stored
    // picture stays even if its file changes.
    cache.emplace(key, image);
    return image;
}

ImageFile ImageFile::load(const Assets& assets, const std::string& relativePath) {
    ImageFile f;
    f.path = relativePath;
    if (relativePath.empty()) return f;
    const std::string normalized = Assets::normalizePath(relativePath);
    if (!Assets::isInside(normalized)) throw std::runtime_error(relativePath + ": not a path inside the assets folder");
    if (std::string why = assets.leadsOutside(normalized); !why.empty()) throw std::runtime_error(normalized + ": " + why);
    f.image = decode(assets.resolve(normalized));
    return f;
}

void FieldCodec<ImageFile>::read(ImageFile& out, const nlohmann::json& v, LoadContext& ctx) {
    if (v.is_null()) {
        out = {};
        return;
    }
    if (!v.is_string()) ctx.fail("a picture file path (a string) or null");
    try {
        out = ImageFile::load(ctx.assets(), v.get<std::string>());
    } catch (const std::exception& e) {
        ctx.fail(std::string("a readable PNG or JPG picture (") + e.what() + ")");
    }
}

} // namespace engine
