/*
 * Drives coroutine routines from their first run to their end, and runs queued functions after the
 * frame. start() and resumeRoutines() both resume a body and then pass the slot's index to
 * afterResume(), which frees a finished or stopped coroutine or records its new wait against the
 * matching clock. Stopped slots are marked dead and stay in the vector until resumeRoutines()
 * erases them, or clear() does when no body is running. runContinuations() works on separate
 * queues and turns exceptions into log lines.
 */
#include "engine/RoutineScheduler.h"

#include "engine/Log.h"
#include "engine/Time.h"
#include "engine/WorldImpl.h"

#include <algorithm>
#include <exception>
#include <string>

namespace engine {

namespace {
constexpr double kWaitTolerance = 1e-6; // so waits written in float do not slip a frame
} // namespace

RoutineScheduler::~RoutineScheduler() = default;

RoutineHandle RoutineScheduler::start(Component& owner, std::coroutine_handle<Routine::promise_type> h) {
    Slot slot;
    // Ids start at 1 and count up, so 0 stays free to mean no routine and an old handle matches
    // nothing.
    slot.id = nextId_++;
    slot.owner = &owner;
    slot.handle = h;
    slot.executing = true;
    const RoutineHandle handle{slot.id};
    routines_.push_back(slot);
    const std::size_t index = routines_.size() - 1;
    ++running_;
    h.resume(); // runs up to its first wait
    --running_;
    // Only appends happen while it runs, so the index still names this slot.
    afterResume(index);
    return handle;
}

void RoutineScheduler::stop(RoutineHandle handle) {
    if (!handle) return;
    for (auto& s : routines_)
        if (s.id == handle.id) {
            stopSlot(s);
            return;
        }
}

void RoutineScheduler::stopAllOf(const Component& owner) {
    for (auto& s : routines_)
        if (s.owner == &owner) stopSlot(s);
}

std::size_t RoutineScheduler::count() const {
    return static_cast<std::size_t>(
        std::count_if(routines_.begin(), routines_.end(), [](const Slot& s) { return !s.dead && !s.stopRequested; }));
}

void RoutineScheduler::stopSlot(Slot& s) {
    if (s.dead) return;
    if (s.executing) {
        s.stopRequested = true; // its frame is on the stack: freed once it suspends
        return;
    }
    s.dead = true;
    if (s.handle) s.handle.destroy();
    s.handle = nullptr;
}

void RoutineScheduler::afterResume(std::size_t index) {
    Slot& s = routines_[index];
    s.executing = false;
    auto h = s.handle;
    // Finishing is checked before the stop request, so an error is still logged when the routine
    // was also asked to stop.
    if (h.done()) {
        if (auto error = h.promise().error) {
            const char* what = "unknown exception";
            std::string text;
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                text = e.what();
                what = text.c_str();
            } catch (...) {}
            if (s.owner)
                World::Impl::logStepError(*s.owner, "timed routine", what);
            else
                log::error(std::string("timed routine failed: ") + what);
        }
        h.destroy();
        s.handle = nullptr;
        s.dead = true;
        return;
    }
    if (s.stopRequested) {
        h.destroy();
        s.handle = nullptr;
        s.dead = true;
        return;
    }
    s.wait = h.promise().wait;
    h.promise().wait = {};
    // The wait is measured from this suspension, not from when the last wait came due: a repeated
    // 0.15 s wait at 0.1 s per frame resumes every 0.2 s.
    s.start = s.wait.kind == WaitKind::RealSeconds ? time_.unpausedRealNow() : time_.now();
    s.suspendFrame = time_.frameCount();
}

void RoutineScheduler::resumeRoutines() {
    const std::size_t n = routines_.size();
    const double now = time_.now();
    const double realNow = time_.unpausedRealNow();
    const std::uint64_t frame = time_.frameCount();
    for (std::size_t i = 0; i < n; ++i) {
        Slot& s = routines_[i];
        // A routine that suspended in frame 10 is passed over in frame 10 and considered from
        // frame 11, even for a wait of 0 seconds.
        if (s.dead || s.executing || s.suspendFrame >= frame) continue;
        bool ready = true;
        // The other wait kinds need no time test. As a double, 0.15f is about 0.150000006; an
        // elapsed 0.15 still passes because 0.150001 is compared.
        if (s.wait.kind == WaitKind::GameSeconds)
            ready = now - s.start + kWaitTolerance >= s.wait.seconds;
        else if (s.wait.kind == WaitKind::RealSeconds)
            ready = realNow - s.start + kWaitTolerance >= s.wait.seconds;
        if (!ready) continue;
        s.executing = true;
        // Copied out because the body may grow routines_ and leave s dangling; afterResume() looks
        // the slot up again by index.
        auto h = s.handle;
        ++running_;
        h.resume(); // may start routines (appended past n) or stop any of them
        --running_;
        afterResume(i);
    }
    std::erase_if(routines_, [](const Slot& s) { return s.dead; });
}

void RoutineScheduler::afterFrame(std::function<void()> fn) {
    if (fn) afterFrameQueue_.push_back(std::move(fn));
}

void RoutineScheduler::afterRealDelay(double seconds, std::function<void()> fn) {
    if (!fn) return;
    Delayed d;
    // A negative or NaN delay counts as 0.
    d.due = time_.uncappedRealNow() + (seconds > 0 ? seconds : 0);
    d.fn = std::move(fn);
    delayed_.push_back(std::move(d));
}

void RoutineScheduler::runContinuations() {
    // After the swap, functions queued during the loop go into the other vector, so the one being
    // walked does not grow.
    afterFrameRunning_.swap(afterFrameQueue_);
    for (auto& fn : afterFrameRunning_) {
        try {
            fn();
        } catch (const std::exception& e) {
            log::error(std::string("after-frame continuation failed: ") + e.what());
        } catch (...) {
            log::error("after-frame continuation failed: unknown exception");
        }
    }
    afterFrameRunning_.clear();

    const double realNow = time_.uncappedRealNow();
    const std::size_t n = delayed_.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (delayed_[i].done || delayed_[i].due > realNow + kWaitTolerance) continue;
        delayed_[i].done = true;
        // Moved out before the call: fn may call afterRealDelay(), which can reallocate delayed_
        // and with it the function being run.
        auto fn = std::move(delayed_[i].fn);
        try {
            fn();
        } catch (const std::exception& e) {
            log::error(std::string("real-delay continuation failed: ") + e.what());
        } catch (...) {
            log::error("real-delay continuation failed: unknown exception");
        }
    }
    std::erase_if(delayed_, [](const Delayed& d) { return d.done; });
}

void RoutineScheduler::clear() {
    for (auto& s : routines_) stopSlot(s);
    // While a body runs, start() or resumeRoutines() still holds an index into routines_, so the
    // dead slots are left for a later erase.
    if (running_ == 0) std::erase_if(routines_, [](const Slot& s) { return s.dead; });
    afterFrameQueue_.clear();
    delayed_.clear();
}

} // namespace engine
