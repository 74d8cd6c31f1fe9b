#include "engine/FileRead.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {

namespace {

std::string tooLarge(std::uintmax_t bytes) {
    return "larger than " + std::to_string(kMaxReadFileBytes >> 20) + " MiB: " + std::to_string(bytes) + " bytes";
}

std::string systemReason(int err) { return std::string("unreadable: ") + std::strerror(err); }

/// "" for a regular file of at most the limit.
std::string kindReason(const struct stat& st) {
    if (S_ISDIR(st.st_mode)) return "a folder, not a file";
    if (!S_ISREG(st.st_mode)) return "a device, pipe or socket, not a regular file";
    if (static_cast<std::uintmax_t>(st.st_size) > kMaxReadFileBytes) return tooLarge(static_cast<std::uintmax_t>(st.st_size));
    return {};
}

std::string statReason(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        const int err = errno;
        return err == ENOENT || err == ENOTDIR ? std::string("not found") : systemReason(err);
    }
    return kindReason(st);
}

struct Fd {
    int fd;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

} // namespace

FileReadError::FileReadError(std::filesystem::path path, std::string reason)
    : std::runtime_error(path.string() + ": " + reason), path_(std::move(path)), reason_(std::move(reason)) {}

std::string unreadableReason(const std::filesystem::path& path) { return statReason(path); }

std::string readFileBytes(const std::filesystem::path& path) {
    // Looked at before it is opened: opening a pipe for reading would wait for a writer.
    if (std::string why = statReason(path); !why.empty()) throw FileReadError(path, why);
    // O_NONBLOCK: should the path have become a pipe since, the open does not wait; fstat then
    // refuses whatever was opened if it is not the regular file seen.
    Fd file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
    if (file.fd < 0) throw FileReadError(path, systemReason(errno));
    struct stat st {};
    if (::fstat(file.fd, &st) != 0) throw FileReadError(path, systemReason(errno));
    if (std::string why = kindReason(st); !why.empty()) throw FileReadError(path, why);

    // One byte of room past the size seen: a file that grows while it is read is noticed, and
    // one of size 0 that is not empty (as under /proc) is still read whole, up to the limit.
    std::string bytes;
    bytes.resize(static_cast<std::size_t>(st.st_size) + 1);
    std::size_t used = 0;
    for (;;) {
        if (used == bytes.size()) {
            if (used > kMaxReadFileBytes) throw FileReadError(path, tooLarge(used));
            bytes.resize(std::min<std::size_t>(std::max<std::size_t>(used * 2, 4096), kMaxReadFileBytes + 1));
        }
        const ssize_t n = ::read(file.fd, bytes.data() + used, bytes.size() - used);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw FileReadError(path, systemReason(errno));
        }
        if (n == 0) break;
        used += static_cast<std::size_t>(n);
    }
    if (used > kMaxReadFileBytes) throw FileReadError(path, tooLarge(used));
    bytes.resize(used);
    return bytes;
}

} // namespace engine
