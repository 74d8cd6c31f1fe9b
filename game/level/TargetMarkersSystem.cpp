/*
 * Places two kinds of screen marker from world positions, using the main camera. Bullet collisions
 * arrive through the signal hub and only record what was struck, where, and until when; OnUpdate
 * later turns that record into a visible or hidden hit marker. The edge arrows keep no such
 * record: each update walks the enemy list, hands out arrows in order to enemies out of view, and
 * hides those left over. Both go through place, which takes a position in screen pixels but a size
 * in reference pixels.
 */
#include "game/level/TargetMarkersSystem.h"

#include "engine/World.h"
#include "engine/camera/Camera.h"
#include "engine/ui/Canvas.h"
#include "framework/GameData.h"
#include "game/combat/BulletCollisionSignal.h"
#include "game/combat/BulletTriigerComponent.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ironroad {

namespace {
constexpr float kEnemyMiddle = 1.3f; // metres above an enemy's origin: the middle of its body

bool onEnemy(const engine::Transform& t) {
    // The collider struck may be a part deep in the enemy's hierarchy, so a tag on any ancestor
    // counts as well as one on the object itself.
    for (const engine::Transform* p = &t; p; p = p->parent())
        if (p->object().hasTag("Enemy")) return true;
    return false;
}
} // namespace

void TargetMarkersSystem::bind(engine::ClassBuilder<TargetMarkersSystem>& c) {
    c.field("hitMarker", &TargetMarkersSystem::hitMarker);
    c.field("hitMarkerSeconds", &TargetMarkersSystem::hitMarkerSeconds);
    c.field("hitMarkerSize", &TargetMarkersSystem::hitMarkerSize);
    c.field("edgeArrows", &TargetMarkersSystem::edgeArrows);
    c.field("arrowPictures", &TargetMarkersSystem::arrowPictures);
    c.field("arrowSize", &TargetMarkersSystem::arrowSize);
    c.field("edgeMargin", &TargetMarkersSystem::edgeMargin);
}

int TargetMarkersSystem::octant(engine::Vec2 d) {
    float angle = std::atan2(d.y, d.x); // clockwise on the screen, y being down
    // Rounds to the nearest eighth of a turn. Straight up, (0, -1), is -90 degrees and gives -2;
    // the remainder step below turns that into 6.
    int i = static_cast<int>(std::lround(angle / (3.14159265f / 4)));
    return ((i % 8) + 8) % 8;
}

engine::Vec2 TargetMarkersSystem::edgePoint(engine::Vec2 size, engine::Vec2 d, float margin) {
    const engine::Vec2 half = size * 0.5f;
    // Held at zero so that a margin wider than half the screen cannot push the point across to the
    // opposite side.
    const engine::Vec2 room(std::max(0.0f, half.x - margin), std::max(0.0f, half.y - margin));
    float t = std::numeric_limits<float>::infinity();
    // t is how far d can be stretched before it meets the nearer border. On a 1000 by 600 screen
    // with margin 100 the room is (400, 200); for d = (1, 1) t is 200 and the point is (700, 500).
    // A component near zero sets no limit, and if neither does, t stays infinite and the centre is
    // returned.
    if (std::abs(d.x) > 1e-9f) t = std::min(t, room.x / std::abs(d.x));
    if (std::abs(d.y) > 1e-9f) t = std::min(t, room.y / std::abs(d.y));
    if (!std::isfinite(t)) return half;
    return half + d * t;
}

void TargetMarkersSystem::OnInit() {
    // The flag keeps a repeated OnInit from adding a second listener, which would handle each hit
    // twice.
    if (!subscribed_) {
        // Held weakly: a listener left on the hub never reaches a system of an unloaded scene.
        engine::Ref<TargetMarkersSystem> self = ref<TargetMarkersSystem>();
        world().signals().get<BulletCollisionSignal>().add(
            [self](engine::Transform& other, engine::Transform& bullet) {
                if (TargetMarkersSystem* s = self.get()) s->BulletHit(other, bullet);
            },
            0);
        subscribed_ = true;
    }
    // Forgets any earlier hit, then updates at once so that markers left active are hidden or
    // placed without waiting for the next update.
    hitObject_.reset();
    hitUntil_ = -1;
    OnUpdate();
}

void TargetMarkersSystem::BulletHit(engine::Transform& other, engine::Transform& bullet) {
    const auto* projectile = bullet.object().find<BulletTriigerComponent>();
    if (!projectile || !projectile->isPlayerBullet || !onEnemy(other)) return;
    hitObject_ = other.object().ref();
    // Kept in the struck part's own space, so the marker follows the part as it moves and turns. A
    // later hit overwrites this one, since there is a single marker.
    hitLocal_ = other.inverseTransformPoint(bullet.position());
    hitUntil_ = world().time().now() + hitMarkerSeconds;
}

void TargetMarkersSystem::place(engine::Widget& w, engine::Vec2 at, float size) const {
    const engine::Screen& screen = world().screen();
    const engine::Vec2 anchor(at.x / static_cast<float>(screen.width()), at.y / static_cast<float>(screen.height()));
    // With both anchors on one point the widget's size comes from the offsets alone, half on each
    // side, which centres it there.
    w.anchorMin = w.anchorMax = anchor;
    w.offsetMin = engine::Vec2(-size * 0.5f);
    w.offsetMax = engine::Vec2(size * 0.5f);
}

void TargetMarkersSystem::OnUpdate() {
    updateHitMarker();
    updateEdgeArrows();
}

void TargetMarkersSystem::updateHitMarker() {
    engine::Widget* marker = hitMarker.get();
    if (!marker) return;
    const engine::Camera* cam = engine::Camera::main(world());
    const engine::SceneObject* struck = hitObject_.get();
    bool show = cam && struck && struck->activeInHierarchy() && world().time().now() < hitUntil_;
    if (show) {
        const engine::Vec3 p = cam->worldToScreenPoint(struck->transform().transformPoint(hitLocal_));
        // A point behind the camera can still project onto the screen, so depth is tested before x
        // and y are used.
        show = p.z > 0;
        if (show) place(*marker, {p.x, p.y}, hitMarkerSize);
    }
    if (marker->object().activeSelf() != show) marker->object().setActive(show);
}

void TargetMarkersSystem::updateEdgeArrows() {
    std::size_t used = 0;
    const engine::Camera* cam = engine::Camera::main(world());
    const engine::Screen& screen = world().screen();
    const engine::Vec2 size(static_cast<float>(screen.width()), static_cast<float>(screen.height()));
    // octant returns 0 to 7, so fewer than eight pictures could be indexed past the end. When this
    // fails, used stays 0 and the last loop hides every arrow.
    if (cam && game && arrowPictures.size() >= 8) {
        const engine::Mat4 view = cam->viewMatrix();
        const engine::Mat4 projection = cam->projectionMatrix();
        for (const auto& enemy : game->Enemys) {
            if (used >= edgeArrows.size()) break;
            const engine::SceneObject* root = enemy ? enemy->EnemyObject.get() : nullptr;
            if (!root || !root->activeInHierarchy()) continue;
            const engine::Vec3 middle = root->transform().position() + engine::Vec3(0, kEnemyMiddle, 0);
            const engine::Vec3 p = cam->worldToScreenPoint(middle);
            if (p.z > 0 && p.x >= 0 && p.x <= size.x && p.y >= 0 && p.y <= size.y) continue; // in view
            // The way to it on the screen, from view space: right is +x, up is -y on the screen;
            // the sign holds for a point behind the eye too, where the projection flips.
            const engine::Vec4 v = view * engine::Vec4(middle, 1);
            engine::Vec2 d(v.x * projection[0][0], -v.y * projection[1][1]);
            // A zero direction would make edgePoint return the centre and put the arrow in the
            // middle of the screen.
            if (glm::dot(d, d) < 1e-12f) d = {0, 1}; // straight behind: point down, toward the truck
            engine::Image* arrow = edgeArrows[used].get();
            if (!arrow) continue;
            ++used;
            const engine::Canvas* canvas = arrow->object().findInParents<engine::Canvas>();
            const float pixels = canvas ? canvas->layoutScale() : 1.0f; // reference to screen pixels
            // The margin is scaled because edgePoint works in screen pixels: at a layout scale of
            // 0.5, a margin of 80 becomes 40. The size is passed unscaled, as place expects.
            place(*arrow, edgePoint(size, d, edgeMargin * pixels), arrowSize);
            arrow->picture = arrowPictures[static_cast<std::size_t>(octant(d))];
            if (!arrow->object().activeSelf()) arrow->object().setActive(true);
        }
    }
    for (std::size_t i = used; i < edgeArrows.size(); ++i)
        if (engine::Image* arrow = edgeArrows[i].get(); arrow && arrow->object().activeSelf()) arrow->object().setActive(false);
}

} // namespace ironroad
