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
#include <new>

namespace engine {

namespace detail {
/// Coroutine frames of routines come from per-size free lists of the thread: a routine started
/// at every shot or hit takes the frame of one that ended, so starting one does not allocate
/// once warm. Each list keeps at most kKeep frames; bigger frames go straight to the heap. The
/// lists are plain thread-local data (never torn down): what they keep stays reachable.
struct RoutineFrames {
    static constexpr std::size_t kGrain = 64, kClasses = 16, kKeep = 32;
    struct Node {
        Node* next;
    };
    Node* heads[kClasses];
    std::size_t counts[kClasses];
    static RoutineFrames& local() {
        thread_local RoutineFrames frames{};
        return frames;
    }
    static void* allocate(std::size_t size) {
        const std::size_t cls = (size + kGrain - 1) / kGrain;
        if (cls == 0 || cls > kClasses) return ::operator new(size);
        RoutineFrames& f = local();
        if (Node* n = f.heads[cls - 1]) {
            f.heads[cls - 1] = n->next;
            --f.counts[cls - 1];
            return n;
        }
        return ::operator new(cls * kGrain);
    }
    static void release(void* p, std::size_t size) {
        const std::size_t cls = (size + kGrain - 1) / kGrain;
        if (cls == 0 || cls > kClasses) {
            ::operator delete(p);
            return;
        }
        RoutineFrames& f = local();
        if (f.counts[cls - 1] >= kKeep) {
            ::operator delete(p);
            return;
        }
        Node* n = static_cast<Node*>(p);
        n->next = f.heads[cls - 1];
        f.heads[cls - 1] = n;
        ++f.counts[cls - 1];
    }
};
} // namespace detail

class World;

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
        WaitRequest wait;
        std::exception_ptr error;
        static void* operator new(std::size_t size) { return detail::RoutineFrames::allocate(size); }
        static void operator delete(void* p, std::size_t size) { detail::RoutineFrames::release(p, size); }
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
