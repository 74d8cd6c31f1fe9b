#pragma once
// Record of one spawned enemy, created by the character spawner and listed in GameData.

#include "engine/SceneObject.h"
#include "engine/anim/Animator.h"

namespace Vantrel {

class Enemy : public engine::Object {
    IRONROAD_CLASS(Enemy, engine::Object)
public:
    static void bind(engine::ClassBuilder<Enemy>& c);

    /// The enemy drives forward each frame.
    bool isMove = false;
    /// Root of the spawned enemy copy; absent once it is destroyed.
    engine::Ref<engine::SceneObject> EnemyObject;
    bool isMainEnemy = false;
    /// The first animation controller on the copy or its descendants.
    engine::Ref<engine::Animator> animator;
};

} // namespace Vantrel
