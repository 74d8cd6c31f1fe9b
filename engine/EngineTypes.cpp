#include "engine/EngineTypes.h"

namespace engine {

void registerEngineTypes() {
    registerCoreTypes();
    registerPhysicsTypes();
    registerInputTypes();
    registerRenderTypes();
    registerUiTypes();
    registerCameraTypes();
    registerAnimationTypes();
    registerAudioTypes();
}

} // namespace engine

#include "engine/Screen.h"

namespace engine {
namespace {
int gScreenWidth = 540;
int gScreenHeight = 960;
} // namespace
int Screen::width() { return gScreenWidth; }
int Screen::height() { return gScreenHeight; }
void Screen::setSize(int w, int h) {
    if (w > 0 && h > 0) gScreenWidth = w, gScreenHeight = h;
}
} // namespace engine
