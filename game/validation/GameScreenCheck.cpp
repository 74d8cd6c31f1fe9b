// The game's screens: the menu shows the level number, the game screen its dodge prompt and hit
// overlay, the result screen a victory and a loss panel (authored off) and a button that
// restarts the game.

#include "engine/ui/Button.h"
#include "engine/validation/TreeQueries.h"
#include "game/level/FinishjUI.h"
#include "game/level/GameUI.h"
#include "game/level/MenuUI.h"
#include "game/level/TargetMarkersSystem.h"
#include "game/validation/GameChecks.h"
#include "game/validation/GameScene.h"

namespace ironroad::validation {
namespace {

using engine::validation::objectsWith;

/// The first screen of class T in the scene (active or not); a scene fault when there is none.
template <class T> const T* screen(engine::SceneCheck& scene) {
    auto found = objectsWith<T>(scene.roots(), false);
    if (found.empty()) scene.sceneFault("no " + T::className() + " screen in this scene");
    return found.empty() ? nullptr : found.front()->template find<T>();
}

void checkResultScreen(engine::SceneCheck& scene, const FinishjUI& result) {
    const engine::SceneObject& at = result.object();
    for (auto [name, panel] : {std::pair{"Victory", &result.Victory}, std::pair{"Loss", &result.Loss}}) {
        const engine::SceneObject* p = panel->get();
        if (!p)
            scene.fault(at, std::string("FinishjUI.") + name + ": not set (the result panel)");
        else if (p->activeSelf())
            scene.fault(*p, std::string("FinishjUI.") + name + ": the panel must be authored off (the result switches it on)");
    }
    bool restart = false;
    for (const engine::SceneObject* b : objectsWith<engine::Button>(scene.roots(), false)) {
        const engine::Button& button = *b->find<engine::Button>();
        const engine::Component* target = button.target.get();
        restart = restart || (button.method == "RestartGame" && target && &target->object() == &at);
    }
    if (!restart) scene.fault(at, "no Button that calls FinishjUI.RestartGame: the game cannot go on after a result");
}

} // namespace

void checkGameScreens(engine::SceneCheck& scene) {
    if (!scene.facts<GameScene>().isGame) return;
    if (const MenuUI* menu = screen<MenuUI>(scene); menu && !menu->levelText)
        scene.fault(menu->object(), "MenuUI.levelText: not set (the level number)");
    if (const GameUI* ui = screen<GameUI>(scene)) {
        if (!ui->buttonUvorotAttack) scene.fault(ui->object(), "GameUI.buttonUvorotAttack: not set (the dodge prompt)");
        if (!ui->UronImage) scene.fault(ui->object(), "GameUI.UronImage: not set (the hit overlay)");
    }
    if (const FinishjUI* result = screen<FinishjUI>(scene)) checkResultScreen(scene, *result);
    if (const auto* markers = scene.facts<GameScene>().system<TargetMarkersSystem>();
        markers && !markers->edgeArrows.empty() && markers->arrowPictures.size() != 8)
        scene.fault(markers->object(), "TargetMarkersSystem.arrowPictures: " + std::to_string(markers->arrowPictures.size()) +
                                           " picture(s); the edge arrows need eight (right, then clockwise)");
}

} // namespace ironroad::validation
