#pragma once
// Removes its scene object `Timer` seconds of game time after it first runs (0: at the end of
// that frame; +infinity: never).

#include "engine/Component.h"

namespace ironroad {

class AutoDestroy : public engine::Component {
    IRONROAD_CLASS(AutoDestroy, engine::Component)
public:
    static void bind(engine::ClassBuilder<AutoDestroy>& c);

    float Timer = 1; ///< seconds; below 0 or not a number counts as 0

protected:
    void onFirstRun() override;
};

} // namespace ironroad
