/*
 * Calls the registration function of each layer in turn, engine first and game last, so that
 * callers need a single call and no knowledge of the layers.
 */
#include "app/Types.h"

#include "analytics/AnalyticsTypes.h"
#include "engine/EngineTypes.h"
#include "extras/ExtrasTypes.h"
#include "framework/FrameworkTypes.h"
#include "framework/pooling/PoolingTypes.h"
#include "game/GameTypes.h"
#include "util/UtilTypes.h"

namespace ironroad {

void registerAllTypes() {
    engine::registerEngineTypes();
    Vantrel::registerFrameworkTypes();
    Vantrel::registerPoolingAndUtilityTypes();
    Tessavo::registerAnalyticsTypes();
    ironroad::registerUtilTypes();
    ironroad::registerExtrasTypes();
    ironroad::registerGameTypes();
}

} // namespace ironroad
