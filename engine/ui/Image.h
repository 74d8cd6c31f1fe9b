#pragma once
// A UI image: a rectangle filled with a colour, or a picture tinted by the colour.

#include "engine/render/Texture.h"
#include "engine/ui/Widget.h"

#include <memory>

namespace engine {

class Image : public Widget {
    IRONROAD_CLASS(Image, Widget)
public:
    static void bind(ClassBuilder<Image>& c);

    Color color{1, 1, 1, 1};
    std::shared_ptr<Texture> picture; ///< null: a plain coloured rectangle

    void paint(UiPainter& painter) const override;
};

} // namespace engine
