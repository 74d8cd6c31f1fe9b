#pragma once
// Haptics: short pulses on the device's haptic motor and the one-shot device vibration, through
// SDL (in the browser, through navigator.vibrate: the phone's motor). Every request is recorded in memory (the latest 1024) with whether a device played it,
// so tests and headless runs can see what the game asked for when no device has a motor.
// Each world has its own (Haptics::of): its switch and its record are its own.
// Switched off (the player's vibration setting), every request is dropped: nothing is played
// and nothing is recorded. Main thread only.

#include <cstddef>
#include <vector>

struct _SDL_Haptic;

namespace engine {

class World;

/// The kinds of haptic feedback a game asks for; None plays nothing.
enum class HapticKind { Selection, Success, Warning, Failure, LightImpact, MediumImpact, HeavyImpact, RigidImpact, SoftImpact, None };

class Haptics {
public:
    enum class RequestKind { Pulse, Vibrate };
    struct Request {
        RequestKind kind = RequestKind::Pulse;
        HapticKind haptic = HapticKind::None; ///< the kind asked for through play(); None otherwise
        float amplitude = 0;                  ///< 0..1
        float seconds = 0;
        bool played = false; ///< a device took it
    };

    /// The world's haptics, made on first use.
    static Haptics& of(const World& world);

    Haptics() = default;
    ~Haptics() { close(); }
    Haptics(const Haptics&) = delete;
    Haptics& operator=(const Haptics&) = delete;

    /// One pulse of `amplitude` (0..1, clamped) for `seconds` (> 0) on the haptic motor only:
    /// game-pad rumble is no substitute for a touch device's haptics. True when played.
    bool pulse(float amplitude, float seconds);
    /// The pulse of a kind (light impact: weak and short, failure: strong and long...); None
    /// plays nothing and is not recorded.
    bool play(HapticKind kind);
    /// One-shot vibration (full strength, kVibrateSeconds): the haptic motor, else the first
    /// connected game pad's rumble. True when played.
    bool vibrate();
    static constexpr float kVibrateSeconds = 0.4f;

    /// Amplitude and length of a kind's pulse.
    static void shape(HapticKind kind, float& amplitude, float& seconds);

    /// On by default; off drops every request (pulse, play and vibrate return false).
    void setEnabled(bool on) { enabled_ = on; }
    bool enabled() const { return enabled_; }

    const std::vector<Request>& requests() const { return requests_; }
    void clearRequests() { requests_.clear(); }
    /// Closes the haptic device (before SDL_Quit); it is opened again on the next request.
    void close();

private:
    bool playOnMotor(float amplitude, float seconds);
    bool playOnPad(float amplitude, float seconds);
    void record(const Request& r);

    _SDL_Haptic* device_ = nullptr;
    bool reportedNoRumble_ = false;
    bool enabled_ = true;
    std::vector<Request> requests_;
    static constexpr std::size_t kKeep = 1024;
};

} // namespace engine
