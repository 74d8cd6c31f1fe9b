#pragma once
// The one fingerprint of the project: 64-bit FNV-1a. Fast and stable across machines and
// builds, enough to tell two states or two folders apart; no defence against a forged input.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace engine {

/// 64-bit FNV-1a, fed piece by piece.
class Fnv1a {
public:
    void bytes(const void* data, std::size_t size) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) {
            h_ ^= p[i];
            h_ *= 0x100000001b3ull;
        }
    }
    /// The text and a terminating zero, so that "ab","c" and "a","bc" differ.
    void text(std::string_view s) { bytes(s.data(), s.size()), bytes("", 1); }
    template <class T> void value(const T& v) { bytes(&v, sizeof v); }
    std::uint64_t digest() const { return h_; }

private:
    std::uint64_t h_ = 0xcbf29ce484222325ull;
};

} // namespace engine
