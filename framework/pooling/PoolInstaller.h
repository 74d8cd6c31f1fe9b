#pragma once
// Fills the pools at scene start (first run, run order 10) when pooling is on: every Pool asset
// under resources/<loadingPath>/ goes to PoolingSystem::Init with baseCapacity. When created it
// registers PoolingSystem::Clear as Bootstrap's pools-clear hook, so GameRestart empties them.

#include "engine/Component.h"

#include <string>

namespace Vantrel {

class PoolInstaller : public engine::Component {
    IRONROAD_CLASS(PoolInstaller, engine::Component)
public:
    static void bind(engine::ClassBuilder<PoolInstaller>& c);

    bool usePooling = false;
    int baseCapacity = 0; ///< 0 or less keeps PoolingSystem's default
    std::string loadingPath = "Pooling";

protected:
    void onCreated() override;
    void onFirstRun() override;
};

} // namespace Vantrel
