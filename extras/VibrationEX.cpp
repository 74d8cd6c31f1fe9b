/*
 * Forwards a vibration request straight to the haptics of the component's world and keeps no
 * state.
 */
#include "extras/VibrationEX.h"

#include "engine/World.h"
#include "engine/input/Haptics.h"

namespace ironroad {

void VibrationEX::bind(engine::ClassBuilder<VibrationEX>& c) { c.method("TapVibrate", &VibrationEX::TapVibrate); }

void VibrationEX::TapVibrate() { engine::Haptics::of(world()).vibrate(); }

} // namespace ironroad
