#pragma once
// Feeds SDL's events to the input layer and the world. The executable's main loop calls
// handle() for every polled event, before the frame's runFrame:
//
//   mouse          left button = the pointer (events SDL makes up from touches are skipped:
//                  the touch itself is the pointer); right and middle buttons
//   touch          the first finger down is the pointer until it lifts; positions are the
//                  normalised coordinates times the window size
//   keyboard       keys by scancode (key repeats skipped)
//   game pads      opened when plugged in, given the first free pad number 1..8, released
//                  (every control centred and up) when unplugged
//   window focus   World::dispatchFocus(true / false)
//   app lifecycle  SDL_APP_WILLENTERBACKGROUND -> World::dispatchPause(true),
//                  SDL_APP_DIDENTERFOREGROUND -> World::dispatchPause(false)

#include <SDL_events.h>

#include <memory>

namespace engine {

class Input;
class World;

/// One per window: the pads it opened and the fingers it follows are its own.
class SdlInput {
public:
    SdlInput();
    /// Closes the game pads it opened.
    ~SdlInput();
    SdlInput(const SdlInput&) = delete;
    SdlInput& operator=(const SdlInput&) = delete;

    /// Sets the hints (pad events while the window is unfocused) and starts SDL's game
    /// controller and haptic subsystems; call once after SDL_Init. Failures are logged.
    void prepare();
    void handle(const SDL_Event& event, Input& input, World& world);
    /// Closes every opened game pad (before SDL_Quit) and forgets the fingers down.
    void shutdown();
    /// The pad number (1..8) of an SDL joystick instance, 0 when it has none.
    int padOf(SDL_JoystickID instance) const;

    struct State; ///< the pads and fingers (SdlInput.cpp)

private:
    std::unique_ptr<State> state_;
};

} // namespace engine
