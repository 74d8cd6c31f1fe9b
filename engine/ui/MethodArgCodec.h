#pragma once
// Makes engine::MethodArg (the argument of a method called by name) authorable: a JSON
// boolean, whole number, number or string; null or absent for no argument.

#include "engine/ClassRegistry.h"
#include "engine/FieldCodec.h"

namespace engine {

template <> struct FieldCodec<MethodArg> {
    static std::string typeName() { return "argument"; }
    static void read(MethodArg& out, const nlohmann::json& v, LoadContext& ctx) {
        if (v.is_null())
            out = std::monostate{};
        else if (v.is_boolean())
            out = v.get<bool>();
        else if (v.is_number_integer() && v.get<long long>() >= std::numeric_limits<int>::min() &&
                 v.get<long long>() <= std::numeric_limits<int>::max())
            out = static_cast<int>(v.get<long long>());
        else if (v.is_number())
            out = static_cast<float>(v.get<double>());
        else if (v.is_string())
            out = v.get<std::string>();
        else
            ctx.fail("a boolean, a number, a string or null");
    }
    static void copy(MethodArg& d, const MethodArg& s, CloneContext&) { d = s; }
};

} // namespace engine
