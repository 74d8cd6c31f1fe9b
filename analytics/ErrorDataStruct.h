#pragma once

#include "engine/ClassRegistry.h"

#include <string>

namespace Tessavo {

/// The error part of a settings answer.
struct ErrorDataStruct : engine::Object {
    IRONROAD_CLASS(ErrorDataStruct, engine::Object)
public:
    static void bind(engine::ClassBuilder<ErrorDataStruct>& c) {
        c.field("Key", &ErrorDataStruct::Key);
        c.field("Value", &ErrorDataStruct::Value);
    }
    std::string Key;
    std::string Value;
};

} // namespace Tessavo
