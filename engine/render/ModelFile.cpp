/*
 * Turns an authored model path into a shared, parsed mesh. A JSON field goes to load, which
 * normalizes the path, refuses one that leaves the assets folder and hands the resolved path to
 * loadMesh with its static cache. Failures travel up as exceptions until the codec restates them
 * through the load context.
 */
#include "engine/render/ModelFile.h"

#include "engine/Assets.h"

#include <map>
#include <mutex>
#include <stdexcept>

namespace engine {

std::shared_ptr<const Mesh> ModelFile::loadMesh(const std::filesystem::path& fullPath) {
    static std::mutex mutex;
    static std::map<std::filesystem::path, std::shared_ptr<const Mesh>> cache;
    std::filesystem::path key = fullPath.lexically_normal();
    // Held during the parse too, so two threads asking for one file cannot both parse it.
    std::lock_guard lock(mutex);
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    // If loadObj throws, nothing is cached and a later call tries the file again.
    auto mesh = std::make_shared<const Mesh>(Mesh::loadObj(key));
    cache.emplace(key, mesh);
    return mesh;
}

ModelFile ModelFile::load(const Assets& assets, const std::string& relativePath) {
    ModelFile m;
    m.path = relativePath;
    if (relativePath.empty()) return m;
    const std::string normalized = Assets::normalizePath(relativePath);
    if (!Assets::isInside(normalized)) throw std::runtime_error(relativePath + ": not a path inside the assets folder");
    if (std::string why = assets.leadsOutside(normalized); !why.empty()) throw std::runtime_error(normalized + ": " + why);
    m.mesh = loadMesh(assets.resolve(normalized));
    return m;
}

void FieldCodec<ModelFile>::read(ModelFile& out, const nlohmann::json& v, LoadContext& ctx) {
    if (v.is_null()) {
        out = {};
        return;
    }
    if (!v.is_string()) ctx.fail("a model file path (a string) or null");
    try {
        out = ModelFile::load(ctx.assets(), v.get<std::string>());
    } catch (const std::exception& e) {
        ctx.fail(std::string("a readable Wavefront OBJ file (") + e.what() + ")");
    }
}

} // namespace engine
