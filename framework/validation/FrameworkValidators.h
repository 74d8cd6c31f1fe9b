#pragma once
// The framework's --validate checks, one per concern, for scenes with a GameStateInstaller:
// one installer, a game system only where a state runs it (a direct child of a state's setup
// object, first on its object, one per class), one setup object per state key, a setup object
// for every state the installer and the states name (the first state or start-up order, the
// allowed transitions, the sub-states; useArray with an empty order), a Bootstrap with its
// config, a UIManager with its background and one screen per state.

namespace engine {
class ValidatorList;
}

namespace Vantrel {

void addFrameworkValidators(engine::ValidatorList& list);

} // namespace Vantrel
