#include "app/Types.h"

#include "engine/EngineTypes.h"

// Layers join as they are written; each guard keeps the build going while a layer is missing.
#if __has_include("framework/FrameworkTypes.h")
#include "framework/FrameworkTypes.h"
#define IRONROAD_HAS_FRAMEWORK 1
#endif
#if __has_include("framework/pooling/PoolingTypes.h")
#include "framework/pooling/PoolingTypes.h"
#define IRONROAD_HAS_POOLING 1
#endif
#if __has_include("analytics/AnalyticsTypes.h")
#include "analytics/AnalyticsTypes.h"
#define IRONROAD_HAS_ANALYTICS 1
#endif
#if __has_include("util/UtilTypes.h")
#include "util/UtilTypes.h"
#define IRONROAD_HAS_UTIL 1
#endif
#if __has_include("extras/ExtrasTypes.h")
#include "extras/ExtrasTypes.h"
#define IRONROAD_HAS_EXTRAS 1
#endif
#if __has_include("game/GameTypes.h")
#include "game/GameTypes.h"
#define IRONROAD_HAS_GAME 1
#endif

namespace ironroad {

void registerAllTypes() {
    engine::registerEngineTypes();
#ifdef IRONROAD_HAS_FRAMEWORK
    Vantrel::registerFrameworkTypes();
#endif
#ifdef IRONROAD_HAS_POOLING
    Vantrel::registerPoolingAndUtilityTypes();
#endif
#ifdef IRONROAD_HAS_ANALYTICS
    Tessavo::registerAnalyticsTypes();
#endif
#ifdef IRONROAD_HAS_UTIL
    ironroad::registerUtilTypes();
#endif
#ifdef IRONROAD_HAS_EXTRAS
    ironroad::registerExtrasTypes();
#endif
#ifdef IRONROAD_HAS_GAME
    ironroad::registerGameTypes();
#endif
}

} // namespace ironroad
