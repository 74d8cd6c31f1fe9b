#pragma once

#include "analytics/VersionStruct.h"

namespace Tessavo {

/// Version ranges of the engine, the social-network SDK and this package, in that order.
struct VersionsStruct : engine::Object {
    IRONROAD_CLASS(VersionsStruct, engine::Object)
public:
    static void bind(engine::ClassBuilder<VersionsStruct>& c) {
        c.field("Engine", &VersionsStruct::Engine);
        c.field("SocialSdk", &VersionsStruct::SocialSdk);
        c.field("TessavoSdk", &VersionsStruct::TessavoSdk);
    }
    VersionStruct Engine;
    VersionStruct SocialSdk;
    VersionStruct TessavoSdk;
};

} // namespace Tessavo
