#pragma once
// A decoded sound: mono float samples at the file's own rate, decoded from a WAV file once per
// process (SDL_LoadWAV, then converted to float mono with SDL's converter) and shared by every
// reference to the same file. The mixer resamples while it plays (it has to anyway, for pitch),
// which keeps loops seamless across their end. Clips are immutable once made, so the audio
// thread reads them without locks.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class AudioClip {
public:
    /// A clip from mono samples at `rate` frames per second (tests, generated tones).
    AudioClip(std::string name, std::vector<float> samples, int rate);

    /// Decodes (or finds in the process cache) a WAV file; `name` is how records and messages
    /// call it (the authored path). Throws std::runtime_error naming the file and SDL's reason.
    static std::shared_ptr<const AudioClip> load(const std::filesystem::path& fullPath, const std::string& name);

    const std::string& name() const { return name_; }
    const float* samples() const { return samples_.data(); }
    std::uint32_t frames() const { return static_cast<std::uint32_t>(samples_.size()); }
    int rate() const { return rate_; }
    double seconds() const { return static_cast<double>(samples_.size()) / rate_; }
    /// Largest absolute sample (0 for silence).
    float peak() const { return peak_; }

private:
    std::string name_;
    std::vector<float> samples_;
    int rate_ = 0;
    float peak_ = 0;
};

} // namespace engine
