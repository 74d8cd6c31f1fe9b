#pragma once
// Counts the heap allocations that go through operator new in the engine test program, for
// tests that check a warm path allocates nothing. The replacement operators live in
// AllocationCount.cpp.

namespace coretest {

/// False under AddressSanitizer, which brings its own operator new; skip the check then.
bool allocationsCounted();

/// Counts allocations from its construction until count() is read.
class AllocationCount {
public:
    AllocationCount();
    ~AllocationCount();
    AllocationCount(const AllocationCount&) = delete;
    AllocationCount& operator=(const AllocationCount&) = delete;
    /// Allocations so far; counting goes on.
    long count() const;
};

} // namespace coretest
