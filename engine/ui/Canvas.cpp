/*
 * Keeps an enabled canvas in the world's live list, from which the UI layout collects its
 * canvases, and works out the screen-space scale.
 */
#include "engine/ui/Canvas.h"

#include "engine/World.h"

#include <algorithm>
#include <cmath>

namespace engine {

void Canvas::bind(ClassBuilder<Canvas>& c) {
    c.field("mode", &Canvas::mode);
    c.field("referenceResolution", &Canvas::referenceResolution);
    c.field("matchWidthOrHeight", &Canvas::matchWidthOrHeight);
    c.field("fitInside", &Canvas::fitInside);
    c.field("sortOrder", &Canvas::sortOrder);
    c.field("size", &Canvas::size);
}

Canvas::~Canvas() { leaveLiveList(); }
void Canvas::onEnabled() {
    auto& list = world().live<Canvas>();
    list.add(this);
    listed_ = true;
    enableSerial_ = list.entries().back().serial;
}
void Canvas::onDisabled() {
    leaveLiveList();
    visible_ = false;
}
void Canvas::onDestroyed() { leaveLiveList(); }
void Canvas::leaveLiveList() {
    // The flag lets disabling, destruction and the destructor each call this, while the list is
    // touched only once per enabling.
    if (listed_) world().live<Canvas>().remove(this);
    listed_ = false;
}

float Canvas::scaleFor(int width, int height) const {
    if (width <= 0 || height <= 0 || referenceResolution.x <= 0 || referenceResolution.y <= 0) return 1;
    float byWidth = static_cast<float>(width) / referenceResolution.x;
    float byHeight = static_cast<float>(height) / referenceResolution.y;
    float m = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
    // The blend is geometric: ratios 2 and 0.5 at m = 0.5 give exp(0) = 1, where a linear blend
    // would give 1.25.
    float scale = m <= 0 ? byWidth : m >= 1 ? byHeight : std::exp(std::log(byWidth) + (std::log(byHeight) - std::log(byWidth)) * m);
    return fitInside ? std::min(scale, byHeight) : scale;
}

} // namespace engine
