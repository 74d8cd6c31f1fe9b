#pragma once
// Frame and physics time. Clocks are doubles; per-frame deltas are floats.

#include <cstdint>

namespace engine {

class Time {
public:
    /// Scaled frame time; inside a physics step, the fixed step.
    float delta() const { return inPhysicsStep_ ? static_cast<float>(fixedStep_) : static_cast<float>(delta_); }
    /// Real (unscaled) frame time.
    float realDelta() const { return static_cast<float>(realDelta_); }
    /// Scaled time since the world started.
    double now() const { return now_; }
    /// Real time since the world started.
    double realNow() const { return realNow_; }
    /// Real time since the world started, long frames counted whole (not clamped to 0.25 s):
    /// the clock of real-time delays (World::afterRealDelay), so a stall does not make them late.
    double uncappedRealNow() const { return uncappedRealNow_; }
    /// Real time since the world started, without the paused frames (World::setPaused): the
    /// clock of real-time waits, so a pause does not use them up.
    double unpausedRealNow() const { return unpausedRealNow_; }
    /// The running frame is a paused one (World::setPaused): its delta() is 0.
    bool paused() const { return paused_; }
    float scale() const { return static_cast<float>(scale_); }
    void setScale(float s) { scale_ = s < 0 ? 0 : s; }
    float fixedStep() const { return static_cast<float>(fixedStep_); }
    /// Game seconds per physics step (default 0.02); values <= 0 are ignored.
    void setFixedStep(float s) {
        if (s > 0) fixedStep_ = s;
    }
    std::uint64_t frameCount() const { return frameCount_; }
    bool inPhysicsStep() const { return inPhysicsStep_; }

private:
    friend class World;
    double delta_ = 0;
    double realDelta_ = 0;
    double now_ = 0;
    double realNow_ = 0;
    double uncappedRealNow_ = 0;
    double unpausedRealNow_ = 0;
    double scale_ = 1;
    double fixedStep_ = 0.02;
    double accumulator_ = 0;
    std::uint64_t frameCount_ = 0;
    bool inPhysicsStep_ = false;
    bool paused_ = false;
};

} // namespace engine
