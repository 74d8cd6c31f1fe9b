#pragma once
// The main camera: a component whose object's transform is the eye (looking along +z of the
// object). The camera rig (virtual cameras) drives it each frame.
//
// View space follows the world's conventions: +x right, +y up, +z forward (left-handed).
// projectionMatrix() is glm's left-handed projection with clip z in [-1, 1]: the camera's right
// shows to the right of the screen and its up shows up (no mirroring). The object's scale is
// ignored.

#include "engine/Color.h"
#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {

struct Ray {
    Vec3 origin{0, 0, 0};
    Vec3 direction{0, 0, 1}; ///< unit length
    Vec3 at(float d) const { return origin + direction * d; }
};

struct Plane {
    Vec3 normal{0, 1, 0}; ///< unit, pointing into the view volume
    float distance = 0;   ///< dot(normal, p) + distance >= 0 inside
};

class Camera : public Component {
    IRONROAD_CLASS(Camera, Component)
public:
    static void bind(ClassBuilder<Camera>& c);
    ~Camera() override;

    /// The enabled camera tagged "MainCamera" of `world`, else its first enabled camera (in
    /// the order they were enabled); null when none.
    static Camera* main(const World& world);

    float fieldOfView = 60; ///< vertical, degrees
    bool orthographic = false;
    float orthographicSize = 5; ///< half the view height in world units
    float nearPlane = 0.3f;
    float farPlane = 1000;
    Color background{0.45f, 0.65f, 0.9f, 1};

    Mat4 viewMatrix() const;
    Mat4 projectionMatrix() const; ///< for the aspect of its world's screen; clip z in [-1, 1]
    /// Ray from the eye through a point of its world's screen, in pixels from the top-left
    /// corner. For an orthographic camera the ray starts on the camera's plane and runs along
    /// its forward.
    Ray screenPointToRay(const Vec2& screenPixels) const;
    /// Screen pixels (top-left origin) and z = distance along the view axis. z <= 0: the point
    /// is behind the eye and x, y mean nothing.
    Vec3 worldToScreenPoint(const Vec3& point) const;
    /// The six planes of the view volume: left, right, bottom, top, near, far.
    void viewVolumePlanes(Plane out[6]) const;
    /// Screen pixels per world unit at view depth `z` (constant for an orthographic camera).
    float pixelsPerUnitAt(float z) const;

protected:
    void onEnabled() override;
    void onDisabled() override;
    void onDestroyed() override;

private:
    void leaveLiveList();
    bool listed_ = false;
};

} // namespace engine
