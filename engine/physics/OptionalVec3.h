#pragma once
// A vector that may be left unset: authored as [x, y, z] (set) or null / absent (unset).

#include "engine/FieldCodec.h"
#include "engine/Math.h"

namespace engine {

struct OptionalVec3 {
    Vec3 value{0, 0, 0};
    bool set = false;
    friend bool operator==(const OptionalVec3&, const OptionalVec3&) = default;
};

template <> struct FieldCodec<OptionalVec3> {
    static std::string typeName() { return "vec3 or null"; }
    static void read(OptionalVec3& out, const nlohmann::json& v, LoadContext& ctx) {
        if (v.is_null()) {
            out = {};
            return;
        }
        float f[3] = {0, 0, 0};
        detail::readFloats(v, ctx, f, 3, 3, "an array of 3 numbers or null");
        out.value = Vec3(f[0], f[1], f[2]);
        out.set = true;
    }
    static void copy(OptionalVec3& d, const OptionalVec3& s, CloneContext&) { d = s; }
};

} // namespace engine
