#pragma once
// An authored reference to a picture file (PNG or JPG under the assets folder), decoded when
// the resource is loaded so that a missing or broken file fails the load with one line naming
// it. Decoded pictures are kept once per process.

#include "engine/FieldCodec.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Assets;

struct DecodedImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba; ///< width*height*4 bytes, row 0 at the top
};

struct ImageFile {
    std::string path;                          ///< as authored; empty: none
    std::shared_ptr<const DecodedImage> image; ///< null when path is empty

    /// Decodes (or finds in the cache) a PNG or JPG. Throws std::runtime_error naming the file
    /// and the decoder's reason.
    static std::shared_ptr<const DecodedImage> decode(const std::filesystem::path& fullPath);
    /// Resolves a path relative to the folder of `assets`; a path that leads out of that folder
    /// is refused like a missing file.
    static ImageFile load(const Assets& assets, const std::string& relativePath);
};

template <> struct FieldCodec<ImageFile> {
    static std::string typeName() { return "image file"; }
    static void read(ImageFile& out, const nlohmann::json& v, LoadContext& ctx);
    static void copy(ImageFile& d, const ImageFile& s, CloneContext&) { d = s; }
};

} // namespace engine
