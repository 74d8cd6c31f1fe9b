#pragma once
// The framework's checks, each in its own file; FrameworkValidators.cpp lists them.

namespace engine {
class SceneCheck;
}

namespace Vantrel::validation {

void checkInstallers(engine::SceneCheck& scene);
void checkStateKeys(engine::SceneCheck& scene);
void checkSystemPlacement(engine::SceneCheck& scene);
void checkStateNames(engine::SceneCheck& scene);
void checkBootstrap(engine::SceneCheck& scene);
void checkScreens(engine::SceneCheck& scene);

} // namespace Vantrel::validation
