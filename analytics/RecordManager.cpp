/*
 * Works out where recordings and screenshots belong, by path arithmetic alone, and supplies a
 * recording routine that finishes without doing anything. The overloads without an argument take
 * the data folder from the running world.
 */
#include "analytics/RecordManager.h"

#include "engine/World.h"

#include <system_error>

namespace Tessavo {

namespace {

std::filesystem::path currentDataDir() {
    engine::World* world = engine::World::currentOrNull();
    return world ? world->config().dataDir : std::filesystem::path();
}

std::filesystem::path recordsFolder(const std::filesystem::path& dataDir, const char* leaf) {
    std::filesystem::path base = dataDir.empty() ? std::filesystem::path(".") : dataDir;
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(base / ".." / "Records" / leaf, ec);
    if (ec) absolute = base / ".." / "Records" / leaf; // no working directory: keep it relative
    // Resolves ".." textually, so the folders need not exist: "/game/data" with "Video" goes from
    // "/game/data/../Records/Video" to "/game/Records/Video".
    return absolute.lexically_normal();
}

} // namespace

std::filesystem::path RecordManager::VideoFolder(const std::filesystem::path& dataDir) { return recordsFolder(dataDir, "Video"); }

std::filesystem::path RecordManager::ImageFolder(const std::filesystem::path& dataDir) { return recordsFolder(dataDir, "ScreenShots"); }

std::filesystem::path RecordManager::VideoFolder() { return VideoFolder(currentDataDir()); }

std::filesystem::path RecordManager::ImageFolder() { return ImageFolder(currentDataDir()); }

// The co_return makes this a coroutine, which is how the Routine to return comes about.
engine::Routine RecordManager::StartVideo(std::int32_t, float) { co_return; }

} // namespace Tessavo
