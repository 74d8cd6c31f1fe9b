/*
 * Clamps a value between two bounds and turns it into a fill fraction, which either moves a fill
 * image's right anchor or sizes a rectangle painted here. The setters clamp first and then push
 * the fraction to the image; the UI module's layout pushes it again, so a minimumFill changed
 * directly is picked up too.
 */
#include "engine/ui/Slider.h"

#include "engine/ui/Image.h"

#include <algorithm>
#include <cmath>

namespace engine {

void Slider::bind(ClassBuilder<Slider>& c) {
    c.field("minValue", &Slider::min_);
    c.field("maxValue", &Slider::max_);
    c.field("value", &Slider::value_);
    c.field("fill", &Slider::fill);
    c.field("fillColor", &Slider::fillColor);
    c.field("backgroundColor", &Slider::backgroundColor);
    c.field("minimumFill", &Slider::minimumFill);
}

void Slider::onFirstRun() {
    // Authored bounds may be reversed or the value outside them: settle them once.
    if (max_ < min_) std::swap(min_, max_);
    value_ = value();
    syncFill();
}

float Slider::value() const {
    if (std::isnan(value_)) return min_;
    // Ordering the bounds here keeps std::clamp valid while authored bounds are still reversed,
    // before onFirstRun swaps them.
    return std::clamp(value_, std::min(min_, max_), std::max(min_, max_));
}

float Slider::normalizedValue() const {
    float range = max_ - min_;
    if (!(range > 0)) return 0;
    return std::clamp((value() - min_) / range, 0.0f, 1.0f);
}

float Slider::shownFill() const {
    const float n = normalizedValue();
    if (!(value() > min_)) return n;
    // With bounds 0..100, value 1 and minimumFill 0.05 this gives 0.05, while value 0 has already
    // returned 0.
    return std::max(n, std::clamp(minimumFill, 0.0f, 1.0f));
}

void Slider::setValue(float v) {
    value_ = std::isnan(v) ? min_ : v;
    value_ = value();
    syncFill();
}

void Slider::setMinValue(float v) {
    if (std::isnan(v)) return;
    min_ = v;
    if (max_ < min_) max_ = min_;
    value_ = value();
    syncFill();
}

void Slider::setMaxValue(float v) {
    if (std::isnan(v)) return;
    max_ = v;
    if (min_ > max_) min_ = max_;
    value_ = value();
    syncFill();
}

void Slider::syncFill() {
    if (Image* f = fill.get()) {
        float left = std::clamp(f->anchorMin.x, 0.0f, 1.0f);
        // Left anchor 0.2 with shownFill 0.5 puts the right anchor at 0.6.
        f->anchorMax.x = left + (1.0f - left) * shownFill();
    }
}

void Slider::paint(UiPainter& painter) const {
    const UiRect& r = screenRect();
    Color back = displayColor(backgroundColor), front = displayColor(fillColor);
    if (back.a > 0) painter.fillRect(r, back);
    // The fill image is a widget with its own paint, so drawing fillColor too would show the fill
    // twice.
    if (fill.alive()) return;
    float n = shownFill();
    if (n > 0 && front.a > 0) painter.fillRect({r.x, r.y, r.width * n, r.height}, front);
}

} // namespace engine
