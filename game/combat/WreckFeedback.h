#pragma once
// What a player sees when an enemy is wrecked: a burst at the wreck, a white flash over the
// screen and a short shake of the fighting camera. One in the scene, on an object that stays
// active through the end of the level (the flash image's), so its routines outlive the fight.

#include "engine/Assets.h"
#include "engine/Component.h"
#include "engine/Routine.h"
#include "engine/ui/Image.h"

#include <memory>

namespace ironroad {

class WreckFeedback : public engine::Component {
    IRONROAD_CLASS(WreckFeedback, engine::Component)
public:
    static void bind(engine::ClassBuilder<WreckFeedback>& c);

    /// Plays the burst at `where` and the shake; the flash only for the wreck that wins the
    /// level, so a crowd of little enemies does not blink the screen.
    void Play(engine::Vec3 where, bool winning);

    std::shared_ptr<const engine::Template> effectWreck; ///< the burst; removed after effectSeconds
    engine::Ref<engine::Image> flash;                    ///< full-screen image, authored transparent
    float effectSeconds = 3;
    float flashAlpha = 0.8f;
    float flashSeconds = 0.35f;
    float shakeGain = 2.5f; ///< amplitude gain added to the fighting camera's noise at the start
    float shakeSeconds = 0.6f;

private:
    engine::Routine fadeFlash();
    engine::Routine shake();
};

} // namespace ironroad
