#pragma once
// Base of every screen: a panel shown while its state is current. Opening hides the objects of
// elementsToHideOnOpen and shows the panel; closing shows the objects of elementsToShowOnHide
// and hides the panel. Screens are registered by the scene's UIManager when it is created.

#include "engine/Color.h"
#include "engine/Component.h"
#include "engine/render/Texture.h"
#include "framework/ui/IUIScreen.h"

#include <memory>
#include <vector>

namespace Vantrel {

class UIScreen : public engine::Component, public IUIScreen {
    IRONROAD_CLASS(UIScreen, engine::Component)
public:
    static void bind(engine::ClassBuilder<UIScreen>& c);

    EGamestate Type() const override { return type; }
    void Open() override;
    void Close() override;
    /// Does nothing here; screens with widgets to update override it.
    void Refresh() override {}
    /// Hook called once for every screen when the scene's UIManager registers it.
    virtual void Subscribe() {}

    bool UseBackground() const { return useBackground; }
    const engine::Color& BackgroundColor() const { return backgroundColor; }
    const std::shared_ptr<engine::Texture>& BackgroundSprite() const { return backgroundSprite; }
    /// The panel that opening shows and closing hides (absent when none is set).
    engine::SceneObject* Panel() const { return screen.get(); }

    // Authored.
    /// The state whose screen this is; the key it is registered under.
    EGamestate type{};
    /// The panel is the first child of this screen's object (found when it is created).
    bool getScreenFromChild = false;
    engine::Ref<engine::SceneObject> screen;
    /// Show the shared background while this is the state's screen.
    bool useBackground = false;
    engine::Color backgroundColor{1, 1, 1, 1};
    std::shared_ptr<engine::Texture> backgroundSprite;
    /// Authoring switches only: the lists below apply whatever they say.
    bool hideElementsOnOpen = false;
    bool showElementsOnHide = false;
    std::vector<engine::Ref<engine::SceneObject>> elementsToHideOnOpen;
    std::vector<engine::Ref<engine::SceneObject>> elementsToShowOnHide;

protected:
    void onCreated() override;
};

} // namespace Vantrel
