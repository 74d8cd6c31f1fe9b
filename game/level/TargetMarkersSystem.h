#pragma once
// What the fight marks on the screen around the 3D view: a short marker where a player's bullet
// hits an enemy (on the part it struck, following it as it moves), and an arrow at the screen's
// edge for each enemy out of view, pointing the way to it. Both are widgets of the fighting
// screen placed every frame through the main camera; nothing is allocated per frame.

#include "engine/Math.h"
#include "engine/render/Texture.h"
#include "engine/ui/Image.h"
#include "engine/ui/Widget.h"
#include "framework/GameSystem.h"
#include "framework/IIniting.h"
#include "framework/IUpdating.h"

#include <memory>
#include <vector>

namespace engine {
class Transform;
}

namespace ironroad {

class TargetMarkersSystem : public Vantrel::GameSystem, public Vantrel::IIniting, public Vantrel::IUpdating {
    IRONROAD_CLASS(TargetMarkersSystem, Vantrel::GameSystem)
public:
    static void bind(engine::ClassBuilder<TargetMarkersSystem>& c);

    engine::Ref<engine::Widget> hitMarker;              ///< shown centred on the last hit for hitMarkerSeconds
    float hitMarkerSeconds = 0.2f;                      ///< game time
    float hitMarkerSize = 90;                           ///< reference pixels, square
    std::vector<engine::Ref<engine::Image>> edgeArrows; ///< one per enemy out of view, in list order
    /// Eight pictures: pointing right, then clockwise on the screen (down-right, down, ...).
    std::vector<std::shared_ptr<engine::Texture>> arrowPictures;
    float arrowSize = 110; ///< reference pixels, square
    float edgeMargin = 80; ///< reference pixels from the screen's edge to an arrow's centre

    void OnInit() override;
    void OnUpdate() override;
    /// A projectile touched `other`: a player's bullet on an enemy (or a part of one) marks the spot.
    void BulletHit(engine::Transform& other, engine::Transform& bullet);

    /// The picture index for a direction on the screen (y down): 0 right, 2 down, 4 left, 6 up.
    static int octant(engine::Vec2 direction);
    /// Where on a `size` screen, `margin` pixels in from its edges, the ray from the centre
    /// along `direction` leaves it (the centre itself for a zero direction).
    static engine::Vec2 edgePoint(engine::Vec2 size, engine::Vec2 direction, float margin);

private:
    void place(engine::Widget& w, engine::Vec2 screenPixels, float sizePixels) const;
    void updateHitMarker();
    void updateEdgeArrows();

    engine::Ref<engine::SceneObject> hitObject_; // the part struck; the marker follows it
    engine::Vec3 hitLocal_{0, 0, 0};
    double hitUntil_ = -1;
    bool subscribed_ = false;
};

} // namespace ironroad
