#pragma once
// Timed routines as C++20 coroutines:
//
//   engine::Routine Blink::run() {
//       for (;;) {
//           co_await engine::seconds(0.15);      // game time (follows the time scale)
//           co_await engine::realSeconds(2);     // real time
//           co_await engine::nextFrame();        // the next frame
//       }
//   }
//   handle = startRoutine(run());
//
// A wait of d resumes in the first frame whose elapsed time since the wait began is at least
// d (within 1e-6 s, so waits written in float do not slip a frame). Routines are resumed once
// per frame after the per-frame steps; a routine that finishes or is stopped is freed.
// A routine is resumed at the earliest in the frame after the one it suspended in. Paused
// frames (World::setPaused) resume none, and real-time waits count only unpaused time. Routines
// keep running while their object is inactive; they stop when their component or object is
// destroyed (or the scene unloads). An exception escaping a routine ends it and is logged as
// one error line naming its component's class and object.

#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <exception>

namespace engine {

class World;

namespace detail {
/// Where the frames of timed routines live: a routine started every few frames (a shot, a hit
/// flash) would otherwise cost a heap allocation each time. Freed frames are kept per size
/// (64-byte steps up to 2 KiB) for the next routine of that size on the same thread, so the
/// memory held is the most frames of each size alive at once; larger frames, and every frame
/// under AddressSanitizer (which then still sees a frame used after it is freed), go to the
/// heap directly.
void* allocateRoutineFrame(std::size_t size);
void freeRoutineFrame(void* frame, std::size_t size) noexcept;
} // namespace detail

struct RoutineHandle {
    std::uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    friend bool operator==(RoutineHandle, RoutineHandle) = default;
};

enum class WaitKind { None, GameSeconds, RealSeconds, NextFrame };

struct WaitRequest {
    WaitKind kind = WaitKind::None;
    double seconds = 0;
};

class Routine {
public:
    struct promise_type {
        static void* operator new(std::size_t size) { return detail::allocateRoutineFrame(size); }
        static void operator delete(void* frame, std::size_t size) noexcept { detail::freeRoutineFrame(frame, size); }
        WaitRequest wait;
        std::exception_ptr error;
        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };

    Routine() = default;
    explicit Routine(std::coroutine_handle<promise_type> h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(o.handle_) { o.handle_ = nullptr; }
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            destroy();
            handle_ = o.handle_;
            o.handle_ = nullptr;
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { destroy(); }

    std::coroutine_handle<promise_type> release() {
        auto h = handle_;
        handle_ = nullptr;
        return h;
    }
    explicit operator bool() const { return static_cast<bool>(handle_); }

private:
    void destroy() {
        if (handle_) handle_.destroy();
        handle_ = nullptr;
    }
    std::coroutine_handle<promise_type> handle_;
};

/// The awaitable behind seconds(), realSeconds() and nextFrame().
struct WaitAwaitable {
    WaitRequest request;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) noexcept { h.promise().wait = request; }
    void await_resume() const noexcept {}
};

inline WaitAwaitable seconds(double s) { return {{WaitKind::GameSeconds, s}}; }
inline WaitAwaitable realSeconds(double s) { return {{WaitKind::RealSeconds, s}}; }
inline WaitAwaitable nextFrame() { return {{WaitKind::NextFrame, 0}}; }

} // namespace engine
