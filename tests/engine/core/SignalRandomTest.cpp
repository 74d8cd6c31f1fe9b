/*
 * Checks signals and the random generator. In most signal tests the listeners append letters to a
 * string, so one comparison shows both who ran and in what order, also when listeners change the
 * list, throw or raise again during a call. A randomized test compares the signal with a model
 * that keeps its own record of live listeners. The random tests run generators from the same seed
 * side by side, or draw many times and check bounds and spread.
 */
#include "AllocationCount.h"

#include "engine/Math.h"
#include "engine/Random.h"
#include "engine/SignalHub.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

using namespace engine;

namespace {

struct Hit : Signal<int> {};
struct Other : Signal<> {};

TEST(SignalHub, ListenersRunByOrderThenAdditionAndChangesDuringDispatchTakeEffectAsDocumented) {
    SignalHub hub;
    std::string seen;
    ListenerId late;
    ListenerId b = hub.get<Hit>().add([&](int) { seen += "b"; }, 5);
    hub.get<Hit>().add(
        [&](int v) {
            seen += "a" + std::to_string(v);
            hub.get<Hit>().remove(b);                                   // not called after removal
            late = hub.get<Hit>().add([&](int) { seen += "n"; }, -100); // only from the next dispatch
        },
        0);
    hub.get<Hit>().add([&](int) { seen += "c"; }, 5);
    hub.get<Hit>().dispatch(1);
    EXPECT_EQ(seen, "a1c");
    seen.clear();
    hub.get<Hit>().dispatch(2);
    EXPECT_EQ(seen, "na2c"); // the one added during the first dispatch runs first now
    seen.clear();
    // late was reassigned during dispatch 2, so this removes the listener added then; the one from
    // dispatch 1 stays and gives the single leading "n".
    hub.get<Hit>().remove(late);
    hub.get<Hit>().dispatch(3);
    EXPECT_EQ(seen, "na3c"); // the second "n" (added in dispatch 2) is still there
    EXPECT_EQ(hub.get<Other>().listenerCount(), 0u);
    hub.clearAll();
    seen.clear();
    hub.get<Hit>().dispatch(4);
    EXPECT_EQ(seen, "");
}

// The listener under test keeps a heap-held label and reads it after acting on the signal, so
// a listener destroyed during its own call shows up under AddressSanitizer.
TEST(SignalHub, ChangesMadeByAListenerDuringItsCallTakeEffectSafely) {
    struct Case {
        const char* what;
        std::function<void(Signal<int>&, ListenerId self, ListenerId a, ListenerId c, std::string& seen)> act;
        const char* first;  // the dispatch in which "b" acts
        const char* second; // the next one
    };
    const Case cases[] = {
        {"remove self", [](Signal<int>& s, ListenerId self, ListenerId, ListenerId, std::string&) { s.remove(self); }, "abc", "ac"},
        {"remove an earlier one", [](Signal<int>& s, ListenerId, ListenerId a, ListenerId, std::string&) { s.remove(a); }, "abc", "bc"},
        {"remove a later one", [](Signal<int>& s, ListenerId, ListenerId, ListenerId c, std::string&) { s.remove(c); }, "ab", "ab"},
        {"clear", [](Signal<int>& s, ListenerId, ListenerId, ListenerId, std::string&) { s.clear(); }, "ab", ""},
        {"add before and after",
         [](Signal<int>& s, ListenerId, ListenerId, ListenerId, std::string& seen) {
             // Orders -1 and 9 lie outside the 0 to 2 of a, b and c, so from the next dispatch
             // these run first and last. Neither runs in the current one, although 9 is still
             // ahead.
             s.add([&seen](int) { seen += "0"; }, -1);
             s.add([&seen](int) { seen += "9"; }, 9);
         },
         "abc", "0abc9"},
    };
    for (const Case& c : cases) {
        Signal<int> signal;
        std::string seen;
        bool acted = false;
        ListenerId a = signal.add([&](int) { seen += "a"; }, 0);
        ListenerId b;
        ListenerId last;
        const std::string label = std::string("b") + std::string(40, '.');
        // b and last are captured by reference because add returns their ids only after the
        // listener exists; both are set before the first dispatch. label is captured by value, so
        // it lives and dies with the callable.
        b = signal.add(
            [&, label](int) {
                if (!acted) {
                    acted = true;
                    c.act(signal, b, a, last, seen);
                }
                seen += label.substr(0, 1);
            },
            1);
        last = signal.add([&](int) { seen += "c"; }, 2);
        signal.dispatch(1);
        EXPECT_EQ(seen, c.first) << c.what;
        seen.clear();
        signal.dispatch(2);
        EXPECT_EQ(seen, c.second) << c.what;
        EXPECT_EQ(signal.listenerCount(), std::string(c.second).size()) << c.what;
    }
}

// If the signal still counted itself as dispatching after the throw, the later add and remove
// would be held back; the checks that follow rule that out.
TEST(SignalHub, AThrowingListenerEndsTheDispatchAndLeavesTheSignalWorking) {
    Signal<int> signal;
    std::string seen;
    bool armed = true;
    signal.add([&](int) { seen += "a"; });
    ListenerId thrower = signal.add([&](int) {
        seen += "t";
        if (armed) throw std::runtime_error("listener failed");
    });
    signal.add([&](int) { seen += "c"; });
    EXPECT_THROW(signal.dispatch(1), std::runtime_error);
    EXPECT_EQ(seen, "at");

    // Added and removed after the throw: both take effect at once, as outside any dispatch.
    seen.clear();
    signal.add([&](int) { seen += "d"; });
    signal.remove(thrower);
    EXPECT_EQ(signal.listenerCount(), 3u);
    signal.dispatch(2);
    EXPECT_EQ(seen, "acd");

    // A throw inside a nested dispatch, caught by the outer listener: the outer dispatch goes on.
    Signal<int> nested;
    seen.clear();
    nested.add([&](int depth) {
        seen += "o" + std::to_string(depth);
        if (depth == 1) {
            try {
                nested.dispatch(2);
            } catch (const std::runtime_error&) {
                seen += "!";
            }
        }
    });
    nested.add([&](int depth) {
        seen += "x" + std::to_string(depth);
        if (depth == 2 && armed) throw std::runtime_error("inner failed");
    });
    // armed is still true: the outer o1 raises, o2 runs, x2 throws, the outer listener catches it
    // and adds "!", and the outer dispatch goes on to x1.
    nested.dispatch(1);
    EXPECT_EQ(seen, "o1o2x2!x1");
    seen.clear();
    armed = false;
    nested.add([&](int) { seen += "n"; });
    nested.dispatch(1);
    EXPECT_EQ(seen, "o1o2x2nx1n");
}

TEST(SignalHub, ARaiseInsideARaiseCallsEveryLiveListenerOncePerRaise) {
    Signal<int> signal;
    std::string seen;
    ListenerId c;
    signal.add([&](int d) { seen += "a" + std::to_string(d) + " "; }, 0);
    signal.add(
        [&](int d) {
            seen += "b" + std::to_string(d) + " ";
            if (d == 1) {
                // Added before the inner raise begins: the inner one calls it, this one does not.
                signal.add([&](int d2) { seen += "e" + std::to_string(d2) + " "; }, 3);
                signal.dispatch(2);
            }
            if (d == 2) signal.remove(c); // gone for the rest of the outer raise too
        },
        1);
    c = signal.add([&](int d) { seen += "c" + std::to_string(d) + " "; }, 2);
    signal.dispatch(1);
    // c, of order 2, is removed by b2 before either raise gets to it; e appears once, from the
    // inner raise.
    EXPECT_EQ(seen, "a1 b1 a2 b2 e2 ");
    seen.clear();
    signal.dispatch(3);
    EXPECT_EQ(seen, "a3 b3 e3 ");
}

// Listeners pick changes at random from a seeded generator (add, remove any, remove self,
// clear, raise again, throw) while a model checks every call: only live listeners added before
// the raise began, at most once per raise, and every listener live throughout a finished raise
// called. Meant for AddressSanitizer as much as for the checks.
TEST(SignalHub, RandomChangesDuringNestedDispatchesKeepTheContract) {
    // Mirrors the signal in plain data: changes are made to both, and call checks each call
    // against the model.
    struct Model {
        Signal<int> signal;
        Random pick{2024};
        // Advanced for each add and each raise, so no two stamps are equal and comparing them
        // tells whether a listener came before a raise.
        long clock = 0;
        struct Entry {
            ListenerId id;
            long addedAt;
            bool live;
        };
        std::vector<Entry> entries;
        struct Raise {
            long startedAt;
            std::vector<int> called; // per entry index
        };
        // The raises under way, outermost first; the back one is the innermost, to which the
        // current call belongs.
        std::vector<Raise> raises;
        int liveCount() const {
            int n = 0;
            for (const Entry& e : entries) n += e.live;
            return n;
        }

        void add() {
            const int index = static_cast<int>(entries.size());
            const std::string payload = "listener " + std::to_string(index) + std::string(32, '.');
            entries.push_back({ListenerId{}, ++clock, true});
            entries.back().id = signal.add([this, index, payload](int depth) { call(index, depth, payload); }, pick.range(-3, 4));
        }

        void call(int index, int depth, const std::string& payload) {
            // e is used only for the checks up front: acting can append to entries and move them,
            // so later code looks the entry up by index again.
            Entry& e = entries[static_cast<std::size_t>(index)];
            ASSERT_TRUE(e.live) << payload;
            // Also guards the next line: called has a slot only for entries that existed when the
            // raise began, and a failed ASSERT returns here.
            ASSERT_LT(e.addedAt, raises.back().startedAt) << payload;
            int& calls = raises.back().called[static_cast<std::size_t>(index)];
            ASSERT_EQ(calls, 0) << payload;
            ++calls;
            // Draws 0 to 99, so the bounds below are percentages: 10 add, 10 remove any, 5 remove
            // self, 1 clear, 3 raise again, 2 throw, and the rest do nothing. At depth 3 the raise
            // is ruled out and its 3 fall through to the throw, making 5.
            const int what = pick.range(0, 100);
            if (what < 10) {
                if (liveCount() < 30 && entries.size() < 3000) add();
            } else if (what < 20) {
                // May pick a listener already removed, or this one; removing an id a second time
                // must leave the rest alone.
                Entry& other = entries[static_cast<std::size_t>(pick.range(0, static_cast<int>(entries.size())))];
                other.live = false;
                signal.remove(other.id);
            } else if (what < 25) {
                entries[static_cast<std::size_t>(index)].live = false;
                signal.remove(entries[static_cast<std::size_t>(index)].id);
            } else if (what < 26) {
                for (Entry& x : entries) x.live = false;
                signal.clear();
            } else if (what < 29 && depth < 3) {
                try {
                    raise(depth + 1);
                } catch (const std::runtime_error&) {}
            } else if (what < 31) {
                throw std::runtime_error(payload);
            }
            ASSERT_EQ(payload.rfind("listener ", 0), 0u); // still readable after acting
        }

        // Records a raise, dispatches, then checks that no listener was missed. Nesting goes at
        // most 3 levels below the first raise.
        void raise(int depth) {
            raises.push_back({++clock, std::vector<int>(entries.size(), 0)});
            std::vector<bool> liveAtStart;
            for (const Entry& e : entries) liveAtStart.push_back(e.live);
            bool threw = false;
            try {
                signal.dispatch(depth);
            } catch (const std::runtime_error&) {
                threw = true;
            }
            // Taken off before throwing or checking, so the back of raises is the outer raise
            // again however this one ended.
            const Raise done = std::move(raises.back());
            raises.pop_back();
            // A raise cut short has rightly missed listeners, so the completeness check is left
            // out.
            if (threw) throw std::runtime_error("raise ended by a listener");
            for (std::size_t i = 0; i < liveAtStart.size(); ++i) {
                // Live at both ends means live throughout, as a removed entry never comes back.
                if (liveAtStart[i] && entries[i].live) {
                    EXPECT_EQ(done.called[i], 1) << "listener " << i;
                }
            }
        }
    };
    Model m;
    for (int i = 0; i < 8; ++i) m.add();
    // A failed ASSERT inside call returns only from that call, so the loop asks for fatal failures
    // itself.
    for (int round = 0; round < 2000 && !testing::Test::HasFatalFailure(); ++round) {
        if (m.liveCount() < 4) m.add();
        try {
            m.raise(0);
        } catch (const std::runtime_error&) {}
        ASSERT_EQ(m.signal.listenerCount(), static_cast<std::size_t>(m.liveCount())) << "round " << round;
    }
}

TEST(SignalHub, DispatchAllocatesNothingOnceListenersAreAdded) {
    if (!coretest::allocationsCounted()) GTEST_SKIP() << "allocation counting is off under AddressSanitizer";
    struct Moved : Signal<Vec3, int> {};
    SignalHub hub;
    float sum = 0;
    const std::string label(40, 'x'); // big enough that each listener's callable lives on the heap
    for (int i = 0; i < 6; ++i)
        hub.get<Moved>().add(
            [&sum, label, i](Vec3 at, int n) { sum += at.x * static_cast<float>(n + i) + static_cast<float>(label.size()); }, i % 3);
    hub.get<Moved>().add([&](Vec3 at, int n) {
        if (n == 0) hub.get<Moved>().dispatch(at, 1); // nested raise
    });
    hub.get<Moved>().dispatch(Vec3(1, 0, 0), 0);
    long allocations = 0;
    {
        coretest::AllocationCount count;
        for (int i = 0; i < 1000; ++i) hub.get<Moved>().dispatch(Vec3(1, 2, 3), i % 2);
        allocations = count.count();
    }
    EXPECT_EQ(allocations, 0);
    // Shows that the listeners did run; a dispatch that called nobody would pass the zero check
    // too.
    EXPECT_GT(sum, 0.0f);
}

// With b of order 10 gone, d of order 5 belongs between a at 0 and c at 20, wherever its node
// comes from, hence "adc".
TEST(SignalHub, AListenerAddedAfterARemovalTakesTheFreedNodeAndItsPlaceByOrder) {
    struct Ping : Signal<> {};
    SignalHub hub;
    std::string calls;
    auto& ping = hub.get<Ping>();
    ping.add([&] { calls += 'a'; }, 0);
    ListenerId b = ping.add([&] { calls += 'b'; }, 10);
    ping.add([&] { calls += 'c'; }, 20);
    ping.remove(b);
    ping.add([&] { calls += 'd'; }, 5);
    ping.dispatch();
    EXPECT_EQ(calls, "adc");
    EXPECT_EQ(ping.listenerCount(), 3u);

    if (!coretest::allocationsCounted()) return;
    // Subscribing again and again (a layout copy per stretch of road) reuses the nodes.
    ping.remove(ping.add([&calls] { calls += 'e'; })); // the first one makes a node
    coretest::AllocationCount count;
    for (int i = 0; i < 100; ++i) ping.remove(ping.add([&calls] { calls += 'e'; }, i % 30));
    EXPECT_EQ(count.count(), 0);
}

// If a draw took no step for an empty range, or several to avoid bias, runs with one seed would
// drift apart once a bound differed. The last entry tests for redraws: its width is 1610612736,
// and a quarter of all 32-bit values lie past the last whole multiple of it.
TEST(RandomDraws, EveryDrawTakesOneStepOfTheGeneratorWhateverItsBounds) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    const std::vector<std::pair<const char*, std::function<void(Random&)>>> draws = {
        {"float", [](Random& r) { r.range(0.0f, 1.0f); }},
        {"float of no width", [](Random& r) { r.range(1.5f, 1.5f); }},
        {"float reversed", [](Random& r) { r.range(3.0f, 1.0f); }},
        {"float widest", [](Random& r) { r.range(-FLT_MAX, FLT_MAX); }},
        {"float infinite", [](Random& r) { r.range(-inf, inf); }},
        {"float NaN", [](Random& r) { r.range(std::nanf(""), 1.0f); }},
        {"int", [](Random& r) { r.range(0, 3); }},
        {"int of no width", [](Random& r) { r.range(5, 5); }},
        {"int reversed", [](Random& r) { r.range(5, 1); }},
        {"int widest", [](Random& r) { r.range(std::numeric_limits<int>::min(), std::numeric_limits<int>::max()); }},
        {"int just over half", [](Random& r) { r.range(0, (1 << 30) + (1 << 29)); }},
    };
    for (const auto& [what, draw] : draws) {
        for (std::uint64_t seed : {1u, 99u, 20240611u}) {
            Random drawn(seed), stepped(seed);
            for (int i = 0; i < 50; ++i) {
                draw(drawn);
                stepped.next();
            }
            for (int i = 0; i < 3; ++i) ASSERT_EQ(drawn.next(), stepped.next()) << what << ", seed " << seed;
        }
    }
}

TEST(RandomDraws, FloatDrawsOverTheWidestAndInfiniteRangesStayFiniteAndSpread) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float min, max;
        float lo, hi; // where every result must lie
    };
    // Infinite bounds are expected to count as the largest finite value of their sign, so -inf to
    // -FLT_MAX shrinks to a single point.
    const Case cases[] = {
        {-FLT_MAX, FLT_MAX, -FLT_MAX, FLT_MAX}, {FLT_MAX, -FLT_MAX, -FLT_MAX, FLT_MAX}, // reversed
        {-inf, inf, -FLT_MAX, FLT_MAX},         {0.0f, inf, 0.0f, FLT_MAX},
        {-inf, -FLT_MAX, -FLT_MAX, -FLT_MAX},   {-1.0f, FLT_MAX, -1.0f, FLT_MAX},
    };
    Random r(5);
    for (const Case& c : cases) {
        // Halved before adding: for the case where both ends are -FLT_MAX, the sum would overflow
        // to infinity.
        const float middle = c.lo / 2 + c.hi / 2;
        int below = 0, above = 0;
        for (int i = 0; i < 1000; ++i) {
            const float v = r.range(c.min, c.max);
            ASSERT_TRUE(std::isfinite(v)) << c.min << " to " << c.max;
            ASSERT_GE(v, c.lo) << c.min << " to " << c.max;
            ASSERT_LE(v, c.hi) << c.min << " to " << c.max;
            below += v < middle;
            above += v > middle;
        }
        // A single point has nothing on either side. Elsewhere about 500 of 1000 are due on each
        // side with a deviation near 16, so 400 leaves ample room.
        if (c.lo < c.hi) {
            EXPECT_GT(below, 400) << c.min << " to " << c.max;
            EXPECT_GT(above, 400) << c.min << " to " << c.max;
        }
    }
    EXPECT_EQ(r.range(inf, inf), FLT_MAX);
    EXPECT_EQ(r.range(-FLT_MAX, -FLT_MAX), -FLT_MAX);
}

TEST(RandomDraws, ReversedFloatBoundsDrawBetweenThemAndReversedIntegerBoundsGiveMin) {
    Random r(8), replica(8);
    float lo = 3, hi = 1;
    for (int i = 0; i < 2000; ++i) {
        const float v = r.range(3.0f, 1.0f);
        ASSERT_GE(v, 1.0f);
        ASSERT_LE(v, 3.0f);
        // replica takes the same step as r: a value of 0 gives 3, one of 0.75 gives 1.5.
        ASSERT_EQ(v, 3.0f - 2.0f * replica.value()); // from min toward max
        lo = std::min(lo, v), hi = std::max(hi, v);
        ASSERT_EQ(r.range(7, -2), 7);
        // Matches the step the integer draw above took although its bounds left it no choice;
        // without it the two generators would part.
        replica.next();
    }
    EXPECT_LT(lo, 1.01f);
    EXPECT_GT(hi, 2.99f);
}

TEST(RandomDraws, StayInBoundsAndRepeatForASeed) {
    Random a(42), b(42);
    std::set<int> ints;
    float lo = 1, hi = 0;
    for (int i = 0; i < 20000; ++i) {
        int v = a.range(-3, 4);
        ASSERT_GE(v, -3);
        ASSERT_LT(v, 4);
        ints.insert(v);
        ASSERT_EQ(v, b.range(-3, 4));
        float f = a.range(2.0f, 3.0f);
        ASSERT_GE(f, 2.0f);
        ASSERT_LE(f, 3.0f);
        // The result is dropped, but the draw is needed: the integer comparison holds only while a
        // and b have taken the same number of steps.
        b.range(2.0f, 3.0f);
        float u = a.value();
        lo = std::min(lo, u);
        hi = std::max(hi, u);
        b.value();
    }
    EXPECT_EQ(ints.size(), 7u);
    EXPECT_LT(lo, 0.001f);
    EXPECT_GT(hi, 0.999f);
    EXPECT_EQ(a.range(5, 5), 5);
    EXPECT_EQ(a.range(5, 1), 5);
    EXPECT_EQ(a.range(2.0f, 2.0f), 2.0f);
    Random c(43);
    EXPECT_NE(Random(42).next(), c.next());
    // Full-width ranges do not overflow.
    int wide = a.range(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    EXPECT_LT(wide, std::numeric_limits<int>::max());
}

TEST(RandomDraws, IntegerDrawsAreUniform) {
    Random r(7);
    int counts[3] = {0, 0, 0};
    for (int i = 0; i < 30000; ++i) ++counts[r.range(0, 3)];
    // The deviation of each count is about 82, so 400 is nearly five of them; the fixed seed makes
    // the result the same each run.
    for (int c : counts) EXPECT_NEAR(c, 10000, 400);
}

} // namespace
