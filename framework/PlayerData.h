#pragma once
// The persisted player record. Stored form: the compact JSON text {"Level":N}.

#include "engine/ClassRegistry.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>

namespace Vantrel {

class PlayerData : public engine::Object {
    IRONROAD_CLASS(PlayerData, engine::Object)
public:
    static void bind(engine::ClassBuilder<PlayerData>& c);

    /// Index of the level to play, from 0; raised by one per victory.
    std::int32_t Level = 0;
};

/// {"Level":N}.
void to_json(nlohmann::json& j, const PlayerData& data);
/// Overwrites the members the text names; the others keep their values. Throws
/// std::invalid_argument, naming the member, when the text is not an object or `Level` is not a
/// whole number from 0 in the 32-bit signed range.
void from_json(const nlohmann::json& j, PlayerData& data);

} // namespace Vantrel
