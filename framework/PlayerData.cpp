/*
 * Converts the player record to and from JSON through the to_json and from_json functions that
 * nlohmann::json finds by argument type. Reading checks the value in a local first, so a throw
 * leaves the record unchanged.
 */
#include "framework/PlayerData.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace Vantrel {

void PlayerData::bind(engine::ClassBuilder<PlayerData>& c) { c.field("Level", &PlayerData::Level); }

void to_json(nlohmann::json& j, const PlayerData& data) {
    j = nlohmann::json::object();
    j["Level"] = data.Level;
}

namespace {
// A whole number that fits: 7 and 7.0 are accepted, 7.5, 1e10, "7" and true are not.
bool readInt32(const nlohmann::json& v, std::int32_t& out) {
    constexpr auto lo = std::numeric_limits<std::int32_t>::min();
    constexpr auto hi = std::numeric_limits<std::int32_t>::max();
    // Tested before is_number_integer, which is also true for unsigned values; read as int64_t, a
    // huge one could turn negative. 3000000000 exceeds 2147483647 and is refused here.
    if (v.is_number_unsigned()) {
        auto u = v.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(hi)) return false;
        out = static_cast<std::int32_t>(u);
        return true;
    }
    if (v.is_number_integer()) {
        auto i = v.get<std::int64_t>();
        if (i < lo || i > hi) return false;
        out = static_cast<std::int32_t>(i);
        return true;
    }
    if (v.is_number_float()) {
        double d = v.get<double>();
        // Both limits are exact as doubles, and the range test must precede the cast, which is
        // undefined for values that do not fit.
        if (!std::isfinite(d) || d != std::floor(d) || d < lo || d > hi) return false;
        out = static_cast<std::int32_t>(d);
        return true;
    }
    return false;
}
} // namespace

void from_json(const nlohmann::json& j, PlayerData& data) {
    if (!j.is_object()) throw std::invalid_argument("expected a JSON object");
    auto it = j.find("Level");
    // A missing member is no error: {} keeps the current Level.
    if (it == j.end()) return;
    std::int32_t level = 0;
    if (!readInt32(*it, level)) throw std::invalid_argument("member 'Level' is not a whole number in the 32-bit range");
    // No level has a negative index; taken, the next victory would store one more of them.
    if (level < 0) throw std::invalid_argument("member 'Level' is negative");
    data.Level = level;
}

} // namespace Vantrel
