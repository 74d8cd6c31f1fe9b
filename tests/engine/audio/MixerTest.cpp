// The mixer on its own, with no device: one-shots end, loops wrap, the voice cap holds (the
// oldest one-shot makes room, loops never do), stops and gain changes ramp instead of clicking,
// the switches' gains reach the output, and held voices keep their place.

#include "engine/audio/AudioClip.h"
#include "engine/audio/Mixer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace engine;

namespace {

// A clip at the mixer's rate, so that pitch 1 reads it sample for sample.
AudioClip constant(float value, int frames) {
    return AudioClip("test", std::vector<float>(static_cast<std::size_t>(frames), value), Mixer::kRate);
}

std::vector<float> run(Mixer& m, int frames) {
    std::vector<float> out(static_cast<std::size_t>(frames) * Mixer::kChannels);
    m.mix(out.data(), frames);
    return out;
}

float peak(const std::vector<float>& v) {
    float p = 0;
    for (float x : v) p = std::max(p, std::fabs(x));
    return p;
}

TEST(MixerTest, AOneShotPlaysItsSamplesOnBothChannelsAndEnds) {
    const AudioClip clip = constant(0.5f, 300);
    Mixer m;
    const Mixer::VoiceId v = m.play(clip, 0.5f, 1, false, AudioBus::Effects);
    ASSERT_TRUE(v);
    const auto out = run(m, 256);
    EXPECT_FLOAT_EQ(out[0], 0.25f);
    EXPECT_FLOAT_EQ(out[1], 0.25f);
    EXPECT_FLOAT_EQ(out[511], 0.25f);
    EXPECT_TRUE(m.playing(v));
    const auto rest = run(m, 256);
    EXPECT_FLOAT_EQ(rest[2 * 43], 0.25f); // frame 299 of the clip
    EXPECT_EQ(rest[2 * 44], 0.0f);        // then nothing
    EXPECT_FALSE(m.playing(v));
    EXPECT_EQ(m.activeVoices(), 0);
    EXPECT_EQ(peak(run(m, 64)), 0.0f);
}

TEST(MixerTest, PitchScalesTheLengthAndClipsAtTheirOwnRateAreResampled) {
    struct Case {
        float pitch;
        int rate;
        int framesToEnd; // mixer frames the 480-frame clip lasts
    };
    for (const Case c : {Case{1, Mixer::kRate, 480}, Case{2, Mixer::kRate, 240}, Case{0.5f, Mixer::kRate, 960},
                         Case{1, Mixer::kRate / 2, 960}, Case{2, Mixer::kRate / 2, 480}}) {
        const AudioClip clip("test", std::vector<float>(480, 0.5f), c.rate);
        Mixer m;
        const Mixer::VoiceId v = m.play(clip, 1, c.pitch, false, AudioBus::Effects);
        const auto head = run(m, c.framesToEnd - 1);
        EXPECT_TRUE(m.playing(v)) << "pitch " << c.pitch << " rate " << c.rate;
        EXPECT_GT(head[head.size() - 1], 0.0f);
        run(m, 1);
        EXPECT_FALSE(m.playing(v)) << "pitch " << c.pitch << " rate " << c.rate;
    }
}

TEST(MixerTest, ALoopWrapsAroundItsEndUntilStopped) {
    // A ramp 0, 1, ..., 99 (scaled): the output repeats it every 100 frames.
    std::vector<float> ramp(100);
    for (int i = 0; i < 100; ++i) ramp[static_cast<std::size_t>(i)] = static_cast<float>(i) / 200.0f;
    const AudioClip clip("ramp", ramp, Mixer::kRate);
    Mixer m;
    const Mixer::VoiceId v = m.play(clip, 1, 1, true, AudioBus::Effects);
    const auto out = run(m, 1000);
    for (int i = 0; i < 1000; i += 37) EXPECT_FLOAT_EQ(out[2 * static_cast<std::size_t>(i)], ramp[static_cast<std::size_t>(i % 100)]) << i;
    EXPECT_TRUE(m.playing(v));
    run(m, 100000);
    EXPECT_TRUE(m.playing(v));

    // A stop fades over the next block (no click) and frees the voice after it.
    m.stop(v);
    EXPECT_TRUE(m.playing(v));
    const auto fade = run(m, 100);
    EXPECT_FALSE(m.playing(v));
    EXPECT_LT(std::fabs(fade[2 * 99]), 0.01f);
    EXPECT_EQ(peak(run(m, 100)), 0.0f);
}

TEST(MixerTest, TheVoiceCapHoldsTheOldestOneShotMakesRoomAndLoopsAreKept) {
    const AudioClip shot = constant(0.01f, 100000);
    const AudioClip loop = constant(0.01f, 1000);
    Mixer m(4);
    const Mixer::VoiceId l1 = m.play(loop, 1, 1, true, AudioBus::Effects);
    const Mixer::VoiceId s1 = m.play(shot, 1, 1, false, AudioBus::Effects);
    const Mixer::VoiceId s2 = m.play(shot, 1, 1, false, AudioBus::Effects);
    const Mixer::VoiceId l2 = m.play(loop, 1, 1, true, AudioBus::Music);
    EXPECT_EQ(m.activeVoices(), 4);

    const Mixer::VoiceId s3 = m.play(shot, 1, 1, false, AudioBus::Effects);
    ASSERT_TRUE(s3);
    EXPECT_EQ(m.activeVoices(), 4);
    EXPECT_FALSE(m.playing(s1)) << "the oldest one-shot gave its voice";
    EXPECT_TRUE(m.playing(s2));
    EXPECT_TRUE(m.playing(l1));
    EXPECT_TRUE(m.playing(l2));
    m.setVolume(s1, 0); // a stale id changes nothing
    EXPECT_TRUE(m.playing(s3));

    const Mixer::VoiceId s4 = m.play(shot, 1, 1, false, AudioBus::Effects);
    EXPECT_FALSE(m.playing(s2));
    EXPECT_TRUE(m.playing(s3) && m.playing(s4));

    // Four loops: a new play is refused rather than cutting one.
    Mixer full(2);
    full.play(loop, 1, 1, true, AudioBus::Effects);
    full.play(loop, 1, 1, true, AudioBus::Music);
    EXPECT_FALSE(full.play(shot, 1, 1, false, AudioBus::Effects));
    EXPECT_EQ(full.activeVoices(), 2);

    // Many plays at once sum and are limited: softly, never past full scale.
    const AudioClip loud = constant(0.3f, 1000);
    Mixer crowd(8);
    crowd.play(loud, 1, 1, false, AudioBus::Effects);
    crowd.play(loud, 1, 1, false, AudioBus::Effects);
    EXPECT_FLOAT_EQ(peak(run(crowd, 64)), 0.6f) << "quiet sums pass unchanged";
    crowd.play(loud, 1, 1, false, AudioBus::Effects);
    const float bent = peak(run(crowd, 64));
    EXPECT_GT(bent, 0.85f);
    EXPECT_LT(bent, 0.9f);
    for (int i = 0; i < 5; ++i) crowd.play(loud, 1, 1, false, AudioBus::Effects);
    const float top = peak(run(crowd, 64));
    EXPECT_GT(top, 0.99f);
    EXPECT_LE(top, 1.0f);
}

TEST(MixerTest, BusAndMasterGainsReachTheOutputSmoothly) {
    const AudioClip clip = constant(0.25f, 100000);
    Mixer m;
    m.play(clip, 1, 1, true, AudioBus::Effects);
    m.play(clip, 1, 1, true, AudioBus::Music);
    EXPECT_FLOAT_EQ(run(m, 64)[0], 0.5f);

    m.setBusGain(AudioBus::Music, 0);
    const auto ramp = run(m, 64);
    EXPECT_GT(ramp[0], 0.25f);            // the music fades over the block ...
    EXPECT_FLOAT_EQ(ramp[2 * 63], 0.25f); // ... to nothing
    EXPECT_FLOAT_EQ(run(m, 64)[0], 0.25f);

    m.setMasterGain(0);
    run(m, 64);
    const auto silent = run(m, 256);
    EXPECT_EQ(peak(silent), 0.0f) << "master gain 0 is exact silence";
    m.setMasterGain(1);
    m.setBusGain(AudioBus::Music, 1);
    run(m, 64);
    EXPECT_FLOAT_EQ(run(m, 64)[0], 0.5f) << "loops resume when switched back on";
}

TEST(MixerTest, HeldVoicesFallSilentWhereTheyStandAndGoOnWhenReleased) {
    std::vector<float> ramp(1000);
    for (int i = 0; i < 1000; ++i) ramp[static_cast<std::size_t>(i)] = static_cast<float>(i) / 1000.0f;
    const AudioClip clip("ramp", ramp, Mixer::kRate);
    const AudioClip tick = constant(0.25f, 10000);
    Mixer m;
    const Mixer::VoiceId v = m.play(clip, 1, 1, false, AudioBus::Effects);
    run(m, 100);
    m.holdAll(true);
    run(m, 50); // fades while it ramps down: now at frame 150
    for (int i = 0; i < 20; ++i) run(m, 256);
    EXPECT_TRUE(m.playing(v));
    const Mixer::VoiceId t = m.play(tick, 1, 1, false, AudioBus::Effects); // a press while paused
    EXPECT_FLOAT_EQ(run(m, 16)[0], 0.25f) << "only the new voice sounds";
    m.holdAll(false);
    const auto back = run(m, 50);
    EXPECT_NEAR(back[2 * 49], 0.25f + 0.199f, 1e-4f) << "the held voice goes on from frame 150";
    EXPECT_TRUE(m.playing(t));
}

} // namespace

// Constant power: left² + right² stays 2 wherever a voice is placed, the centre is exactly
// what it was before panning (1 on each side), and a pan out of range or not a number is held
// at the edge or the centre.
TEST(MixerTest, PanPlacesAVoiceAtConstantPowerWithTheCentreUnchanged) {
    struct Case {
        float pan;
        float left, right;
    };
    const float s = std::sqrt(2.0f);
    for (const Case c :
         {Case{0, 1, 1}, Case{-1, s, 0}, Case{1, 0, s}, Case{0.8f, s * std::cos(0.45f * 3.14159265f), s * std::sin(0.45f * 3.14159265f)},
          Case{-0.8f, s * std::sin(0.45f * 3.14159265f), s * std::cos(0.45f * 3.14159265f)}, Case{5, 0, s}, Case{NAN, 1, 1}}) {
        SCOPED_TRACE(c.pan);
        const AudioClip clip = constant(0.5f, 1000);
        Mixer m;
        ASSERT_TRUE(m.play(clip, 1, 1, false, AudioBus::Effects, c.pan));
        const auto out = run(m, 64);
        EXPECT_NEAR(out[2 * 10], 0.5f * c.left, 1e-5f);
        EXPECT_NEAR(out[2 * 10 + 1], 0.5f * c.right, 1e-5f);
        EXPECT_NEAR(out[20] * out[20] + out[21] * out[21], 2 * 0.25f, 1e-5f) << "the same power anywhere";
    }
}
