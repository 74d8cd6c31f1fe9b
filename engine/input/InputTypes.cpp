/*
 * Registers the enumerations for key codes and haptic kinds, along with the terrain class, in a
 * single call.
 */
#include "engine/EngineTypes.h"

#include "engine/Enum.h"
#include "engine/input/Haptics.h"
#include "engine/input/KeyCode.h"
#include "engine/terrain/Terrain.h"

namespace engine {

// The two enumerations are filled differently: key names come from a loop over SDL's scancodes,
// haptic kinds from the list written out here, so a new HapticKind needs its own row to be
// registered by name.
void registerInputTypes() {
    registerKeyCodeNames();
    registerEnum<HapticKind>("HapticKind", {{"Selection", HapticKind::Selection},
                                            {"Success", HapticKind::Success},
                                            {"Warning", HapticKind::Warning},
                                            {"Failure", HapticKind::Failure},
                                            {"LightImpact", HapticKind::LightImpact},
                                            {"MediumImpact", HapticKind::MediumImpact},
                                            {"HeavyImpact", HapticKind::HeavyImpact},
                                            {"RigidImpact", HapticKind::RigidImpact},
                                            {"SoftImpact", HapticKind::SoftImpact},
                                            {"None", HapticKind::None}});
    // The terrain registers here too: it has no layer function of its own.
    registerClass<Terrain>();
}

} // namespace engine
