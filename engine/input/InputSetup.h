#pragma once
// The input set-up: named axes and buttons and the keys, mouse buttons and game-pad controls
// behind each. Read from a JSON file (assets/input.json):
//
//   {"axes": [
//      {"name": "Horizontal", "negativeKeys": ["Left", "A"], "positiveKeys": ["Right", "D"],
//       "pad": 0, "padAxis": "leftx", "deadZone": 0.1},
//      {"name": "DPadX 1", "pad": 1, "negativePadButtons": ["dpleft"], "positivePadButtons": ["dpright"]},
//      {"name": "LeftStickY 1", "pad": 1, "padAxis": "lefty", "invert": true}],
//    "buttons": [
//      {"name": "Fire", "keys": ["Space"], "mouseButtons": ["Left"]},
//      {"name": "ButtonA 1", "pad": 1, "padButtons": ["a"]}]}
//
// "pad" is 1..8 for one pad, 0 for whichever pad reads the most; controls of a pad need a
// "pad". An axis reads -1..1: the source with the largest magnitude wins (keys and pad
// buttons give -1, 0 or 1; a pad axis below its dead zone reads 0 and the rest is rescaled to
// 0..1). Unknown fields, duplicate names and unknown key or control names are faults.

#include "engine/input/GamePad.h"
#include "engine/input/KeyCode.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

namespace engine {

class InputSetup {
public:
    struct Axis {
        std::string name;
        std::vector<KeyCode> negativeKeys, positiveKeys;
        int pad = -1; ///< -1: no pad control, 0: any pad, 1..8: that pad
        std::optional<PadAxis> padAxis;
        std::vector<PadButton> negativePadButtons, positivePadButtons;
        bool invert = false;
        float deadZone = 0; ///< 0..1, on the pad axis
    };
    struct Button {
        std::string name;
        std::vector<KeyCode> keys;
        std::vector<MouseButton> mouseButtons;
        int pad = -1;
        std::vector<PadButton> padButtons;
    };

    std::vector<Axis> axes;
    std::vector<Button> buttons;

    /// Throws LoadError naming the file, the entry ("axes[3]") and the field.
    static InputSetup parse(const nlohmann::json& root, const std::string& file);
    /// Reads and parses a file; LoadError when it is missing, not JSON or malformed.
    static InputSetup load(const std::filesystem::path& file);
};

} // namespace engine
