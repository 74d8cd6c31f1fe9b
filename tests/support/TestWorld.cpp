/*
 * Builds a throwaway engine world on real folders and takes it down again. Construction goes from
 * the folders to the log sink to the world, and destruction runs the other way, so the world
 * always has its files and its log. Tests write files under the assets folder or pass a scene
 * directly to the world, then advance it frame by frame.
 */
#include "tests/support/TestWorld.h"

#include "engine/EngineTypes.h"

#include <cstdlib>
#include <unistd.h>
#include <fstream>
#include <stdexcept>
#include <string>

namespace engine {

namespace {
std::filesystem::path tempRoot() {
    // Memory-backed when there is one: every world opens a settings database, and its
    // durable commits cost tens of milliseconds each on a disk.
    if (const char* dir = std::getenv("TMPDIR"); dir && *dir) return dir;
    // The error code turns a missing /dev/shm into false instead of an exception. Creating an
    // entry in a folder needs both write and search permission, hence the two access flags.
    std::error_code ec;
    if (std::filesystem::is_directory("/dev/shm", ec) && access("/dev/shm", W_OK | X_OK) == 0) return "/dev/shm";
    return std::filesystem::temp_directory_path();
}

std::filesystem::path makeTempFolder() {
    // mkdtemp replaces the X's in place, so it needs a writable buffer, and afterwards the string
    // holds the real path.
    std::string pattern = (tempRoot() / "ironroad-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder from " + pattern);
    return pattern;
}
} // namespace

TestWorld::TestWorld() : TestWorld(TestWorldOptions{}) {}

TestWorld::TestWorld(TestWorldOptions options) : base_(makeTempFolder()), log_(std::make_shared<MemoryLogSink>()) {
    assetsDir_ = base_ / "assets";
    dataDir_ = base_ / "data";
    std::filesystem::create_directories(assetsDir_);
    std::filesystem::create_directories(dataDir_);
    // Attached before the types are registered and the world is built, so that messages from both
    // reach the test's log.
    log::addSink(log_);
    registerEngineTypes();
    WorldConfig config;
    config.assetsDir = assetsDir_;
    // When off, the config keeps its own default; the data folder exists on disk either way.
    if (options.storedSettings) config.dataDir = dataDir_;
    config.fixedStep = options.fixedStep;
    world_ = std::make_unique<World>(config);
}

TestWorld::~TestWorld() {
    // The world must go first, while its sink is still attached and its folders, with any open
    // settings database, still exist.
    world_.reset();
    log::removeSink(log_);
    std::error_code ec;
    // Tests may have made folders read-only; give them back before removing.
    for (auto it = std::filesystem::recursive_directory_iterator(base_, ec); !ec && it != std::filesystem::recursive_directory_iterator();
         it.increment(ec))
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    // The iterator visits only what lies below the base folder, so the base needs its own call.
    std::filesystem::permissions(base_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(base_, ec);
}

std::filesystem::path TestWorld::writeFile(const std::string& relative, const std::string& text) {
    std::filesystem::path p = assetsDir_ / relative;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + p.string());
    out << text;
    return p;
}

std::filesystem::path TestWorld::writeJson(const std::string& relative, const nlohmann::json& value) {
    return writeFile(relative, value.dump(2));
}

void TestWorld::writeSceneList(const std::vector<std::string>& files) { writeJson("scenes.json", {{"scenes", files}}); }

void TestWorld::loadInline(const std::string& sceneJson, const std::string& file) { loadInline(nlohmann::json::parse(sceneJson), file); }

void TestWorld::loadInline(const nlohmann::json& scene, const std::string& file) { world_->loadScene(scene, file); }

void TestWorld::step(int n, double dt) {
    // A count of zero or less runs no frame.
    for (int i = 0; i < n; ++i) world_->runFrame(dt);
}

SceneObject& TestWorld::object(std::string_view path) {
    SceneObject* o = world_->findObject(path);
    if (!o) throw std::runtime_error("no object at '" + std::string(path) + "'");
    return *o;
}

} // namespace engine
