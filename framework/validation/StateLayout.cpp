/*
 * Works out, once per scene, which setup objects and game systems would take part and which would
 * be left out. The constructor gathers installers and system objects, sorts the setup objects by
 * key, walks their direct children for systems, and last collects the systems that no walk
 * reached. The order matters: systems keep pointers into the state lists, so those lists must be
 * complete first. The two lookups serve the constructor while the lists grow and the checks
 * afterwards.
 */
#include "framework/validation/StateLayout.h"

#include "engine/validation/TreeQueries.h"
#include "framework/GameStateInstaller.h"
#include "framework/GameStateSetuper.h"
#include "framework/GameSystem.h"

namespace Vantrel {

using engine::validation::objectsWith;

const GameSystem* systemOn(const engine::SceneObject& object) { return object.find<GameSystem>(); }

StateLayout::StateLayout(engine::SceneCheck& scene) {
    installers = objectsWith<GameStateInstaller>(scene.roots(), true);
    systemObjects = objectsWith<GameSystem>(scene.roots(), false);
    // The system objects are already gathered here, so a scene with systems but no installer can
    // still be reported.
    if (installers.empty()) return;
    installer = installers.front()->find<GameStateInstaller>();

    // The setup objects, as the installer collects them.
    std::vector<const GameStateSetuper*> setupers;
    if (installer->getFromScene) {
        for (const engine::SceneObject* o : objectsWith<GameStateSetuper>(scene.roots(), true))
            setupers.push_back(o->find<GameStateSetuper>());
    } else {
        for (const auto& ref : installer->gameStateSetupers) {
            if (const GameStateSetuper* s = ref.get())
                setupers.push_back(s);
            else
                ++unnamedSetupers;
        }
    }
    // state() sees just the entries added so far, so the first setup object of a key wins: Menu,
    // Game, Menu gives two states and one dropped.
    for (const GameStateSetuper* s : setupers) {
        State st{&s->object(), s, to_string(s->Type())};
        // The installer leaves this one out; its systems are still counted below, so the one
        // cause is reported rather than everything that follows from it.
        (state(st.key) ? dropped : states).push_back(st);
    }

    std::vector<const State*> all;
    for (const State& s : states) all.push_back(&s);
    for (const State& s : dropped) all.push_back(&s);
    std::set<const engine::SceneObject*> placed;
    for (const State* s : all) {
        const engine::Transform& t = s->object->transform();
        for (std::size_t i = 0; i < t.childCount(); ++i) {
            const engine::SceneObject& child = t.child(i).object();
            // Recorded before the active test, so a system on a switched-off child is not reported
            // as misplaced.
            placed.insert(&child);
            if (!child.activeSelf()) continue;
            const GameSystem* first = nullptr;
            for (const auto& c : child.components()) {
                const auto* sys = dynamic_cast<const GameSystem*>(c.get());
                if (!sys) continue;
                if (first) {
                    extras.push_back({&child, sys, first, nullptr});
                    continue;
                }
                // Set before the class test, so a system that repeats a class still counts as the
                // object's first, and the next one on that object becomes an extra because of it.
                first = sys;
                if (const System* other = system(sys->classInfo())) {
                    extras.push_back({&child, sys, nullptr, other->object});
                    continue;
                }
                systems.push_back({sys, &child, s});
            }
        }
    }
    for (const engine::SceneObject* o : systemObjects)
        if (!placed.count(o)) {
            misplaced.push_back(o);
            misplacedClasses.insert(&systemOn(*o)->classInfo());
        }
}

const StateLayout::State* StateLayout::state(const std::string& key) const {
    for (const State& s : states)
        if (s.key == key) return &s;
    return nullptr;
}

// Compares class objects by address, so a derived class does not match its base.
const StateLayout::System* StateLayout::system(const engine::ClassInfo& cls) const {
    for (const System& s : systems)
        if (&s.system->classInfo() == &cls) return &s;
    return nullptr;
}

} // namespace Vantrel
