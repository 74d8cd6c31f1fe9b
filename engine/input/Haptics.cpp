/*
 * Plays short pulses and records what became of each one. The public calls drop everything while
 * switched off, work out an amplitude and a length, try the haptic motor and then store the
 * request with the result. The motor's device is opened by the first request that needs it and
 * kept until it fails or is closed. Only the one-shot vibration falls back to a game pad. SDL's
 * haptic and controller subsystems must already be running, since nothing here starts them.
 */
#include "engine/input/Haptics.h"

#include "engine/Log.h"
#include "engine/World.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <string>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// clang-format off
// The browser's vibration: SDL has no haptics there. Browsers refuse (and chromium warns in the
// console) before the first tap on the page, so nothing is asked until then.
EM_JS(int, ironroad_vibrate, (int ms), {
    if (typeof navigator != "object" || typeof navigator.vibrate != "function") return 0;
    if (navigator.userActivation && !navigator.userActivation.hasBeenActive) return 0;
    try { return navigator.vibrate(ms) ? 1 : 0; } catch (e) { return 0; }
});
// clang-format on
#endif

namespace engine {

Haptics& Haptics::of(const World& world) { return world.liveLists().get<Haptics>(); }

// A value outside the enumeration matches no case and leaves both outputs as they were, so play()
// starts them at zero.
void Haptics::shape(HapticKind kind, float& amplitude, float& seconds) {
    switch (kind) {
    case HapticKind::Selection: amplitude = 0.3f, seconds = 0.010f; break;
    case HapticKind::Success: amplitude = 0.6f, seconds = 0.080f; break;
    case HapticKind::Warning: amplitude = 0.8f, seconds = 0.120f; break;
    case HapticKind::Failure: amplitude = 1.0f, seconds = 0.200f; break;
    case HapticKind::LightImpact: amplitude = 0.35f, seconds = 0.030f; break;
    case HapticKind::MediumImpact: amplitude = 0.6f, seconds = 0.040f; break;
    case HapticKind::HeavyImpact: amplitude = 1.0f, seconds = 0.060f; break;
    case HapticKind::RigidImpact: amplitude = 0.9f, seconds = 0.020f; break;
    case HapticKind::SoftImpact: amplitude = 0.45f, seconds = 0.080f; break;
    case HapticKind::None: amplitude = 0, seconds = 0; break;
    }
}

void Haptics::record(const Request& r) {
    // Dropping a quarter at once keeps the shifting rare: at 1024 entries the oldest 256 go, and
    // the next shift comes 256 requests later.
    if (requests_.size() >= kKeep) requests_.erase(requests_.begin(), requests_.begin() + kKeep / 4);
    requests_.push_back(r);
}

bool Haptics::playOnMotor(float amplitude, float seconds) {
#ifdef __EMSCRIPTEN__
    // A phone's motor has one strength: a weak pulse is a shorter one.
    const float ms = std::round(seconds * 1000.0f * (0.5f + 0.5f * amplitude));
    // At amplitude 0.35 and 0.030 s the length is 30 * 0.675 = 20.25, rounded to 20 ms. The floor
    // of 1 matters because navigator.vibrate(0) stops a vibration instead of starting one.
    return ironroad_vibrate(static_cast<int>(std::max(1.0f, ms))) != 0;
#else
    if (SDL_WasInit(SDL_INIT_HAPTIC) == 0) return false;
    if (!device_) {
        int count = SDL_NumHaptics();
        if (count < 0) {
            log::error(formatText("Haptics: SDL_NumHaptics failed: {0}", {SDL_GetError()}));
            return false;
        }
        // Stops at the first device that can rumble; one that fails to open or to rumble is passed
        // over for the next.
        for (int i = 0; i < count && !device_; ++i) {
            SDL_Haptic* h = SDL_HapticOpen(i);
            if (!h) {
                log::error(formatText("Haptics: SDL_HapticOpen({0}) failed: {1}", {std::to_string(i), SDL_GetError()}));
                continue;
            }
            // SDL plays a rumble only on a device that has been through SDL_HapticRumbleInit, so
            // this has to succeed before the device is kept.
            if (SDL_HapticRumbleSupported(h) != SDL_TRUE || SDL_HapticRumbleInit(h) != 0) {
                if (!reportedNoRumble_)
                    log::warning(formatText("Haptics: device {0} cannot rumble: {1}", {std::to_string(i), SDL_GetError()}));
                // playOnPad shares this flag, so one warning from either place silences both for
                // the life of the object.
                reportedNoRumble_ = true;
                SDL_HapticClose(h);
                continue;
            }
            device_ = h;
        }
        // Nothing is remembered about a fruitless search, so the next request goes through the
        // devices again.
        if (!device_) return false;
    }
    // Rounds to whole milliseconds, at least 1, so that a length such as 0.0003 s does not become
    // 0.
    auto ms = static_cast<Uint32>(std::max(1.0f, std::round(seconds * 1000.0f)));
    if (SDL_HapticRumblePlay(device_, amplitude, ms) != 0) {
        log::error(formatText("Haptics: SDL_HapticRumblePlay failed: {0}", {SDL_GetError()}));
        SDL_HapticClose(device_); // probed again on the next request
        device_ = nullptr;
        return false;
    }
    return true;
#endif
}

bool Haptics::playOnPad(float amplitude, float seconds) {
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) == 0) return false;
    int count = SDL_NumJoysticks();
    if (count < 0) {
        log::error(formatText("Haptics: SDL_NumJoysticks failed: {0}", {SDL_GetError()}));
        return false;
    }
    for (int i = 0; i < count; ++i) {
        // Only pads the input layer has opened answer here.
        SDL_GameController* pad = SDL_GameControllerFromInstanceID(SDL_JoystickGetDeviceInstanceID(i));
        if (!pad) continue;
        // Maps 0..1 onto SDL's 16-bit range: 1.0 becomes 65535. An amplitude above 1 would not
        // fit, so callers must pass it in range.
        auto strength = static_cast<Uint16>(std::lround(amplitude * 65535.0f));
        auto ms = static_cast<Uint32>(std::max(1.0f, std::round(seconds * 1000.0f)));
        // Both of the pad's motors get the same strength, and the first pad that accepts ends the
        // search.
        if (SDL_GameControllerRumble(pad, strength, strength, ms) == 0) return true;
        if (!reportedNoRumble_) log::warning(formatText("Haptics: SDL_GameControllerRumble failed: {0}", {SDL_GetError()}));
        reportedNoRumble_ = true;
    }
    return false;
}

bool Haptics::pulse(float amplitude, float seconds) {
    if (!enabled_) return false;
    // This has to come before the clamp, because std::clamp lets NaN through. A pulse refused here
    // is not recorded.
    if (!std::isfinite(amplitude) || !std::isfinite(seconds) || seconds <= 0) {
        log::warning("Haptics: a pulse needs an amplitude and a length above 0 seconds; ignored");
        return false;
    }
    amplitude = std::clamp(amplitude, 0.0f, 1.0f);
    Request r{RequestKind::Pulse, HapticKind::None, amplitude, seconds, false};
    r.played = playOnMotor(amplitude, seconds);
    record(r);
    return r.played;
}

bool Haptics::play(HapticKind kind) {
    if (kind == HapticKind::None || !enabled_) return false;
    Request r{RequestKind::Pulse, kind, 0, 0, false};
    shape(kind, r.amplitude, r.seconds);
    r.played = playOnMotor(r.amplitude, r.seconds);
    record(r);
    return r.played;
}

bool Haptics::vibrate() {
    if (!enabled_) return false;
    Request r{RequestKind::Vibrate, HapticKind::None, 1.0f, kVibrateSeconds, false};
    // The pad is tried only when the motor returned false, so the two do not run together for one
    // request.
    r.played = playOnMotor(r.amplitude, r.seconds) || playOnPad(r.amplitude, r.seconds);
    record(r);
    return r.played;
}

// Clearing the pointer makes a second call harmless, which matters because the destructor calls
// this too.
void Haptics::close() {
    if (device_) SDL_HapticClose(device_);
    device_ = nullptr;
}

} // namespace engine
