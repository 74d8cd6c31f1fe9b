/*
 * Turns a WAV file into a mono float clip and hands that same clip to later requests for its path.
 * load looks in a process-wide map under a mutex and, on a miss, calls decodeWav, which lets SDL
 * parse the bytes and passes them through an audio stream for format and channels. The file's own
 * rate is kept, so whoever plays the clip has to scale by it. Failures throw before the map is
 * touched, so the next request tries again.
 */
#include "engine/audio/AudioClip.h"

#include "engine/FileRead.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <stdexcept>

namespace engine {

// A rate of zero or less becomes 1, so seconds() has no zero divisor.
AudioClip::AudioClip(std::string name, std::vector<float> samples, int rate)
    : name_(std::move(name)), samples_(std::move(samples)), rate_(rate > 0 ? rate : 1) {
    for (float s : samples_) peak_ = std::max(peak_, std::fabs(s));
}

namespace {

std::vector<float> decodeWav(const std::filesystem::path& path, int& rate) {
    SDL_AudioSpec spec{};
    Uint8* data = nullptr;
    Uint32 bytes = 0;
    // Through the game's own reader: a regular file of bounded size, whatever the path names.
    const std::string file = readFileBytes(path);
    // The reader uses the bytes of file in place, so file must stay alive until the WAV is loaded.
    SDL_RWops* rw = SDL_RWFromConstMem(file.data(), static_cast<int>(file.size()));
    if (!rw || !SDL_LoadWAV_RW(rw, 1, &spec, &data, &bytes)) throw std::runtime_error(path.string() + ": " + SDL_GetError());
    struct FreeWav {
        Uint8* data;
        ~FreeWav() { SDL_FreeWAV(data); }
    } freeWav{data};
    if (spec.freq <= 0 || spec.channels == 0) throw std::runtime_error(path.string() + ": no sound in the file");

    // Same rate: only the sample format and the channel count change.
    SDL_AudioStream* stream = SDL_NewAudioStream(spec.format, spec.channels, spec.freq, AUDIO_F32SYS, 1, spec.freq);
    if (!stream) throw std::runtime_error(path.string() + ": cannot convert the samples: " + SDL_GetError());
    struct FreeStream {
        SDL_AudioStream* s;
        ~FreeStream() { SDL_FreeAudioStream(s); }
    } freeStream{stream};
    // Flushing pushes out what the converter still holds back; without it the end of the sound
    // could be missing from the available count.
    if (SDL_AudioStreamPut(stream, data, static_cast<int>(bytes)) != 0 || SDL_AudioStreamFlush(stream) != 0)
        throw std::runtime_error(path.string() + ": cannot convert the samples: " + SDL_GetError());
    const int available = SDL_AudioStreamAvailable(stream);
    // The stream counts bytes: 4000 available make 1000 samples.
    std::vector<float> samples(static_cast<std::size_t>(available) / sizeof(float));
    if (!samples.empty()) {
        const int got = SDL_AudioStreamGet(stream, samples.data(), static_cast<int>(samples.size() * sizeof(float)));
        if (got < 0) throw std::runtime_error(path.string() + ": cannot convert the samples: " + SDL_GetError());
        samples.resize(static_cast<std::size_t>(got) / sizeof(float));
    }
    if (samples.empty()) throw std::runtime_error(path.string() + ": no sound in the file");
    rate = spec.freq;
    return samples;
}

} // namespace

std::shared_ptr<const AudioClip> AudioClip::load(const std::filesystem::path& fullPath, const std::string& name) {
    static std::mutex mutex;
    static std::map<std::filesystem::path, std::shared_ptr<const AudioClip>> cache;
    const std::filesystem::path key = fullPath.lexically_normal();
    // Held through the decoding too, so two threads asking for one file decode it once.
    std::lock_guard lock(mutex);
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    int rate = 0;
    std::vector<float> samples = decodeWav(key, rate);
    auto clip = std::make_shared<const AudioClip>(name, std::move(samples), rate);
    cache.emplace(key, clip);
    return clip;
}

} // namespace engine
