/*
 * Registers four fields of the enemy record by name with the engine's class builder.
 */
#include "framework/Enemy.h"

namespace Vantrel {

void Enemy::bind(engine::ClassBuilder<Enemy>& c) {
    c.field("isMove", &Enemy::isMove);
    c.field("EnemyObject", &Enemy::EnemyObject);
    c.field("isMainEnemy", &Enemy::isMainEnemy);
    c.field("animator", &Enemy::animator);
}

} // namespace Vantrel
