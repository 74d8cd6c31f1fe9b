#pragma once
// The record of a settings answer from the collecting service. Nothing in the game fetches one:
// the stored Settings resource is the only source of settings at run time.

#include "analytics/DataStruct.h"
#include "analytics/ErrorDataStruct.h"

#include <string>

namespace Tessavo {

struct SettingsData : engine::Object {
    IRONROAD_CLASS(SettingsData, engine::Object)
public:
    static void bind(engine::ClassBuilder<SettingsData>& c) {
        c.field("success", &SettingsData::success);
        c.field("data", &SettingsData::data);
        c.field("errorCode", &SettingsData::errorCode);
        c.field("errorData", &SettingsData::errorData);
    }
    std::string success;
    DataStruct data;
    std::string errorCode;
    ErrorDataStruct errorData;

    /// True exactly when `success` is "true" (case-sensitive).
    bool RequestSucceeded() const { return success == "true"; }
};

} // namespace Tessavo
