#pragma once
// A UI text label: one or more lines ('\n' breaks) drawn by the painter's font, sized in
// reference pixels (scaled with the canvas), aligned inside the widget's rectangle.

#include "engine/Color.h"
#include "engine/ui/Widget.h"

#include <string>

namespace engine {

enum class VerticalAlign { Top, Middle, Bottom };

class Text : public Widget {
    IRONROAD_CLASS(Text, Widget)
public:
    static void bind(ClassBuilder<Text>& c);

    std::string text;
    float fontSize = 40; ///< height of a line in reference pixels
    Color color{1, 1, 1, 1};
    TextAlign alignment = TextAlign::Center;
    VerticalAlign verticalAlignment = VerticalAlign::Middle;
    float lineSpacing = 1.2f; ///< distance between line tops, in font sizes

    /// Screen pixel size of the font in the last layout.
    float pixelSize() const { return fontSize * layoutScale(); }

    void paint(UiPainter& painter) const override;
};

} // namespace engine
