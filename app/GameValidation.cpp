/*
 * Checks the authored scene files for faults that would break the game, without building any
 * object. check() gives each listed scene to a fresh Checker, whose Expander turns the JSON into a
 * tree of Nodes with template placements filled in. frameworkChecks collects the states and
 * systems first; gameChecks, run when the scene holds a level or character spawner, relies on
 * those lists and follows template fields into levels, enemies, truck and projectiles. Findings go
 * as text lines into the caller's fault list, where add() drops repeats. A file that fails to load
 * ends the checks of its scene.
 */
#include "app/GameValidation.h"

#include "app/Validation.h"
#include "analytics/GAComponent.h"
#include "engine/Assets.h"
#include "engine/World.h"
#include "engine/anim/Animator.h"
#include "engine/camera/Camera.h"
#include "engine/camera/CameraNoise.h"
#include "engine/camera/VirtualCamera.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/ParticleBurst.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "framework/Bootstrap.h"
#include "framework/EGamestate.h"
#include "framework/GameStateInstaller.h"
#include "framework/GameStateSetuper.h"
#include "framework/GameSystem.h"
#include "framework/ui/UIManager.h"
#include "framework/ui/UIScreen.h"
#include "game/combat/AttackEnemySystem.h"
#include "game/combat/BulletTriigerComponent.h"
#include "game/combat/DataBronyaComponent.h"
#include "game/combat/FlippingOverCarSystem.h"
#include "game/combat/HealthBronyaComponent.h"
#include "game/combat/HealthCharacterSystem.h"
#include "game/combat/HealthEmpity.h"
#include "game/combat/ShootEmpitySystem.h"
#include "game/combat/TriggerCarComponent.h"
#include "game/combat/UvorotAttackEnemySystem.h"
#include "game/level/CameraControllsSystem.h"
#include "game/level/CharacterSpawnSystem.h"
#include "game/level/ComtrollerAmmoSystem.h"
#include "game/level/ControllLevelInfinityDistanceSystem.h"
#include "game/level/DisabledDataGameSystem.h"
#include "game/level/FinishjUI.h"
#include "game/level/GameUI.h"
#include "game/level/LevelDATACompoent.h"
#include "game/level/LevelSpawnSystem.h"
#include "game/level/MenuUI.h"
#include "game/level/MovementCarPlayerSystem.h"
#include "game/level/MovementEmpitySystem.h"
#include "game/level/RandomSkinEnemySystem.h"
#include "game/level/SpawnPointComponent.h"
#include "game/level/TriggerLevelComponent.h"
#include "game/level/UIResultSystem.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string_view>

namespace ironroad {
namespace {

using json = nlohmann::json;

// Deeper than any sane nesting of templates: a loop of placements stops here (the built-in
// check names the loop itself).
constexpr int kMaxTemplateDepth = 16;

// ---------------------------------------------------------------------------------------------
// The authored objects of one file, with template placements expanded. Nothing is built: the
// nodes point into the parsed JSON the assets cache keeps.

struct Component {
    const engine::ClassInfo* cls = nullptr;  // null: a class the registry does not know
    const json* data = nullptr;
};

// One authored object. file and path say where it is authored, so a fault inside a template names
// the template and not the scene that places it, while name, tag and activeSelf hold the values
// after the placement's overrides. active is right only after settleActive has run. parent and
// scope point into the same tree and are valid as long as its root lives.
struct Node {
    std::string file;  // the file that authors this object
    std::string path;  // its path inside that file
    std::string name;
    std::string tag = "Untagged";
    bool activeSelf = true;
    bool active = true;  // in the hierarchy
    std::vector<Component> components;
    std::vector<std::unique_ptr<Node>> children;
    Node* parent = nullptr;
    Node* scope = nullptr;  // root of the template it came from; null in a scene
};

/// An object nested past engine::kMaxObjectDepth. The walk stops there, and the scene's checks
/// with it; the line is the scene loader's own, so --validate prints it once.
struct TooDeep : engine::LoadError {
    // A type of its own lets check() keep this message while it drops the other load errors.
    explicit TooDeep(const engine::LoadError& e) : engine::LoadError(e) {}
};

// "levels/Road.json" gives "Road". Without a slash find_last_of returns npos, and npos + 1 is 0,
// so the whole string is kept; without a dot nothing is cut off the end.
std::string stemOf(const std::string& file) {
    std::string s = file.substr(file.find_last_of('/') + 1);
    return s.substr(0, s.rfind('.'));
}

class Expander {
public:
    explicit Expander(engine::Assets& assets) : assets_(assets) {}

    /// `scope` is the template root the object belongs to (null in a scene); a template's own
    /// root passes `templateRoot` and becomes the scope of everything under it. `depth` counts
    /// template placements, `level` the nesting of objects as the scene loader does (1 for a
    /// root; a placed template's root takes the placement's level).
    std::unique_ptr<Node> object(const json& j, const std::string& file, const std::string& parentPath, Node* scope,
                                 const std::string& defaultName, int depth, int level, bool templateRoot = false) {
        if (!j.is_object()) return nullptr;
        // Tested before any child is visited, so nesting that runs away ends in an error that
        // carries the object's path.
        if (level > engine::kMaxObjectDepth) {
            auto n = j.find("name");
            std::string name = n != j.end() && n->is_string() ? n->get<std::string>()
                               : j.contains("template")     ? std::string("(template placement)")
                                                            : defaultName;
            throw TooDeep(engine::nestedTooDeep(file, parentPath.empty() ? name : parentPath + "/" + name));
        }
        if (auto t = j.find("template"); t != j.end()) {
            // depth is 0 in the scene and grows by one with each placement, so a template whose
            // root places itself again is refused at the 17th placement. The null result means the
            // object is left out of the tree.
            if (!t->is_string() || depth >= kMaxTemplateDepth) return nullptr;
            std::string inner = engine::Assets::normalizePath(t->get<std::string>());
            const json& root = assets_.json(inner);  // a missing or broken file: LoadError, left to the built-in check
            std::string name = root.is_object() && root.contains("name") && root["name"].is_string()
                                   ? root["name"].get<std::string>()
                                   : stemOf(inner);
            // The template's root is expanded as the top of its own file, with an empty parent
            // path and no outer scope. The overrides below change the name but not the path, so
            // two placements of one template produce the same fault line and add() keeps one.
            auto node = object(root, inner, "", nullptr, name, depth + 1, level, true);
            if (!node) return nullptr;
            // Overrides of the placement.
            if (auto n = j.find("name"); n != j.end() && n->is_string()) node->name = n->get<std::string>();
            if (auto n = j.find("tag"); n != j.end() && n->is_string()) node->tag = n->get<std::string>();
            if (auto n = j.find("active"); n != j.end() && n->is_boolean()) node->activeSelf = n->get<bool>();
            return node;
        }
        auto node = std::make_unique<Node>();
        node->file = file;
        node->name = defaultName;
        if (auto n = j.find("name"); n != j.end() && n->is_string()) node->name = n->get<std::string>();
        if (auto n = j.find("tag"); n != j.end() && n->is_string()) node->tag = n->get<std::string>();
        if (auto n = j.find("active"); n != j.end() && n->is_boolean()) node->activeSelf = n->get<bool>();
        node->path = parentPath.empty() ? node->name : parentPath + "/" + node->name;
        // A template's root is the scope its own references are resolved in.
        node->scope = templateRoot ? node.get() : scope;
        if (auto c = j.find("components"); c != j.end() && c->is_array()) {
            for (const json& comp : *c) {
                if (!comp.is_object()) continue;
                // A component of an unknown class is kept with a null cls. isA() then answers
                // false for it, so the checks pass over it.
                Component entry;
                entry.data = &comp;
                if (auto cls = comp.find("class"); cls != comp.end() && cls->is_string())
                    entry.cls = engine::ClassRegistry::instance().find(cls->get<std::string>());
                node->components.push_back(entry);
            }
        }
        if (auto c = j.find("children"); c != j.end() && c->is_array()) {
            for (const json& child : *c) {
                // Passes node->scope, not scope: under a template's root that is the root itself,
                // and in a scene it stays null. A child that is itself a placement ignores it and
                // gets the scope of its own template.
                auto kid = object(child, file, node->path, node->scope, "Object", depth, level + 1);
                if (!kid) continue;
                kid->parent = node.get();
                node->children.push_back(std::move(kid));
            }
        }
        return node;
    }

    /// A template file as a tree of its own (the root is its own scope).
    std::unique_ptr<Node> templateFile(const std::string& file) {
        const json& root = assets_.json(file);
        std::string name = root.is_object() && root.contains("name") && root["name"].is_string() ? root["name"].get<std::string>()
                                                                                                  : stemOf(file);
        auto node = object(root, file, "", nullptr, name, 0, 1, true);
        if (node) settleActive(*node, true);
        return node;
    }

    // A second pass over the finished tree. It cannot be done during expansion, because a
    // placement's "active" override is written after the template's children were made. With a
    // root switched off and a child switched on, the child ends with activeSelf true and active
    // false.
    static void settleActive(Node& n, bool parentActive) {
        n.active = parentActive && n.activeSelf;
        for (auto& c : n.children) {
            c->parent = &n;
            settleActive(*c, n.active);
        }
    }

private:
    engine::Assets& assets_;
};

// ---------------------------------------------------------------------------------------------
// Reading nodes and authored fields.

template <class T> bool isA(const Component& c) { return c.cls && c.cls->isA(T::staticClass()); }

// The data of the first component that is a T or derives from it, in authored order. The pointer
// leads into the parsed JSON, not into the Node.
template <class T> const json* comp(const Node& n) {
    for (const Component& c : n.components)
        if (isA<T>(c)) return c.data;
    return nullptr;
}

template <class T> bool has(const Node& n) { return comp<T>(n) != nullptr; }

// Visits a parent before its children and children in authored order. The searches built on it
// depend on that when they take the first match.
void walk(const Node& n, const std::function<void(const Node&)>& fn) {
    fn(n);
    for (const auto& c : n.children) walk(*c, fn);
}

template <class T> std::vector<const Node*> nodesWith(const Node& root, bool activeOnly) {
    std::vector<const Node*> out;
    walk(root, [&](const Node& n) {
        if ((!activeOnly || n.active) && has<T>(n)) out.push_back(&n);
    });
    return out;
}

// Looks at direct children only. When two share the name, the first one is taken.
const Node* childNamed(const Node& n, std::string_view name) {
    for (const auto& c : n.children)
        if (c->name == name) return c.get();
    return nullptr;
}

// A key authored as null counts as absent. The typed readers below build on this and give their
// fallback for a missing, null or wrongly typed value alike, so a wrong type is not reported by
// them.
const json* field(const json* data, const char* name) {
    if (!data || !data->is_object()) return nullptr;
    auto it = data->find(name);
    return it == data->end() || it->is_null() ? nullptr : &*it;
}

bool boolField(const json* data, const char* name, bool fallback) {
    const json* v = field(data, name);
    return v && v->is_boolean() ? v->get<bool>() : fallback;
}

double numberField(const json* data, const char* name, double fallback) {
    const json* v = field(data, name);
    return v && v->is_number() ? v->get<double>() : fallback;
}

std::string stringField(const json* data, const char* name, const std::string& fallback = "") {
    const json* v = field(data, name);
    return v && v->is_string() ? v->get<std::string>() : fallback;
}

/// A state key as its name, whether authored by name or by number.
std::string keyText(const json& v) {
    if (v.is_string()) return v.get<std::string>();
    if (v.is_number_integer()) return Vantrel::to_string(static_cast<Vantrel::EGamestate>(v.get<int>()));
    return "?";
}

std::vector<std::string> keyList(const json* data, const char* name) {
    std::vector<std::string> out;
    if (const json* v = field(data, name); v && v->is_array())
        for (const json& k : *v) out.push_back(keyText(k));
    return out;
}

// Gives an empty string for anything but an object with a "template" string, and callers read
// empty as "not set". The path is normalised the same way as in Expander, and it also becomes part
// of the keys in checked_.
std::string templatePath(const json* v) {
    return v && v->is_object() && v->contains("template") && (*v)["template"].is_string()
               ? engine::Assets::normalizePath((*v)["template"].get<std::string>())
               : std::string();
}

// A bad element becomes an empty string instead of being dropped, so the index in a fault message
// matches the authored list: a good, a null and a good entry give a fault for [1].
std::vector<std::string> templateList(const json* data, const char* name) {
    std::vector<std::string> out;
    if (const json* v = field(data, name); v && v->is_array())
        for (const json& t : *v) out.push_back(templatePath(&t));
    return out;
}

// Looks for a collider whose isTrigger flag equals the argument; an absent flag counts as false, a
// solid collider. An object with one of each kind passes both tests.
bool hasCollider(const Node& n, bool trigger) {
    for (const Component& c : n.components)
        if (isA<engine::Collider>(c) && boolField(c.data, "isTrigger", false) == trigger) return true;
    return false;
}

// ---------------------------------------------------------------------------------------------
// One run of the checks.

class Checker {
public:
    Checker(engine::Assets& assets, std::vector<std::string>& faults) : assets_(assets), expand_(assets), faults_(faults) {}

    // The order is fixed: all roots are expanded, then the active flags are settled, then the
    // framework is checked, because gameChecks reads the states_, systems_ and misplaced_ that
    // frameworkChecks fills.
    void scene(const std::string& file) {
        const json& j = assets_.json(file);
        if (!j.is_object() || !j.contains("objects") || !j["objects"].is_array()) return;  // the built-in check says so
        sceneFile_ = file;
        roots_.clear();
        for (const json& o : j["objects"])
            if (auto n = expand_.object(o, file, "", nullptr, "Object", 0, 1)) roots_.push_back(std::move(n));
        for (auto& r : roots_) Expander::settleActive(*r, true);
        states_.clear();
        dropped_.clear();
        systems_.clear();
        misplaced_.clear();
        frameworkChecks();
        if (isGameScene()) gameChecks();
    }

private:
    // One setup object with its authored data and its state key as text, so that keys can be
    // compared as strings everywhere.
    struct State {
        const Node* node = nullptr;
        const json* setup = nullptr;
        std::string key;
    };
    // state points into states_ or dropped_, so neither vector may grow once the first System has
    // been recorded.
    struct System {
        const engine::ClassInfo* cls = nullptr;
        const Node* node = nullptr;
        const State* state = nullptr;
    };

    void fault(const Node& n, const std::string& what) { add(n.file + ": object '" + n.path + "': " + what); }
    void sceneFault(const std::string& what) { add(sceneFile_ + ": " + what); }
    // A template placed twice reports its fault once.
    void add(std::string line) {
        // The search covers the lines of earlier scenes as well, so a template shared by two
        // scenes also reports a fault once.
        if (std::find(faults_.begin(), faults_.end(), line) == faults_.end()) faults_.push_back(std::move(line));
    }

    template <class T> std::vector<const Node*> sceneNodes(bool activeOnly = true) const {
        std::vector<const Node*> out;
        for (const auto& r : roots_) {
            auto part = nodesWith<T>(*r, activeOnly);
            out.insert(out.end(), part.begin(), part.end());
        }
        return out;
    }

    /// {"ref": "A/B"} from an object of `from`'s file: a scene path, or one inside the template.
    const Node* resolve(const json* ref, const Node& from) const {
        if (!ref || !ref->is_object() || !ref->contains("ref") || !(*ref)["ref"].is_string()) return nullptr;
        std::string path = (*ref)["ref"].get<std::string>();
        while (!path.empty() && path.front() == '/') path.erase(0, 1);
        // Follows the path one name at a time and gives null at the first missing step: "Bar/Fill"
        // asks for a child Bar, then asks that child for Fill. An empty rest gives the starting
        // object itself.
        auto descend = [](const Node* at, std::string_view rest) -> const Node* {
            while (at && !rest.empty()) {
                std::size_t slash = rest.find('/');
                at = childNamed(*at, rest.substr(0, slash));
                rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
            }
            return at;
        };
        std::string_view p = path;
        // From inside a template the search never leaves it. The path is tried from the root's
        // children first, then once more with the root's own name as its first part, so in a
        // template named Enemy both "Bar" and "Enemy/Bar" can reach the same object.
        if (from.scope) {
            if (p.empty() || p == ".") return from.scope;
            if (const Node* n = descend(from.scope, p)) return n;
            std::size_t slash = p.find('/');
            if (p.substr(0, slash) == from.scope->name)
                return slash == std::string_view::npos ? from.scope : descend(from.scope, p.substr(slash + 1));
            return nullptr;
        }
        // In a scene the first part must name a root object. Only the first root of that name is
        // tried, even when the rest of the path is not found under it.
        std::size_t slash = p.find('/');
        for (const auto& r : roots_)
            if (r->name == p.substr(0, slash))
                return slash == std::string_view::npos ? r.get() : descend(r.get(), p.substr(slash + 1));
        return nullptr;
    }

    const State* stateOf(const std::string& key) const {
        for (const State& s : states_)
            if (s.key == key) return &s;
        return nullptr;
    }

    // Compares the exact class, unlike comp(): a system derived from T does not count as T here.
    template <class T> const System* system() const {
        for (const System& s : systems_)
            if (s.cls == &T::staticClass()) return &s;
        return nullptr;
    }

    // --- states and systems ------------------------------------------------------------------

    void frameworkChecks() {
        auto installers = sceneNodes<Vantrel::GameStateInstaller>();
        // Switched-off systems are included here, while the installer has to be active to be
        // found.
        auto anySystem = sceneNodes<Vantrel::GameSystem>(false);
        // All systems suffer from the same cause in this case, so one fault on the first of them
        // stands for the rest.
        if (installers.empty()) {
            if (!anySystem.empty())
                fault(*anySystem.front(), "a game system in a scene without a GameStateInstaller: no system of this scene ever runs");
            return;
        }
        const Node& inst = *installers.front();
        for (std::size_t i = 1; i < installers.size(); ++i)
            fault(*installers[i], "a second GameStateInstaller (the scene needs exactly one, on '" + inst.path + "')");
        const json* data = comp<Vantrel::GameStateInstaller>(inst);

        // The setup objects, as the installer collects them.
        std::vector<const Node*> setupers;
        // With getFromScene on, which is also the value when it is absent, the active setup
        // objects are taken in scene order and the authored list is not read. The order has a
        // meaning: the first setup object with a key keeps that key.
        if (boolField(data, "getFromScene", true)) {
            setupers = sceneNodes<Vantrel::GameStateSetuper>();
        } else if (const json* list = field(data, "gameStateSetupers"); list && list->is_array()) {
            for (const json& ref : *list) {
                const Node* n = resolve(&ref, inst);
                if (n && has<Vantrel::GameStateSetuper>(*n))
                    setupers.push_back(n);
                else
                    fault(inst, "GameStateInstaller.gameStateSetupers: an entry that is not a GameStateSetuper of this scene");
            }
        }
        for (const Node* n : setupers) {
            State s{n, comp<Vantrel::GameStateSetuper>(*n), ""};
            const json* type = field(s.setup, "type");
            // A missing type becomes the key text "0", the same text a missing firstGameState gets
            // below, so the two defaults match each other.
            s.key = type ? keyText(*type) : "0";
            if (const State* other = stateOf(s.key)) {
                // The installer leaves this one out; its systems are still counted below, so the
                // one cause is reported rather than everything that follows from it.
                fault(*n, "GameStateSetuper.type: the state key " + s.key + " is already used by '" + other->node->path + "'");
                dropped_.push_back(s);
                continue;
            }
            states_.push_back(s);
        }
        // Pointers are taken only now that both vectors are complete, since a push_back could move
        // the elements. Kept states come before dropped ones, so a system class found under both
        // is credited to the kept one.
        std::vector<const State*> all;
        for (const State& s : states_) all.push_back(&s);
        for (const State& s : dropped_) all.push_back(&s);
        // Systems: the first GameSystem of each direct child whose own flag is on.
        std::set<const Node*> placed;
        for (const State* state : all) {
            const State& s = *state;
            for (const auto& child : s.node->children) {
                // Marked as placed before the switch is tested: a switched-off system under a
                // setup object stands in the right place and is merely absent from systems_.
                placed.insert(child.get());
                if (!child->activeSelf) continue;
                bool first = true;
                for (const Component& c : child->components) {
                    if (!isA<Vantrel::GameSystem>(c)) continue;
                    if (!first) {
                        fault(*child, c.cls->name() + ": a second system on one object; only the first one (" +
                                          systemOn(*child)->name() + ") belongs to the state");
                        continue;
                    }
                    first = false;
                    // Looks across all states, so one class under two different states is a fault
                    // too. The first one found stays in systems_ and the later one is left out.
                    if (const System* other = systemOf(c.cls)) {
                        fault(*child, c.cls->name() + ": a second system of this class (the first is on '" + other->node->path + "')");
                        continue;
                    }
                    systems_.push_back({c.cls, child.get(), &s});
                }
            }
        }
        for (const Node* n : anySystem)
            if (!placed.count(n)) {
                fault(*n, systemOn(*n)->name() + ": not on a direct child of a state's setup object, so it never runs");
                // Remembers the class so that requireSystem() does not report the same system a
                // second time as missing.
                misplaced_.insert(systemOn(*n));
            }

        // Keys that must name a setup object.
        auto needState = [&](const Node& at, const std::string& where, const std::string& key) {
            if (!stateOf(key)) fault(at, where + ": the state " + key + " has no setup object in this scene");
        };
        const bool useArray = boolField(data, "useArray", false);
        // Only the setting in use is checked: the order list when useArray is on, otherwise the
        // single first state.
        if (useArray) {
            auto order = keyList(data, "gameStatesOrder");
            if (order.empty()) fault(inst, "GameStateInstaller.gameStatesOrder: empty while useArray is on (no first state)");
            for (const auto& k : order) needState(inst, "GameStateInstaller.gameStatesOrder", k);
        } else {
            const json* first = field(data, "firstGameState");
            needState(inst, "GameStateInstaller.firstGameState", first ? keyText(*first) : "0");
        }
        // Dropped setup objects are left out here, so their transitions raise no faults on top of
        // the duplicate key.
        for (const State& s : states_) {
            for (const auto& k : keyList(s.setup, "allowedTransitions")) needState(*s.node, "GameStateSetuper.allowedTransitions", k);
            // The two lists of additional states are ignored unless this flag is on, so leftover
            // entries in them are no fault.
            if (!boolField(s.setup, "useAdditionalStates", false)) continue;
            for (const auto& k : keyList(s.setup, "additionalStatesInTheBegining"))
                needState(*s.node, "GameStateSetuper.additionalStatesInTheBegining", k);
            for (const auto& k : keyList(s.setup, "additionalStatesInTheEnd"))
                needState(*s.node, "GameStateSetuper.additionalStatesInTheEnd", k);
        }

        auto bootstraps = sceneNodes<Vantrel::Bootstrap>();
        if (bootstraps.empty()) fault(inst, "no Bootstrap in this scene: no state is ever entered");
        for (const Node* b : bootstraps)
            if (!field(comp<Vantrel::Bootstrap>(*b), "config")) fault(*b, "Bootstrap.config: not set (the systems' configuration asset)");
        for (const Node* m : sceneNodes<Vantrel::UIManager>())
            if (!resolve(field(comp<Vantrel::UIManager>(*m), "backgroundScreen"), *m))
                fault(*m, "UIManager.backgroundScreen: not set to an Image of this scene");
        // Maps a state key to its first screen. emplace leaves an existing entry alone and says so
        // through fresh, which gives both the fault and the name of the first screen.
        std::map<std::string, const Node*> screens;
        for (const Node* n : sceneNodes<Vantrel::UIScreen>()) {
            const json* type = field(comp<Vantrel::UIScreen>(*n), "type");
            std::string key = type ? keyText(*type) : "0";
            if (auto [it, fresh] = screens.emplace(key, n); !fresh)
                fault(*n, "a second screen for the state " + key + " (the first is '" + it->second->path + "')");
        }
    }

    const System* systemOf(const engine::ClassInfo* cls) const {
        for (const System& s : systems_)
            if (s.cls == cls) return &s;
        return nullptr;
    }

    // Falls back to the base class when the object has no system, so callers can ask for name()
    // without a null test.
    static const engine::ClassInfo* systemOn(const Node& n) {
        for (const Component& c : n.components)
            if (isA<Vantrel::GameSystem>(c)) return c.cls;
        return &Vantrel::GameSystem::staticClass();
    }

    // --- the game ---------------------------------------------------------------------------

    bool isGameScene() const {
        // Switched-off spawners count as well. A game scene whose spawner was switched off by
        // mistake is therefore still checked, and the spawner is reported as missing from the
        // states.
        return !sceneNodes<LevelSpawnSystem>(false).empty() || !sceneNodes<CharacterSpawnSystem>(false).empty();
    }

    // Returns the object that holds the T system, or null once its absence has been reported. The
    // fault goes to the setup object of inState if there is one, else to `at`. A system under the
    // wrong state is reported but still returned, so that its fields are checked too. Without
    // inState any state will do.
    template <class T> const Node* requireSystem(const Node& at, const char* inState = nullptr) {
        const System* s = system<T>();
        if (!s) {
            if (misplaced_.count(&T::staticClass())) return nullptr;  // already reported where it stands
            const State* home = inState ? stateOf(inState) : nullptr;
            if (home)
                fault(*home->node, std::string("no ") + T::className() + " among the systems of the " + inState + " state");
            else
                fault(at, std::string("no ") + T::className() + " among the states' systems");
            return nullptr;
        }
        if (inState && s->state->key != inState)
            fault(*s->node, std::string(T::className()) + ": belongs to the state " + inState + ", not " + s->state->key);
        return s->node;
    }

    void gameChecks() {
        auto installers = sceneNodes<Vantrel::GameStateInstaller>();
        // A game scene has at least one object with a spawner, so roots_ is not empty and front()
        // is valid even without an installer.
        const Node& top = installers.empty() ? *roots_.front() : *installers.front();
        const char* game = "Game";
        const char* finish = "Finish";
        const Node* levels = requireSystem<LevelSpawnSystem>(top);
        const Node* spawner = requireSystem<CharacterSpawnSystem>(top);
        const Node* skins = requireSystem<RandomSkinEnemySystem>(top);
        requireSystem<CameraControllsSystem>(top);
        requireSystem<ControllLevelInfinityDistanceSystem>(top);
        const Node* ammo = requireSystem<ComtrollerAmmoSystem>(top, game);
        requireSystem<MovementCarPlayerSystem>(top, game);
        requireSystem<MovementEmpitySystem>(top, game);
        requireSystem<HealthCharacterSystem>(top, game);
        const Node* shooting = requireSystem<ShootEmpitySystem>(top, game);
        requireSystem<AttackEnemySystem>(top);
        requireSystem<UvorotAttackEnemySystem>(top, game);
        requireSystem<DisabledDataGameSystem>(top, finish);
        requireSystem<UIResultSystem>(top, finish);
        requireSystem<FlippingOverCarSystem>(top, finish);
        transitions(spawner);

        if (sceneNodes<LevelSpawnSystem>(false).size() > 1)
            fault(*sceneNodes<LevelSpawnSystem>(false)[1], "a second LevelSpawnSystem (the scene holds exactly one)");
        if (sceneNodes<GAComponent>().empty()) sceneFault("no GAComponent in this scene: level progression cannot be reported");
        if (sceneNodes<engine::Camera>().empty()) sceneFault("no Camera in this scene: nothing is seen and the aim has no ray");

        // Counted before the layouts because layout() adds its own points to this number: one in
        // the scene and one in the layout make two, which is a fault.
        scenePlayerPoints_ = 0;
        for (const Node* n : sceneNodes<SpawnPointComponent>())
            if (stringField(comp<SpawnPointComponent>(*n), "tagObject") == "Player") ++scenePlayerPoints_;

        // Set by the layouts and read further down, where it decides whether the little enemy and
        // the shell template are required. The layouts therefore have to be checked before the
        // spawner and the projectiles.
        bool shoots = false;
        if (levels) {
            auto files = templateList(comp<LevelSpawnSystem>(*levels), "PrefabLevel");
            if (files.empty()) fault(*levels, "LevelSpawnSystem.PrefabLevel: empty; at least one level layout is needed");
            for (std::size_t i = 0; i < files.size(); ++i) {
                if (files[i].empty()) {
                    fault(*levels, "LevelSpawnSystem.PrefabLevel[" + std::to_string(i) + "]: not a template");
                    continue;
                }
                // The call stands on the left on purpose: with shoots first, the || would skip
                // every layout after the first one that returns true.
                shoots = layout(files[i]) || shoots;
            }
        }
        if (skins) {
            auto files = templateList(comp<RandomSkinEnemySystem>(*skins), "PrefabsEnemy");
            if (files.empty()) fault(*skins, "RandomSkinEnemySystem.PrefabsEnemy: empty; at least one main enemy is needed");
            for (std::size_t i = 0; i < files.size(); ++i) {
                if (files[i].empty())
                    fault(*skins, "RandomSkinEnemySystem.PrefabsEnemy[" + std::to_string(i) + "]: not a template");
                else
                    enemy(files[i], true);
            }
        }
        // Declared out here so that it lives until cameras() is done, which keeps pointers to
        // Nodes of this tree.
        std::unique_ptr<Node> truckTree;
        if (spawner) {
            const json* data = comp<CharacterSpawnSystem>(*spawner);
            std::string player = templatePath(field(data, "PrefabPlayer"));
            if (player.empty())
                fault(*spawner, "CharacterSpawnSystem.PrefabPlayer: not set (the truck)");
            else
                truckTree = truck(player);
            // A little enemy that is set is checked whether or not a layout asks for it. One that
            // is not set is a fault only when a layout does.
            std::string little = templatePath(field(data, "PrefabEnemyLiitle"));
            if (!little.empty())
                enemy(little, false);
            else if (shoots)
                fault(*spawner, "CharacterSpawnSystem.PrefabEnemyLiitle: not set, but a level layout spawns little enemies");
            if (std::string main = templatePath(field(data, "PrefabEnemy")); !main.empty()) enemy(main, true);
        }
        // The player's bullet is required in every game scene, the enemy's shell only when a
        // layout asks for it.
        if (ammo) projectile(*ammo, comp<ComtrollerAmmoSystem>(*ammo), "ComtrollerAmmoSystem.PrefabBullet", true, true);
        if (shooting) projectile(*shooting, comp<ShootEmpitySystem>(*shooting), "ShootEmpitySystem.PrefabBullet", false, shoots);
        cameras(truckTree.get());
        screens();
    }

    void transitions(const Node* spawner) {
        // The start state is whichever state holds the character spawner, whatever its key.
        // Without that system its absence is already reported, and the first test is skipped.
        const System* s = system<CharacterSpawnSystem>();
        auto allows = [](const State& st, const std::string& key) {
            auto keys = keyList(st.setup, "allowedTransitions");
            return std::find(keys.begin(), keys.end(), key) != keys.end();
        };
        if (spawner && s && !allows(*s->state, "Game"))
            fault(*s->state->node, "GameStateSetuper.allowedTransitions: the start state " + s->state->key +
                                       " must allow Game (the first tap changes to it)");
        if (const State* g = stateOf("Game"); g && !allows(*g, "Finish"))
            fault(*g->node, "GameStateSetuper.allowedTransitions: Game must allow Finish (victory and loss change to it)");
    }

    // Returns whether the layout lets the main enemy lob shells.
    bool layout(const std::string& file) {
        // Expanded on every call, even for a file already checked, because the return value is
        // read from its root. checked_ only keeps the faults from being worked out again.
        auto tree = expand_.templateFile(file);
        if (!tree) return false;
        const Node& root = *tree;
        const json* data = comp<LevelDATACompoent>(root);
        if (checked_.insert("layout:" + file).second) {
            if (!childNamed(root, "PointEndLevel"))
                fault(root, "no direct child \"PointEndLevel\": the endless road cannot extend this layout");
            int points = scenePlayerPoints_;
            for (const Node* n : nodesWith<SpawnPointComponent>(root, true))
                if (stringField(comp<SpawnPointComponent>(*n), "tagObject") == "Player") ++points;
            if (points == 0) fault(root, "no SpawnPointComponent with tagObject \"Player\" (in the layout or the scene): no truck is placed");
            if (points > 1) fault(root, "more than one SpawnPointComponent with tagObject \"Player\": one truck is placed per point");
            bool trigger = false;
            // The trigger collider must be on the same object as the TriggerLevelComponent; one on
            // a parent or child does not count.
            for (const Node* n : nodesWith<TriggerLevelComponent>(root, true)) trigger = trigger || hasCollider(*n, true);
            if (!trigger) fault(root, "no TriggerLevelComponent on a trigger collider: the road ends after this layout");
            // One missing component gives one fault, not two. A countEnemys that is absent reads
            // as 0 and passes.
            if (!data)
                fault(root, "no LevelDATACompoent on the root: enemies get no health from the level");
            else if (numberField(data, "countEnemys", 0) != 0)
                fault(root, "LevelDATACompoent.countEnemys: must start at 0 (the first enemy spawned is the main one)");
            bool ground = false;
            // All conditions must hold for one object: active, tagged "Ground" and with a solid
            // collider. A tagged parent with the collider on a child does not pass.
            walk(root, [&](const Node& n) { ground = ground || (n.active && n.tag == "Ground" && hasCollider(n, false)); });
            if (!ground) fault(root, "no collider tagged \"Ground\": the enemy's shells never land");
        }
        return data && boolField(data, "isSpawnLittleEnemy", false);
    }

    void enemy(const std::string& file, bool main) {
        // The role is part of the key, since a main enemy has one more requirement. A file used in
        // both roles passes here twice, but the "enemy-body:" key below lets the common checks run
        // once.
        if (!checked_.insert((main ? "main:" : "enemy:") + file).second) return;
        auto tree = expand_.templateFile(file);
        if (!tree) return;
        const Node& root = *tree;
        if (main && !childNamed(root, "SpawnBullet")) fault(root, "no direct child \"SpawnBullet\": this main enemy never fires shells");
        if (!checked_.insert("enemy-body:" + file).second) return;
        const json* health = comp<HealthEmpity>(root);
        if (!health) fault(root, "no HealthEmpity on the root: the enemy gets no health and cannot be killed");
        if (root.tag != "Enemy") fault(root, "tagged \"" + root.tag + "\", not \"Enemy\": bullets and the dodge ignore it");
        if (!hasCollider(root, false) || !has<engine::RigidBody>(root))
            fault(root, "needs a collider and a RigidBody on the root: it must reach the truck's trigger and take hits");
        if (walkFind(root, [](const Node& n) { return has<engine::Animator>(n); }) == nullptr)
            fault(root, "no Animator: the \"animType\" poses are not shown");
        // The health bar and the armour are both described by HealthEmpity, so without it there is
        // nothing more to look at.
        if (!health) return;
        const Node* bar = resolve(field(health, "slider"), root);
        if (!bar || !has<engine::Slider>(*bar)) fault(root, "HealthEmpity.slider: not set to a Slider of this enemy (its health bar)");
        if (!boolField(health, "isBronya", false)) return;
        auto pieces = nodesWith<DataBronyaComponent>(root, true);
        if (pieces.empty()) fault(root, "HealthEmpity.isBronya is on but the enemy has no DataBronyaComponent");
        for (const Node* piece : pieces) {
            if (!has<HealthBronyaComponent>(*piece)) fault(*piece, "DataBronyaComponent without a HealthBronyaComponent on the same object");
            // Resolved from the piece and not from the enemy's root: a piece that comes from a
            // template of its own has its references looked up inside that template.
            const Node* bone = resolve(field(comp<DataBronyaComponent>(*piece), "ParrentBone"), *piece);
            if (!bone) {
                fault(*piece, "DataBronyaComponent.ParrentBone: not set to an object of this piece");
                continue;
            }
            // Counts the active bodies from the bone downwards, the bone included. A body that has
            // another body anywhere below it is a fault, so a bone with a body of its own may not
            // carry further fragments.
            int bodies = 0;
            walk(*bone, [&](const Node& n) {
                if (!n.active || !has<engine::RigidBody>(n)) return;
                ++bodies;
                for (const auto& c : n.children)
                    if (walkFind(*c, [](const Node& m) { return has<engine::RigidBody>(m); }))
                        fault(n, "an armour fragment with a physics body under it: fragments must be leaves (one hit knocks off one)");
            });
            if (bodies == 0) fault(*piece, "DataBronyaComponent.ParrentBone: no fragment (physics body) under it, so the piece takes no hit");
        }
    }

    // Hands the expanded tree back because the truck's virtual cameras are ranked together with
    // those of the scene.
    std::unique_ptr<Node> truck(const std::string& file) {
        auto tree = expand_.templateFile(file);
        if (!tree) return nullptr;
        const Node& root = *tree;
        // walkFind tests the root first, so a body on the root is always the first one. The second
        // branch is reached only when the body sits somewhere below.
        if (!walkFind(root, [](const Node& n) { return has<engine::RigidBody>(n); }))
            fault(root, "no RigidBody: the truck has no physics body to shove after a loss");
        else if (!has<engine::RigidBody>(root))
            fault(root, "the first RigidBody is not on the root: the loss shoves a part, not the truck");
        const Node* ray = childNamed(root, "ColliderRayShoot");
        if (!ray)
            fault(root, "no direct child \"ColliderRayShoot\": the loss neither shoves nor rolls the truck");
        else if (!hasCollider(*ray, false))
            fault(*ray, "no collider: the aiming ray has nothing to meet");
        if (!walkFind(root, [](const Node& n) { return n.tag == "Car"; })) fault(root, "no descendant tagged \"Car\": the truck cannot roll over");
        // The Player object may be the root or any active descendant. Its own requirements are
        // tested only once it is found, so a missing one gives a single fault.
        const Node* player = walkFind(root, [](const Node& n) { return n.active && n.tag == "Player"; });
        if (!player) {
            fault(root, "no object tagged \"Player\": the truck cannot aim or fire");
        } else {
            if (!childNamed(*player, "SpawnBullet")) fault(*player, "no direct child \"SpawnBullet\" on the Player object: no bullet ever leaves");
            if (!walkFind(*player, [](const Node& n) { return has<engine::Animator>(n); }))
                fault(*player, "no Animator on the Player object or below: the firing pose is not shown");
            if (!walkFind(*player, [](const Node& n) { return has<engine::ParticleBurst>(n); }))
                fault(*player, "no ParticleBurst on the Player object or below: no muzzle flash");
            if (!hasCollider(*player, false)) fault(*player, "no collider on the Player object: level triggers never see the truck");
        }
        bool trigger = false;
        for (const Node* n : nodesWith<TriggerCarComponent>(root, true)) trigger = trigger || hasCollider(*n, true);
        if (!trigger) fault(root, "no TriggerCarComponent on a trigger collider: enemies never open a dodge window");
        const json* anim = comp<engine::Animator>(root);
        bool swerve = false;
        // Without an Animator on the root anim is null and field() passes that on, so a missing
        // Animator and a missing boolean end in the same fault.
        if (const json* flags = field(anim, "booleans"); flags && flags->is_array())
            for (const json& f : *flags) swerve = swerve || stringField(&f, "name") == "Uvorot";
        if (!swerve) fault(root, "no Animator with the boolean \"Uvorot\" on the root: the dodge shows no swerve");
        // A pose rolled below 0 reads as nearly 360 degrees: a loss while it shows never rolls the truck over.
        if (const json* states = field(anim, "states"); states && states->is_array())
            for (const json& st : *states)
                if (const json* rot = field(&st, "rotation"); rot && rot->is_array() && rot->size() == 3 && (*rot)[2].is_number() &&
                                                               (*rot)[2].get<double>() < 0)
                    fault(root, "Animator state \"" + stringField(&st, "name") +
                                    "\": a negative roll (z); a loss during that pose leaves the truck on its wheels");
        return tree;
    }

    void projectile(const Node& at, const json* data, const std::string& what, bool playerBullet, bool needed) {
        // The field name is cut from the message text: "ShootEmpitySystem.PrefabBullet" gives
        // "PrefabBullet". `what` must therefore stay in the form class, dot, field.
        std::string file = templatePath(field(data, what.substr(what.find('.') + 1).c_str()));
        if (file.empty()) {
            if (needed) fault(at, what + ": not set");
            return;
        }
        if (!checked_.insert("projectile:" + file).second) return;
        auto tree = expand_.templateFile(file);
        if (!tree) return;
        const Node& root = *tree;
        if (!has<engine::RigidBody>(root)) fault(root, "no RigidBody on the root: the projectile cannot be pushed");
        // The trigger collider may sit anywhere in the projectile, while the body and the
        // BulletTriigerComponent have to be on its root.
        if (!walkFind(root, [](const Node& n) { return hasCollider(n, true); }))
            fault(root, "no trigger collider: the projectile never reports a contact");
        const json* trigger = comp<BulletTriigerComponent>(root);
        if (!trigger)
            fault(root, "no BulletTriigerComponent on the root: its hits are never handled");
        else if (boolField(trigger, "isPlayerBullet", false) != playerBullet)
            fault(root, std::string("BulletTriigerComponent.isPlayerBullet: must be ") + (playerBullet ? "true" : "false") + " for " + what);
    }

    void cameras(const Node* truckTree) {
        struct Cam {
            const Node* node;
            int priority;
        };
        std::vector<Cam> cams;
        // The scene's cameras are gathered before the truck's, and an absent priority counts as
        // 10. Two cameras without a priority therefore tie, and the tie is reported below.
        auto gather = [&](const Node& root) {
            for (const Node* n : nodesWith<engine::VirtualCamera>(root, true))
                cams.push_back({n, static_cast<int>(numberField(comp<engine::VirtualCamera>(*n), "priority", 10))});
        };
        for (const auto& r : roots_) gather(*r);
        if (truckTree) gather(*truckTree);
        if (cams.size() < 3) {
            sceneFault("only " + std::to_string(cams.size()) + " active virtual camera(s) in the scene and the truck: cameras 0 (start), "
                       "1 (fighting) and 2 (attack) are needed");
        }
        // The highest priority becomes camera 0: priorities 10, 30 and 20 are ordered 30, 20, 10,
        // which makes the one with 20 camera 1.
        std::stable_sort(cams.begin(), cams.end(), [](const Cam& a, const Cam& b) { return a.priority > b.priority; });
        // After the sort equal priorities stand next to each other, so comparing neighbours finds
        // every tie.
        for (std::size_t i = 1; i < cams.size(); ++i)
            if (cams[i].priority == cams[i - 1].priority)
                fault(*cams[i].node, "VirtualCamera.priority " + std::to_string(cams[i].priority) + " is also the priority of '" +
                                         cams[i - 1].node->path + "': the camera indices are not fixed");
        if (cams.size() >= 2 && !has<engine::CameraNoise>(*cams[1].node))
            fault(*cams[1].node, "camera 1 (the fighting camera) has no CameraNoise: the dodge cannot shake it");
    }

    void screens() {
        // Finds the first screen of a class, switched off or not, and reports its absence. The
        // type_identity argument carries the class into the lambda without creating an object of
        // it.
        auto one = [&](const char* cls, auto tag) -> const Node* {
            using T = typename decltype(tag)::type;
            auto found = sceneNodes<T>(false);
            if (found.empty()) sceneFault(std::string("no ") + cls + " screen in this scene");
            return found.empty() ? nullptr : found.front();
        };
        if (const Node* menu = one("MenuUI", std::type_identity<MenuUI>{}))
            if (!resolve(field(comp<MenuUI>(*menu), "levelText"), *menu)) fault(*menu, "MenuUI.levelText: not set (the level number)");
        if (const Node* ui = one("GameUI", std::type_identity<GameUI>{})) {
            const json* data = comp<GameUI>(*ui);
            if (!resolve(field(data, "buttonUvorotAttack"), *ui)) fault(*ui, "GameUI.buttonUvorotAttack: not set (the dodge prompt)");
            if (!resolve(field(data, "UronImage"), *ui)) fault(*ui, "GameUI.UronImage: not set (the hit overlay)");
        }
        if (const Node* result = one("FinishjUI", std::type_identity<FinishjUI>{})) {
            const json* data = comp<FinishjUI>(*result);
            // activeSelf is tested and not active: a panel switched on under a hidden parent would
            // still show as soon as the parent does.
            for (const char* panel : {"Victory", "Loss"}) {
                const Node* n = resolve(field(data, panel), *result);
                if (!n)
                    fault(*result, std::string("FinishjUI.") + panel + ": not set (the result panel)");
                else if (n->activeSelf)
                    fault(*n, std::string("FinishjUI.") + panel + ": the panel must be authored off (the result switches it on)");
            }
            // The button has to match in both method and target. The target is compared by Node
            // address, so it must resolve to this very screen object and not just to one of the
            // same name.
            bool restart = false;
            for (const Node* b : sceneNodes<engine::Button>(false)) {
                const json* button = comp<engine::Button>(*b);
                restart = restart || (stringField(button, "method") == "RestartGame" && resolve(field(button, "target"), *b) == result);
            }
            if (!restart) fault(*result, "no Button that calls FinishjUI.RestartGame: the game cannot go on after a result");
        }
    }

    // Returns the first match, parents before children, or null. The switches are ignored unless
    // the test itself looks at active.
    static const Node* walkFind(const Node& n, const std::function<bool(const Node&)>& test) {
        if (test(n)) return &n;
        for (const auto& c : n.children)
            if (const Node* f = walkFind(*c, test)) return f;
        return nullptr;
    }

    engine::Assets& assets_;
    Expander expand_;
    std::vector<std::string>& faults_;
    std::string sceneFile_;
    std::vector<std::unique_ptr<Node>> roots_;
    std::vector<State> states_;
    std::vector<State> dropped_;  // setup objects whose key was taken
    std::vector<System> systems_;
    std::set<const engine::ClassInfo*> misplaced_;
    // Keys made of a role and a file, such as "main:" plus the path, for templates already
    // examined. The set lives as long as the Checker, which is one scene.
    std::set<std::string> checked_;
    int scenePlayerPoints_ = 0;
};

} // namespace

void GameValidation::registerValidator() {
    // Makes a second call do nothing; otherwise the whole check would be registered and run twice.
    static bool registered = false;
    if (registered) return;
    registered = true;
    addValidator([](engine::World& world, std::vector<std::string>& faults) { check(world.assets(), faults); });
}

void GameValidation::check(engine::Assets& assets, std::vector<std::string>& faults) {
    std::vector<std::string> scenes;
    try {
        scenes = assets.sceneList();
    } catch (const engine::LoadError&) {
        return;  // scenes.json itself is broken: the built-in check reports it
    }
    for (const std::string& file : scenes) {
        try {
            // A new Checker starts with an empty checked_, so a layout shared by two scenes is
            // examined again with the player points of each. Lines added before a load error stay
            // in the list, and the loop goes on with the next scene.
            Checker(assets, faults).scene(file);
        } catch (const TooDeep& e) {
            // TooDeep derives from LoadError, so its handler has to come first, or the general one
            // below would swallow the message.
            if (std::find(faults.begin(), faults.end(), e.what()) == faults.end()) faults.emplace_back(e.what());
        } catch (const engine::LoadError&) {
            // A file that does not parse, or a missing template: the built-in check names it.
        }
    }
}

} // namespace ironroad
