#pragma once
// Stores any serialisable record as JSON text under a string key of the world's stored settings.
//
// A record type T is serialisable when nlohmann-json finds to_json(json&, const T&) and
// from_json(const json&, T&) for it (by argument-dependent lookup), from_json overwriting only
// the members the text names and throwing on a text it cannot accept.
//
// A stored text that cannot be read (not JSON, or refused by from_json) is reported in one
// warning naming the key and the values the record starts from, and otherwise ignored: the
// record keeps its values and the next Save under that key replaces the unreadable text.

#include "engine/SettingsStore.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace Vantrel {

class SaveExtension {
public:
    /// Stores the compact JSON text of `value` under `id`, replacing what was there. False when
    /// there is no world (logged) or the file could not be written now: the store then keeps the
    /// text in memory, so reads see it, and writes it with a later save.
    template <class T> static bool Save(const T& value, const std::string& id) {
        nlohmann::json j = value;
        return storeText(id, j.dump());
    }

    /// When a value is stored under `id`, overwrites the members of `value` that it names;
    /// returns `value`.
    template <class T> static T& Override(const std::string& id, T& value) {
        std::string unreadable;
        std::optional<nlohmann::json> j = readJson(id, unreadable);
        if (!j) {
            if (!unreadable.empty()) warnUnreadable(id, unreadable, nlohmann::json(value));
            return value;
        }
        T copy = value; // all or nothing: a refused text leaves `value` as it was
        try {
            j->get_to(copy);
        } catch (const std::exception& e) {
            warnUnreadable(id, e.what(), nlohmann::json(value));
            return value;
        }
        value = std::move(copy);
        return value;
    }

    /// A new record read from the text under `id` (over a default-constructed one), or
    /// `defaultValue` when nothing readable is stored.
    template <class T> static T Load(const std::string& id, T defaultValue) {
        std::string unreadable;
        std::optional<nlohmann::json> j = readJson(id, unreadable);
        if (!j) {
            if (!unreadable.empty()) warnUnreadable(id, unreadable, nlohmann::json(defaultValue));
            return defaultValue;
        }
        T loaded{};
        try {
            j->get_to(loaded);
        } catch (const std::exception& e) {
            warnUnreadable(id, e.what(), nlohmann::json(defaultValue));
            return defaultValue;
        }
        return loaded;
    }

    /// The settings store the helpers use: the current world's, or null without a world.
    static engine::SettingsStore* store();

private:
    static bool storeText(const std::string& id, const std::string& text);
    /// The parsed text stored under `id`; nothing when absent, or when not JSON (`unreadable`
    /// then says why).
    static std::optional<nlohmann::json> readJson(const std::string& id, std::string& unreadable);
    /// One warning: the text under `id` is unreadable, the record starts from `startingFrom`
    /// and the next save replaces the text.
    static void warnUnreadable(const std::string& id, const std::string& why, const nlohmann::json& startingFrom);
};

} // namespace Vantrel
