/*
 * Converts pad axes, pad buttons and mouse buttons to and from their text names, using three
 * constant tables indexed by enumerator value. Two templates serve all three tables: one scans for
 * a name, the other indexes by value. Nothing here holds state, so the functions can be called in
 * any order.
 */
#include "engine/input/GamePad.h"

#include <array>

namespace engine {
namespace {

// A name's place in the table is its enumerator's value, so both orders must change together. A
// missing last name still compiles and reads as empty.
constexpr std::array<std::string_view, static_cast<int>(PadAxis::Count)> kAxisNames = {"leftx",  "lefty",       "rightx",
                                                                                       "righty", "lefttrigger", "righttrigger"};

constexpr std::array<std::string_view, static_cast<int>(PadButton::Count)> kButtonNames = {
    "a",    "b",      "x",      "y",       "back",  "guide",   "start",   "leftstick", "rightstick", "leftshoulder", "rightshoulder",
    "dpup", "dpdown", "dpleft", "dpright", "misc1", "paddle1", "paddle2", "paddle3",   "paddle4",    "touchpad"};

constexpr std::array<std::string_view, static_cast<int>(MouseButton::Count)> kMouseNames = {"Left", "Right", "Middle"};

// The match is exact, including case: "dpup" is found at index 11 and becomes PadButton::DPadUp,
// while "DPUP" gives nullopt.
template <class E, std::size_t N> std::optional<E> lookUp(const std::array<std::string_view, N>& names, std::string_view name) {
    for (std::size_t i = 0; i < N; ++i)
        if (names[i] == name) return static_cast<E>(i);
    return std::nullopt;
}

template <class E, std::size_t N> std::string_view nameOf(const std::array<std::string_view, N>& names, E value) {
    // A negative value wraps to a huge index, so the one comparison below rejects it as well as
    // Count.
    auto i = static_cast<std::size_t>(value);
    return i < N ? names[i] : std::string_view();
}

} // namespace

std::string_view padAxisName(PadAxis axis) { return nameOf(kAxisNames, axis); }
std::optional<PadAxis> padAxisFromName(std::string_view name) { return lookUp<PadAxis>(kAxisNames, name); }
std::string_view padButtonName(PadButton button) { return nameOf(kButtonNames, button); }
std::optional<PadButton> padButtonFromName(std::string_view name) { return lookUp<PadButton>(kButtonNames, name); }
std::string_view mouseButtonName(MouseButton button) { return nameOf(kMouseNames, button); }
std::optional<MouseButton> mouseButtonFromName(std::string_view name) { return lookUp<MouseButton>(kMouseNames, name); }

} // namespace engine
