#pragma once

namespace engine {

// Each engine layer registers its classes and enumerations here; registerEngineTypes calls all.
void registerCoreTypes();
void registerPhysicsTypes();
void registerInputTypes();
void registerRenderTypes();
void registerUiTypes();
void registerCameraTypes();
void registerAnimationTypes();
void registerAudioTypes();

/// Registers every class of the engine layer (idempotent).
void registerEngineTypes();

} // namespace engine
