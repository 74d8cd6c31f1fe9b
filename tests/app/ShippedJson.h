#pragma once
// Reading the shipped data files in tests: a JSON file, an object by name anywhere in a tree,
// and a component of an object by its class.

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>

namespace ironroad::apptest {

inline nlohmann::json readJson(const std::filesystem::path& p) {
    std::ifstream in(p);
    return nlohmann::json::parse(in);
}

/// The first object named `name` in `list` or below it (depth first), or null.
inline const nlohmann::json* findObject(const nlohmann::json& list, const std::string& name) {
    for (const nlohmann::json& o : list) {
        if (o.value("name", "") == name) return &o;
        if (o.contains("children"))
            if (const nlohmann::json* found = findObject(o["children"], name)) return found;
    }
    return nullptr;
}

/// The object's first component of class `cls`, or null.
inline const nlohmann::json* componentOf(const nlohmann::json& object, const std::string& cls) {
    if (!object.contains("components")) return nullptr;
    for (const nlohmann::json& c : object["components"])
        if (c.value("class", "") == cls) return &c;
    return nullptr;
}

} // namespace ironroad::apptest
