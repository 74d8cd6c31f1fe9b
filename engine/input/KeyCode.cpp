#include "engine/input/KeyCode.h"

#include "engine/Enum.h"

#include <SDL_scancode.h>
#include <SDL_keyboard.h>

#include <cctype>
#include <string>

namespace engine {

static_assert(kKeyCodeCount == SDL_NUM_SCANCODES, "key codes are SDL scancodes");

std::optional<KeyCode> keyFromName(std::string_view name) {
    // SDL wants a terminated string; no key name is anywhere near this long.
    char buffer[64];
    if (name.empty() || name.size() >= sizeof buffer) return std::nullopt;
    for (char c : name)
        if (c == '\0') return std::nullopt;
    name.copy(buffer, name.size());
    buffer[name.size()] = '\0';
    SDL_Scancode code = SDL_GetScancodeFromName(buffer);
    if (code == SDL_SCANCODE_UNKNOWN) return std::nullopt;
    return static_cast<KeyCode>(code);
}

std::string_view keyName(KeyCode key) {
    int code = static_cast<int>(key);
    if (code <= 0 || code >= kKeyCodeCount) return {};
    const char* n = SDL_GetScancodeName(static_cast<SDL_Scancode>(code));
    return n ? std::string_view(n) : std::string_view();
}

void registerKeyCodeNames() {
    if (detail::findEnum(typeid(KeyCode))) return;
    EnumInfo info{"KeyCode", {}};
    info.values.emplace_back("None", 0);
    for (int code = 1; code < kKeyCodeCount; ++code) {
        std::string_view n = keyName(static_cast<KeyCode>(code));
        // SDL gives a few codes the same name (two Return keys): the first keeps it.
        if (n.empty() || info.valueOf(n)) continue;
        info.values.emplace_back(std::string(n), code);
    }
    detail::addEnum(typeid(KeyCode), std::move(info));
}

} // namespace engine
