#include "engine/physics/BulletMemory.h"

#include <LinearMath/btAlignedAllocator.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <mutex>

#if defined(__GLIBC__)
#include <malloc.h>
#define IRONROAD_BULLET_RECYCLING 1
#else
#define IRONROAD_BULLET_RECYCLING 0
#endif

namespace engine::physics {

#if IRONROAD_BULLET_RECYCLING

namespace {

constexpr std::size_t kGranule = 16;
constexpr std::size_t kClasses = 64; // blocks up to 1 KiB are kept
constexpr std::size_t kMaxKept = std::size_t(2) << 20;

struct Kept {
    std::mutex lock;
    void* heads[kClasses + 1] = {};      // by size class: class k serves up to k x 16 bytes
    std::size_t kept[kClasses + 1] = {}; // blocks waiting in each list
    std::size_t out[kClasses + 1] = {};  // handed to Bullet and not back yet
    std::size_t mostOut[kClasses + 1] = {};
    std::size_t bytes = 0;
    int users = 0;
};

Kept& kept() {
    // Never destroyed: Bullet may free blocks during static destruction.
    static Kept* k = new Kept;
    return *k;
}

// Puts a block on the list of class k (the lock held).
void keep(Kept& c, void* p, std::size_t k) {
    *static_cast<void**>(p) = c.heads[k];
    c.heads[k] = p;
    ++c.kept[k];
    c.bytes += k * kGranule;
}

void* allocate(std::size_t size) {
    const std::size_t k = size == 0 ? 1 : (size + kGranule - 1) / kGranule;
    if (k > kClasses) return std::malloc(size);
    Kept& c = kept();
    {
        std::lock_guard<std::mutex> g(c.lock);
        c.mostOut[k] = std::max(c.mostOut[k], ++c.out[k]);
        if (void* p = c.heads[k]) {
            c.heads[k] = *static_cast<void**>(p);
            --c.kept[k];
            c.bytes -= k * kGranule;
            return p;
        }
    }
    return std::malloc(k * kGranule);
}

void release(void* p) {
    if (!p) return;
    // The class a block serves comes from its real size, so blocks Bullet got from plain
    // malloc before the recycling began are kept as well.
    const std::size_t k = malloc_usable_size(p) / kGranule;
    if (k >= 1 && k <= kClasses) {
        Kept& c = kept();
        std::lock_guard<std::mutex> g(c.lock);
        if (c.out[k] > 0) --c.out[k];
        if (c.users > 0 && c.bytes + k * kGranule <= kMaxKept) {
            keep(c, p, k);
            return;
        }
    }
    std::free(p);
}

} // namespace

void retainBulletMemory() {
    Kept& c = kept();
    std::lock_guard<std::mutex> g(c.lock);
    if (c.users++ == 0) btAlignedAllocSetCustom(allocate, release);
}

void reserveBulletMemory() {
    Kept& c = kept();
    std::lock_guard<std::mutex> g(c.lock);
    if (c.users == 0) return;
    for (std::size_t k = 1; k <= kClasses; ++k) {
        // A quarter more than the most Bullet has held at once: blocks for what is out now and
        // for what the next stretch of play adds, within the bound on kept memory.
        const std::size_t want = c.mostOut[k] + c.mostOut[k] / 4;
        while (c.out[k] + c.kept[k] < want && c.bytes + k * kGranule <= kMaxKept) {
            void* p = std::malloc(k * kGranule);
            if (!p) return;
            keep(c, p, k);
        }
    }
}

void releaseBulletMemory() {
    Kept& c = kept();
    std::lock_guard<std::mutex> g(c.lock);
    if (c.users == 0 || --c.users > 0) return;
    btAlignedAllocSetCustom(nullptr, nullptr);
    for (void*& head : c.heads) {
        while (head) {
            void* next = *static_cast<void**>(head);
            std::free(head);
            head = next;
        }
    }
    for (std::size_t k = 0; k <= kClasses; ++k) c.kept[k] = c.out[k] = c.mostOut[k] = 0;
    c.bytes = 0;
}

#else

void retainBulletMemory() {}
void reserveBulletMemory() {}
void releaseBulletMemory() {}

#endif

} // namespace engine::physics
