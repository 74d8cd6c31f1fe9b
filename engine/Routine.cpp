#include "engine/Routine.h"

#include <new>

namespace engine::detail {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPooled = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kPooled = false;
#else
constexpr bool kPooled = true;
#endif
#else
constexpr bool kPooled = true;
#endif

constexpr std::size_t kStep = 64;
constexpr std::size_t kSizes = 32; // kept frames up to kStep * kSizes bytes

struct FreeFrame {
    FreeFrame* next;
};

struct FramePool {
    FreeFrame* free[kSizes] = {};
    bool closed = false; // the thread is ending: frames freed from now on go back to the heap
    ~FramePool() {
        closed = true;
        for (FreeFrame*& head : free)
            while (head) {
                FreeFrame* next = head->next;
                ::operator delete(head);
                head = next;
            }
    }
};

thread_local FramePool pool;

// The size class of a frame; kSizes for one too large to keep.
std::size_t sizeClass(std::size_t size) { return size == 0 ? 0 : (size - 1) / kStep; }

} // namespace

void* allocateRoutineFrame(std::size_t size) {
    const std::size_t c = sizeClass(size);
    if (!kPooled || c >= kSizes) return ::operator new(size);
    if (FreeFrame* f = pool.free[c]) {
        pool.free[c] = f->next;
        return f;
    }
    return ::operator new((c + 1) * kStep); // the whole step, so any frame of the class fits
}

void freeRoutineFrame(void* frame, std::size_t size) noexcept {
    if (!frame) return;
    const std::size_t c = sizeClass(size);
    if (!kPooled || c >= kSizes || pool.closed) {
        ::operator delete(frame);
        return;
    }
    auto* f = static_cast<FreeFrame*>(frame);
    f->next = pool.free[c];
    pool.free[c] = f;
}

} // namespace engine::detail
