// Haptics with no device (as in every test run): each request is recorded, shaped, and
// reported as not played; nonsense requests are refused.

#include "engine/Log.h"
#include "engine/input/Haptics.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace engine;

namespace {

TEST(HapticsTest, RequestsAreRecordedWithTheirShapeWhenNoDeviceTakesThem) {
    Haptics h;
    EXPECT_FALSE(h.pulse(1.5f, 0.05f));
    EXPECT_FALSE(h.play(HapticKind::HeavyImpact));
    EXPECT_FALSE(h.play(HapticKind::None)); // plays nothing, records nothing
    EXPECT_FALSE(h.vibrate());
    ASSERT_EQ(h.requests().size(), 3u);

    EXPECT_EQ(h.requests()[0].kind, Haptics::RequestKind::Pulse);
    EXPECT_EQ(h.requests()[0].amplitude, 1.0f); // clamped
    EXPECT_EQ(h.requests()[0].seconds, 0.05f);
    EXPECT_EQ(h.requests()[1].haptic, HapticKind::HeavyImpact);
    float amplitude = 0, seconds = 0;
    Haptics::shape(HapticKind::HeavyImpact, amplitude, seconds);
    EXPECT_EQ(h.requests()[1].amplitude, amplitude);
    EXPECT_EQ(h.requests()[1].seconds, seconds);
    Haptics::shape(HapticKind::LightImpact, amplitude, seconds);
    EXPECT_LT(amplitude, h.requests()[1].amplitude); // a light impact is weaker than a heavy one
    EXPECT_EQ(h.requests()[2].kind, Haptics::RequestKind::Vibrate);
    EXPECT_EQ(h.requests()[2].seconds, Haptics::kVibrateSeconds);
    for (const auto& r : h.requests()) EXPECT_FALSE(r.played);
}

TEST(HapticsTest, PulsesWithoutALengthAreRefused) {
    auto sink = std::make_shared<MemoryLogSink>();
    log::addSink(sink);
    Haptics h;
    EXPECT_FALSE(h.pulse(0.5f, 0));
    EXPECT_FALSE(h.pulse(std::nanf(""), 0.1f));
    EXPECT_TRUE(h.requests().empty());
    EXPECT_EQ(sink->count("Haptics: a pulse needs"), 2u);
    log::removeSink(sink);
}

} // namespace
