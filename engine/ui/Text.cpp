/*
 * Draws a label by splitting its text at newlines and handing the painter one line at a time,
 * after placing the whole block vertically in the widget's rectangle.
 */
#include "engine/ui/Text.h"

#include <string_view>

namespace engine {

void Text::bind(ClassBuilder<Text>& c) {
    c.field("text", &Text::text);
    c.field("fontSize", &Text::fontSize);
    c.field("color", &Text::color);
    c.field("alignment", &Text::alignment);
    c.field("verticalAlignment", &Text::verticalAlignment);
    c.field("lineSpacing", &Text::lineSpacing);
}

void Text::paint(UiPainter& painter) const {
    Color c = displayColor(color);
    if (text.empty() || c.a <= 0 || fontSize <= 0) return;
    const UiRect& r = screenRect();
    float px = pixelSize();
    float step = px * lineSpacing;
    std::string_view all(text);
    std::size_t lines = 1;
    for (char ch : all) lines += ch == '\n' ? 1 : 0;
    // The last line adds only its own height: three lines at 40 px with spacing 1.2 take 40 + 2 *
    // 48 = 136 px.
    float block = px + step * static_cast<float>(lines - 1);
    float y = r.y;
    if (verticalAlignment == VerticalAlign::Middle)
        y = r.y + (r.height - block) * 0.5f;
    else if (verticalAlignment == VerticalAlign::Bottom)
        y = r.y + r.height - block;
    std::size_t start = 0;
    // The last line sets start to size + 1, which ends the loop. Empty lines draw nothing but
    // still advance y.
    while (start <= all.size()) {
        std::size_t end = all.find('\n', start);
        if (end == std::string_view::npos) end = all.size();
        std::string_view line = all.substr(start, end - start);
        if (!line.empty()) painter.drawText({r.x, y, r.width, px}, line, px, c, alignment);
        y += step;
        start = end + 1;
    }
}

} // namespace engine
