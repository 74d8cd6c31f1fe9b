/*
 * Replaces the global operator new and delete so that tests can count heap allocations.
 * Constructing an AllocationCount zeroes a shared counter and raises a flag, operator new adds to
 * the counter while the flag is up, and the destructor lowers it. Both are shared by the whole
 * program, so allocations on other threads count too and two overlapping objects would disturb
 * each other.
 */
#include "AllocationCount.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
} // namespace

#if defined(__SANITIZE_ADDRESS__)
#define IRONROAD_COUNT_ALLOCATIONS 0
#else
#define IRONROAD_COUNT_ALLOCATIONS 1

// The replacements pair malloc with free; g++ cannot see that through the replaced operators.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t n) {
    if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
    // At least one byte is asked for, because malloc(0) may return null and that would be taken
    // for a failure.
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#endif

namespace coretest {

bool allocationsCounted() { return IRONROAD_COUNT_ALLOCATIONS != 0; }

AllocationCount::AllocationCount() {
    allocations = 0;
    counting = true;
}
AllocationCount::~AllocationCount() { counting = false; }
long AllocationCount::count() const { return allocations.load(); }

} // namespace coretest
