/*
 * Fills the laid-out rectangle with the clamped colour and optional picture, skipping the painter
 * when fully transparent.
 */
#include "engine/ui/Image.h"

namespace engine {

void Image::bind(ClassBuilder<Image>& c) {
    c.field("color", &Image::color);
    c.field("picture", &Image::picture);
}

void Image::paint(UiPainter& painter) const {
    Color c = displayColor(color);
    if (c.a <= 0) return;
    painter.fillRect(screenRect(), c, picture.get());
}

} // namespace engine
