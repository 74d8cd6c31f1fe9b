#pragma once
// Reading a whole file that the game data or the command line names (scenes, templates,
// resources, pictures, models, fonts, input scripts). Only regular files are read, after
// following symbolic links: a folder, a device such as /dev/zero, a pipe or a socket is refused
// with its path rather than read forever or taken as empty, and a file larger than
// kMaxReadFileBytes is refused before a byte of it is read.

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace engine {

/// The largest file the game reads: far above any authored file, low enough that a mistaken
/// path cannot fill the memory.
inline constexpr std::uintmax_t kMaxReadFileBytes = std::uintmax_t{64} << 20; // 64 MiB

/// Why a file was not read. what() is one line: "<path>: <reason>".
class FileReadError : public std::runtime_error {
public:
    FileReadError(std::filesystem::path path, std::string reason);
    const std::filesystem::path& path() const { return path_; }
    /// What is wrong, as a phrase (see unreadableReason).
    const std::string& reason() const { return reason_; }

private:
    std::filesystem::path path_;
    std::string reason_;
};

/// Why `path` would not be read, or "" when it is a regular file (symbolic links followed)
/// of at most kMaxReadFileBytes: "not found", "a folder, not a file", "a device, pipe or
/// socket, not a regular file", "larger than 64 MiB: N bytes" or "unreadable: <system reason>".
std::string unreadableReason(const std::filesystem::path& path);

/// The whole content of the regular file at `path`; FileReadError when it is missing, not a
/// regular file, larger than kMaxReadFileBytes or unreadable.
std::string readFileBytes(const std::filesystem::path& path);

} // namespace engine
