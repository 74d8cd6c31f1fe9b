/*
 * Maps a state key to its text; the switch has no default, so an unnamed value such as 5 leaves it
 * and gives "5".
 */
#include "framework/EGamestate.h"

namespace Vantrel {

std::string to_string(EGamestate state) {
    switch (state) {
    case EGamestate::Loading: return "Loading";
    case EGamestate::Menu: return "Menu";
    case EGamestate::Game: return "Game";
    case EGamestate::Finish: return "Finish";
    case EGamestate::Result: return "Result";
    case EGamestate::CurrencyShared: return "CurrencyShared";
    }
    return std::to_string(static_cast<std::int32_t>(state));
}

} // namespace Vantrel
