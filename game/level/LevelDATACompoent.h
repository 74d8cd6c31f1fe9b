#pragma once
// A level layout's enemy settings: the main enemy's and the little enemies' health, and whether
// the main enemy lobs shells. Hands them to each enemy as it spawns. Also the layout's par times,
// which turn a victory's time into stars (LevelStars).

#include "engine/Component.h"
#include "engine/SignalHub.h"

#include <vector>

namespace ironroad {

class LevelDATACompoent : public engine::Component {
    IRONROAD_CLASS(LevelDATACompoent, engine::Component)
public:
    static void bind(engine::ClassBuilder<LevelDATACompoent>& c);

    /// Listener of SpawnCharactersSignal: sets the new enemy's health.
    void SpawnEnemysChange(engine::SceneObject& character);

    float healthMainEnemy = 100;
    bool isSpawnLittleEnemy = false;
    float healthLittleEnemy = 30;
    int countEnemys = 0;
    /// Seconds: a victory within parTimes[0] earns three stars, within parTimes[1] two, any
    /// other one.
    std::vector<float> parTimes;

protected:
    void onFirstRun() override;
    void onDestroyed() override;

private:
    engine::ListenerId listener_;
};

} // namespace ironroad
