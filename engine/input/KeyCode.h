#pragma once
// Key codes: physical keys, numbered and named as SDL's scancodes ("A", "Space", "Left",
// "Escape", "Return", "Left Shift", "Keypad 4"...). A key keeps its code whatever the keyboard
// layout, so authored key sets stay where the player's fingers are.
//
// KeyCode is a registered enumeration: authored fields of type KeyCode (or lists of them) take
// the key's name exactly as listed by keyName, for example "Left Shift".

#include <optional>
#include <string_view>

namespace engine {

enum class KeyCode : int { None = 0 };

/// Number of distinct key codes (codes are 0 .. kKeyCodeCount - 1).
inline constexpr int kKeyCodeCount = 512;

/// The key of a name, compared without regard to case ("space" finds Space); nullopt when no
/// key has that name.
std::optional<KeyCode> keyFromName(std::string_view name);
/// The name of a key; "" for a code with no key.
std::string_view keyName(KeyCode key);

/// Registers KeyCode's names with the enumeration table (idempotent).
void registerKeyCodeNames();

} // namespace engine
