#pragma once
// The setup object of one state: its settings, authored in the scene and read-only at run time.
// The state's systems are the components of its direct children (see GameStateInstaller).

#include "engine/Component.h"
#include "framework/EGamestate.h"

#include <vector>

namespace Vantrel {

class GameStateSetuper : public engine::Component {
    IRONROAD_CLASS(GameStateSetuper, engine::Component)
public:
    static void bind(engine::ClassBuilder<GameStateSetuper>& c);

    EGamestate Type() const { return type; }
    bool IsRestarting() const { return isRestarting; }
    bool UseAdditionalScreens() const { return useAdditionalScreens; }
    bool UseAdditionalStates() const { return useAdditionalStates; }
    /// The keys this state may change to; empty: no change out of it.
    const std::vector<EGamestate>& AllowedTransitions() const { return allowedTransitions; }
    /// Sub-states entered and run before this one, in order (when UseAdditionalStates).
    const std::vector<EGamestate>& AdditionalStatesInTheBegining() const { return additionalStatesInTheBegining; }
    /// Sub-states entered and run after this one, in order (when UseAdditionalStates).
    const std::vector<EGamestate>& AdditionalStatesInTheEnd() const { return additionalStatesInTheEnd; }
    /// Screens opened beside the state's own (when UseAdditionalScreens).
    const std::vector<EGamestate>& AdditionalScreens() const { return additionalScreens; }

private:
    EGamestate type{};
    bool isRestarting = false;
    bool useAdditionalScreens = false;
    bool useAdditionalStates = false;
    std::vector<EGamestate> allowedTransitions;
    std::vector<EGamestate> additionalStatesInTheBegining;
    std::vector<EGamestate> additionalStatesInTheEnd;
    std::vector<EGamestate> additionalScreens;
};

} // namespace Vantrel
