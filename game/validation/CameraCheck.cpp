// The game switches between cameras 0 (start), 1 (fighting) and 2 (attack) by their order of
// priority, over the scene's and the truck's active virtual cameras: there must be three, no two
// of one priority, and the fighting camera shakes during the dodge. A framing camera's bounds must
// make sense.

#include "engine/camera/CameraNoise.h"
#include "engine/camera/VirtualCamera.h"
#include "engine/validation/TreeQueries.h"
#include "game/level/CharacterSpawnSystem.h"
#include "game/validation/GameChecks.h"
#include "game/validation/GameScene.h"

#include <algorithm>

namespace ironroad::validation {

using engine::validation::objectsWith;

// Works on one list: the active cameras are gathered first, then sorted, and from there a camera's
// position in the list is its index. The order matters, since both the duplicate test and the
// shake test read positions. A scene without the game's spawners is left alone.
void checkCameras(engine::SceneCheck& scene) {
    const GameScene& game = scene.facts<GameScene>();
    if (!game.isGame) return;
    struct Cam {
        const engine::SceneObject* object;
        int priority;
    };
    std::vector<Cam> cams;
    auto gather = [&](const engine::SceneObject& root) {
        for (const engine::SceneObject* o : objectsWith<engine::VirtualCamera>(root, true))
            cams.push_back({o, o->find<engine::VirtualCamera>()->priority});
    };
    for (const auto& r : scene.roots()) gather(*r);
    // The truck's cameras exist only once its template is built, so they are added to the scene's
    // own before anything is counted. An unset PrefabPlayer just adds none.
    if (const CharacterSpawnSystem* spawner = game.system<CharacterSpawnSystem>(); spawner && spawner->PrefabPlayer)
        gather(scene.build(*spawner->PrefabPlayer));
    if (cams.size() < 3)
        scene.sceneFault("only " + std::to_string(cams.size()) +
                         " active virtual camera(s) in the scene and the truck: cameras 0 (start), "
                         "1 (fighting) and 2 (attack) are needed");
    // Highest priority first: priorities 10, 30 and 20 become 30, 20, 10, so camera 1 is the one
    // with 20.
    std::stable_sort(cams.begin(), cams.end(), [](const Cam& a, const Cam& b) { return a.priority > b.priority; });
    // After the sort equal priorities are neighbours, so comparing each camera with the one before
    // it finds every tie.
    for (std::size_t i = 1; i < cams.size(); ++i)
        if (cams[i].priority == cams[i - 1].priority)
            scene.fault(*cams[i].object, "VirtualCamera.priority " + std::to_string(cams[i].priority) + " is also the priority of '" +
                                             scene.pathOf(*cams[i - 1].object) + "': the camera indices are not fixed");
    for (const Cam& c : cams) {
        const auto* v = c.object->find<engine::VirtualCamera>();
        // A frameWidth of zero or less means the camera does no framing, and its other framing
        // fields are not judged.
        if (v->frameWidth <= 0) continue;
        // The comparisons are negated rather than reversed so that a NaN, which fails every
        // comparison, is reported too.
        if (!(v->frameSize > 0) || !(v->minFieldOfView > 0) || !(v->maxFieldOfView >= v->minFieldOfView) || !(v->maxFieldOfView < 180) ||
            !(v->frameScreenY >= 0 && v->frameScreenY <= 1))
            scene.fault(*c.object,
                        "VirtualCamera framing: frameSize must be above 0, 0 < minFieldOfView <= maxFieldOfView < 180 and "
                        "frameScreenY within 0..1");
    }
    // The size test guards the index; too few cameras has been reported above.
    if (cams.size() >= 2 && !cams[1].object->find<engine::CameraNoise>())
        scene.fault(*cams[1].object, "camera 1 (the fighting camera) has no CameraNoise: the dodge cannot shake it");
}

} // namespace ironroad::validation
