#pragma once
// The integer "animType" parameter of the characters' animation controllers (the player object
// and the enemies). The authored controllers map these numbers to their clips, so the values
// are data: they never change.

#include <string_view>

namespace ironroad {

inline constexpr std::string_view kAnimTypeParameter = "animType";

namespace AnimType {
/// The usual pose: the player object not firing (also at level end), an enemy running (after
/// a hit reaction, after a dodge).
inline constexpr int Normal = 0;
/// The player object while firing.
inline constexpr int Firing = 1;
/// An enemy attacking the truck (the same number as Firing, on the enemies' controllers).
inline constexpr int Attack = 1;
/// An enemy whose health reached 0.
inline constexpr int Death = 2;
/// An enemy one of whose armour pieces was destroyed.
inline constexpr int Hit = 3;
/// Every enemy still listed when the level ends.
inline constexpr int LevelEnd = 4;
} // namespace AnimType

} // namespace ironroad
