#pragma once
// A one-shot device vibration on request: bind TapVibrate to a button or call it from code.
// It does nothing by itself.

#include "engine/Component.h"

namespace ironroad {

class VibrationEX : public engine::Component {
    IRONROAD_CLASS(VibrationEX, engine::Component)
public:
    static void bind(engine::ClassBuilder<VibrationEX>& c);

    /// One vibration through the device's basic vibrate call (engine::Haptics::vibrate).
    void TapVibrate();
};

} // namespace ironroad
