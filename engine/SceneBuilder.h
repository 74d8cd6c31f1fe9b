#pragma once
// Builds scene objects from the JSON data form (scenes and templates) off to the side of the
// world: nothing it makes is in the world or has run any step until World swaps it in. Every
// fault throws LoadError with the file, the object path, the field and what was expected;
// objects nested past kMaxObjectDepth (Assets.h) are refused the same way.
// Internal to the engine core; game code loads through World.

#include "engine/Assets.h"
#include "engine/DetachedTree.h"
#include "engine/FieldCodec.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace engine {

class Component;
class SceneObject;
class World;

class SceneBuilder final : public LoadContext {
public:
    /// `validated` lists templates already dry-built once (a template named by a field is built
    /// once so its faults show at load time rather than at the first spawn); may be null.
    SceneBuilder(World& world, std::unordered_set<std::string>* validated);
    ~SceneBuilder() override;

    /// Every object of {"objects": [...]}.
    void buildScene(const nlohmann::json& scene, const std::string& file);
    /// The object of a template, as authored.
    std::shared_ptr<SceneObject> buildTemplate(const Template& tmpl);

    /// From now on, notes for each object built the file that authors it and its path there
    /// (a placed template's objects are named inside the template's own file).
    void recordOrigins(std::unordered_map<const SceneObject*, ObjectOrigin>* origins) { origins_ = origins; }

    std::vector<std::shared_ptr<SceneObject>>& roots() { return roots_; }
    /// Every component built, in creation order.
    std::vector<std::shared_ptr<Component>>& components() { return components_; }

    // LoadContext
    [[noreturn]] void fail(const std::string& expected) override;
    void resolveObject(const nlohmann::json& ref, std::function<void(SceneObject&)> assign) override;
    void resolveComponent(const nlohmann::json& ref, const ClassInfo& wanted, std::function<void(Component&)> assign) override;
    const Assets& assets() const override { return assets_; }
    std::shared_ptr<const Template> loadTemplate(const std::string& path) override;
    std::shared_ptr<Object> loadResource(const std::string& name, const ClassInfo& wanted) override;
    void pushField(const std::string& part) override;
    void popField() override;

private:
    struct PendingRef {
        std::string path;
        std::string componentName;
        const ClassInfo* wanted = nullptr; // null: an object reference
        std::function<void(SceneObject&)> assignObject;
        std::function<void(Component&)> assignComponent;
        std::string file, objectPath, field;
    };
    struct Scope {
        std::string file;
        bool isTemplate = false;
        std::vector<SceneObject*> roots;
        std::vector<PendingRef> refs;
    };

    /// `level`: 1 for a root object; past kMaxObjectDepth the object is refused.
    std::shared_ptr<SceneObject> buildObject(const nlohmann::json& j, int level, const std::string& defaultName);
    std::shared_ptr<SceneObject> buildPlacement(const nlohmann::json& j, int level);
    void enterPath(const std::string& name);
    void readObjectSettings(SceneObject& o, const nlohmann::json& j, bool placement);
    void buildComponent(SceneObject& o, const nlohmann::json& j, std::size_t index);
    void resolveScope(Scope& scope);
    SceneObject* findInScope(const Scope& scope, const std::string& path) const;
    std::string currentField() const;
    void setField(std::string field);
    [[noreturn]] void failAt(const std::string& field, const std::string& expected);

    World& world_;
    Assets& assets_;
    std::unordered_set<std::string>* validated_;
    std::vector<Scope> scopes_;
    std::vector<std::string> placing_; // template files being placed (cycle guard)
    std::string objectPath_;           // of the object being built; its parent's while none is
    std::vector<std::string> field_;
    std::vector<std::shared_ptr<SceneObject>> roots_;
    std::vector<std::shared_ptr<Component>> components_;
    std::unordered_map<const SceneObject*, ObjectOrigin>* origins_ = nullptr;
};

} // namespace engine
