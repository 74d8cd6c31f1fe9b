/*
 * Switches a screen's panel and two lists of other objects on and off; the panel is settled once
 * at creation, and Open and Close then share it. Neither call remembers what was active before, so
 * Close does not undo Open: each applies its own list.
 */
#include "framework/ui/UIScreen.h"

#include "engine/Log.h"
#include "engine/SceneObject.h"

namespace Vantrel {

void UIScreen::bind(engine::ClassBuilder<UIScreen>& c) {
    c.field("type", &UIScreen::type);
    c.field("getScreenFromChild", &UIScreen::getScreenFromChild);
    c.field("screen", &UIScreen::screen);
    c.field("useBackground", &UIScreen::useBackground);
    c.field("backgroundColor", &UIScreen::backgroundColor);
    c.field("backgroundSprite", &UIScreen::backgroundSprite);
    c.field("hideElementsOnOpen", &UIScreen::hideElementsOnOpen);
    c.field("showElementsOnHide", &UIScreen::showElementsOnHide);
    c.field("elementsToHideOnOpen", &UIScreen::elementsToHideOnOpen);
    c.field("elementsToShowOnHide", &UIScreen::elementsToShowOnHide);
    c.method("Open", &UIScreen::Open);
    c.method("Close", &UIScreen::Close);
    c.method("Refresh", &UIScreen::Refresh);
}

void UIScreen::onCreated() {
    if (!getScreenFromChild) return;
    if (transform().childCount() == 0) {
        engine::log::warning(
            engine::formatText("{0} on '{1}': getScreenFromChild is on but the object has no child; the panel stays as authored",
                               {classInfo().name(), object().path()}));
        return;
    }
    // Replaces any authored panel. Only the first child counts, so reordering the children changes
    // the panel.
    screen = transform().child(0).object().ref();
}

void UIScreen::Open() {
    // The panel comes last, so an object that is also in this list ends up shown.
    for (const auto& element : elementsToHideOnOpen)
        if (engine::SceneObject* o = element.get()) o->setActive(false);
    if (engine::SceneObject* panel = screen.get()) panel->setActive(true);
}

void UIScreen::Close() {
    // Same order as in Open: a panel that is also listed here ends up hidden.
    for (const auto& element : elementsToShowOnHide)
        if (engine::SceneObject* o = element.get()) o->setActive(true);
    if (engine::SceneObject* panel = screen.get()) panel->setActive(false);
}

} // namespace Vantrel
