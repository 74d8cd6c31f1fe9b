/*
 * Passes JSON text to and from the settings store of the current world. The store is looked up on
 * each call and not kept, so a change of world is followed. Without a world, reading and writing
 * log an error and report failure.
 */
#include "framework/SaveExtension.h"

#include "engine/Log.h"
#include "engine/World.h"

namespace Vantrel {

engine::SettingsStore* SaveExtension::store() {
    engine::World* world = engine::World::currentOrNull();
    return world ? &world->settings() : nullptr;
}

bool SaveExtension::storeText(const std::string& id, const std::string& text) {
    engine::SettingsStore* s = store();
    if (!s) {
        engine::log::error(engine::formatText("SaveExtension: no world, '{0}' was not saved", {id}));
        return false;
    }
    // The store logs with the SQLite text when its writes start failing, and keeps the value.
    return s->set(id, text);
}

// An empty result with `unreadable` untouched means no world or no stored text; with `unreadable`
// set, the text did not parse. Any valid JSON is returned, even a bare 5, so its shape is left to
// the caller to check.
std::optional<nlohmann::json> SaveExtension::readJson(const std::string& id, std::string& unreadable) {
    engine::SettingsStore* s = store();
    if (!s) {
        engine::log::error(engine::formatText("SaveExtension: no world, '{0}' was not read", {id}));
        return std::nullopt;
    }
    std::optional<std::string> text = s->get(id);
    if (!text) return std::nullopt;
    // With exceptions off, a syntax error gives a discarded value, which the next test catches.
    nlohmann::json j = nlohmann::json::parse(*text, nullptr, /*allow_exceptions=*/false);
    if (j.is_discarded()) {
        unreadable = "not JSON text";
        return std::nullopt;
    }
    return j;
}

void SaveExtension::warnUnreadable(const std::string& id, const std::string& why, const nlohmann::json& startingFrom) {
    engine::log::warning(engine::formatText("Stored value under '{0}' is unreadable ({1}); starting from {2}; the next save replaces it",
                                            {id, why, startingFrom.dump()}));
}

} // namespace Vantrel
