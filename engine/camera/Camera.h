#pragma once
// The main camera: a component whose object's transform is the eye (looking along +z of the
// object). The camera rig (virtual cameras) drives it each frame.

#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {

struct Ray {
    Vec3 origin{0, 0, 0};
    Vec3 direction{0, 0, 1};  ///< unit length
    Vec3 at(float d) const { return origin + direction * d; }
};

struct Plane {
    Vec3 normal{0, 1, 0};  ///< unit, pointing into the view volume
    float distance = 0;    ///< dot(normal, p) + distance >= 0 inside
};

class Camera : public Component {
    IRONROAD_CLASS(Camera, Component)
public:
    static void bind(ClassBuilder<Camera>& c);

    /// The camera tagged "MainCamera", else the first enabled camera; null when none.
    static Camera* main();

    float fieldOfView = 60;       ///< vertical, degrees
    bool orthographic = false;
    float orthographicSize = 5;   ///< half the view height in world units
    float nearPlane = 0.3f;
    float farPlane = 1000;
    Color background{0.45f, 0.65f, 0.9f, 1};

    Mat4 viewMatrix() const;
    Mat4 projectionMatrix() const;  ///< for the current screen aspect; clip z in [-1, 1]
    /// Ray from the eye through a screen point in pixels from the top-left corner.
    Ray screenPointToRay(const Vec2& screenPixels) const;
    /// Screen pixels (top-left origin) and z = distance along the view axis.
    Vec3 worldToScreenPoint(const Vec3& world) const;
    /// The six planes of the view volume: left, right, bottom, top, near, far.
    void viewVolumePlanes(Plane out[6]) const;
};

} // namespace engine
