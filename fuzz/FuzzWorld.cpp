/*
 * Builds a world whose files fuzz inputs can overwrite: a new scratch folder receives a copy of
 * the default assets, logging is discarded, the types are registered, and the world is then
 * created on that folder. writeAsset changes files in the copy, and reset clears the world and the
 * process-wide state between inputs. The destructor takes down world, sink and folder in that
 * order.
 */
#include "fuzz/FuzzWorld.h"

#include "analytics/TessavoAnalytics.h"
#include "app/Modules.h"
#include "app/Options.h"
#include "app/Types.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "framework/Bootstrap.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

namespace ironroad::fuzzing {

namespace {
// Thousands of inputs a second each log a line or two: they go nowhere.
class DiscardSink final : public engine::LogSink {
public:
    void write(engine::LogLevel, std::string_view) override {}
};

// A non-empty TMPDIR wins, then /dev/shm if it is writable, then the system's temporary folder.
std::filesystem::path scratchRoot() {
    if (const char* dir = std::getenv("TMPDIR"); dir && *dir) return dir;
    if (::access("/dev/shm", W_OK | X_OK) == 0) return "/dev/shm";
    return std::filesystem::temp_directory_path();
}
} // namespace

FuzzWorld::FuzzWorld() : sink_(std::make_shared<DiscardSink>()) {
    // mkdtemp replaces the six X in place, so the string must be writable and afterwards holds the
    // real folder name.
    std::string pattern = (scratchRoot() / "ironroad-fuzz-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot create a scratch folder from " + pattern);
    base_ = pattern;
    assetsDir_ = base_ / "assets";
    std::filesystem::copy(IRONROAD_DEFAULT_ASSETS, assetsDir_, std::filesystem::copy_options::recursive);
    engine::log::addSink(sink_);
    registerAllTypes();
    engine::WorldConfig config;
    config.assetsDir = assetsDir_; // no data folder: stored settings stay in memory
    world_ = std::make_unique<engine::World>(config);
    installModules(*world_, Options{});
}

FuzzWorld::~FuzzWorld() {
    reset();
    world_.reset();
    // Removed after the world, so lines logged during its teardown are still discarded.
    engine::log::removeSink(sink_);
    std::error_code ec;
    // The error_code overload reports a failed removal without throwing out of the destructor.
    std::filesystem::remove_all(base_, ec);
}

void FuzzWorld::writeAsset(const std::string& relative, std::string_view bytes) {
    // `relative` must not be absolute: operator/ would then drop assetsDir_ and the write would
    // land outside the copy.
    const std::filesystem::path p = assetsDir_ / relative;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + p.string());
    out.close();
    world_->assets().clearCache();
}

void FuzzWorld::reset() {
    world_->clear();
    Vantrel::Bootstrap::ResetRegistry();
    Tessavo::TessavoAnalytics::Reset();
}

} // namespace ironroad::fuzzing
