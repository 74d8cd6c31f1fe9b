// The --bench figures come from a fixed histogram: they must match what the sorted list of every
// frame time gave, to within a bucket, for the shapes frame times take.

#include "app/FrameTimes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace {

TEST(FrameTimes, QuantilesMatchTheSortedFramesWithinABucket) {
    struct Case {
        const char* name;
        int count;
        std::function<double(int)> ms;
    };
    // The stall case has 40 slow frames in 2,000 (2%), so its p95, at sorted index 1900, is still
    // a fast frame, and of the quantiles tried only q 1.0 reaches the longest stall, 250 + 1950 =
    // 2200 ms.
    const std::vector<Case> cases = {
        {"steady", 5000, [](int) { return 16.667; }},
        {"ramp", 10001, [](int i) { return 0.05 + i * 0.01; }},
        {"mostly fast, a few stalls", 2000, [](int i) { return i % 50 == 0 ? 250.0 + i : 0.8 + (i % 7) * 0.01; }},
        {"below and above the buckets", 100, [](int i) { return i < 60 ? 1e-4 : 2e5; }},
        {"one frame", 1, [](int) { return 3.25; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ironroad::FrameTimes times;
        std::vector<double> all;
        for (int i = 0; i < c.count; ++i) {
            times.add(c.ms(i));
            all.push_back(c.ms(i));
        }
        std::sort(all.begin(), all.end());
        double sum = 0;
        for (double v : all) sum += v;
        EXPECT_EQ(times.count(), all.size());
        EXPECT_DOUBLE_EQ(times.min(), all.front());
        EXPECT_DOUBLE_EQ(times.max(), all.back());
        // The allowance grows with the sum, because rounding in a running total does too.
        EXPECT_NEAR(times.mean(), sum / static_cast<double>(all.size()), 1e-9 * std::abs(sum));
        for (double q : {0.0, 0.5, 0.95, 1.0}) {
            // For q 1.0 the product is the list's size, one past the end, so the index is capped
            // at the last frame. With 100 frames q 0.95 picks index 95.
            const double exact = all[std::min(all.size() - 1, static_cast<std::size_t>(q * static_cast<double>(all.size())))];
            // The fixed 0.001 ms carries the tiny times: 1.1% of 1e-4 ms alone would leave almost
            // no room.
            EXPECT_NEAR(times.quantile(q), exact, 0.011 * exact + 1e-3) << "q " << q;
            EXPECT_GE(times.quantile(q), times.min());
            EXPECT_LE(times.quantile(q), times.max());
        }
    }
}

TEST(FrameTimes, NothingOrNonsenseAddedGivesZerosNotGarbage) {
    ironroad::FrameTimes times;
    EXPECT_EQ(times.quantile(0.5), 0);
    EXPECT_EQ(times.mean(), 0);
    // NaN is dropped without being counted, while the negative time below is kept as 0.
    times.add(std::nan(""));
    EXPECT_EQ(times.count(), 0u);
    times.add(-4); // a clock that went back counts as an instant frame
    EXPECT_EQ(times.min(), 0);
    EXPECT_EQ(times.summary(), "frame time mean 0.000 ms, median 0.000 ms, p95 0.000 ms, max 0.000 ms");
}

} // namespace
