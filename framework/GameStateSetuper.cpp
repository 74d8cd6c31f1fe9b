/*
 * Registers the settings of a state's setup object, private members that GameStateInstaller reads
 * through the getters when it builds the states.
 */
#include "framework/GameStateSetuper.h"

namespace Vantrel {

void GameStateSetuper::bind(engine::ClassBuilder<GameStateSetuper>& c) {
    using engine::Access;
    c.field("type", &GameStateSetuper::type, Access::Private);
    c.field("isRestarting", &GameStateSetuper::isRestarting, Access::Private);
    c.field("useAdditionalScreens", &GameStateSetuper::useAdditionalScreens, Access::Private);
    // While this is off the installer passes over both sub-state lists, so their keys are not even
    // checked against the installed states.
    c.field("useAdditionalStates", &GameStateSetuper::useAdditionalStates, Access::Private);
    c.field("allowedTransitions", &GameStateSetuper::allowedTransitions, Access::Private);
    c.field("additionalStatesInTheBegining", &GameStateSetuper::additionalStatesInTheBegining, Access::Private);
    c.field("additionalStatesInTheEnd", &GameStateSetuper::additionalStatesInTheEnd, Access::Private);
    c.field("additionalScreens", &GameStateSetuper::additionalScreens, Access::Private);
}

} // namespace Vantrel
