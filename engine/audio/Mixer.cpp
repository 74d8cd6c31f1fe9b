/*
 * Mixes a fixed array of voices into stereo blocks, where a voice counts as free exactly when its
 * clip pointer is null. Starting a sound fills a slot and returns an id made of slot index and
 * generation; later calls look the slot up through that id and merely set targets or flags. The
 * mix step does the rest: it ramps gains toward those targets, advances positions and frees voices
 * that have ended or been stopped.
 */
#include "engine/audio/Mixer.h"

#include "engine/audio/AudioClip.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace engine {
namespace {

constexpr int kIndexBits = 8;
constexpr std::uint32_t kIndexMask = (1u << kIndexBits) - 1;
constexpr int kMaxVoices = 1 << kIndexBits;
constexpr float kKnee = 0.8f; // output below it passes unchanged; above, it bends toward 1

// Clamping alone would let NaN through, so a non-finite value is replaced by the fallback; the
// setters pass the current value, which leaves the voice unchanged.
float sane(float v, float lo, float hi, float otherwise) { return std::isfinite(v) ? std::clamp(v, lo, hi) : otherwise; }

} // namespace

Mixer::Mixer(int maxVoices) : voices_(static_cast<std::size_t>(std::clamp(maxVoices, 1, kMaxVoices))) {}

Mixer::VoiceId Mixer::idOf(int index, std::uint32_t generation) {
    // The low 8 bits hold the index and the upper 24 the generation: index 3 with generation 2
    // gives 2 * 256 + 3 = 515.
    return VoiceId{(generation << kIndexBits) | static_cast<std::uint32_t>(index)};
}

Mixer::Voice* Mixer::find(VoiceId id) {
    if (!id) return nullptr;
    const std::size_t index = id.value & kIndexMask;
    if (index >= voices_.size()) return nullptr;
    Voice& v = voices_[index];
    // A finished voice has no clip and a reused one has another generation, so an outdated id
    // finds nothing instead of steering someone else's sound.
    return v.clip && v.generation == (id.value >> kIndexBits) ? &v : nullptr;
}

const Mixer::Voice* Mixer::find(VoiceId id) const { return const_cast<Mixer*>(this)->find(id); }

Mixer::VoiceId Mixer::play(const AudioClip& clip, float volume, float pitch, bool loop, AudioBus bus, float pan) {
    if (clip.empty()) return {}; // without decoding it: a run without a device never does
    int chosen = -1;
    for (int i = 0; i < maxVoices() && chosen < 0; ++i)
        if (!voices_[static_cast<std::size_t>(i)].clip) chosen = i;
    if (chosen < 0) {
        // Full: the one-shot that has sounded longest makes room; loops hold their voices.
        std::uint64_t oldest = ~std::uint64_t{0};
        for (int i = 0; i < maxVoices(); ++i) {
            const Voice& v = voices_[static_cast<std::size_t>(i)];
            if (!v.loop && v.started < oldest) oldest = v.started, chosen = i;
        }
        if (chosen < 0) return {};
    }
    Voice& v = voices_[static_cast<std::size_t>(chosen)];
    // Read before the slot is reset below, because the reset would erase it. It wraps within 24
    // bits and skips 0, so that even slot 0 never yields the id value 0, which means none.
    std::uint32_t generation = (v.generation + 1) & (~std::uint32_t{0} >> kIndexBits);
    if (generation == 0) generation = 1;
    v = Voice{};
    v.clip = &clip;
    v.volume = sane(volume, 0, 16, 0);
    // The lower bound keeps the playback step above zero, so a one-shot always reaches its end.
    v.pitch = sane(pitch, 0.01f, 16, 1);
    v.started = ++serial_;
    v.generation = generation;
    v.bus = bus;
    // Constant power (left² + right² stays 2), so a sound keeps its loudness as it moves
    // across; the centre is exactly 1 on each side, as before panning existed.
    pan = sane(pan, -1, 1, 0);
    if (pan != 0) {
        // Maps -1..1 to an angle of 0..90 degrees. Pan 1 gives left 0 and right about 1.414; pan
        // 0.5 gives about 0.54 and 1.31.
        const float angle = (pan + 1) * 0.25f * std::numbers::pi_v<float>;
        v.left = std::numbers::sqrt2_v<float> * std::cos(angle);
        v.right = std::numbers::sqrt2_v<float> * std::sin(angle);
    }
    v.loop = loop;
    v.fresh = true;
    return idOf(chosen, generation);
}

void Mixer::setVolume(VoiceId id, float volume) {
    if (Voice* v = find(id)) v->volume = sane(volume, 0, 16, v->volume);
}

void Mixer::setPitch(VoiceId id, float pitch) {
    if (Voice* v = find(id)) v->pitch = sane(pitch, 0.01f, 16, v->pitch);
}

void Mixer::stop(VoiceId id) {
    if (Voice* v = find(id)) v->stopping = true;
}

void Mixer::stopAll() {
    for (Voice& v : voices_)
        if (v.clip) v.stopping = true;
}

void Mixer::holdAll(bool hold) {
    for (Voice& v : voices_)
        if (v.clip) v.held = hold;
}

bool Mixer::playing(VoiceId id) const { return find(id) != nullptr; }

const AudioClip* Mixer::clipOf(int voice) const {
    return voice >= 0 && voice < maxVoices() ? voices_[static_cast<std::size_t>(voice)].clip : nullptr;
}

void Mixer::setBusGain(AudioBus bus, float gain) { busGain_[static_cast<int>(bus)] = sane(gain, 0, 16, 0); }

void Mixer::setMasterGain(float gain) { master_ = sane(gain, 0, 16, 0); }

int Mixer::activeVoices() const {
    int n = 0;
    for (const Voice& v : voices_) n += v.clip ? 1 : 0;
    return n;
}

void Mixer::mix(float* out, int frames) {
    if (frames <= 0) return;
    std::fill(out, out + static_cast<std::size_t>(frames) * kChannels, 0.0f);
    const float inverseFrames = 1.0f / static_cast<float>(frames);
    for (Voice& v : voices_) {
        if (!v.clip) continue;
        // A stopping voice must not be skipped even when held and silent, or it would never reach
        // the line that frees it.
        if (v.held && !v.stopping && v.gain == 0) continue; // faded out; stays where it stands
        const float* samples = v.clip->samples();
        const std::uint32_t count = v.clip->frames();
        const double length = static_cast<double>(count);
        // Clip frames advanced per output frame: a 24000 Hz clip at pitch 2 steps by exactly 1.
        const double step = static_cast<double>(v.pitch) * v.clip->rate() / kRate;
        const float target = v.stopping || v.held ? 0.0f : v.volume * busGain_[static_cast<int>(v.bus)] * master_;
        // A new voice starts at its target without a ramp. One held before its first block is
        // skipped above and stays fresh, so it also starts at full gain once released.
        const float from = v.fresh && !v.held ? target : v.gain;
        double position = v.position;
        bool over = false;
        for (int i = 0; i < frames; ++i) {
            const auto i0 = static_cast<std::uint32_t>(position);
            const float frac = static_cast<float>(position - static_cast<double>(i0));
            std::uint32_t i1 = i0 + 1;
            // Past the last frame a loop interpolates toward its first sample, while a one-shot
            // repeats its last.
            if (i1 >= count) i1 = v.loop ? 0 : i0;
            const float x = samples[i0] + (samples[i1] - samples[i0]) * frac;
            // Counting from i + 1 makes the last frame land on the target: a fade from 1 over 4
            // frames runs 0.75, 0.5, 0.25, 0.
            const float g = from + (target - from) * static_cast<float>(i + 1) * inverseFrames;
            out[2 * i] += x * g * v.left;
            out[2 * i + 1] += x * g * v.right;
            position += step;
            if (position >= length) {
                if (!v.loop) {
                    over = true;
                    break;
                }
                // The remainder keeps the fractional position, and also copes with a step longer
                // than the clip: 10.5 in a clip of 4 frames becomes 2.5.
                position = std::fmod(position, length);
            }
        }
        v.position = position;
        v.gain = target;
        v.fresh = false;
        // Only the clip is cleared; the generation stays in the slot so that the next play can
        // count on from it.
        if (over || v.stopping) v.clip = nullptr;
    }
    // A soft knee instead of a hard clip: a wreck over gunfire over music stays clean.
    for (int i = 0; i < frames * kChannels; ++i) {
        const float a = std::fabs(out[i]);
        // The curve joins the straight part at 0.8 without a jump: a sum of 1 comes out at about
        // 0.95, with its sign kept.
        if (a > kKnee) out[i] = std::copysign(kKnee + (1 - kKnee) * std::tanh((a - kKnee) / (1 - kKnee)), out[i]);
    }
}

} // namespace engine
