/*
 * Finds the scene's UIScreen components when created and files them in two tables, one by game
 * state and one by concrete class. Opening, closing and looking up a screen by state all go
 * through the first table. OpenScreen also sets up the shared background image from the screen it
 * opens. The preview methods bypass the tables and search the world directly, so they do not
 * depend on onCreated having run.
 */
#include "framework/ui/UIManager.h"

#include "engine/Log.h"
#include "engine/SceneObject.h"
#include "engine/World.h"

namespace Vantrel {

void UIManager::bind(engine::ClassBuilder<UIManager>& c) {
    c.field("backgroundScreen", &UIManager::backgroundScreen);
    c.field("previewScreen", &UIManager::previewScreen);
    c.method("ShowPreview", &UIManager::ShowPreview);
    c.method("HidePreview", &UIManager::HidePreview);
}

void UIManager::onCreated() {
    // Starts from empty tables, so that entries from an earlier fill are not taken for duplicates.
    stateScreens.clear();
    uiScreens.clear();
    for (UIScreen* screen : world().findAll<UIScreen>()) {
        bool taken = false;
        for (auto& [type, known] : stateScreens) {
            if (type != screen->type) continue;
            taken = true;
            engine::log::error(
                engine::formatText("UIManager: the screen on '{0}' is left out: '{1}' is already the screen of state {2}",
                                   {screen->object().path(), known ? known->object().path() : std::string("?"), to_string(type)}));
            break;
        }
        // The first screen found for a state wins. A second one is left out of both tables, so it
        // is not subscribed and OpenScreen neither opens nor closes it.
        if (!taken) stateScreens.emplace_back(screen->type, screen->ref<UIScreen>());
    }
    for (auto& [type, ref] : stateScreens) {
        UIScreen* screen = ref.get();
        // A plain UIScreen has no class of its own to be found by; it is reached by state alone.
        if (&screen->classInfo() == &UIScreen::staticClass()) continue;
        // Applied to the object, not the pointer, typeid yields the derived class.
        std::type_index cls(typeid(*screen));
        bool taken = false;
        for (auto& [known, other] : uiScreens) {
            if (known != cls) continue;
            taken = true;
            engine::log::error(engine::formatText(
                "UIManager: the screen on '{0}' cannot be found by its class {1}: '{2}' already is one",
                {screen->object().path(), screen->classInfo().name(), other ? other->object().path() : std::string("?")}));
            break;
        }
        if (!taken) uiScreens.emplace_back(cls, ref);
    }
    // Runs once both tables are complete, so a screen that subscribes does not meet a half-filled
    // manager.
    for (auto& [type, ref] : stateScreens)
        if (UIScreen* screen = ref.get()) screen->Subscribe();
    background = backgroundScreen;
    if (!background)
        engine::log::error(engine::formatText("UIManager on '{0}': field 'backgroundScreen' is not set; screens open without a background",
                                              {object().path()}));
}

// Closes every registered screen before it looks for the new one. For a state without a screen,
// everything therefore ends up closed and the background stays as it was.
void UIManager::OpenScreen(EGamestate type) {
    for (std::size_t i = 0; i < stateScreens.size(); ++i)
        if (UIScreen* screen = stateScreens[i].second.get()) screen->Close();
    UIScreen* screen = GetUIScreen(type);
    if (!screen) return;
    screen->Open();
    if (engine::Image* image = background.get()) {
        image->object().setActive(screen->UseBackground());
        ChangeBackground(screen->BackgroundSprite(), screen->BackgroundColor());
    }
}

// Leaves the other screens open and the background untouched, unlike OpenScreen.
void UIManager::OpenScreenAdditionaly(EGamestate type) {
    if (UIScreen* screen = GetUIScreen(type)) {
        screen->Open();
        return;
    }
    engine::log::warning("UIManager.OpenScreenAdditionaly: no screen is registered for state " + to_string(type));
}

void UIManager::CloseScreen(EGamestate type) {
    if (UIScreen* screen = GetUIScreen(type)) {
        screen->Close();
        return;
    }
    engine::log::warning("UIManager.CloseScreen: no screen is registered for state " + to_string(type));
}

// Gives null for a state without an entry and also when the entry's Ref no longer leads to a
// screen.
UIScreen* UIManager::GetUIScreen(EGamestate type) {
    for (auto& [key, screen] : stateScreens)
        if (key == type) return screen.get();
    return nullptr;
}

void UIManager::ChangeBackground(const std::shared_ptr<engine::Texture>& sprite) { ChangeBackground(sprite, engine::Color{1, 1, 1, 1}); }

void UIManager::ChangeBackground(const std::shared_ptr<engine::Texture>& sprite, const engine::Color& color) {
    engine::Image* image = background.get();
    if (!image) return;
    image->picture = sprite;
    image->color = color;
}

// Forgets the screens and the background without closing or hiding them.
void UIManager::ResetTables() {
    stateScreens.clear();
    uiScreens.clear();
    background.reset();
}

void UIManager::ShowPreview() {
    std::vector<UIScreen*> screens = world().findAll<UIScreen>(true);
    UIScreen* preview = nullptr;
    // Takes the first match only, as onCreated does for a state with several screens.
    for (UIScreen* s : screens)
        if (!preview && s->type == previewScreen) preview = s;
    // The preview screen is in this list too, so it must be opened after the loop.
    for (UIScreen* s : screens) s->Close();
    if (preview) preview->Open();
}

void UIManager::HidePreview() {
    for (UIScreen* s : world().findAll<UIScreen>(true)) s->Close();
}

} // namespace Vantrel
