#pragma once
// A sound's samples: mono float at the file's own rate, decoded from an Ogg Vorbis file (the
// shipped form: stb_vorbis, channels averaged) or a WAV file (SDL_LoadWAV, then converted to
// float mono with SDL's converter), told apart by their first bytes, and shared by every
// reference to the same file. The mixer resamples while it plays (it has to anyway, for pitch),
// which keeps loops seamless across their end.
//
// Loading a file reads and checks its header only; the samples are decoded once, when first
// asked for (samples(), frames(), peak(), decode()), or ahead of need on a worker thread once
// decodeAhead() was called (the audio module does once it has a device). A run that never
// mixes (headless, no device) decodes nothing. Decoding is once per clip and thread-safe;
// after it a clip is immutable, so the audio thread reads it without locks.
//
// The clips loaded from files belong to an AudioClipLibrary: one per assets folder (each
// world's own, AudioClipLibrary::of), so two worlds share no clip and no decoding worker.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace engine {

/// The longest clip: 8 Mi frames, 32 MiB of decoded mono samples (over three minutes at
/// 44.1 kHz). Far above any sound of the game, low enough that one file cannot take the memory
/// while it is decoded (the file, SDL's copy, the conversion and the samples are all held).
inline constexpr std::uint32_t kMaxClipFrames = std::uint32_t{8} << 20;

class Assets;

class AudioClip {
public:
    /// A clip from mono samples at `rate` frames per second (tests, generated tones).
    AudioClip(std::string name, std::vector<float> samples, int rate);

    const std::string& name() const { return name_; }
    const float* samples() const { return decoded().samples_.data(); }
    std::uint32_t frames() const { return static_cast<std::uint32_t>(decoded().samples_.size()); }
    /// The file's rate: known from the header.
    int rate() const { return rate_; }
    double seconds() const { return static_cast<double>(frames()) / rate_; }
    /// Largest absolute sample (0 for silence).
    float peak() const { return decoded().peak_; }
    /// No samples to play: known without decoding (a file's header promises at least a frame).
    bool empty() const { return empty_; }
    /// Decodes now unless done (waits while another thread does). A file that passed the
    /// header's check and still fails to decode warns once and plays one silent frame.
    void decode() const;
    bool isDecoded() const { return ready_.load(std::memory_order_acquire); }

private:
    friend class AudioClipLibrary;
    struct FromFile {};
    AudioClip(FromFile, std::string name, std::filesystem::path path, int rate);
    const AudioClip& decoded() const {
        if (!isDecoded()) decode();
        return *this;
    }

    std::string name_;
    std::filesystem::path path_; // empty for clips made from samples
    int rate_ = 0;
    bool empty_ = false;
    mutable std::once_flag once_;
    mutable std::atomic<bool> ready_{false};
    mutable std::vector<float> samples_;
    mutable float peak_ = 0;
};

/// The clips loaded from files, by file, and the worker that decodes them ahead once asked to.
/// Main thread, but for the worker.
class AudioClipLibrary {
public:
    AudioClipLibrary();
    /// Stops and joins the worker; clips still referenced elsewhere stay usable.
    ~AudioClipLibrary();
    AudioClipLibrary(const AudioClipLibrary&) = delete;
    AudioClipLibrary& operator=(const AudioClipLibrary&) = delete;

    /// The library of an assets folder (its world's), made on first use.
    static AudioClipLibrary& of(const Assets& assets);

    /// Checks a sound file's header (or finds its clip among those loaded); `name` is how
    /// records and messages call it (the authored path). Throws std::runtime_error naming the
    /// file and what is wrong: neither WAV nor Ogg Vorbis, a damaged Ogg stream, an unknown
    /// sample format, no samples, more than kMaxClipFrames frames.
    std::shared_ptr<const AudioClip> load(const std::filesystem::path& fullPath, const std::string& name);

    /// Every clip loaded, before or after this call, is decoded on a worker thread, one after
    /// another, so that playing one rarely waits for it. Idempotent.
    void decodeAhead();

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace engine
