/*
 * Holds the parts of the field codecs that need no template parameter. The readers check the
 * JSON's shape first and report a mismatch through LoadContext::fail, which throws, so code after
 * a failed check does not run. Records are handled field by field through their ClassInfo, whose
 * fields may lead back into these same functions.
 */
#include "engine/FieldCodec.h"

#include "engine/ClassRegistry.h"
#include "engine/Math.h"

namespace engine {

namespace detail {

std::string indexPart(std::size_t i) {
    std::string part = "[";
    part += std::to_string(i);
    part += ']';
    return part;
}

double readNumber(const nlohmann::json& v, LoadContext& ctx) {
    if (!v.is_number()) ctx.fail("a number");
    return v.get<double>();
}

long long readWhole(const nlohmann::json& v, LoadContext& ctx, long long lo, long long hi) {
    std::string expected = "a whole number from " + std::to_string(lo) + " to " + std::to_string(hi);
    long long value = 0;
    if (v.is_number_unsigned()) {
        auto u = v.get<unsigned long long>();
        // Compared while still unsigned: cast first, a value above the signed maximum would turn
        // negative and could pass a range with a negative lo.
        if (u > static_cast<unsigned long long>(std::numeric_limits<long long>::max())) ctx.fail(expected);
        value = static_cast<long long>(u);
    } else if (v.is_number_integer()) {
        value = v.get<long long>();
    } else if (v.is_number_float()) {
        // 3.0 is accepted as 3; 3.5 is not a whole number.
        double d = v.get<double>();
        if (!std::isfinite(d) || std::floor(d) != d || d < static_cast<double>(lo) || d > static_cast<double>(hi)) ctx.fail(expected);
        value = static_cast<long long>(d);
    } else {
        ctx.fail(expected);
    }
    // The integer branches have not been held against the range yet: 300 for a range of 0 to 255
    // is refused here.
    if (value < lo || value > hi) ctx.fail(expected);
    return value;
}

// Writes only as many floats as the array holds, so out needs room for maxCount and the caller
// presets the rest: a colour of 3 numbers keeps its preset alpha of 1.
void readFloats(const nlohmann::json& v, LoadContext& ctx, float* out, int minCount, int maxCount, const char* expected) {
    if (!v.is_array() || static_cast<int>(v.size()) < minCount || static_cast<int>(v.size()) > maxCount) ctx.fail(expected);
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (!v[i].is_number()) ctx.fail(expected);
        out[i] = v[i].get<float>();
    }
}

void readRecordFields(Object& record, const ClassInfo& cls, const nlohmann::json& v, LoadContext& ctx) {
    for (auto it = v.begin(); it != v.end(); ++it) {
        // Entered before the lookup, so the message for an unknown key names that key. Fields the
        // JSON leaves out keep the value the record already has.
        FieldScope scope(ctx, "." + it.key());
        const FieldInfo* f = cls.findField(it.key());
        if (!f) ctx.fail("a field of " + cls.name());
        f->read(record, it.value(), ctx);
    }
}

void copyRecordFields(Object& dst, const Object& src, const ClassInfo& cls, CloneContext& ctx) {
    for (const FieldInfo* f : cls.allFields()) f->copy(dst, src, ctx);
}

} // namespace detail

void FieldCodec<glm::quat>::read(glm::quat& out, const nlohmann::json& v, LoadContext& ctx) {
    const char* expected = "an array of 3 Euler angles in degrees or a quaternion [x, y, z, w]";
    float f[4] = {0, 0, 0, 1};
    detail::readFloats(v, ctx, f, 3, 4, expected);
    // The count alone picks the form: 3 numbers are angles, 4 a quaternion.
    if (v.size() == 3) {
        out = fromEuler(Vec3(f[0], f[1], f[2]));
        return;
    }
    // The constructor takes w first, while the data has it last.
    glm::quat q(f[3], f[0], f[1], f[2]);
    float len = glm::length(q);
    // Written as a negation so that a NaN length fails too. Any other length is scaled to 1: [0,
    // 0, 0, 2] has length 2 and becomes [0, 0, 0, 1].
    if (!(len > 1e-6f) || !std::isfinite(len)) ctx.fail("a quaternion [x, y, z, w] of non-zero length");
    out = q / len;
}

void FieldCodec<const ClassInfo*>::read(const ClassInfo*& out, const nlohmann::json& v, LoadContext& ctx) {
    if (v.is_null()) {
        out = nullptr;
        return;
    }
    if (!v.is_string()) ctx.fail("the name of a registered class");
    const ClassInfo* cls = ClassRegistry::instance().find(v.get<std::string>());
    if (!cls) ctx.fail("the name of a registered class (unknown '" + v.get<std::string>() + "')");
    out = cls;
}

} // namespace engine
