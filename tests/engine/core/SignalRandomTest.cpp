#include "engine/Random.h"
#include "engine/SignalHub.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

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
            hub.get<Hit>().remove(b);                                       // not called after removal
            late = hub.get<Hit>().add([&](int) { seen += "n"; }, -100);  // only from the next dispatch
        },
        0);
    hub.get<Hit>().add([&](int) { seen += "c"; }, 5);
    hub.get<Hit>().dispatch(1);
    EXPECT_EQ(seen, "a1c");
    seen.clear();
    hub.get<Hit>().dispatch(2);
    EXPECT_EQ(seen, "na2c");  // the one added during the first dispatch runs first now
    seen.clear();
    hub.get<Hit>().remove(late);
    hub.get<Hit>().dispatch(3);
    EXPECT_EQ(seen, "na3c");  // the second "n" (added in dispatch 2) is still there
    EXPECT_EQ(hub.get<Other>().listenerCount(), 0u);
    hub.clearAll();
    seen.clear();
    hub.get<Hit>().dispatch(4);
    EXPECT_EQ(seen, "");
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
    for (int c : counts) EXPECT_NEAR(c, 10000, 400);
}

} // namespace
