#pragma once
// A virtual camera: a placed view that the camera rig hands to the main camera while it is
// live. The live one is the enabled virtual camera (object active) with the highest priority;
// among equals, the one enabled most recently.
//
// Every frame the rig computes where the virtual camera wants to be, damps its own transform
// toward that pose and writes it there (so the object shows where the view is, and moving or
// re-parenting the object moves a camera that follows nothing):
//   position: follow target set: the target's position + followOffset (rotated by the
//             target's rotation when followSpace is Target); else its own position;
//   rotation: look-at target set: looking from the position at the target; else its own.
// A camera that was off snaps to its pose on its first frame back (no damping from a stale
// pose). Add a CameraNoise on the same object for a shake.
//
// Framing: while `frameTarget` is alive and `frameWidth` is above 0, the camera looks at the
// target (plus `frameOffset`, in world axes) instead of its look-at target, pitched so that the
// point shows `frameScreenY` of the screen's height from the top, and it picks the vertical
// field of view at which `frameSize` world units at the point's distance span `frameWidth` of
// the screen's width, within [minFieldOfView, maxFieldOfView]. A far target is zoomed in on, a
// near one gets the wide view; the rotation and the field of view are damped by lookAtDamping.

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Ref.h"

namespace engine {

class CameraNoise;

enum class FollowSpace {
    Target, ///< the offset turns with the follow target
    World,  ///< the offset is along the world axes
};

class VirtualCamera : public Component {
    IRONROAD_CLASS(VirtualCamera, Component)
public:
    static void bind(ClassBuilder<VirtualCamera>& c);
    ~VirtualCamera() override;

    int priority = 10;
    Ref<SceneObject> follow; ///< null: the camera stays where its object is
    Ref<SceneObject> lookAt; ///< null: the camera keeps its object's rotation
    Vec3 followOffset{0, 5, -10};
    FollowSpace followSpace = FollowSpace::Target;
    float damping = 0;       ///< seconds: the position gap shrinks by e each `damping`; 0 snaps
    float lookAtDamping = 0; ///< seconds, the same for the rotation
    /// Vertical degrees given to the main camera; <= 0 (the default) keeps the main camera's own,
    /// for example as a camera installer adapted it to the screen.
    float fieldOfView = 0;
    float blendTime = 1; ///< seconds of the blend from the previous view when it goes live; 0 cuts

    Ref<SceneObject> frameTarget; ///< null: no framing
    Vec3 frameOffset{0, 0, 0};    ///< from the target's origin to the point framed
    float frameSize = 3;          ///< world units that should span frameWidth of the screen
    float frameWidth = 0;         ///< share of the screen's width; <= 0 turns framing off
    float frameScreenY = 0.5f;    ///< where the point shows: share of the height from the top
    float minFieldOfView = 10;
    float maxFieldOfView = 60;

    /// The noise stage on the same object, or null.
    CameraNoise* noise() const;

    /// The pose computed by the rig in the last frame (before noise).
    const Vec3& statePosition() const { return statePosition_; }
    const Quat& stateRotation() const { return stateRotation_; }
    /// The field of view it asks of the main camera (degrees; <= 0: keep the main camera's).
    float stateFieldOfView() const { return stateFieldOfView_; }
    /// True when framing a live target this frame.
    bool framing() const { return frameWidth > 0 && frameTarget.alive(); }
    /// The vertical field of view (degrees) that frames `frameSize` at `distance` on a screen of
    /// `aspect` (width / height), clamped to [minFieldOfView, maxFieldOfView].
    float framingFieldOfView(float distance, float aspect) const;
    /// When it was last enabled (higher = later); the rig's tie-break.
    std::uint64_t enableSerial() const { return enableSerial_; }

protected:
    void onEnabled() override;
    void onDisabled() override;
    void onDestroyed() override;

private:
    friend class CameraRig;
    /// Moves the state (and the object) toward the wanted pose over `dt` game seconds.
    void updateState(float dt);
    void leaveLiveList();

    Vec3 statePosition_{0, 0, 0};
    Quat stateRotation_{1, 0, 0, 0};
    float stateFieldOfView_ = 0;
    bool stateValid_ = false;
    std::uint64_t enableSerial_ = 0;
    bool listed_ = false;
};

} // namespace engine
