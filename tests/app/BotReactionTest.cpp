// The person profile's reactions to the dodge prompt: mostly 250-400 ms, with a tail of late
// glances of which a few run past the 1.5 s window.

#include "app/Bot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

TEST(BotReaction, ThePersonReactsMostlyIn250To400MsWithATailPastTheWindow) {
    ironroad::Bot bot(5, ironroad::BotProfile::Person);
    std::vector<double> delays(20000);
    for (double& d : delays) d = bot.reactionSeconds();
    std::sort(delays.begin(), delays.end());
    auto share = [&](double lo, double hi) {
        return static_cast<double>(std::count_if(delays.begin(), delays.end(), [&](double d) { return d >= lo && d < hi; })) /
               static_cast<double>(delays.size());
    };
    EXPECT_NEAR(delays[delays.size() / 2], 0.33, 0.03) << "median";
    EXPECT_GT(share(0.25, 0.40), 0.65);
    EXPECT_LT(share(0, 0.2), 0.01) << "nobody reacts in under 200 ms";
    const double late = share(1.5, 1e9);
    EXPECT_GT(late, 0.015) << "a tail that sometimes misses the window";
    EXPECT_LT(late, 0.05);
}
