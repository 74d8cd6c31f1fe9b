#include "engine/audio/AudioClip.h"

#include "engine/Assets.h"
#include "engine/FileRead.h"
#include "engine/Log.h"

#include <SDL.h>

// The desktop links Debian's libstb, which holds the decoder; the browser build compiles it in
// engine/platform/web/StbImplementations.cpp.
#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <stdexcept>
#include <thread>

namespace engine {

AudioClip::AudioClip(std::string name, std::vector<float> samples, int rate)
    : name_(std::move(name)), rate_(rate > 0 ? rate : 1), empty_(samples.empty()), samples_(std::move(samples)) {
    for (float s : samples_) peak_ = std::max(peak_, std::fabs(s));
    ready_.store(true, std::memory_order_release);
}

AudioClip::AudioClip(FromFile, std::string name, std::filesystem::path path, int rate)
    : name_(std::move(name)), path_(std::move(path)), rate_(rate) {}

namespace {

std::uint32_t le32(const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t{p[3]} << 24); }
std::uint16_t le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

std::runtime_error tooLong(const std::filesystem::path& path, std::uint64_t frames) {
    return std::runtime_error(path.string() + ": too long for a sound: " + std::to_string(frames) + " frames, at most " +
                              std::to_string(kMaxClipFrames) + " (" + std::to_string(kMaxClipFrames * sizeof(float) >> 20) +
                              " MiB decoded)");
}

// The frames the data chunk at `in` decodes to, from its size (as far as the file holds it):
// refused past kMaxClipFrames before anything is decoded.
void checkClipLength(const std::filesystem::path& path, std::ifstream& in, std::uint32_t size, std::uint16_t tag, std::uint16_t channels,
                     std::uint16_t blockAlign) {
    const std::streamoff at = in.tellg();
    in.seekg(0, std::ios::end);
    const std::streamoff end = in.tellg();
    in.seekg(at);
    const std::uint64_t bytes = std::min<std::uint64_t>(size, at >= 0 && end > at ? static_cast<std::uint64_t>(end - at) : 0);
    // ADPCM holds 4 bits a sample (a little less with the block headers); the rest whole blocks.
    const bool adpcm = tag == 2 || tag == 0x11;
    const std::uint64_t frames = adpcm ? bytes * 2 / channels : bytes / blockAlign;
    if (frames > kMaxClipFrames) throw tooLong(path, frames);
}

// Whether the comment header's lengths fit in the file. stb_vorbis trusts them: a count it
// cannot allocate leaves it walking a list it never made when it gives up (a crash, or a free of
// garbage). A valid file always passes, since its lengths count bytes the file holds.
bool plausibleComments(const std::string& bytes) {
    const std::size_t at = bytes.find(std::string("\x03vorbis", 7));
    if (at == std::string::npos) return true; // no comment header: stb_vorbis refuses the file itself
    std::size_t p = at + 7;
    auto take32 = [&](std::uint64_t& out) {
        if (bytes.size() - p < 4) return false;
        out = le32(reinterpret_cast<const unsigned char*>(bytes.data()) + p);
        p += 4;
        return true;
    };
    std::uint64_t length = 0, count = 0;
    if (!take32(length) || length > bytes.size() - p) return false;
    p += static_cast<std::size_t>(length);
    if (!take32(count) || count > (bytes.size() - p) / 4) return false;
    for (std::uint64_t i = 0; i < count; ++i) {
        if (!take32(length) || length > bytes.size() - p) return false;
        p += static_cast<std::size_t>(length);
    }
    return true;
}

// An Ogg Vorbis stream opened from memory, closed on every path.
struct VorbisStream {
    stb_vorbis* v = nullptr;
    VorbisStream(const std::string& bytes, const std::filesystem::path& path) {
        if (!plausibleComments(bytes)) throw std::runtime_error(path.string() + ": not an Ogg Vorbis stream (a damaged comment header)");
        int error = 0;
        v = stb_vorbis_open_memory(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()), &error, nullptr);
        if (!v) throw std::runtime_error(path.string() + ": not an Ogg Vorbis stream (decoder error " + std::to_string(error) + ")");
    }
    ~VorbisStream() { stb_vorbis_close(v); }
    VorbisStream(const VorbisStream&) = delete;
    VorbisStream& operator=(const VorbisStream&) = delete;
};

// An Ogg Vorbis file's promise, from its headers and its last page (no audio decoded): a rate,
// at least one frame, at most kMaxClipFrames. Returns the rate.
int checkVorbisHeader(const std::filesystem::path& path) {
    const std::string file = readFileBytes(path);
    VorbisStream s(file, path);
    const stb_vorbis_info info = stb_vorbis_get_info(s.v);
    if (info.sample_rate == 0 || info.channels <= 0) throw std::runtime_error(path.string() + ": no sound in the file");
    const std::uint64_t frames = stb_vorbis_stream_length_in_samples(s.v);
    if (frames == 0) throw std::runtime_error(path.string() + ": no sound in the file");
    if (frames > kMaxClipFrames) throw tooLong(path, frames);
    return static_cast<int>(info.sample_rate);
}

// Decodes to mono float (the channels averaged, as the WAV path's converter does), held to full
// scale: the codec rings past it on hard transients (a crash made at 0.95 decodes to peaks of
// 1.7), which a WAV's samples never do.
std::vector<float> decodeVorbis(const std::filesystem::path& path, int& rate) {
    const std::string file = readFileBytes(path);
    VorbisStream s(file, path);
    const stb_vorbis_info info = stb_vorbis_get_info(s.v);
    if (info.sample_rate == 0 || info.channels <= 0) throw std::runtime_error(path.string() + ": no sound in the file");
    std::vector<float> samples;
    samples.reserve(std::min<std::uint64_t>(stb_vorbis_stream_length_in_samples(s.v), kMaxClipFrames));
    for (;;) {
        int channels = 0;
        float** out = nullptr;
        const int n = stb_vorbis_get_frame_float(s.v, &channels, &out);
        if (n <= 0) break;
        if (samples.size() + static_cast<std::size_t>(n) > kMaxClipFrames)
            throw tooLong(path, samples.size() + static_cast<std::size_t>(n));
        const float scale = 1.0f / static_cast<float>(channels);
        for (int i = 0; i < n; ++i) {
            float sum = 0;
            for (int c = 0; c < channels; ++c) sum += out[c][i];
            samples.push_back(std::clamp(sum * scale, -1.0f, 1.0f));
        }
    }
    if (samples.empty()) throw std::runtime_error(path.string() + ": no sound in the file");
    rate = static_cast<int>(info.sample_rate);
    return samples;
}

bool isOgg(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    char magic[4] = {};
    return in.read(magic, sizeof magic) && std::memcmp(magic, "OggS", 4) == 0;
}

// The header's promise, checked without decoding: RIFF/WAVE, a format SDL decodes, a rate, and
// at least one whole frame of data. Returns the rate.
int checkWavHeader(const std::filesystem::path& path) {
    auto fail = [&](const std::string& why) { return std::runtime_error(path.string() + ": " + why); };
    std::ifstream in(path, std::ios::binary);
    if (!in) throw fail("unreadable");
    unsigned char riff[12];
    if (!in.read(reinterpret_cast<char*>(riff), sizeof riff) || std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0)
        throw fail("not a WAV or Ogg Vorbis file");
    int rate = 0;
    std::uint16_t tag = 0, channels = 0, blockAlign = 0;
    for (;;) {
        unsigned char chunk[8];
        if (!in.read(reinterpret_cast<char*>(chunk), sizeof chunk))
            throw fail(rate ? "no sound in the file" : "not a WAV file (no format chunk)");
        const std::uint32_t size = le32(chunk + 4);
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            unsigned char fmt[16];
            if (size < sizeof fmt || !in.read(reinterpret_cast<char*>(fmt), sizeof fmt)) throw fail("not a WAV file (short format chunk)");
            // PCM, float, MS and IMA ADPCM, A-law, mu-law, extensible: what SDL_LoadWAV reads.
            tag = le16(fmt);
            if (tag != 1 && tag != 3 && tag != 2 && tag != 0x11 && tag != 6 && tag != 7 && tag != 0xFFFE)
                throw fail("an unsupported sample format (" + std::to_string(tag) + ")");
            rate = static_cast<int>(le32(fmt + 4));
            channels = le16(fmt + 2);
            blockAlign = le16(fmt + 12);
            if (channels == 0 || rate <= 0 || blockAlign == 0) throw fail("no sound in the file");
            in.seekg(static_cast<std::streamoff>(size - sizeof fmt + (size & 1)), std::ios::cur);
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!rate) throw fail("not a WAV file (data before the format)");
            if (size < blockAlign) throw fail("no sound in the file");
            checkClipLength(path, in, size, tag, channels, blockAlign);
            return rate;
        } else {
            in.seekg(static_cast<std::streamoff>(size + (size & 1)), std::ios::cur);
        }
    }
}

std::vector<float> decodeWav(const std::filesystem::path& path, int& rate) {
    SDL_AudioSpec spec{};
    Uint8* data = nullptr;
    Uint32 bytes = 0;
    // Through the game's own reader: a regular file of bounded size, whatever the path names.
    std::string file = readFileBytes(path);
    SDL_RWops* rw = SDL_RWFromConstMem(file.data(), static_cast<int>(file.size()));
    if (!rw || !SDL_LoadWAV_RW(rw, 1, &spec, &data, &bytes)) throw std::runtime_error(path.string() + ": " + SDL_GetError());
    struct FreeWav {
        Uint8* data;
        ~FreeWav() { SDL_FreeWAV(data); }
    } freeWav{data};
    std::string().swap(file); // SDL holds its own copy now
    if (spec.freq <= 0 || spec.channels == 0) throw std::runtime_error(path.string() + ": no sound in the file");
    // The header was checked at load; the decoded size is what counts (the file may have changed).
    const std::uint32_t frameBytes = spec.channels * (SDL_AUDIO_BITSIZE(spec.format) / 8u);
    if (frameBytes == 0) throw std::runtime_error(path.string() + ": no sound in the file");
    if (bytes / frameBytes > kMaxClipFrames) throw tooLong(path, bytes / frameBytes);

    // Same rate: only the sample format and the channel count change.
    SDL_AudioStream* stream = SDL_NewAudioStream(spec.format, spec.channels, spec.freq, AUDIO_F32SYS, 1, spec.freq);
    if (!stream) throw std::runtime_error(path.string() + ": cannot convert the samples: " + SDL_GetError());
    struct FreeStream {
        SDL_AudioStream* s;
        ~FreeStream() { SDL_FreeAudioStream(s); }
    } freeStream{stream};
    // Converted a slice at a time, so the converter never holds more than a slice of the clip.
    std::vector<float> samples(bytes / frameBytes);
    std::size_t filled = 0;
    auto drain = [&] {
        const int available = SDL_AudioStreamAvailable(stream);
        if (available <= 0) return;
        const std::size_t room = samples.size() - filled;
        const std::size_t want = std::min(room, static_cast<std::size_t>(available) / sizeof(float));
        if (want == 0) return;
        const int got = SDL_AudioStreamGet(stream, samples.data() + filled, static_cast<int>(want * sizeof(float)));
        if (got < 0) throw std::runtime_error(path.string() + ": cannot convert the samples: " + SDL_GetError());
        filled += static_cast<std::size_t>(got) / sizeof(float);
    };
    const Uint32 slice = (Uint32{1} << 16) / frameBytes * frameBytes + frameBytes; // whole frames
    const Uint32 whole = bytes - bytes % frameBytes;
    for (Uint32 at = 0; at < whole;) {
        const Uint32 n = std::min(slice, whole - at);
        if (SDL_AudioStreamPut(stream, data + at, static_cast<int>(n)) != 0)
            throw std::runtime_error(path.string() + ": cannot convert the samples: " + SDL_GetError());
        at += n;
        drain();
    }
    if (SDL_AudioStreamFlush(stream) != 0) throw std::runtime_error(path.string() + ": cannot convert the samples: " + SDL_GetError());
    drain();
    samples.resize(filled);
    if (samples.empty()) throw std::runtime_error(path.string() + ": no sound in the file");
    rate = spec.freq;
    return samples;
}

// A library's clips by file, and the worker that decodes them ahead once asked to. Declared
// as one object so the worker is stopped and joined before the clips it reads go.
struct Library {
    std::mutex mutex;
    std::map<std::filesystem::path, std::shared_ptr<const AudioClip>> clips;
    std::condition_variable wake;
    std::deque<std::shared_ptr<const AudioClip>> pending;
    bool ahead = false, stopping = false;
    std::thread worker;

    ~Library() {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        wake.notify_all();
        if (worker.joinable()) worker.join();
    }

    void run() {
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [&] { return stopping || !pending.empty(); });
            if (stopping) return;
            const std::shared_ptr<const AudioClip> clip = std::move(pending.front());
            pending.pop_front();
            lock.unlock();
            clip->decode();
            lock.lock();
        }
    }
};

} // namespace

struct AudioClipLibrary::State {
    Library lib;
};

AudioClipLibrary::AudioClipLibrary() : state_(std::make_unique<State>()) {}

AudioClipLibrary::~AudioClipLibrary() = default;

AudioClipLibrary& AudioClipLibrary::of(const Assets& assets) { return assets.caches().get<AudioClipLibrary>(); }

void AudioClip::decode() const {
    std::call_once(once_, [this] {
        try {
            int rate = rate_;
            samples_ = isOgg(path_) ? decodeVorbis(path_, rate) : decodeWav(path_, rate);
        } catch (const std::exception& e) {
            // Loading checked the header, so this is a damaged body: silence rather than a
            // failure in the middle of play.
            log::warning(formatText("Audio: cannot decode {0} ({1}); it plays silent", {name_, e.what()}));
            samples_.assign(1, 0.0f);
        }
        for (float s : samples_) peak_ = std::max(peak_, std::fabs(s));
        ready_.store(true, std::memory_order_release);
    });
}

std::shared_ptr<const AudioClip> AudioClipLibrary::load(const std::filesystem::path& fullPath, const std::string& name) {
    Library& lib = state_->lib;
    const std::filesystem::path key = fullPath.lexically_normal();
    {
        std::lock_guard lock(lib.mutex);
        if (auto it = lib.clips.find(key); it != lib.clips.end()) return it->second;
    }
    const int rate = isOgg(key) ? checkVorbisHeader(key) : checkWavHeader(key);
    std::shared_ptr<const AudioClip> clip(new AudioClip(AudioClip::FromFile{}, name, key, rate));
    std::lock_guard lock(lib.mutex);
    auto [it, added] = lib.clips.emplace(key, clip);
    if (added && lib.ahead) {
#ifdef __EMSCRIPTEN__
        clip->decode(); // no worker thread in the browser: decoded at load, before play needs it
#else
        lib.pending.push_back(clip);
        lib.wake.notify_one();
#endif
    }
    return it->second;
}

void AudioClipLibrary::decodeAhead() {
    Library& lib = state_->lib;
    std::lock_guard lock(lib.mutex);
    if (lib.ahead) return;
    lib.ahead = true;
    for (const auto& [path, clip] : lib.clips)
        if (!clip->isDecoded()) lib.pending.push_back(clip);
#ifdef __EMSCRIPTEN__
    // The browser build has no threads: the clips are decoded here, once, when the device opens.
    for (const auto& clip : lib.pending) clip->decode();
    lib.pending.clear();
#else
    lib.worker = std::thread([&lib] {
        lib.run();
        // SDL keeps an error text per thread (set by every file it refuses) and frees it only
        // for the threads it starts itself: this one gives it back before it ends.
        SDL_TLSCleanup();
    });
#endif
}

} // namespace engine
