/*
 * Passes each TapVibrate call on to the shared haptics object and keeps no state itself.
 */
#include "extras/VibrationEX.h"

#include "engine/input/Haptics.h"

namespace ironroad {

void VibrationEX::bind(engine::ClassBuilder<VibrationEX>& c) { c.method("TapVibrate", &VibrationEX::TapVibrate); }

void VibrationEX::TapVibrate() { engine::Haptics::shared().vibrate(); }

} // namespace ironroad
