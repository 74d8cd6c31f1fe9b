/*
 * Stores each camera's vertical field of view or orthographic size once, then derives the value
 * for the current screen ratio from it on each Resize call. The first run fills the table and
 * resizes; AddCamera extends the table later. Resize writes to the cameras but never to the table,
 * so a value must be stored before it is adapted. With scaleFOV off, nothing is stored or changed.
 */
#include "framework/utils/CameraInstaller.h"

#include "engine/Log.h"
#include "engine/Screen.h"
#include "engine/World.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Vantrel {

namespace {
constexpr float kDeg2Rad = 0.0174532924f; // the 32-bit float values of pi/180 and 180/pi
constexpr float kRad2Deg = 57.2957802f;

float valueOf(const engine::Camera& c) { return c.orthographic ? c.orthographicSize : c.fieldOfView; }

/// Up to 7 significant digits, like the game's other float log lines ("0.4615385").
std::string formatFloat(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.7g", static_cast<double>(v));
    return buf;
}
} // namespace

void CameraInstaller::bind(engine::ClassBuilder<CameraInstaller>& c) {
    c.runOrder(10); // with the other installers
    c.field("scaleFOV", &CameraInstaller::scaleFOV);
    c.field("allCameras", &CameraInstaller::allCameras);
    c.field("clampAspectRatio", &CameraInstaller::clampAspectRatio);
    c.field("cameras", &CameraInstaller::cameras);
    c.field("targetResolution", &CameraInstaller::targetResolution);
    c.field("screenRatioClamp", &CameraInstaller::screenRatioClamp);
}

// Goes from vertical to horizontal angle at ratio t, then back to vertical at ratio s; h is in
// radians. With v 60, t 0.5625 and s 0.4615385, tan(30°) = 0.577 becomes 0.325, then 0.704, giving
// about 70.3 degrees. Equal ratios return v.
float CameraInstaller::AdaptedValue(float v, float t, float s) {
    const float h = 2.0f * std::atan(std::tan(v * kDeg2Rad * 0.5f) * t);
    return 2.0f * std::atan(std::tan(h * 0.5f) / s) * kRad2Deg;
}

void CameraInstaller::onFirstRun() {
    if (!scaleFOV) return;
    fovDictionary.clear();
    std::vector<engine::Camera*> list;
    if (allCameras) {
        list = world().findAll<engine::Camera>();
    } else {
        for (auto& ref : cameras)
            if (engine::Camera* c = ref.get()) list.push_back(c);
    }
    for (engine::Camera* c : list) {
        // A camera listed twice in the authored list gets one entry.
        bool known = std::any_of(fovDictionary.begin(), fovDictionary.end(), [&](auto& e) { return e.first.get() == c; });
        if (!known) fovDictionary.emplace_back(engine::Ref<engine::Camera>(c), valueOf(*c));
    }
    Resize();
}

void CameraInstaller::Resize() {
    if (!scaleFOV) {
        engine::log::info("Resize is disabled in Installer's settings");
        return;
    }
    const int width = world().screen().width();
    const int height = world().screen().height();
    // Cast before dividing: as integers, 1080 / 1920 would be 0.
    const float s = static_cast<float>(width) / static_cast<float>(height);
    float t = targetResolution.x / targetResolution.y;
    // Limits the target ratio, not the screen's. The inner max keeps the upper bound from falling
    // below the lower one, which std::clamp does not allow.
    if (clampAspectRatio) t = std::clamp(t, screenRatioClamp.x, std::max(screenRatioClamp.x, screenRatioClamp.y));
    engine::log::info(engine::formatText("Current screen size is {0}x{1}. Aspect ratio is {2}",
                                         {std::to_string(width), std::to_string(height), formatFloat(s)}));
    for (auto& [ref, v] : fovDictionary) {
        engine::Camera* c = ref.get();
        if (!c) continue;
        const float value = AdaptedValue(v, t, s);
        if (c->orthographic)
            c->orthographicSize = value;
        else
            c->fieldOfView = value;
    }
}

void CameraInstaller::AddCamera(engine::Camera& camera, bool autoResize) {
    if (!scaleFOV) return;
    for (auto& e : fovDictionary)
        if (e.first.get() == &camera) {
            // Keeps the value stored first and skips the resize, even with autoResize on.
            engine::log::info("Camera was already added");
            return;
        }
    fovDictionary.emplace_back(engine::Ref<engine::Camera>(&camera), valueOf(camera));
    if (autoResize) Resize();
}

} // namespace Vantrel
