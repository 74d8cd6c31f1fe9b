#include "analytics/Settings.h"

#include "engine/Log.h"
#include "engine/World.h"

#include <exception>

namespace Tessavo {

std::shared_ptr<Settings> Settings::Get(engine::Assets& assets) {
    try {
        auto stored = assets.loadResource<Settings>(SettingsAssetName);
        // A copy, so that changes made for this run (the Url override) never reach the cached record.
        return std::make_shared<Settings>(*stored);
    } catch (const std::exception& e) {
        engine::log::error(
            engine::formatText("Tessavo: settings \"{0}\" unavailable, analytics is off: {1}", {SettingsAssetName, e.what()}));
        return nullptr;
    }
}

std::shared_ptr<Settings> Settings::Get() {
    engine::World* world = engine::World::currentOrNull();
    if (!world) {
        engine::log::error(
            engine::formatText("Tessavo: settings \"{0}\" unavailable, analytics is off: no world is running", {SettingsAssetName}));
        return nullptr;
    }
    return Get(world->assets());
}

} // namespace Tessavo
