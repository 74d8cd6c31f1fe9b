// The framework's per-frame pass: a state with 100 systems against a bare loop of the same
// virtual calls over a plain array, side by side, with the heap allocations made during the
// passes (the pass must make none).
//
// The program's global operator new belongs to another benchmark file, so allocations are
// counted one level lower: this file replaces the C allocator's entry points with counting
// forwarders to glibc's own (the documented way to replace malloc), which sees every heap
// allocation of the program, operator new's included. Under AddressSanitizer, which brings its
// own allocator, nothing is replaced and the counts read -1.

#include "engine/World.h"
#include "framework/GameState.h"
#include "framework/GameSystem.h"
#include "framework/IUpdating.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define IRONROAD_COUNT_MALLOC 0
#else
#define IRONROAD_COUNT_MALLOC 1
#endif

// Every heap allocation of the program; game_bench.cpp reads it too.
namespace ironroad::bench {
std::atomic<std::uint64_t> gMallocCalls{0};
}
namespace {
using ironroad::bench::gMallocCalls;
}

#if IRONROAD_COUNT_MALLOC
extern "C" {
void* __libc_malloc(std::size_t);
void __libc_free(void*);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void* __libc_valloc(std::size_t);
void* __libc_pvalloc(std::size_t);

void* malloc(std::size_t size) noexcept {
    gMallocCalls.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}
void free(void* p) noexcept { __libc_free(p); }
void* calloc(std::size_t n, std::size_t size) noexcept {
    gMallocCalls.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(n, size);
}
void* realloc(void* p, std::size_t size) noexcept {
    gMallocCalls.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, size);
}
void* memalign(std::size_t alignment, std::size_t size) noexcept {
    gMallocCalls.fetch_add(1, std::memory_order_relaxed);
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept { return memalign(alignment, size); }
int posix_memalign(void** out, std::size_t alignment, std::size_t size) noexcept {
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) return EINVAL;
    void* p = memalign(alignment, size);
    if (!p) return ENOMEM;
    *out = p;
    return 0;
}
void* valloc(std::size_t size) noexcept {
    gMallocCalls.fetch_add(1, std::memory_order_relaxed);
    return __libc_valloc(size);
}
void* pvalloc(std::size_t size) noexcept {
    gMallocCalls.fetch_add(1, std::memory_order_relaxed);
    return __libc_pvalloc(size);
}
}
#endif

namespace {

constexpr int kSystems = 100;

/// Four system classes, interleaved, so the calls do not all go to one function.
template <int N> class BenchSystem : public Vantrel::GameSystem, public Vantrel::IUpdating {
    IRONROAD_CLASS_NAMED(BenchSystem, "BenchSystem" + std::to_string(N), Vantrel::GameSystem)
public:
    void OnUpdate() override { ticks += N; }
    std::uint64_t ticks = 0;
};

/// A world with one state of kSystems systems, entered and warm (its lists in force).
struct Fixture {
    engine::World world;
    std::shared_ptr<Vantrel::GameState> state;
    std::vector<Vantrel::IUpdating*> bare;

    Fixture() {
        engine::SceneObject& root = world.createObject("GameState");
        std::vector<engine::Component*> components;
        for (int i = 0; i < kSystems; ++i) {
            engine::SceneObject& child = world.createObject("System" + std::to_string(i), &root.transform());
            engine::Component* c = nullptr;
            switch (i % 4) {
            case 0: c = &child.add<BenchSystem<0>>(); break;
            case 1: c = &child.add<BenchSystem<1>>(); break;
            case 2: c = &child.add<BenchSystem<2>>(); break;
            default: c = &child.add<BenchSystem<3>>(); break;
            }
            components.push_back(c);
            bare.push_back(dynamic_cast<Vantrel::IUpdating*>(c));
        }
        state = std::make_shared<Vantrel::GameState>(Vantrel::EGamestate::Game, false, std::vector<Vantrel::EGamestate>{}, components);
        state->Activate();
        world.runFrame(0.02); // the entry's continuation puts the per-frame list in force
    }
};

/// Heap allocations made by `passes` runs of `pass`, counted outside the timed loop (the
/// benchmark library itself allocates when the loop starts and stops).
template <class Pass> void reportAllocations(benchmark::State& st, Pass&& pass) {
    st.counters["calls_per_pass"] = kSystems;
    if (!IRONROAD_COUNT_MALLOC) {
        st.counters["allocs_per_pass"] = -1;
        return;
    }
    constexpr int kPasses = 10000;
    const std::uint64_t before = gMallocCalls.load();
    for (int i = 0; i < kPasses; ++i) pass();
    const std::uint64_t made = gMallocCalls.load() - before;
    st.counters["allocs_per_pass"] = static_cast<double>(made) / kPasses;
    if (made > 0) st.SkipWithError("the pass allocated");
}

void BM_GameStatePass(benchmark::State& st) {
    Fixture f;
    if (f.state->UpdateSystems.size() != kSystems) {
        st.SkipWithError("the state's per-frame list is not in force");
        return;
    }
    for (auto _ : st) {
        f.state->RunUpdate();
        benchmark::ClobberMemory();
    }
    reportAllocations(st, [&] { f.state->RunUpdate(); });
}

void BM_BareVirtualLoop(benchmark::State& st) {
    Fixture f;
    Vantrel::IUpdating* const* systems = f.bare.data();
    const std::size_t n = f.bare.size();
    auto pass = [&] {
        for (std::size_t i = 0; i < n; ++i) systems[i]->OnUpdate();
    };
    for (auto _ : st) {
        pass();
        benchmark::ClobberMemory();
    }
    reportAllocations(st, pass);
}

} // namespace

BENCHMARK(BM_GameStatePass);
BENCHMARK(BM_BareVirtualLoop);
