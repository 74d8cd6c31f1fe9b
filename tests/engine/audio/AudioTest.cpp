// The audio module in a test world, with no device: sound fields read from data (and their
// faults named), Ogg Vorbis and WAV files decoded to the mixer's form only when mixed (or ahead, on a worker), the record of what was played, the
// stored sound and music switches, the engine loop's pitch following its object's speed, and
// a button's click sound; and none of it allocates once warm.

#include "../core/AllocationCount.h"

#include "engine/FileRead.h"
#include "engine/World.h"
#include "engine/audio/Audio.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/LoopSound.h"
#include "engine/audio/SoundPlayer.h"
#include "tests/support/TestWorld.h"
#include "engine/ui/Button.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

using namespace engine;
using nlohmann::json;

namespace {

// A PCM WAV file's bytes: `bits` 8 or 16, interleaved samples in -1..1.
std::string wav(const std::vector<float>& samples, int rate, int channels = 1, int bits = 16) {
    std::string body;
    for (float s : samples) {
        if (bits == 8) {
            body.push_back(static_cast<char>(static_cast<std::uint8_t>(std::lround(128 + s * 127))));
        } else {
            const auto v = static_cast<std::int16_t>(std::lround(s * 32767));
            body.push_back(static_cast<char>(v & 0xff));
            body.push_back(static_cast<char>((v >> 8) & 0xff));
        }
    }
    auto u32 = [](std::uint32_t v) { return std::string{char(v & 0xff), char((v >> 8) & 0xff), char((v >> 16) & 0xff), char(v >> 24)}; };
    auto u16 = [](std::uint16_t v) { return std::string{char(v & 0xff), char(v >> 8)}; };
    const auto blockAlign = static_cast<std::uint16_t>(channels * bits / 8);
    return "RIFF" + u32(static_cast<std::uint32_t>(36 + body.size())) + "WAVEfmt " + u32(16) + u16(1) +
           u16(static_cast<std::uint16_t>(channels)) + u32(static_cast<std::uint32_t>(rate)) +
           u32(static_cast<std::uint32_t>(rate) * blockAlign) + u16(blockAlign) + u16(static_cast<std::uint16_t>(bits)) + "data" +
           u32(static_cast<std::uint32_t>(body.size())) + body;
}

// The sound is passed through as raw JSON, so a test can supply a path, an object, null or a wrong
// type. By default loading the scene plays nothing.
json playerScene(const json& sound, bool playOnCreate = false) {
    return {{"objects", {{{"name", "P"}, {"components", {{{"class", "SoundPlayer"}, {"sound", sound}, {"playOnCreate", playOnCreate}}}}}}}};
}

class AudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        t.writeFile("sounds/tone.wav", wav(std::vector<float>(2205, 0.5f), 22050));
        t.writeFile("sounds/loop.wav", wav(std::vector<float>(4410, 0.25f), 22050));
    }
    Audio& addAudio() { return t->addModule(std::make_unique<Audio>(t.world(), AudioConfig{})); }
    static float peak(const std::vector<float>& v) {
        float p = 0;
        for (float x : v) p = std::max(p, std::fabs(x));
        return p;
    }
    std::vector<float> mix(Audio& audio, int frames = 512) {
        std::vector<float> out(static_cast<std::size_t>(frames) * 2);
        audio.mix(out.data(), frames);
        audio.mix(out.data(), frames); // the second block: gain ramps are over
        return out;
    }

    TestWorld t;
};

TEST_F(AudioTest, SoundFieldsReadAPathOrAnObjectAndDecodeTheFile) {
    t.loadInline(playerScene("sounds/tone.wav"));
    const Sound& plain = t.component<SoundPlayer>("P").sound;
    EXPECT_EQ(plain.path, "sounds/tone.wav");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain.clip->rate(), 22050);
    EXPECT_EQ(plain.clip->frames(), 2205u);
    EXPECT_NEAR(plain.clip->samples()[100], 0.5f, 1e-3f);
    EXPECT_EQ(plain.volume, 1.0f);
    const auto clip = plain.clip; // the component goes with the next load

    t.loadInline(playerScene({{"sound", "sounds/./tone.wav"}, {"volume", 0.5}, {"pitch", 2}, {"pitchVariation", 0.1}}));
    const Sound& full = t.component<SoundPlayer>("P").sound;
    EXPECT_EQ(full.clip, clip) << "one decoded clip per file";
    EXPECT_EQ(full.volume, 0.5f);
    EXPECT_EQ(full.pitch, 2.0f);
    EXPECT_FLOAT_EQ(full.pitchVariation, 0.1f);

    t.loadInline(playerScene(nullptr));
    EXPECT_FALSE(t.component<SoundPlayer>("P").sound);
}

TEST_F(AudioTest, WavFilesOfOtherFormatsBecomeMonoFloat) {
    // 8-bit stereo: the two channels are averaged.
    std::vector<float> stereo;
    for (int i = 0; i < 1000; ++i) stereo.insert(stereo.end(), {0.5f, -0.1f});
    t.writeFile("sounds/stereo8.wav", wav(stereo, 11025, 2, 8));
    t.loadInline(playerScene("sounds/stereo8.wav"));
    const Sound& s = t.component<SoundPlayer>("P").sound;
    ASSERT_TRUE(s);
    EXPECT_EQ(s.clip->rate(), 11025);
    EXPECT_EQ(s.clip->frames(), 1000u);
    EXPECT_NEAR(s.clip->samples()[500], 0.2f, 0.02f);

    // 16-bit stereo over several of the converter's slices: every frame arrives, the last too.
    std::vector<float> ramp;
    for (int i = 0; i < 40000; ++i) ramp.insert(ramp.end(), {i / 40000.0f, i / 40000.0f});
    const std::filesystem::path file = t.writeFile("sounds/ramp.wav", wav(ramp, 22050, 2, 16));
    const auto clip = AudioClipLibrary::of(t->assets()).load(file, "sounds/ramp.wav");
    ASSERT_EQ(clip->frames(), 40000u);
    EXPECT_NEAR(clip->samples()[20000], 0.5f, 1e-3f);
    EXPECT_NEAR(clip->samples()[39999], 1.0f, 1e-3f);
}

TEST_F(AudioTest, TheShippedOggSoundsDecodeWholeAtTheirRateAndLevel) {
    // Every file make-sounds writes: the rate from the stream's header, the whole length (a
    // decoder that dropped the last page or kept the encoder's padding would change a loop's
    // length and its seam), and the level it was made at (a scaling fault shows here).
    struct Case {
        const char* file;
        int rate;
        double seconds;
        float peak;
    };
    const Case cases[] = {
        {"fire.ogg", 22050, 0.12, 0.85f},       {"engine_loop.ogg", 22050, 1.0, 0.6f}, {"ui_press.ogg", 22050, 0.06, 0.6f},
        {"truck_crash.ogg", 22050, 1.7, 0.95f}, {"music_dust.ogg", 16000, 32.0, 0.8f}, {"music_night.ogg", 16000, 32.0, 0.93f},
        {"music_heat.ogg", 16000, 32.0, 0.72f},
    };
    const std::filesystem::path dir = std::filesystem::path(IRONROAD_SOURCE_DIR) / "assets" / "sounds";
    for (const Case& c : cases) {
        const auto clip = AudioClipLibrary::of(t->assets()).load(dir / c.file, c.file);
        EXPECT_EQ(clip->rate(), c.rate) << c.file;
        EXPECT_NEAR(clip->seconds(), c.seconds, 0.01) << c.file;
        EXPECT_NEAR(clip->peak(), c.peak, 0.1f) << c.file;
        EXPECT_GT(clip->frames(), 1u) << c.file << " decoded, not the silent stand-in";
    }
    // The loop's seam: its end runs into its start without a jump larger than the tune's own.
    const auto loop = AudioClipLibrary::of(t->assets()).load(dir / "engine_loop.ogg", "engine_loop.ogg");
    float steepest = 0;
    for (std::uint32_t i = 1; i < loop->frames(); ++i)
        steepest = std::max(steepest, std::fabs(loop->samples()[i] - loop->samples()[i - 1]));
    EXPECT_LE(std::fabs(loop->samples()[0] - loop->samples()[loop->frames() - 1]), steepest * 1.5f);
}

TEST_F(AudioTest, ADamagedOggFileIsRefusedAtLoadOrPlaysWhatItHolds) {
    const std::filesystem::path dir = std::filesystem::path(IRONROAD_SOURCE_DIR) / "assets" / "sounds";
    const std::string whole = readFileBytes(dir / "music_night.ogg");
    // Its headers but no audio pages: nothing to play, said at load.
    t.writeFile("sounds/headers.ogg", whole.substr(0, whole.find("OggS", whole.find("OggS", 1) + 1)));
    // "OggS" then noise: not a stream.
    t.writeFile("sounds/noise.ogg", "OggS" + std::string(200, '\x5a'));
    // A comment count no file could hold (the decoder would allocate for it, fail, and then walk
    // the list it never made), and a comment longer than the file.
    std::string forged = whole;
    const std::size_t comments = forged.find("\x03vorbis");
    ASSERT_NE(comments, std::string::npos);
    const std::size_t vendor = static_cast<unsigned char>(forged[comments + 7]) | static_cast<unsigned char>(forged[comments + 8]) << 8;
    std::string count = forged;
    count.replace(comments + 11 + vendor, 4, "\xff\xff\xff\x7f");
    t.writeFile("sounds/count.ogg", count);
    std::string longComment = forged;
    longComment.replace(comments + 7, 4, "\x00\x00\x00\x7f");
    t.writeFile("sounds/vendor.ogg", longComment);
    for (const char* file : {"sounds/headers.ogg", "sounds/noise.ogg", "sounds/count.ogg", "sounds/vendor.ogg"}) {
        try {
            t.loadInline(playerScene(file), "scene.json");
            ADD_FAILURE() << "loaded " << file;
        } catch (const LoadError& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find(file), std::string::npos) << what;
            EXPECT_TRUE(what.find("no sound in the file") != std::string::npos ||
                        what.find("not an Ogg Vorbis stream") != std::string::npos)
                << what;
        }
    }
    // Cut in the middle (a download that stopped): the frames before the cut play.
    const auto cut = t.writeFile("sounds/cut.ogg", whole.substr(0, whole.size() / 2));
    const auto clip = AudioClipLibrary::of(t->assets()).load(cut, "sounds/cut.ogg");
    EXPECT_GT(clip->seconds(), 8.0);
    EXPECT_LT(clip->seconds(), 24.0);
    EXPECT_GT(clip->peak(), 0.2f);
}

TEST_F(AudioTest, AClipLongerThanTheLimitIsRefusedFromItsHeaderNamingTheFile) {
    // 8-bit mono, one byte a frame; the body is a sparse file of zeros (silence), not decoded.
    auto sized = [&](const std::string& name, std::uint64_t frames) {
        std::string bytes = wav({}, 22050, 1, 8);
        auto put32 = [&](std::size_t at, std::uint64_t v) {
            for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((v >> (8 * i)) & 0xff);
        };
        put32(4, 36 + frames);
        put32(40, frames);
        const std::filesystem::path file = t.writeFile(name, bytes);
        std::filesystem::resize_file(file, bytes.size() + frames);
        return file;
    };
    EXPECT_NO_THROW(AudioClipLibrary::of(t->assets()).load(sized("sounds/atlimit.wav", kMaxClipFrames), "sounds/atlimit.wav"));
    sized("sounds/long.wav", std::uint64_t{kMaxClipFrames} + 1);
    try {
        t.loadInline(playerScene("sounds/long.wav"), "scene.json");
        ADD_FAILURE() << "a clip past the limit loaded";
    } catch (const LoadError& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find("sounds/long.wav"), std::string::npos) << what;
        EXPECT_NE(what.find("too long for a sound: 8388609 frames"), std::string::npos) << what;
    }
}

TEST_F(AudioTest, ClipsAreDecodedOnlyWhenSomethingMixesThem) {
    Audio& audio = addAudio();
    t.loadInline(playerScene("sounds/tone.wav", true));
    const auto clip = t.component<SoundPlayer>("P").sound.clip;
    ASSERT_TRUE(clip);
    ASSERT_EQ(audio.record().size(), 1u);
    EXPECT_FALSE(clip->isDecoded()) << "no device: loading and playing leave the samples alone";
    EXPECT_EQ(clip->rate(), 22050) << "from the header";
    EXPECT_GT(peak(mix(audio)), 0.3f) << "mixing decodes what it plays";
    EXPECT_TRUE(clip->isDecoded());
}

TEST_F(AudioTest, AFileWhoseBodyCannotBeDecodedLoadsAndPlaysSilent) {
    // MS ADPCM without the coefficients its format chunk must carry: the header passes, SDL
    // refuses the body.
    std::string adpcm = wav(std::vector<float>(100, 0.5f), 22050);
    adpcm[20] = 2;
    t.writeFile("sounds/adpcm.wav", adpcm);
    Audio& audio = addAudio();
    t.loadInline(playerScene("sounds/adpcm.wav", true));
    const auto clip = t.component<SoundPlayer>("P").sound.clip;
    ASSERT_TRUE(clip);
    EXPECT_EQ(peak(mix(audio)), 0.0f);
    EXPECT_EQ(clip->frames(), 1u);
    EXPECT_EQ(clip->peak(), 0.0f);
}

TEST_F(AudioTest, DecodingAheadDecodesClipsLoadedBeforeAndAfterOnAWorker) {
    const auto before = t.writeFile("sounds/before.wav", wav(std::vector<float>(3000, 0.5f), 22050));
    const auto after = t.writeFile("sounds/after.wav", wav(std::vector<float>(3000, -0.25f), 22050));
    std::string adpcm = wav(std::vector<float>(100, 0.5f), 22050);
    adpcm[20] = 2; // a body SDL refuses, as above: the worker meets SDL's error too
    const auto broken = t.writeFile("sounds/broken.wav", adpcm);
    AudioClipLibrary clips;
    const auto first = clips.load(before, "sounds/before.wav");
    clips.decodeAhead();
    const auto second = clips.load(after, "sounds/after.wav");
    const auto third = clips.load(broken, "sounds/broken.wav");
    auto done = [&] { return first->isDecoded() && second->isDecoded() && third->isDecoded(); };
    for (int i = 0; i < 2000 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(done());
    EXPECT_EQ(first->frames(), 3000u);
    EXPECT_NEAR(second->peak(), 0.25f, 1e-3f);
    EXPECT_EQ(third->frames(), 1u);
    EXPECT_EQ(third->peak(), 0.0f);
    // Another library (another world's) has decoded nothing of its own.
    AudioClipLibrary other;
    EXPECT_FALSE(other.load(before, "sounds/before.wav")->isDecoded());
}

TEST_F(AudioTest, FaultsInSoundFieldsNameTheFileTheObjectAndTheField) {
    t.writeFile("sounds/notes.wav", "these are not samples");
    std::string mp3 = wav(std::vector<float>(100, 0.5f), 22050);
    mp3[20] = 0x55; // the format tag: MPEG layer 3, which SDL does not read
    t.writeFile("sounds/mp3.wav", mp3);
    t.writeFile("sounds/nodata.wav", wav(std::vector<float>(100, 0.5f), 22050).substr(0, 36));
    t.writeFile("sounds/empty.wav", wav({}, 22050));
    const std::filesystem::path outside = t.writeFile("../outside.wav", wav(std::vector<float>(100, 0.5f), 22050));
    std::filesystem::create_symlink(outside, t.assetsDir() / "sounds/linked.wav");
    struct Case {
        json sound;
        const char* expected;
    };
    const Case cases[] = {
        {"sounds/missing.wav", "'sounds/missing.wav': not found"},
        {"sounds/notes.wav", "not a WAV or Ogg Vorbis file"},
        {"sounds/mp3.wav", "an unsupported sample format (85)"},
        {"sounds/nodata.wav", "no sound in the file"},
        {"sounds/empty.wav", "no sound in the file"},
        {"../outside.wav", "outside the assets folder"},
        {"/etc/passwd", "outside the assets folder"},
        {"sounds/linked.wav", "outside the assets folder (a link to "},
        {5, "a sound file path"},
        {{{"volume", 1}}, "\"sound\" file path"},
        {{{"sound", "sounds/tone.wav"}, {"loud", 1}}, "one of the keys"},
        {{{"sound", "sounds/tone.wav"}, {"volume", 9}}, "from 0 to 4"},
        {{{"sound", "sounds/tone.wav"}, {"pitch", 0}}, "from 0.25 to 4"},
    };
    for (const Case& c : cases) {
        try {
            t.loadInline(playerScene(c.sound), "scene.json");
            ADD_FAILURE() << "loaded " << c.sound.dump();
        } catch (const LoadError& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find("scene.json"), std::string::npos) << what;
            EXPECT_NE(what.find("'P'"), std::string::npos) << what;
            EXPECT_NE(what.find("'SoundPlayer.sound"), std::string::npos) << what;
            EXPECT_NE(what.find(c.expected), std::string::npos) << what;
        }
    }
}

TEST_F(AudioTest, EveryPlayIsRecordedWithItsFrameAndVolumeAndNothingIsHeardWithoutADevice) {
    Audio& audio = addAudio();
    EXPECT_FALSE(audio.deviceOpen());
    t.loadInline(playerScene({{"sound", "sounds/tone.wav"}, {"volume", 0.5}}, true));
    t.step(3);
    t.component<SoundPlayer>("P").Play();
    playSound(t.world(), Sound{}); // an empty sound plays and records nothing

    ASSERT_EQ(audio.record().size(), 2u);
    const Audio::Played& first = audio.record()[0];
    EXPECT_EQ(first.name(), "sounds/tone.wav");
    EXPECT_EQ(first.frame, 0u) << "played as the scene was built";
    EXPECT_EQ(first.volume, 0.5f);
    EXPECT_EQ(first.kind, Audio::PlayKind::Effect);
    EXPECT_FALSE(first.heard);
    EXPECT_EQ(audio.record()[1].frame, 3u);
    ASSERT_EQ(audio.totals().size(), 1u);
    EXPECT_EQ(audio.totals()[0].count, 2u);
    ASSERT_EQ(audio.summary().size(), 1u);
    EXPECT_EQ(audio.summary()[0], "sound: sounds/tone.wav played 2 times, frames 0 to 3");

    // The mixer still runs: a test can read what a device would have played (both plays).
    EXPECT_NEAR(peak(mix(audio, 256)), 2 * 0.5f * 0.5f * 0.7f, 0.01f);
}

TEST_F(AudioTest, StoredSwitchesSilenceEverythingOrOnlyTheMusic) {
    const json scene = {
        {"objects",
         {{{"name", "Music"}, {"components", {{{"class", "LoopSound"}, {"sound", "sounds/loop.wav"}, {"music", true}}}}},
          {{"name", "Shot"}, {"components", {{{"class", "SoundPlayer"}, {"sound", "sounds/tone.wav"}, {"playOnCreate", true}}}}}}}};
    struct Case {
        const char* sound; // stored values; null: not stored
        const char* music;
        bool soundOn, musicOn;
        float expectedPeak; // 0.7 master x (0.5 effect + 0.25 music)
    };
    for (const Case c : {Case{nullptr, nullptr, true, true, 0.525f}, Case{"1", "0", true, false, 0.35f}, Case{"0", "1", false, true, 0.0f},
                         Case{"0", "0", false, false, 0.0f}}) {
        TestWorld w;
        w.writeFile("sounds/tone.wav", wav(std::vector<float>(22050, 0.5f), 22050));
        w.writeFile("sounds/loop.wav", wav(std::vector<float>(4410, 0.25f), 22050));
        if (c.sound) w->settings().set(Audio::kSoundKey, c.sound);
        if (c.music) w->settings().set(Audio::kMusicKey, c.music);
        Audio& audio = w->addModule(std::make_unique<Audio>(w.world(), AudioConfig{}));
        EXPECT_EQ(audio.soundEnabled(), c.soundOn);
        EXPECT_EQ(audio.musicEnabled(), c.musicOn);
        w.loadInline(scene);
        const auto out = mix(audio);
        if (c.expectedPeak == 0)
            EXPECT_EQ(peak(out), 0.0f) << "sound off is exact silence";
        else
            EXPECT_NEAR(peak(out), c.expectedPeak, 0.01f);
        // Every play is in the record, heard or not; a one-shot is not started with sound off.
        ASSERT_EQ(audio.record().size(), 2u);
        EXPECT_EQ(audio.record()[0].kind, Audio::PlayKind::Music);
        EXPECT_EQ(audio.activeVoices(), c.soundOn ? 2 : 1);

        // Switched on at run time (as a settings panel does), the loop is heard again.
        audio.setSoundEnabled(true);
        audio.setMusicEnabled(true);
        EXPECT_GT(peak(mix(audio)), 0.17f);
    }
}

TEST_F(AudioTest, TheEngineLoopsPitchFollowsItsObjectsSpeedAndStopsWithIt) {
    Audio& audio = addAudio();
    t.loadInline(json{{"objects",
                       {{{"name", "Truck"},
                         {"components",
                          {{{"class", "LoopSound"},
                            {"sound", "sounds/loop.wav"},
                            {"pitchFromSpeed", true},
                            {"speedAtMaxPitch", 30},
                            {"minPitch", 0.8},
                            {"maxPitch", 1.4},
                            {"idleVolume", 0.5}}}}}}}});
    LoopSound& loop = t.component<LoopSound>("Truck");
    ASSERT_TRUE(loop.voice());
    EXPECT_TRUE(audio.playing(loop.voice()));
    ASSERT_EQ(audio.record().size(), 1u);
    EXPECT_EQ(audio.record()[0].kind, Audio::PlayKind::Loop);
    t.step(20);
    EXPECT_FLOAT_EQ(loop.currentPitch(), 0.8f) << "at rest";

    Transform& truck = t.object("Truck").transform();
    // The truck has no velocity to set. The loop works out the speed from how far the object
    // moved, so the 0.02 here has to match the length of a step.
    auto drive = [&](float speed, int frames) {
        for (int i = 0; i < frames; ++i) {
            truck.setPosition(truck.position() + Vec3(0, 0, speed * 0.02f));
            t.step(1);
        }
    };
    // 15 of 30 is half of the range: 0.8 + 0.5 x (1.4 - 0.8) = 1.1. The 60 frames give the pitch
    // time to settle.
    drive(15, 60);
    EXPECT_NEAR(loop.currentPitch(), 1.1f, 0.01f) << "half speed, half way";
    // Twice the top speed would give 2.0 if it were not clamped to maxPitch.
    drive(60, 60);
    EXPECT_NEAR(loop.currentPitch(), 1.4f, 0.01f) << "past full speed it stays at the top";
    drive(0, 60);
    EXPECT_NEAR(loop.currentPitch(), 0.8f, 0.01f);

    // The id is saved before the object is switched off, so the checks below ask about the voice
    // that was playing then.
    const Audio::VoiceId voice = loop.voice();
    t.object("Truck").setActive(false);
    // 512 floats are 256 stereo frames. One block has to be mixed before the checks, because a
    // stopped voice fades out over a block before it is freed.
    std::vector<float> out(512);
    audio.mix(out.data(), 256);
    EXPECT_FALSE(audio.playing(voice));
    EXPECT_EQ(audio.activeVoices(), 0);
    t.object("Truck").setActive(true);
    EXPECT_TRUE(audio.playing(loop.voice())) << "starts again when enabled again";
}

// A sound from a scene object is placed by where it shows through the main camera (upright
// screen, 60 degrees high: at 10 ahead the edges are 10 tan 30 x 9/16 = 3.25 to each side);
// off the edge it stays at the edge, behind the eye or without a camera it is centred, and so
// are loops and a player told not to pan.
TEST_F(AudioTest, SoundsOfSceneObjectsArePannedByWhereTheyShowOnScreen) {
    Audio& audio = addAudio();
    const float edge = 10 * std::tan(3.14159265f / 6) * 540.0f / 960.0f;
    struct Case {
        const char* name;
        Vec3 at;
        bool panned;
        float pan;
    };
    const Case cases[] = {
        {"Centre", {0, 2, 10}, true, 0},
        {"Right", {edge, 0, 10}, true, Audio::kEdgePan},
        {"Left", {-edge, 0, 10}, true, -Audio::kEdgePan},
        {"HalfRight", {edge / 2, 0, 10}, true, Audio::kEdgePan / 2},
        {"FarLeft", {-40, 0, 10}, true, -Audio::kEdgePan},
        {"Behind", {-3, 0, -10}, true, 0},
        {"Unpanned", {edge, 0, 10}, false, 0},
    };
    json objects = json::array(
        {{{"name", "Eye"}, {"tag", "MainCamera"}, {"components", {{{"class", "Camera"}}}}},
         {{"name", "Engine"}, {"position", {edge, 0, 10}}, {"components", {{{"class", "LoopSound"}, {"sound", "sounds/loop.wav"}}}}}});
    for (const Case& c : cases)
        objects.push_back({{"name", c.name},
                           {"position", {c.at.x, c.at.y, c.at.z}},
                           {"components", {{{"class", "SoundPlayer"}, {"sound", "sounds/tone.wav"}, {"panned", c.panned}}}}});
    t.loadInline(json{{"objects", objects}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        t.component<SoundPlayer>(c.name).Play();
        EXPECT_NEAR(audio.record().back().pan, c.pan, 1e-3f);
    }
    EXPECT_EQ(audio.record().front().kind, Audio::PlayKind::Loop);
    EXPECT_EQ(audio.record().front().pan, 0.0f);

    // What is heard: the right-hand one loud on the right, faint on the left.
    audio.stop(t.component<LoopSound>("Engine").voice());
    std::vector<float> rest(2 * 8192);
    audio.mix(rest.data(), 8192); // the plays above end
    t.component<SoundPlayer>("Right").Play();
    const auto out = mix(audio, 256);
    EXPECT_GT(out[1], 5 * out[0]);

    // Without a camera nothing is placed.
    t.object("Eye").setActive(false);
    EXPECT_EQ(audio.panAt({edge, 0, 10}), 0.0f);
}

// Each bus's volume scales what is heard under the switches: the music switch off keeps the
// music silent whatever its volume, and a volume out of range is held within 0..1.
TEST_F(AudioTest, BusVolumesScaleEffectsAndMusicUnderTheSwitches) {
    const json scene = {
        {"objects",
         {{{"name", "Music"}, {"components", {{{"class", "LoopSound"}, {"sound", "sounds/loop.wav"}, {"music", true}}}}},
          {{"name", "Shot"}, {"components", {{{"class", "SoundPlayer"}, {"sound", "sounds/tone.wav"}, {"playOnCreate", true}}}}}}}};
    struct Case {
        float effects, music;
        bool musicOn;
        float expectedPeak; // 0.7 master x (0.5 effect x effects + 0.25 music x music)
    };
    for (const Case c : {Case{1, 1, true, 0.525f}, Case{0.5f, 1, true, 0.35f}, Case{1, 0.2f, true, 0.385f}, Case{0, 0, true, 0},
                         Case{1, 1, false, 0.35f}, Case{-3, 7, true, 0.175f}, Case{NAN, 0.5f, true, 0.4375f}}) {
        TestWorld w;
        w.writeFile("sounds/tone.wav", wav(std::vector<float>(22050, 0.5f), 22050));
        w.writeFile("sounds/loop.wav", wav(std::vector<float>(4410, 0.25f), 22050));
        Audio& audio = w->addModule(std::make_unique<Audio>(w.world(), AudioConfig{}));
        audio.setBusVolume(AudioBus::Effects, c.effects);
        audio.setBusVolume(AudioBus::Music, c.music);
        audio.setMusicEnabled(c.musicOn);
        w.loadInline(scene);
        EXPECT_NEAR(peak(mix(audio)), c.expectedPeak, 0.01f) << c.effects << " " << c.music;
    }
}

// A music loop handed another sound: the same clip goes on where it is (a layout of the family
// already playing), another one starts over, and one not yet enabled only keeps it for later.
TEST_F(AudioTest, ALoopHandedAnotherSoundRestartsOnlyForAnotherClip) {
    t.writeFile("sounds/other.wav", wav(std::vector<float>(4410, 0.1f), 22050));
    Audio& audio = addAudio();
    t.loadInline(json{{"objects",
                       {{{"name", "Music"}, {"components", {{{"class", "LoopSound"}, {"sound", "sounds/loop.wav"}, {"music", true}}}}},
                        {{"name", "Later"},
                         {"active", false},
                         {"components", {{{"class", "LoopSound"}, {"sound", "sounds/loop.wav"}, {"music", true}}}}}}}});
    LoopSound& music = t.component<LoopSound>("Music");
    const Audio::VoiceId first = music.voice();
    ASSERT_TRUE(first);
    Sound same = Sound::load(t->assets(), "sounds/loop.wav");
    same.volume = 0.5f;
    music.setSound(same);
    EXPECT_EQ(music.voice(), first);
    EXPECT_NEAR(peak(mix(audio)), 0.7f * 0.25f * 0.5f, 0.01f) << "at the new volume";

    music.setSound(Sound::load(t->assets(), "sounds/other.wav"));
    EXPECT_FALSE(music.voice() == first);
    EXPECT_TRUE(audio.playing(music.voice()));
    EXPECT_EQ(audio.record().back().name(), "sounds/other.wav");
    EXPECT_NEAR(peak(mix(audio)), 0.7f * 0.1f, 0.01f) << "only the new clip";

    LoopSound& later = t.component<LoopSound>("Later");
    later.setSound(Sound::load(t->assets(), "sounds/other.wav"));
    EXPECT_FALSE(later.voice());
    t.object("Later").setActive(true);
    EXPECT_TRUE(later.voice());
    EXPECT_EQ(audio.record().back().name(), "sounds/other.wav");
}

TEST_F(AudioTest, AButtonPlaysItsSoundOnEveryClick) {
    Audio& audio = addAudio();
    t.loadInline(json{{"objects", {{{"name", "B"}, {"components", {{{"class", "Button"}, {"sound", "sounds/tone.wav"}}}}}}}});
    // Both clicks fall in the same frame with no step between them, and still count as two plays.
    t.component<Button>("B").click();
    t.component<Button>("B").click();
    ASSERT_EQ(audio.record().size(), 2u);
    EXPECT_EQ(audio.record()[1].name(), "sounds/tone.wav");
}

// Sounds in play: a one-shot every frame (past the voice cap and the record's size), an engine
// loop retuned every frame, and the mixer's blocks.
TEST_F(AudioTest, PlaysLoopChangesAndMixingAllocateNothingOnceWarm) {
    if (!coretest::allocationsCounted()) GTEST_SKIP() << "allocation counting is off under AddressSanitizer";
    Audio& audio = addAudio();
    t.loadInline(
        json{{"objects",
              {{{"name", "Gun"},
                {"components", {{{"class", "SoundPlayer"}, {"sound", {{"sound", "sounds/tone.wav"}, {"pitchVariation", 0.1}}}}}}},
               {{"name", "Truck"}, {"components", {{{"class", "LoopSound"}, {"sound", "sounds/loop.wav"}, {"pitchFromSpeed", true}}}}}}}});
    ASSERT_TRUE(audio.playing(t.component<LoopSound>("Truck").voice()));
    std::vector<float> block(2 * 1024);
    auto frame = [&] {
        t.object("Truck").transform().translate(Vec3(0, 0, 0.5f));
        t.component<SoundPlayer>("Gun").Play();
        t.step(1);
        audio.mix(block.data(), 1024);
    };
    for (int i = 0; i < 50; ++i) frame();
    long allocations = 0;
    {
        coretest::AllocationCount count;
        for (int i = 0; i < static_cast<int>(Audio::kKeep) + 100; ++i) frame();
        allocations = count.count();
    }
    EXPECT_EQ(allocations, 0);
    ASSERT_EQ(audio.totals().size(), 2u);
    EXPECT_EQ(audio.totals()[1].count, Audio::kKeep + 150);
    EXPECT_LE(audio.record().size(), Audio::kKeep);
    EXPECT_GT(t.component<LoopSound>("Truck").currentPitch(), 1.0f);
}

} // namespace
