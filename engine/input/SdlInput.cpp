/*
 * Translates SDL events into calls on Input, and focus and pause changes into calls on World.
 * Everything passes through handle, which reads and updates one State: the open pads, who owns the
 * pointer, and the fingers down besides the pointer's. Mouse and touch share a single pointer, and
 * whichever presses first owns it until release. Pads are opened and closed as SDL reports them,
 * and pad events are matched to a pad number by SDL's instance id. Calling prepare starts the pad
 * subsystems; handle also does so when a device is added.
 */
#include "engine/input/SdlInput.h"

#include "engine/Log.h"
#include "engine/World.h"
#include "engine/input/Input.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <string>

namespace engine {
namespace {

// The handler casts SDL's axis and button numbers straight to PadAxis and PadButton, so both sides
// must count alike. The totals catch an added entry, and the single entries below catch some
// reorderings.
static_assert(static_cast<int>(PadAxis::Count) == SDL_CONTROLLER_AXIS_MAX, "pad axes follow SDL's order");
static_assert(static_cast<int>(PadButton::Count) == SDL_CONTROLLER_BUTTON_MAX, "pad buttons follow SDL's order");
static_assert(static_cast<int>(PadAxis::LeftTrigger) == SDL_CONTROLLER_AXIS_TRIGGERLEFT, "pad axes follow SDL's order");
static_assert(static_cast<int>(PadButton::DPadLeft) == SDL_CONTROLLER_BUTTON_DPAD_LEFT, "pad buttons follow SDL's order");

// A null controller marks the slot as free, and instance has meaning only while controller is set.
// The slot's index plus one is the pad number given to Input.
struct PadSlot {
    SDL_GameController* controller = nullptr;
    SDL_JoystickID instance = -1;
};

enum class PointerOwner { None, Mouse, Finger };

} // namespace

struct SdlInput::State {
    std::array<PadSlot, kMaxPads> pads;
    PointerOwner owner = PointerOwner::None;
    // Meaningful only while the owner is Finger; it is not cleared on release.
    SDL_FingerID finger = 0;
    // The fingers down besides the pointer's, as Input's fingers 2..: slot i is finger i + 2.
    std::array<SDL_FingerID, Input::kMaxFingers - 1> others{};
    // Tells whether the id in the same place of others is live. Ids stay behind after a finger
    // lifts, so others must not be searched without this flag.
    std::array<bool, Input::kMaxFingers - 1> otherDown{};
    bool prepared = false;
};

namespace {

using State = SdlInput::State;

// The window's size, or the world's screen when the event names no window SDL knows.
void windowSize(Uint32 windowId, const World& world, float& w, float& h) {
    int ww = 0, wh = 0;
    if (SDL_Window* window = windowId ? SDL_GetWindowFromID(windowId) : nullptr) SDL_GetWindowSize(window, &ww, &wh);
    if (ww <= 0 || wh <= 0) ww = world.screen().width(), wh = world.screen().height();
    w = static_cast<float>(ww);
    h = static_cast<float>(wh);
}

void openPad(State& s, int deviceIndex, Input& input) {
    // A device index can shift as devices come and go, while the instance id stays with a pad for
    // as long as it is connected. The slots therefore store the id.
    SDL_JoystickID instance = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    for (const PadSlot& slot : s.pads)
        if (slot.controller && slot.instance == instance) return; // already open (ADDED is sent for pads present at start too)
    // The lowest free slot is taken, so a number is reused: with pads 1 and 2 connected,
    // unplugging pad 1 makes the next new pad number 1 again.
    auto free = std::find_if(s.pads.begin(), s.pads.end(), [](const PadSlot& p) { return p.controller == nullptr; });
    if (free == s.pads.end()) {
        log::warning(formatText("Input: a game pad was plugged in but all {0} pad numbers are taken; ignored", {std::to_string(kMaxPads)}));
        return;
    }
    SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
    if (!controller) {
        log::error(formatText("Input: SDL_GameControllerOpen({0}) failed: {1}", {std::to_string(deviceIndex), SDL_GetError()}));
        return;
    }
    free->controller = controller;
    free->instance = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
    int pad = static_cast<int>(free - s.pads.begin()) + 1;
    SDL_GameControllerSetPlayerIndex(controller, pad - 1); // lights the pad's player LED where it has one
    const char* name = SDL_GameControllerName(controller);
    // Clears the state kept under this number before the new pad's first event arrives.
    input.releasePad(pad);
    log::info(formatText("Input: game pad {0} connected ({1})", {std::to_string(pad), name ? name : "unnamed"}));
}

void closePad(State& s, SDL_JoystickID instance, Input& input) {
    for (std::size_t i = 0; i < s.pads.size(); ++i) {
        PadSlot& slot = s.pads[i];
        if (!slot.controller || slot.instance != instance) continue;
        SDL_GameControllerClose(slot.controller);
        // Frees the number for the next pad, and from here on padOf no longer finds this instance.
        slot = {};
        int pad = static_cast<int>(i) + 1;
        input.releasePad(pad); // nothing of an unplugged pad stays held
        log::info(formatText("Input: game pad {0} disconnected", {std::to_string(pad)}));
    }
}

// A raw stick value runs from -32768 to 32767, so dividing by 32767 puts the lowest one slightly
// past -1, and the clamp brings it back. Triggers are held to 0..1 and never read negative.
float axisValue(Uint8 axis, Sint16 raw) {
    if (axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT || axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT)
        return std::clamp(static_cast<float>(raw) / 32767.0f, 0.0f, 1.0f);
    return std::clamp(static_cast<float>(raw) / 32767.0f, -1.0f, 1.0f);
}

} // namespace

SdlInput::SdlInput() : state_(std::make_unique<State>()) {}

SdlInput::~SdlInput() { shutdown(); }

void SdlInput::prepare() {
    State& s = *state_;
    // The flag is set before the work, so a subsystem that fails to start is logged once and not
    // tried again each time a device is added.
    if (s.prepared) return;
    s.prepared = true;
    // Pads must keep working while the window is not focused (and headless, with no window).
    if (SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1") == SDL_FALSE)
        log::warning(formatText("Input: SDL_SetHint({0}) failed: {1}", {SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, SDL_GetError()}));
    // A failure is only logged: mouse, touch and keyboard do not depend on this subsystem.
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) == 0 && SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
        log::error(formatText("Input: SDL game controller subsystem unavailable: {0}", {SDL_GetError()}));
#ifndef __EMSCRIPTEN__ // the browser's haptics are navigator.vibrate (Haptics.cpp), not SDL's
    if (SDL_WasInit(SDL_INIT_HAPTIC) == 0 && SDL_InitSubSystem(SDL_INIT_HAPTIC) != 0)
        log::warning(formatText("Input: SDL haptic subsystem unavailable: {0}", {SDL_GetError()}));
#endif
}

// Returns the pad number from 1, or 0 when no open slot has this instance. Callers must test for
// 0, which is how events from a pad that was refused or failed to open are dropped.
int SdlInput::padOf(SDL_JoystickID instance) const {
    const State& s = *state_;
    for (std::size_t i = 0; i < s.pads.size(); ++i)
        if (s.pads[i].controller && s.pads[i].instance == instance) return static_cast<int>(i) + 1;
    return 0;
}

// Closes the controllers that openPad opened. Each slot is reset, so a second call, such as the
// destructor's after an explicit one, finds nothing left to close. Pointer ownership and extra
// fingers are forgotten without telling Input.
void SdlInput::shutdown() {
    State& s = *state_;
    for (PadSlot& slot : s.pads) {
        if (slot.controller) SDL_GameControllerClose(slot.controller);
        slot = {};
    }
    s.owner = PointerOwner::None;
    s.otherDown.fill(false);
}

void SdlInput::handle(const SDL_Event& event, Input& input, World& world) {
    State& s = *state_;
    switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        if (event.button.which == SDL_TOUCH_MOUSEID) break; // the touch itself drives the pointer
        bool down = event.type == SDL_MOUSEBUTTONDOWN;
        if (event.button.button == SDL_BUTTON_LEFT) {
            // A left press while a finger owns the pointer is ignored. So is its release, as the
            // owner is then not Mouse.
            if (down && s.owner == PointerOwner::None) {
                s.owner = PointerOwner::Mouse;
                input.pointerDown(static_cast<float>(event.button.x), static_cast<float>(event.button.y));
            } else if (!down && s.owner == PointerOwner::Mouse) {
                s.owner = PointerOwner::None;
                // Moves first, so that the release happens at the event's own position even if no
                // motion event came before it.
                input.pointerMove(static_cast<float>(event.button.x), static_cast<float>(event.button.y));
                input.pointerUp();
            }
        } else if (event.button.button == SDL_BUTTON_RIGHT) {
            // These buttons take no part in pointer ownership and are passed on whoever holds it.
            input.mouseButton(MouseButton::Right, down);
        } else if (event.button.button == SDL_BUTTON_MIDDLE) {
            input.mouseButton(MouseButton::Middle, down);
        }
        break;
    }
    case SDL_MOUSEMOTION:
        // Motion counts with no owner as well, so the pointer follows a mouse with no button held.
        // While a finger owns the pointer the mouse cannot pull it away.
        if (event.motion.which == SDL_TOUCH_MOUSEID || s.owner == PointerOwner::Finger) break;
        input.pointerMove(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y));
        break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        float w = 0, h = 0;
        windowSize(event.tfinger.windowID, world, w, h);
        // SDL gives touch positions as fractions of the window, so 0.25 in a window 800 wide
        // becomes 200 pixels.
        float x = event.tfinger.x * w, y = event.tfinger.y * h;
        const SDL_FingerID id = event.tfinger.fingerId;
        // The search below ends at others.size() when the id belongs to no extra finger. It is
        // then either a new finger, the pointer's own or one that was never recorded.
        std::size_t slot = 0;
        while (slot < s.others.size() && !(s.otherDown[slot] && s.others[slot] == id)) ++slot;
        if (slot < s.others.size()) {
            // A finger besides the pointer's: it counts as a touch but neither aims nor clicks.
            const int finger = static_cast<int>(slot) + 2;
            input.fingerMove(finger, x, y);
            if (event.type == SDL_FINGERUP) {
                s.otherDown[slot] = false;
                input.fingerUp(finger);
            }
        } else if (event.type == SDL_FINGERDOWN) {
            // The mouse counts as an owner too, so a finger that lands while the left button is
            // held becomes finger 2 and leaves the pointer alone.
            if (s.owner != PointerOwner::None) { // the first finger is the pointer; later ones are fingers 2..
                auto free = std::find(s.otherDown.begin(), s.otherDown.end(), false);
                // Nothing is recorded for this finger, so its later motion and release match no
                // branch and are ignored.
                if (free == s.otherDown.end()) break; // more fingers than are kept
                slot = static_cast<std::size_t>(free - s.otherDown.begin());
                s.otherDown[slot] = true;
                s.others[slot] = id;
                input.fingerDown(static_cast<int>(slot) + 2, x, y);
                break;
            }
            s.owner = PointerOwner::Finger;
            s.finger = id;
            input.pointerDown(x, y);
        } else if (s.owner == PointerOwner::Finger && s.finger == id) {
            // When the pointer's finger lifts, the other fingers keep their numbers and none takes
            // over. The next finger to land becomes the pointer.
            input.pointerMove(x, y);
            if (event.type == SDL_FINGERUP) {
                s.owner = PointerOwner::None;
                input.pointerUp();
            }
        }
        break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        // The system repeats a held key as further down events; dropping them leaves one down and
        // one up per press.
        if (event.key.repeat) break;
        if (event.key.keysym.scancode > SDL_SCANCODE_UNKNOWN && event.key.keysym.scancode < SDL_NUM_SCANCODES)
            input.key(static_cast<KeyCode>(event.key.keysym.scancode), event.type == SDL_KEYDOWN);
        break;
    case SDL_CONTROLLERDEVICEADDED:
        prepare();
        // The same field has two meanings: here it holds a device index, while in the removed
        // event it holds an instance id. That is why openPad and closePad take different
        // arguments.
        openPad(s, event.cdevice.which, input);
        break;
    case SDL_CONTROLLERDEVICEREMOVED: closePad(s, event.cdevice.which, input); break;
    case SDL_CONTROLLERAXISMOTION:
        // The upper bound is tested before the cast, so that an axis number outside PadAxis never
        // reaches Input.
        if (int pad = padOf(event.caxis.which); pad > 0 && event.caxis.axis < SDL_CONTROLLER_AXIS_MAX)
            input.padAxis(pad, static_cast<PadAxis>(event.caxis.axis), axisValue(event.caxis.axis, event.caxis.value));
        break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        if (int pad = padOf(event.cbutton.which); pad > 0 && event.cbutton.button < SDL_CONTROLLER_BUTTON_MAX)
            input.padButton(pad, static_cast<PadButton>(event.cbutton.button), event.type == SDL_CONTROLLERBUTTONDOWN);
        break;
    case SDL_WINDOWEVENT:
        // Losing window focus is reported as focus only. Pause comes from the application events
        // below, so the two can change independently.
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) world.dispatchFocus(true);
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) world.dispatchFocus(false);
        break;
    case SDL_APP_WILLENTERBACKGROUND: world.dispatchPause(true); break;
    case SDL_APP_DIDENTERFOREGROUND: world.dispatchPause(false); break;
    default: break;
    }
}

} // namespace engine
