/*
 * Registers the analytics package's classes and the progression enumeration with the engine in one
 * pass, keeping no state of its own.
 */
#include "analytics/AnalyticsTypes.h"

#include "analytics/GAComponent.h"
#include "analytics/Settings.h"
#include "analytics/SettingsData.h"
#include "analytics/TessavoBehaviour.h"
#include "engine/Enum.h"

namespace Tessavo {

void registerAnalyticsTypes() {
    // A record that another one holds as a field is registered before its holder:
    // StatsParamsStruct before DataStruct, and DataStruct and ErrorDataStruct before SettingsData.
    engine::registerClass<VersionStruct>();
    engine::registerClass<VersionsStruct>();
    engine::registerClass<Settings>();
    engine::registerClass<ErrorDataStruct>();
    engine::registerClass<StatsParamsStruct>();
    engine::registerClass<DataStruct>();
    engine::registerClass<SettingsData>();
    engine::registerClass<TessavoBehaviour>();
    engine::registerClass<ironroad::GAComponent>();
    // These texts are capitalised, while progressionStatusName gives lower-case ones for URLs and
    // JSON lines, so the two sets are not interchangeable.
    engine::registerEnum<ironroad::GAProgressionStatus>("GAProgressionStatus", {{"Undefined", ironroad::GAProgressionStatus::Undefined},
                                                                                {"Start", ironroad::GAProgressionStatus::Start},
                                                                                {"Complete", ironroad::GAProgressionStatus::Complete},
                                                                                {"Fail", ironroad::GAProgressionStatus::Fail}});
}

} // namespace Tessavo
