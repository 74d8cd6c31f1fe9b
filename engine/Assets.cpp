/*
 * Reads the JSON files below one root folder and turns them into cached trees, templates, scene
 * and layer lists, and resource objects. Names are first normalised to a relative path, checked to
 * stay inside the root, then read, depth-checked and parsed. A resource is built by looking up its
 * class and letting each field read itself, which may load further resources or templates through
 * the same caches. Bad data ends in a LoadError naming the file, the field and what was expected.
 * Only the set of readable names has a lock, so the loading calls must not run on two threads at
 * once.
 */
#include "engine/Assets.h"

#include "engine/FieldCodec.h"
#include "engine/FileRead.h"

#include <algorithm>
#include <unordered_set>

namespace engine {

namespace {
// Leaves out the parts that are empty. File "scenes.json" with field "scenes[2]" and no object
// gives "scenes.json: field 'scenes[2]': expected a scene file path".
std::string joinMessage(const std::string& file, const std::string& path, const std::string& field, const std::string& expected) {
    std::string s = file.empty() ? std::string("(data)") : file;
    if (!path.empty()) s += ": object '" + path + "'";
    if (!field.empty()) s += ": field '" + field + "'";
    s += ": expected " + (expected.empty() ? std::string("valid data") : expected);
    return s;
}

/// Reads a resource's fields. Resources live outside scenes, so they hold no references.
class ResourceContext final : public LoadContext {
public:
    ResourceContext(Assets& assets, std::string file) : assets_(assets), file_(std::move(file)) {}
    [[noreturn]] void fail(const std::string& expected) override {
        std::string f;
        // The parts are joined with nothing between them, so whoever pushes a nested part must
        // include its own dot or brackets.
        for (auto& p : field_) f += p;
        throw LoadError(file_, "", f, expected);
    }
    void resolveObject(const nlohmann::json&, std::function<void(SceneObject&)>) override {
        fail("no object reference (a resource is not part of a scene)");
    }
    void resolveComponent(const nlohmann::json&, const ClassInfo&, std::function<void(Component&)>) override {
        fail("no component reference (a resource is not part of a scene)");
    }
    const Assets& assets() const override { return assets_; }
    std::shared_ptr<const Template> loadTemplate(const std::string& path) override {
        std::string file = Assets::normalizePath(path);
        // Checked here although the load would check it too, so that the error names the resource
        // and field holding the bad path and not just the file that cannot be read.
        if (std::string why = assets_.unreadable(file); !why.empty()) fail("an existing template file ('" + file + "': " + why + ")");
        return assets_.loadTemplate(file);
    }
    std::shared_ptr<Object> loadResource(const std::string& name, const ClassInfo& wanted) override {
        std::string file = Assets::normalizePath("resources/" + name + ".json");
        if (std::string why = assets_.unreadable(file); !why.empty()) fail("an existing resource ('" + file + "': " + why + ")");
        auto r = assets_.loadResource(name);
        // The cache holds resources of every class under their names, so the class is compared on
        // each use, including when the object was loaded earlier for another field.
        if (!r->isA(wanted)) fail("a resource of class " + wanted.name() + " ('" + name + "' is a " + r->classInfo().name() + ")");
        return r;
    }
    void pushField(const std::string& part) override { field_.push_back(part); }
    void popField() override {
        if (!field_.empty()) field_.pop_back();
    }

private:
    Assets& assets_;
    std::string file_;
    std::vector<std::string> field_;
};

// Names whose loading has begun but not finished. The set is shared by all Assets objects, which
// is why its keys carry the root folder as well as the name.
std::unordered_set<std::string>& resourcesBeingLoaded() {
    static std::unordered_set<std::string> loading;
    return loading;
}
} // namespace

// The base class is initialised first, so the message is built while the parameters still hold
// their text; the moves come after.
LoadError::LoadError(std::string file, std::string objectPath, std::string field, std::string expected)
    : std::runtime_error(joinMessage(file, objectPath, field, expected)),
      file_(std::move(file)),
      objectPath_(std::move(objectPath)),
      field_(std::move(field)),
      expected_(std::move(expected)) {}

LoadError nestedTooDeep(const std::string& file, const std::string& objectPath) {
    std::string expected = "objects nested at most ";
    expected += std::to_string(kMaxObjectDepth);
    expected += " levels deep (counted from the scene's root objects, through the templates they place)";
    return LoadError(file, objectPath, "", std::move(expected));
}

// Falls back to the file's name without folder and extension, so "templates/Tank.json" gives
// "Tank".
std::string Template::name() const {
    if (root_.is_object())
        if (auto it = root_.find("name"); it != root_.end() && it->is_string()) return it->get<std::string>();
    return std::filesystem::path(path_).stem().string();
}

// Anything but an array of exactly three numbers counts as no position and gives the origin,
// without an error.
Vec3 Template::position() const {
    if (root_.is_object())
        if (auto it = root_.find("position"); it != root_.end() && it->is_array() && it->size() == 3 &&
                                              std::all_of(it->begin(), it->end(), [](auto& v) { return v.is_number(); }))
            return {(*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>()};
    return {0, 0, 0};
}

// Three numbers are Euler angles and four are a quaternion. Any other shape gives the identity
// rotation.
Quat Template::rotation() const {
    if (root_.is_object())
        if (auto it = root_.find("rotation");
            it != root_.end() && it->is_array() && std::all_of(it->begin(), it->end(), [](auto& v) { return v.is_number(); })) {
            if (it->size() == 3) return fromEuler({(*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>()});
            if (it->size() == 4) {
                // The file stores x, y, z, w but the constructor takes w first. [0, 0, 0, 2]
                // becomes Quat(2, 0, 0, 0) and is normalised to the identity. A length near zero
                // cannot be normalised, so it falls through to the identity as well.
                Quat q((*it)[3].get<float>(), (*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>());
                if (glm::length(q) > 1e-6f) return glm::normalize(q);
            }
        }
    return Quat(1, 0, 0, 0);
}

Assets::Assets(std::filesystem::path root) : root_(std::move(root)) {}

// Works on the text alone and never touches the disk: "a/../b.json" and "./b.json" both become
// "b.json". The file and template caches use this form as their key, so different spellings share
// one entry.
std::string Assets::normalizePath(const std::string& relative) {
    return std::filesystem::path(relative).lexically_normal().generic_string();
}

// Expects a path from normalizePath(), where any ".." that remains stands at the front, so looking
// at the start is enough. The slash in "../" matters: a folder called "..old" is an ordinary name
// and passes.
bool Assets::isInside(const std::string& normalized) {
    if (normalized.empty() || std::filesystem::path(normalized).has_root_path()) return false;
    return normalized != ".." && normalized.rfind("../", 0) != 0;
}

// Returns an empty string when the file can be read, otherwise the reason it cannot. Only good
// answers are remembered, so a file that was missing is found once it appears, while a good answer
// stands until clearCache(). The lock is not held during the disk checks; two threads may both do
// them, and inserting the same name twice changes nothing.
std::string Assets::unreadable(const std::string& normalized) const {
    if (!isInside(normalized)) return "outside the assets folder";
    {
        std::lock_guard lock(readableMutex_);
        if (readable_.count(normalized)) return {};
    }
    if (std::string why = unreadableReason(resolve(normalized)); !why.empty()) return why;
    std::string why = leadsOutside(normalized);
    if (why.empty()) {
        std::lock_guard lock(readableMutex_);
        readable_.insert(normalized);
    }
    return why;
}

std::string Assets::leadsOutside(const std::string& normalized) const {
#ifdef __EMSCRIPTEN__
    // The page's assets are its own packed data, with no links; resolving each name through
    // the browser's file system costs the start-up tens of milliseconds.
    (void)normalized;
    return {};
#else
    // The name stays inside; where its links lead must too, or a link in the data would read
    // any file of the system.
    std::error_code ec;
    const std::filesystem::path real = std::filesystem::canonical(resolve(normalized), ec);
    if (ec) return {};
    const std::filesystem::path realRoot = std::filesystem::canonical(root_, ec);
    if (ec) return {};
    // Compares folder by folder, not letter by letter. With the root /data/assets, the file
    // /data/assets2/x.json differs at the last folder of the root and is outside, though its text
    // starts the same way.
    if (std::mismatch(realRoot.begin(), realRoot.end(), real.begin(), real.end()).first != realRoot.end())
        return "outside the assets folder (a link to " + real.string() + ")";
    return {};
#endif
}

// A folder that does not exist gives an empty list, not an error.
std::vector<std::string> Assets::jsonFilesUnder(const std::string& folder) const {
    std::vector<std::string> out;
    std::error_code ec;
    const std::filesystem::path dir = root_ / folder;
    if (!std::filesystem::is_directory(dir, ec)) return out;
    for (auto it = std::filesystem::recursive_directory_iterator(dir, ec); !ec && it != std::filesystem::recursive_directory_iterator();
         it.increment(ec)) {
        if (it->path().extension() != ".json") continue;
        // By name: a folder linked from elsewhere keeps its name under the assets folder.
        out.push_back(it->path().lexically_relative(root_).generic_string());
    }
    // Directories are listed in no fixed order; sorting makes the load order the same on every
    // system.
    std::sort(out.begin(), out.end());
    return out;
}

// Makes one pass over the raw text to count open brackets, and only then hands it to the parser.
// The pass does not check the syntax; its line count serves the error message.
nlohmann::json Assets::parseJson(const std::string& text, const std::string& file) {
    // The parser and every walk over the parsed tree recurse per level: a file nested past the
    // limit is refused before any of them sees it.
    int depth = 0;
    std::size_t line = 1;
    bool inString = false, escaped = false;
    for (char c : text) {
        if (c == '\n') ++line;
        // Brackets inside a string are text and must not count: {"a": "[["} reaches depth 1, not
        // 3. The escaped flag keeps the quote in \" from ending the string early.
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxJsonDepth)
                throw LoadError(file, "", "",
                                "JSON nested at most " + std::to_string(kMaxJsonDepth) + " levels deep (line " + std::to_string(line) +
                                    " goes deeper)");
        } else if (c == ']' || c == '}') {
            // A surplus closer takes the depth below zero, but the parser stops with an error at
            // that closer and never reaches the brackets after it.
            --depth;
        }
    }
    try {
        return nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& e) { // parse_error, and out_of_range for a number past double
        std::string what = e.what();
        // Cuts the library's "[json.exception...] " tag, leaving only the readable part. Line
        // breaks are then replaced so the message stays on one line.
        if (auto close = what.find("] "); what.rfind("[json.exception", 0) == 0 && close != std::string::npos)
            what = what.substr(close + 2);
        std::replace(what.begin(), what.end(), '\n', ' ');
        throw LoadError(file, "", "", "valid JSON (" + what + ")");
    }
}

nlohmann::json Assets::readJson(const std::string& key, const std::string& relative) const {
    // Reports the path as the caller wrote it, since the normalised form may no longer resemble
    // what stands in the data.
    if (!isInside(key)) throw LoadError(relative, "", "", "a path inside the assets folder");
    if (std::string why = unreadable(key); !why.empty())
        throw LoadError(key, "", "", "a readable file under " + root_.string() + " (" + why + ")");
    std::string text;
    try {
        // Can still fail after the check above, which may have answered from memory for a file
        // that has since gone.
        text = readFileBytes(resolve(key));
    } catch (const FileReadError& e) {
        throw LoadError(key, "", "", "a readable file under " + root_.string() + " (" + e.reason() + ")");
    }
    return parseJson(text, key);
}

// The reference points into a cache, so it must not be used after clearCache(). A read that throws
// stores nothing, and the next call tries again.
const nlohmann::json& Assets::json(const std::string& relative) {
    std::string key = normalizePath(relative);
    if (auto it = files_.find(key); it != files_.end()) return it->second;
    // A template's file is kept once, by its template.
    if (auto it = templates_.find(key); it != templates_.end()) return it->second->json();
    return files_.emplace(key, readJson(key, relative)).first->second;
}

const std::vector<std::string>& Assets::sceneList() {
    if (!scenesRead_) {
        const nlohmann::json& j = json("scenes.json");
        auto it = j.is_object() ? j.find("scenes") : j.end();
        if (!j.is_object() || it == j.end() || !it->is_array())
            throw LoadError("scenes.json", "", "scenes", "an array of scene file paths");
        if (it->empty()) throw LoadError("scenes.json", "", "scenes", "at least one scene file path (scene 0 is the one played first)");
        // The list is filled on the side and moved into place only when every entry is good. After
        // an error scenesRead_ stays false, so no later call returns half a list.
        std::vector<std::string> list;
        for (std::size_t i = 0; i < it->size(); ++i) {
            if (!(*it)[i].is_string()) throw LoadError("scenes.json", "", "scenes[" + std::to_string(i) + "]", "a scene file path");
            list.push_back((*it)[i].get<std::string>());
        }
        scenes_ = std::move(list);
        scenesRead_ = true;
    }
    return scenes_;
}

std::shared_ptr<const Template> Assets::loadTemplate(const std::string& relative) {
    std::string key = normalizePath(relative);
    if (auto it = templates_.find(key); it != templates_.end()) return it->second;
    // Parsed straight into the template, not into the file cache as well: a start parses every
    // template once and keeps (and frees at exit) one tree of it, not two.
    auto cached = files_.find(key);
    // A tree that json() has already read is copied and not moved out, because callers may still
    // hold the reference they were given.
    nlohmann::json j = cached != files_.end() ? cached->second : readJson(key, key);
    if (!j.is_object()) throw LoadError(key, "", "", "one object (a template)");
    auto t = std::make_shared<const Template>(key, std::move(j));
    templates_.emplace(key, t);
    return t;
}

// Gives the same shared object for the same name each time. The object enters the cache only after
// all its fields are read, so a failed load leaves no half-filled resource behind.
std::shared_ptr<Resource> Assets::loadResource(const std::string& name) {
    if (auto it = resources_.find(name); it != resources_.end()) return it->second;
    const std::string file = normalizePath("resources/" + name + ".json");
    // This reference is used until the last field is read, while nested loads add entries to the
    // same cache. The container must therefore keep its elements in place on insert, and nothing
    // may clear the cache during a load.
    const nlohmann::json& j = json(file);
    if (!j.is_object()) throw LoadError(file, "", "", "an object {\"class\": \"Name\", fields...}");
    auto cit = j.find("class");
    if (cit == j.end() || !cit->is_string()) throw LoadError(file, "", "class", "the name of a resource class");
    const std::string className = cit->get<std::string>();
    const ClassInfo* cls = ClassRegistry::instance().find(className);
    if (!cls) throw LoadError(file, "", "class", "a registered resource class (unknown '" + className + "')");
    if (!cls->isA(Resource::staticClass())) throw LoadError(file, "", "class", "a resource class ('" + className + "' is not one)");
    if (!cls->canCreate()) throw LoadError(file, "", "class", "a resource class that can be created ('" + className + "' is abstract)");

    auto& loading = resourcesBeingLoaded();
    const std::string guardKey = root_.string() + "|" + name;
    // A resource still being read is not in the cache, so a loop would recurse without end. When A
    // holds B and B holds A, the second call for A finds its key already here and throws.
    if (!loading.insert(guardKey).second) throw LoadError(file, "", "", "a resource that does not contain itself");
    // Takes the key out again on every way out, including exceptions. Otherwise one failed load
    // would make each later try look like a loop.
    struct Release {
        std::unordered_set<std::string>& set;
        std::string key;
        ~Release() { set.erase(key); }
    } release{loading, guardKey};

    std::shared_ptr<Resource> res;
    try {
        res = std::dynamic_pointer_cast<Resource>(cls->create());
    } catch (const std::exception& e) {
        throw LoadError(file, "", "class", "a resource that can be created (" + className + "'s constructor failed: " + e.what() + ")");
    }
    if (!res) throw LoadError(file, "", "class", "a resource class that can be created");
    res->resourceName_ = name;
    ResourceContext ctx(*this, file);
    for (auto it = j.begin(); it != j.end(); ++it) {
        // Keys starting with an underscore are skipped, so a file can carry notes that would
        // otherwise be refused as unknown fields.
        if (it.key() == "class" || it.key().empty() || it.key()[0] == '_') continue;
        const FieldInfo* f = cls->findField(it.key());
        // Pushed before the field is checked, so that the error for an unknown field names it. A
        // failure needs no pop, since the context is dropped with it.
        ctx.pushField(it.key());
        if (!f) ctx.fail("a field of " + className);
        try {
            f->read(*res, it.value(), ctx);
        } catch (const LoadError&) {
            // Already names its own file and field, perhaps those of a nested resource, so it must
            // not be wrapped. Other exceptions know neither and get them from the context.
            throw;
        } catch (const std::exception& e) {
            ctx.fail(std::string("a readable value (") + e.what() + ")");
        }
        ctx.popField();
    }
    resources_.emplace(name, res);
    return res;
}

// Loads in sorted order, and the first resource that fails ends the whole call with its error. The
// prefix and extension are cut off because loadResource() adds both again: 30 characters less 10
// and 5 leave the 15 of "Pooling/Bullets".
std::vector<std::shared_ptr<Resource>> Assets::loadAllResources(const std::string& folder) {
    const std::string prefix = "resources/";
    std::vector<std::shared_ptr<Resource>> out;
    for (const std::string& file : jsonFilesUnder(prefix + folder)) {
        // "resources/Pooling/Bullets.json" -> "Pooling/Bullets"
        const std::string name = file.substr(prefix.size(), file.size() - prefix.size() - std::string(".json").size());
        out.push_back(loadResource(name));
    }
    return out;
}

// Returns the position of the name in the list, or -1 when it is unknown. The file is read on the
// first call only.
int Assets::layerIndex(const std::string& name) {
    if (!layersRead_) {
        layersRead_ = true;
        // Whatever stands under the name is read: a folder, a device or a link that leads
        // outside is refused, not taken for a missing file.
        std::error_code ec;
        if (std::filesystem::exists(std::filesystem::symlink_status(resolve("layers.json"), ec))) {
            const nlohmann::json& j = json("layers.json");
            auto it = j.is_object() ? j.find("layers") : j.end();
            if (!j.is_object() || it == j.end() || !it->is_array()) throw LoadError("layers.json", "", "layers", "an array of layer names");
            // An entry that is not a string still takes its place as an empty name, so the ones
            // after it keep their numbers: in ["Default", null, "Water"], Water is 2.
            for (auto& v : *it) layers_.push_back(v.is_string() ? v.get<std::string>() : std::string());
        } else {
            layers_ = {"Default"};
        }
    }
    // Only the first 32 entries can be found, and of two equal names the earlier one wins.
    for (std::size_t i = 0; i < layers_.size() && i < 32; ++i)
        if (layers_[i] == name) return static_cast<int>(i);
    return -1;
}

// Objects that callers still hold stay alive through their shared pointers, but the next load
// builds new ones, so old and new copies can exist side by side. The two flags must be reset
// together with their lists, or the emptied lists would pass for ones already read.
void Assets::clearCache() {
    files_.clear();
    templates_.clear();
    resources_.clear();
    scenes_.clear();
    scenesRead_ = false;
    layers_.clear();
    layersRead_ = false;
    std::lock_guard lock(readableMutex_);
    readable_.clear();
}

} // namespace engine
