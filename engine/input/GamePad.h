#pragma once
// Game-pad controls as the input layer sees them: pads are numbered 1 .. kMaxPads, each with the
// axes and buttons of a standard controller layout. The names are the ones written in the input
// set-up file ("leftx", "a", "dpleft"...); the order matches SDL's game-controller enumerations.

#include <optional>
#include <string_view>

namespace engine {

inline constexpr int kMaxPads = 8;

/// Stick axes read -1..1 (x: left -1 .. right +1; y as the device reports it: up -1 .. down +1);
/// triggers read 0..1.
enum class PadAxis { LeftX, LeftY, RightX, RightY, LeftTrigger, RightTrigger, Count };

enum class PadButton {
    A,
    B,
    X,
    Y,
    Back,
    Guide,
    Start,
    LeftStick,
    RightStick,
    LeftShoulder,
    RightShoulder,
    DPadUp,
    DPadDown,
    DPadLeft,
    DPadRight,
    Misc1,
    Paddle1,
    Paddle2,
    Paddle3,
    Paddle4,
    Touchpad,
    Count
};

enum class MouseButton { Left, Right, Middle, Count };

/// "leftx", "lefty", "rightx", "righty", "lefttrigger", "righttrigger".
std::string_view padAxisName(PadAxis axis);
std::optional<PadAxis> padAxisFromName(std::string_view name);
/// "a", "b", "x", "y", "back", "guide", "start", "leftstick", "rightstick", "leftshoulder",
/// "rightshoulder", "dpup", "dpdown", "dpleft", "dpright", "misc1", "paddle1".."paddle4", "touchpad".
std::string_view padButtonName(PadButton button);
std::optional<PadButton> padButtonFromName(std::string_view name);
/// "Left", "Right", "Middle".
std::string_view mouseButtonName(MouseButton button);
std::optional<MouseButton> mouseButtonFromName(std::string_view name);

} // namespace engine
