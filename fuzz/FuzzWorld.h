#pragma once
// The world the fuzz targets run in: every class of every layer registered, the platform
// modules of a headless run (no renderer), a scratch copy of the shipped game data (so fuzzed
// scenes can name real templates and resources) and the log discarded.
//
// One per process under libFuzzer; the corpus replay test makes one per test. Construct it
// before any other world of the process is current: it is the world the helpers reach through
// engine::World::current().

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>

namespace engine {
class LogSink;
class World;
} // namespace engine

namespace ironroad::fuzzing {

class FuzzWorld {
public:
    FuzzWorld();
    ~FuzzWorld();
    FuzzWorld(const FuzzWorld&) = delete;
    FuzzWorld& operator=(const FuzzWorld&) = delete;

    engine::World& world() { return *world_; }
    /// The scratch assets folder (removed with the world).
    const std::filesystem::path& assetsDir() const { return assetsDir_; }
    /// Writes `bytes` to a file under the assets folder and drops every cached file, so the
    /// next read sees it.
    void writeAsset(const std::string& relative, std::string_view bytes);
    /// Empties the scene, the kept objects and the framework's process-wide registry, so that
    /// inputs do not accumulate state.
    void reset();

private:
    std::filesystem::path base_, assetsDir_;
    std::shared_ptr<engine::LogSink> sink_;
    std::unique_ptr<engine::World> world_;
};

} // namespace ironroad::fuzzing
