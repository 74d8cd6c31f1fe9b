// Each level layout the LevelSpawnSystem names: an end point the endless road extends from, one
// place for the truck, a trigger that spawns the next layout, the level settings with the par
// times of its stars, and ground; and no prop under "Props" hangs above the ground under it.

#include "engine/render/MeshRenderer.h"
#include "engine/validation/TreeQueries.h"
#include "game/level/LevelDATACompoent.h"
#include "game/level/LevelSpawnSystem.h"
#include "game/level/SpawnPointComponent.h"
#include "game/level/TriggerLevelComponent.h"
#include "game/validation/GameChecks.h"
#include "game/validation/GameScene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace ironroad::validation {
namespace {

using namespace engine::validation;

// Counts the active spawn points for the truck; each comparison adds 1 or 0. It is used on the
// scene's roots as well as on a layout, and checkLayout adds the two counts.
int playerPoints(const engine::SceneObject& root) {
    int n = 0;
    for (const engine::SceneObject* o : objectsWith<SpawnPointComponent>(root, true))
        n += o->find<SpawnPointComponent>()->tagObject == "Player";
    return n;
}

// The times are seconds in rising order: 30 and 45 pass, while 45 and 30, or two equal times, are
// reported. The size is tested first because the rest reads both entries.
void checkParTimes(engine::SceneCheck& scene, const engine::SceneObject& root, const std::vector<float>& par) {
    if (par.size() != 2) {
        scene.fault(root, "LevelDATACompoent.parTimes: needs two times in seconds, [three stars, two stars], found " +
                              std::to_string(par.size()) + ": a victory's stars follow them");
        return;
    }
    // Testing only the first time for being positive is enough, since the next branch requires the
    // second to be larger.
    if (!(std::isfinite(par[0]) && std::isfinite(par[1]) && par[0] > 0))
        scene.fault(root, "LevelDATACompoent.parTimes: the times must be positive seconds");
    else if (!(par[0] < par[1]))
        scene.fault(root, "LevelDATACompoent.parTimes: the three-star time must be shorter than the two-star time");
}

// Starts inside out, with min at the largest float and max at the smallest, so the first point
// added sets every bound. Until then min.x is above max.x, which is how empty() knows that nothing
// was added.
struct Box {
    engine::Vec3 min{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
    engine::Vec3 max{-std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(), -std::numeric_limits<float>::max()};
    engine::Vec3 lowest{0, 0, 0}; // the vertex with the smallest y
    bool empty() const { return min.x > max.x; }
    void add(const engine::Vec3& p) {
        // Must come before min is updated; afterwards p.y could never be below min.y and lowest
        // would stay at the origin. The whole point is kept, as checkProps needs its x and z to
        // find the ground under it.
        if (p.y < min.y) lowest = p;
        min = {std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z)};
        max = {std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z)};
    }
};

// The world-space extent of every mesh drawn at or under `o` (the real vertices, so a turned
// box or a sphere is measured as drawn, not by a loose box around it).
void addMeshes(const engine::SceneObject& o, Box& box) {
    engine::validation::forEachObject(o, [&](const engine::SceneObject& each) {
        const auto* renderer = each.find<engine::MeshRenderer>();
        // Inactive objects and those without a mesh add nothing, so a prop made only of such
        // objects leaves its box empty.
        const engine::Mesh* mesh = renderer && each.activeInHierarchy() ? renderer->drawnMesh() : nullptr;
        if (!mesh) return;
        for (const engine::MeshVertex& v : mesh->vertices) box.add(each.transform().transformPoint(v.position));
    });
}

// A prop's lowest point must touch the ground drawn under it: the top of the highest of the
// layout's other meshes (road, shoulders, land) below that point.
void checkProps(engine::SceneCheck& scene, const engine::SceneObject& root) {
    const engine::SceneObject* props = childNamed(root, "Props");
    if (!props) return;
    std::vector<Box> grounds;
    for (std::size_t i = 0; i < root.transform().childCount(); ++i) {
        const engine::SceneObject& child = root.transform().child(i).object();
        // The props must not serve as their own ground, and the sky's mesh is no ground either.
        if (&child == props || child.name() == "Sky") continue;
        engine::validation::forEachObject(child, [&](const engine::SceneObject& o) {
            Box b;
            // Each mesh gets a box of its own instead of one box for the whole child, so a gap
            // between two meshes does not count as ground. A mesh without vertices leaves an
            // inside-out box, which no point falls into.
            if (const auto* r = o.find<engine::MeshRenderer>(); r && r->drawnMesh() && o.activeInHierarchy()) {
                for (const engine::MeshVertex& v : r->drawnMesh()->vertices) b.add(o.transform().transformPoint(v.position));
                grounds.push_back(b);
            }
        });
    }
    // The gap allowed before a prop counts as floating, in world units. Over ground at 0.20, a
    // lowest point at 0.24 passes, while one at 0.30 is reported as 0.10 above.
    constexpr float kTolerance = 0.05f;
    for (std::size_t i = 0; i < props->transform().childCount(); ++i) {
        const engine::SceneObject& prop = props->transform().child(i).object();
        Box box;
        addMeshes(prop, box);
        // With nothing drawn there is no lowest point to test.
        if (box.empty()) continue;
        const engine::Vec3 p = box.lowest;
        float ground = -std::numeric_limits<float>::max();
        // A box counts when the point lies within its x and z range, edges included, and the
        // highest top wins: with tops at 0 and 0.1 under the point, ground is 0.1. The height is
        // that of the whole box, not of the surface right at the point.
        for (const Box& g : grounds)
            if (p.x >= g.min.x && p.x <= g.max.x && p.z >= g.min.z && p.z <= g.max.z) ground = std::max(ground, g.max.y);
        // The start value survives only if no box matched, so the exact comparison tells "no
        // ground" from a low one.
        if (ground == -std::numeric_limits<float>::max()) {
            // Only a gap above the ground is tested next; a prop sunk into the ground is not
            // reported.
            scene.fault(prop, "a prop beyond the layout's ground: nothing is drawn under its lowest point");
        } else if (p.y > ground + kTolerance) {
            char text[160];
            std::snprintf(text, sizeof text,
                          "a prop that floats: its lowest point is %.2f above the ground under it (move it down or turn it to stand)",
                          static_cast<double>(p.y - ground));
            scene.fault(prop, text);
        }
    }
}

// Holds one built layout to the rules the endless road depends on. The tests are independent, so
// one layout can collect several faults. scenePoints is the number of truck spawn points in the
// scene itself, which count towards every layout.
void checkLayout(engine::SceneCheck& scene, const engine::SceneObject& root, int scenePoints) {
    if (!childNamed(root, "PointEndLevel"))
        scene.fault(root, "no direct child \"PointEndLevel\": the endless road cannot extend this layout");
    // One point in the scene and one in the layout make 2, which is reported, although each alone
    // would be right.
    const int points = scenePoints + playerPoints(root);
    if (points == 0) scene.fault(root, "no SpawnPointComponent with tagObject \"Player\" (in the layout or the scene): no truck is placed");
    if (points > 1) scene.fault(root, "more than one SpawnPointComponent with tagObject \"Player\": one truck is placed per point");
    bool trigger = false;
    // The trigger collider must sit on the same object as the TriggerLevelComponent; one on a
    // child does not count.
    for (const engine::SceneObject* o : objectsWith<TriggerLevelComponent>(root, true)) trigger = trigger || hasCollider(*o, true);
    if (!trigger) scene.fault(root, "no TriggerLevelComponent on a trigger collider: the road ends after this layout");
    if (const LevelDATACompoent* data = root.find<LevelDATACompoent>(); !data)
        scene.fault(root, "no LevelDATACompoent on the root: enemies get no health from the level");
    else {
        if (data->countEnemys != 0)
            scene.fault(root, "LevelDATACompoent.countEnemys: must start at 0 (the first enemy spawned is the main one)");
        checkParTimes(scene, root, data->parTimes);
    }
    // Tag, active state and a solid collider must all meet on one object, so a tagged parent with
    // an untagged collider child is not ground.
    auto ground = [](const engine::SceneObject& o) { return o.activeInHierarchy() && o.tag() == "Ground" && hasCollider(o, false); };
    if (!findObject(root, ground)) scene.fault(root, "no collider tagged \"Ground\": the enemy's shells never land");
    checkProps(scene, root);
}

} // namespace

// Needs the layouts that GameScene has already built. A missing LevelSpawnSystem ends the check
// quietly, as checkStateSystems reports it.
void checkLevelLayouts(engine::SceneCheck& scene) {
    const GameScene& game = scene.facts<GameScene>();
    const LevelSpawnSystem* levels = game.isGame ? game.system<LevelSpawnSystem>() : nullptr;
    if (!levels) return;
    const engine::SceneObject& at = levels->object();
    if (game.layouts.empty()) scene.fault(at, "LevelSpawnSystem.PrefabLevel: empty; at least one level layout is needed");
    int scenePoints = 0;
    // Counted once before the loop, because the scene's own points are the same for every layout.
    for (const auto& r : scene.roots()) scenePoints += playerPoints(*r);
    for (std::size_t i = 0; i < game.layouts.size(); ++i) {
        if (game.layouts[i])
            checkLayout(scene, *game.layouts[i], scenePoints);
        else
            scene.fault(at, "LevelSpawnSystem.PrefabLevel[" + std::to_string(i) + "]: not a template");
    }
}

} // namespace ironroad::validation
