#pragma once

#include "analytics/StatsParamsStruct.h"

namespace Tessavo {

/// The data part of a settings answer.
struct DataStruct : engine::Object {
    IRONROAD_CLASS(DataStruct, engine::Object)
public:
    static void bind(engine::ClassBuilder<DataStruct>& c) { c.field("StatsParams", &DataStruct::StatsParams); }
    StatsParamsStruct StatsParams;
};

} // namespace Tessavo
