#pragma once

#include "engine/ClassRegistry.h"

#include <string>

namespace Tessavo {

/// A supported version range. Carried with the settings, never read by the package.
struct VersionStruct : engine::Object {
    IRONROAD_CLASS(VersionStruct, engine::Object)
public:
    static void bind(engine::ClassBuilder<VersionStruct>& c) {
        c.field("min", &VersionStruct::min);
        c.field("max", &VersionStruct::max);
        c.field("recommended", &VersionStruct::recommended);
    }
    std::string min;
    std::string max;
    std::string recommended;
};

} // namespace Tessavo
