/*
 * Colours the first earned stars as lit and the rest as unlit, then shows or hides the badge;
 * unset references are skipped, and a count beyond the row lights it all.
 */
#include "game/level/StarsUI.h"

#include "engine/SceneObject.h"

namespace ironroad {

void StarsUI::bind(engine::ClassBuilder<StarsUI>& c) {
    c.field("stars", &StarsUI::stars);
    c.field("badge", &StarsUI::badge);
    c.field("litColor", &StarsUI::litColor);
    c.field("unlitColor", &StarsUI::unlitColor);
}

void StarsUI::Show(int earned, bool hasBadge) {
    for (std::size_t i = 0; i < stars.size(); ++i)
        if (engine::Image* star = stars[i].get()) star->color = static_cast<int>(i) < earned ? litColor : unlitColor;
    if (engine::SceneObject* b = badge.get()) b->setActive(hasBadge);
}

} // namespace ironroad
