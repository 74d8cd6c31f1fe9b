#pragma once
// A system that drives one screen of class T (derived from UIScreen). At its first run (run
// order 0, before any state is built or entered) `screen` is set to the registered screen of
// class T. A derived system that has its own onFirstRun calls GameSystemWithScreen<T>::onFirstRun().

#include "framework/GameSystem.h"
#include "framework/ui/UIManager.h"
#include "framework/ui/UIScreen.h"

#include <type_traits>

namespace Vantrel {

template <class T> class GameSystemWithScreen : public GameSystem {
    static_assert(std::is_base_of_v<UIScreen, T>, "GameSystemWithScreen needs a screen class derived from UIScreen");
    IRONROAD_CLASS_NAMED(GameSystemWithScreen, "GameSystemWithScreen<" + T::className() + ">", GameSystem)
public:
    static void bind(engine::ClassBuilder<GameSystemWithScreen>& c) {
        c.field("screen", &GameSystemWithScreen::screen, engine::Access::Protected);
    }
    ~GameSystemWithScreen() override = 0;

protected:
    void onFirstRun() override {
        screen = engine::Ref<T>(UIManager::GetUIScreen<T>());
        if (!screen)
            engine::log::error(
                engine::formatText("{0} on '{1}': no screen of class {2} is registered", {className(), object().path(), T::className()}));
    }

    engine::Ref<T> screen;
};

template <class T> GameSystemWithScreen<T>::~GameSystemWithScreen() = default;

} // namespace Vantrel
