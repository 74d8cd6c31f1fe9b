#pragma once
// The scene's screens: registers every screen when it is created (before any component of the
// scene first runs) in two class-wide tables, by state and by screen class, and offers the
// class-wide operations that open and close them and set the shared background image.
//
// The tables hold weak handles: after a scene load they read as absent until the new scene's
// UIManager rebuilds them. At most one screen per state and one per derived class: a second one
// is reported and left out.

#include "engine/Color.h"
#include "engine/Component.h"
#include "engine/render/Texture.h"
#include "engine/ui/Image.h"
#include "framework/EGamestate.h"
#include "framework/ui/UIScreen.h"

#include <memory>
#include <typeindex>
#include <utility>
#include <vector>

namespace Vantrel {

class UIManager : public engine::Component {
    IRONROAD_CLASS(UIManager, engine::Component)
public:
    static void bind(engine::ClassBuilder<UIManager>& c);

    // Authored.
    /// The shared background image; required.
    engine::Ref<engine::Image> backgroundScreen;
    /// The screen ShowPreview shows.
    EGamestate previewScreen{};

    // Class-wide tables, rebuilt when each scene's UIManager is created.
    /// Every screen of the scene by its `type`, in registration order.
    static inline std::vector<std::pair<EGamestate, engine::Ref<UIScreen>>> stateScreens;
    /// Every screen of a class derived from UIScreen (not UIScreen itself), by concrete class.
    static inline std::vector<std::pair<std::type_index, engine::Ref<UIScreen>>> uiScreens;
    /// backgroundScreen of the current scene's UIManager.
    static inline engine::Ref<engine::Image> background;

    /// Closes every registered screen, then opens `type`'s screen and sets the background from
    /// it (shown when its useBackground is on, hidden otherwise; picture and tint set either
    /// way). With no screen for `type` all screens stay closed and the background as it was.
    static void OpenScreen(EGamestate type);
    /// Opens `type`'s screen beside the open ones; the background is not touched.
    static void OpenScreenAdditionaly(EGamestate type);
    static void CloseScreen(EGamestate type);
    /// The screen registered for `type`, or null.
    static UIScreen* GetUIScreen(EGamestate type);
    /// The screen registered for the class T exactly, or null (a plain UIScreen is never found).
    template <class T> static T* GetUIScreen() {
        for (auto& [cls, screen] : uiScreens)
            if (cls == std::type_index(typeid(T))) return static_cast<T*>(screen.get());
        return nullptr;
    }
    /// Sets the background's picture and a white tint.
    static void ChangeBackground(const std::shared_ptr<engine::Texture>& sprite);
    static void ChangeBackground(const std::shared_ptr<engine::Texture>& sprite, const engine::Color& color);

    /// Empties the class-wide tables (tests start each case from nothing).
    static void ResetTables();

    // Authoring commands (editor buttons; the running game never calls them).
    /// Closes every screen of the scene and opens the first whose type is previewScreen.
    void ShowPreview();
    /// Closes every screen of the scene.
    void HidePreview();

protected:
    void onCreated() override;
};

} // namespace Vantrel
