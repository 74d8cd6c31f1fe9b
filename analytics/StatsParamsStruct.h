/*
 * Groups the service's address, identifiers and version data as one nested record, which
 * DataStruct exposes under "StatsParams".
 */
#pragma once

#include "analytics/VersionsStruct.h"

#include <string>

namespace Tessavo {

/// The statistics parameters of a settings answer.
struct StatsParamsStruct : engine::Object {
    IRONROAD_CLASS(StatsParamsStruct, engine::Object)
public:
    static void bind(engine::ClassBuilder<StatsParamsStruct>& c) {
        // Each string is the field's external name, tied to a member pointer; renaming a member
        // leaves that name unchanged unless the string changes too.
        c.field("ApiKey", &StatsParamsStruct::ApiKey);
        c.field("AppId", &StatsParamsStruct::AppId);
        c.field("SocialAppId", &StatsParamsStruct::SocialAppId);
        c.field("Url", &StatsParamsStruct::Url);
        c.field("Versions", &StatsParamsStruct::Versions);
    }
    std::string ApiKey;
    std::string AppId;
    std::string SocialAppId;
    std::string Url;
    VersionsStruct Versions;
};

} // namespace Tessavo
