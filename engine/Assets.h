#pragma once
// The game data folder: the list of scenes, scene and template files, resources. Every file is
// parsed once per process and kept across scene reloads.

#include "engine/ClassRegistry.h"
#include "engine/LiveList.h"
#include "engine/Math.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace engine {

/// Deepest nesting of objects a scene or template may author: a root object is level 1, its
/// children level 2, and a placed template's objects continue the level of the placement. No
/// authored scene comes near it; it keeps the builders, the checks and every walk over the
/// scene tree far from the stack's end. An object past it fails the load naming its path.
inline constexpr int kMaxObjectDepth = 256;
/// Deepest nesting of JSON arrays and objects in a data file. An object level takes two (the
/// object and its "children" list); the rest is room for component values. A file past it is
/// refused before it is parsed, naming the line.
inline constexpr int kMaxJsonDepth = 4 * kMaxObjectDepth;

/// A fault in authored data. what() is one line: "<file>: object '<path>': field '<field>':
/// expected <what>" (parts that do not apply are left out).
class LoadError : public std::runtime_error {
public:
    LoadError(std::string file, std::string objectPath, std::string field, std::string expected);
    const std::string& file() const { return file_; }
    const std::string& objectPath() const { return objectPath_; }
    const std::string& field() const { return field_; }
    const std::string& expected() const { return expected_; }

private:
    std::string file_, objectPath_, field_, expected_;
};

/// The fault of an object nested past kMaxObjectDepth, named by its path in `file`.
LoadError nestedTooDeep(const std::string& file, const std::string& objectPath);

/// A stored scene object (one OBJECT of the data form) that World::spawn copies.
// Shared-owned (Assets hands out std::shared_ptr), so the world can hold on to the template whose
// copies it keeps for reuse.
class Template : public std::enable_shared_from_this<Template> {
public:
    Template(std::string path, nlohmann::json root) : path_(std::move(path)), root_(std::move(root)) {}
    const std::string& path() const { return path_; } ///< relative to the assets folder
    const nlohmann::json& json() const { return root_; }
    std::string name() const; ///< the root object's "name", else the file's stem
    /// The root object's authored "position" and "rotation" (origin and identity when absent).
    Vec3 position() const;
    Quat rotation() const;

private:
    std::string path_;
    nlohmann::json root_;
};

/// An authored data asset stored as resources/<name>.json: {"class": "Settings", fields...}.
class Resource : public Object {
    IRONROAD_CLASS(Resource, Object)
public:
    /// The name it was loaded under ("Settings", "Pooling/Bullets").
    const std::string& resourceName() const { return resourceName_; }

private:
    friend class Assets;
    std::string resourceName_;
};

class Assets {
public:
    explicit Assets(std::filesystem::path root);

    const std::filesystem::path& root() const { return root_; }
    /// "a/./b/../c.json" -> "a/c.json": the form files are cached and named under.
    static std::string normalizePath(const std::string& relative);
    /// Whether a normalised path stays inside the assets folder (neither absolute nor climbing
    /// out through ".."). Every file named by the data must.
    static bool isInside(const std::string& normalized);
    std::filesystem::path resolve(const std::string& relative) const { return root_ / relative; }
    /// Why the file at a normalised path would not be read, or "" when it can be: "outside the
    /// assets folder" (by its name, or because a link on its way leads there), or a reason of
    /// unreadableReason ("not found", "a folder, not a file"...). Every file the data names is
    /// looked at through this before it is read. A path found readable is remembered until
    /// clearCache(): every spawn of a template asks again for its files, and following links is
    /// a system call for each part of the path (in the browser, a call out to JavaScript).
    std::string unreadable(const std::string& normalized) const;
    /// "outside the assets folder (a link to <real path>)" when the file at a normalised path
    /// (inside by its name) is really elsewhere once its links are followed, else "" (a missing
    /// file too: its reader says so).
    std::string leadsOutside(const std::string& normalized) const;
    /// Every entry named *.json under `folder` (recursively, links to folders not followed), as
    /// paths relative to the assets folder, sorted. Entries that are not regular files are listed
    /// too, so that reading them reports them instead of passing them over.
    std::vector<std::string> jsonFilesUnder(const std::string& folder) const;
    /// Parses JSON text of `file`; LoadError naming the file when it is invalid or nested
    /// deeper than kMaxJsonDepth.
    static nlohmann::json parseJson(const std::string& text, const std::string& file);

    /// Parsed JSON of a file under the assets folder (cached); LoadError when missing or invalid.
    const nlohmann::json& json(const std::string& relative);
    /// The files of scenes.json, by index; LoadError when the list is missing or empty.
    const std::vector<std::string>& sceneList();
    std::shared_ptr<const Template> loadTemplate(const std::string& relative);

    /// resources/<name>.json, created through its "class" (cached: one instance per name).
    std::shared_ptr<Resource> loadResource(const std::string& name);
    template <class T> std::shared_ptr<T> loadResource(const std::string& name) {
        auto r = loadResource(name);
        auto t = std::dynamic_pointer_cast<T>(r);
        if (!t) throw LoadError("resources/" + name + ".json", "", "class", "a " + T::className());
        return t;
    }
    /// Every resource under resources/<folder>/ (recursively), sorted by name.
    std::vector<std::shared_ptr<Resource>> loadAllResources(const std::string& folder);

    /// Layer index of a name listed in layers.json ({"layers": ["Default", ...]}), or -1.
    int layerIndex(const std::string& name);

    void clearCache();

    /// What other parts of the engine keep per assets folder, one of each type, made on first
    /// use (the sound clips loaded from it: AudioClipLibrary::of).
    LiveLists& caches() const { return caches_; }

private:
    /// The parsed file at the normalised `key` (`relative` as the data named it), uncached.
    nlohmann::json readJson(const std::string& key, const std::string& relative) const;

    std::filesystem::path root_;
    std::unordered_map<std::string, nlohmann::json> files_; ///< every file read but the templates'
    /// The templates, each holding its file's only parsed copy.
    std::unordered_map<std::string, std::shared_ptr<const Template>> templates_;
    std::unordered_map<std::string, std::shared_ptr<Resource>> resources_;
    std::vector<std::string> scenes_;
    bool scenesRead_ = false;
    std::vector<std::string> layers_;
    bool layersRead_ = false;
    mutable std::mutex readableMutex_;
    mutable std::unordered_set<std::string> readable_; ///< paths unreadable() passed
    mutable LiveLists caches_;                         // last: gone first, before the files its entries came from
};

} // namespace engine
