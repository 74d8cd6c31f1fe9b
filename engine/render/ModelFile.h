#pragma once
// An authored reference to a model file (a Wavefront OBJ under the assets folder), read when
// the scene or template is loaded so that a missing or broken file fails the load with one
// line naming it. Files are parsed once per process.

#include "engine/FieldCodec.h"
#include "engine/render/Mesh.h"

#include <filesystem>
#include <memory>
#include <string>

namespace engine {

class Assets;

struct ModelFile {
    std::string path;                 ///< as authored, relative to the assets folder; empty: none
    std::shared_ptr<const Mesh> mesh; ///< null when path is empty

    /// Loads (or finds in the process cache) the model at a path relative to the folder of
    /// `assets`. Throws std::runtime_error naming the file, also for a path that leads out of
    /// that folder.
    static ModelFile load(const Assets& assets, const std::string& relativePath);
    /// Loads from a full path, through the same cache.
    static std::shared_ptr<const Mesh> loadMesh(const std::filesystem::path& fullPath);

    friend bool operator==(const ModelFile& a, const ModelFile& b) { return a.path == b.path; }
};

template <> struct FieldCodec<ModelFile> {
    static std::string typeName() { return "model file"; }
    static void read(ModelFile& out, const nlohmann::json& v, LoadContext& ctx);
    static void copy(ModelFile& d, const ModelFile& s, CloneContext&) { d = s; }
};

} // namespace engine
