#pragma once
// Key of a game state. The values are not contiguous (10 and 100 follow 4); 0 names no state
// (Bootstrap::lastState before the first change request).

#include <cstdint>
#include <string>

namespace Vantrel {

enum class EGamestate : std::int32_t {
    Loading = 1,
    Menu = 2,
    Game = 3,
    Finish = 4,
    Result = 10,
    CurrencyShared = 100,
};

/// The name of a state ("Menu"); a value without a name gives its number ("0").
std::string to_string(EGamestate state);

} // namespace Vantrel
