/*
 * Turns a level counted from zero into the text of the result label.
 */
#include "framework/demo/DemoResultUI.h"

#include <string>

namespace Vantrel {

void DemoResultUI::bind(engine::ClassBuilder<DemoResultUI>& c) { c.field("levelText", &DemoResultUI::levelText); }

void DemoResultUI::ShowLevel(int level) {
    // Widened before adding 1, so the largest int cannot overflow; without a label nothing is
    // written.
    if (engine::Text* label = levelText.get()) label->text = "Level " + std::to_string(static_cast<long long>(level) + 1);
}

} // namespace Vantrel
