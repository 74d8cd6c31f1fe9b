#pragma once
// A world for tests: a fresh temporary assets folder and data folder (both removed afterwards;
// under $TMPDIR, else /dev/shm when writable, else the system's temporary folder),
// a MemoryLogSink attached for its lifetime, inline scenes and fixed-step frames.
//
//   engine::TestWorld t;
//   t.writeFile("templates/bullet.json", R"({"name": "Bullet"})");
//   t.loadInline(R"({"objects": [{"name": "A", "components": [{"class": "Spinner"}]}]})");
//   t.step(10);                    // ten frames of 0.02 s
//   EXPECT_TRUE(t.log().contains("..."));
//
// It registers the engine's classes but adds no platform module: physics, input or UI tests
// add theirs with t.world().addModule(...).

#include "engine/Log.h"
#include "engine/World.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <string>

namespace engine {

struct TestWorldOptions {
    float fixedStep = 0.02f;
    bool storedSettings = true; ///< open <dataDir>/settings.sqlite3 (false: memory only)
};

class TestWorld {
public:
    TestWorld();
    explicit TestWorld(TestWorldOptions options);
    ~TestWorld();
    TestWorld(const TestWorld&) = delete;
    TestWorld& operator=(const TestWorld&) = delete;

    World& world() { return *world_; }
    World* operator->() { return world_.get(); }
    MemoryLogSink& log() { return *log_; }
    const std::filesystem::path& assetsDir() const { return assetsDir_; }
    const std::filesystem::path& dataDir() const { return dataDir_; }

    /// Writes a file under the assets folder (folders are created); returns its full path.
    std::filesystem::path writeFile(const std::string& relative, const std::string& text);
    std::filesystem::path writeJson(const std::string& relative, const nlohmann::json& value);
    /// Writes scenes.json listing the given scene files.
    void writeSceneList(const std::vector<std::string>& files);

    /// Replaces the scene with one given as JSON text or value ({"objects": [...]}).
    void loadInline(const std::string& sceneJson, const std::string& file = "inline.json");
    void loadInline(const nlohmann::json& scene, const std::string& file = "inline.json");
    void loadInline(const char* sceneJson, const std::string& file = "inline.json") { loadInline(std::string(sceneJson), file); }

    /// Runs n frames of dt seconds of real time each.
    void step(int n = 1, double dt = 0.02);

    /// Object at a path from the roots ("Root/Child"); throws std::runtime_error when absent.
    SceneObject& object(std::string_view path);
    /// The first component T on the object at a path; throws when absent.
    template <class T> T& component(std::string_view path) {
        T* c = object(path).find<T>();
        if (!c) throw std::runtime_error("no " + T::className() + " on '" + std::string(path) + "'");
        return *c;
    }

private:
    std::filesystem::path base_, assetsDir_, dataDir_;
    std::shared_ptr<MemoryLogSink> log_;
    std::unique_ptr<World> world_;
};

} // namespace engine
