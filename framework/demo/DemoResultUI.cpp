#include "framework/demo/DemoResultUI.h"

#include "engine/ui/Image.h"

#include <algorithm>

namespace Vantrel {

void DemoResultUI::bind(engine::ClassBuilder<DemoResultUI>& c) {
    c.field("levelImage", &DemoResultUI::levelImage);
}

void DemoResultUI::ShowLevel(int level) {
    engine::Image* image = levelImage.get();
    if (!image) return;
    float shade = std::clamp(1.0f - 0.1f * static_cast<float>(level % 8), 0.2f, 1.0f);
    image->color = engine::Color{shade, shade * 0.8f, 0.2f, 1.0f};
}

} // namespace Vantrel
