#pragma once
// The world's timed routines and continuations (Routine.h, World::afterFrame and
// World::afterRealDelay): which are waiting, which are due, and running them. The world calls
// resumeRoutines after the per-frame steps and runContinuations after that; it checks a
// routine's owner before handing it over. Main thread only.
//
// A routine's slot stays where it is while any routine's body is on the stack (a routine may
// start or stop others); a stop asked for from inside the routine itself takes effect once it
// suspends. Continuations queued while they run wait for the next call.

#include "engine/Routine.h"

#include <coroutine>
#include <cstdint>
#include <functional>
#include <vector>

namespace engine {

class Component;
class Time;

class RoutineScheduler {
public:
    explicit RoutineScheduler(const Time& time) : time_(time) {}
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    /// Runs the routine up to its first wait and keeps it under `owner`.
    RoutineHandle start(Component& owner, std::coroutine_handle<Routine::promise_type> routine);
    void stop(RoutineHandle handle);
    void stopAllOf(const Component& owner);
    /// Routines not finished and not asked to stop.
    std::size_t count() const;
    /// Resumes the routines whose wait is over (each at the earliest in the frame after the
    /// one it suspended in).
    void resumeRoutines();

    void afterFrame(std::function<void()> fn);
    void afterRealDelay(double seconds, std::function<void()> fn);
    /// The after-frame continuations queued so far, then the real-delay ones that are due.
    void runContinuations();

    /// Stops every routine and drops every continuation.
    void clear();

private:
    struct Slot {
        std::uint64_t id = 0;
        Component* owner = nullptr;
        std::coroutine_handle<Routine::promise_type> handle;
        WaitRequest wait;
        double start = 0; // clock (game, or unpaused real) when the wait began
        std::uint64_t suspendFrame = 0;
        bool executing = false;
        bool stopRequested = false;
        bool dead = false;
    };
    struct Delayed {
        double due = 0; // real time
        std::function<void()> fn;
        bool done = false;
    };
    void afterResume(std::size_t index);
    static void stopSlot(Slot& s);

    const Time& time_;
    std::vector<Slot> routines_;
    std::uint64_t nextId_ = 1;
    int running_ = 0; // > 0 while a routine's body is on the stack: slots must not move
    std::vector<std::function<void()>> afterFrameQueue_;
    std::vector<std::function<void()>> afterFrameRunning_;
    std::vector<Delayed> delayed_;
};

} // namespace engine
