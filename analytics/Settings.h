#pragma once
// The package's configuration: resources/Settings.json, {"class": "Settings", fields...}.
// Only Url and AppId are read; the other fields are carried for the collecting service's tools.

#include "analytics/VersionsStruct.h"
#include "engine/Assets.h"

#include <memory>
#include <string>

namespace Tessavo {

class Settings : public engine::Resource {
    IRONROAD_CLASS(Settings, engine::Resource)
public:
    /// Name of the resource that holds the settings.
    static constexpr const char* SettingsAssetName = "Settings";

    static void bind(engine::ClassBuilder<Settings>& c) {
        c.field("SocialAppId", &Settings::SocialAppId);
        c.field("AppId", &Settings::AppId);
        c.field("ApiKey", &Settings::ApiKey);
        c.field("Url", &Settings::Url);
        c.field("ConfigUrl", &Settings::ConfigUrl);
        c.field("Versions", &Settings::Versions);
    }

    std::string SocialAppId; ///< the social network's identifier of the application (carried)
    std::string AppId;       ///< the application at the collecting service: a path piece of every request
    std::string ApiKey;      ///< carried, never read or logged
    std::string Url;         ///< base URL of the collecting service, ending with "/"
    std::string ConfigUrl;   ///< carried
    VersionsStruct Versions; ///< carried

    /// A fresh copy of the stored record "Settings" of the running world's assets, or null when
    /// there is no world or the record is missing or unreadable (one error line says why).
    static std::shared_ptr<Settings> Get();
    static std::shared_ptr<Settings> Get(engine::Assets& assets);
};

} // namespace Tessavo
