#pragma once
// A tiny HTTP/1.1 server for tests: listens on 127.0.0.1 at an ephemeral port on its own
// thread, records the request target of every GET it receives and answers by its mode:
//   Ok        200 with the body "ok" (or the one given to setBody)
//   NotFound  404 with the body "missing"
//   Silent    reads the request and never answers (the connection stays open until stop)
//   Endless   200 without a length, then body bytes without end until the client goes away
// Connections are served one after another. Started by the constructor, stopped by stop() or
// the destructor.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace testing_http {

class TestHttpServer {
public:
    enum class Mode { Ok, NotFound, Silent, Endless };

    explicit TestHttpServer(Mode mode = Mode::Ok) : mode_(mode) {
        listenFd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        if (listenFd_ < 0) throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
        int yes = 1;
        ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listenFd_, 256) != 0) {
            std::string err = std::strerror(errno);
            ::close(listenFd_);
            throw std::runtime_error("bind/listen: " + err);
        }
        socklen_t len = sizeof addr;
        ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { run(); });
    }
    ~TestHttpServer() { stop(); }
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    void stop() {
        if (stopping_.exchange(true)) return;
        if (thread_.joinable()) thread_.join();
        for (int fd : held_) ::close(fd);
        held_.clear();
        if (listenFd_ >= 0) ::close(listenFd_);
        listenFd_ = -1;
    }

    int port() const { return port_; }
    /// "http://127.0.0.1:PORT/"
    std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
    void setMode(Mode m) { mode_ = m; }
    /// The body of Ok answers from now on (set it before the requests are made).
    void setBody(std::string body) {
        std::lock_guard<std::mutex> lock(mutex_);
        okBody_ = std::move(body);
    }
    /// Bytes of answers (headers and bodies) handed to the kernel so far.
    std::size_t bytesSent() const { return bytesSent_.load(); }

    /// Request targets ("/tessavo/event/...") in the order the requests arrived.
    std::vector<std::string> targets() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return targets_;
    }
    std::size_t requestCount() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return targets_.size();
    }
    /// The first line of every request ("GET /x HTTP/1.1").
    std::vector<std::string> requestLines() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return lines_;
    }

    /// A port on 127.0.0.1 where nothing listens (bound once, then released).
    static int closedPort() {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
        ::close(fd);
        return ntohs(addr.sin_port);
    }

private:
    void run() {
        while (!stopping_) {
            pollfd p{listenFd_, POLLIN, 0};
            int r = ::poll(&p, 1, 20);
            if (r <= 0) continue;
            int fd = ::accept(listenFd_, nullptr, nullptr);
            if (fd < 0) continue;
            serve(fd);
        }
    }

    void serve(int fd) {
        std::string request;
        char buf[4096];
        while (request.find("\r\n\r\n") == std::string::npos && !stopping_) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) break;
            request.append(buf, static_cast<std::size_t>(n));
        }
        std::string line = request.substr(0, request.find("\r\n"));
        std::string target;
        if (auto a = line.find(' '); a != std::string::npos) {
            auto b = line.find(' ', a + 1);
            target = line.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1);
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            lines_.push_back(line);
            targets_.push_back(target);
        }
        Mode mode = mode_;
        if (mode == Mode::Silent) {
            held_.push_back(fd);
            return;
        }
        if (mode == Mode::Endless) {
            streamEndlessly(fd);
            ::close(fd);
            return;
        }
        std::string body = "missing";
        if (mode == Mode::Ok) {
            std::lock_guard<std::mutex> lock(mutex_);
            body = okBody_;
        }
        const std::string status = mode == Mode::Ok ? "200 OK" : "404 Not Found";
        std::string answer = "HTTP/1.1 " + status + "\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) +
                             "\r\nConnection: close\r\n\r\n" + body;
        sendAll(fd, answer);
        ::shutdown(fd, SHUT_WR);
        ::close(fd);
    }

    // Sends without blocking for long so that stop() is never held up by a client that stops
    // reading; false once the client is gone or the server stops.
    bool sendAll(int fd, const std::string& data) {
        std::size_t at = 0;
        while (at < data.size()) {
            if (stopping_) return false;
            pollfd p{fd, POLLOUT, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            ssize_t n = ::send(fd, data.data() + at, data.size() - at, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0) {
                if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
                return false;
            }
            at += static_cast<std::size_t>(n);
            bytesSent_ += static_cast<std::size_t>(n);
        }
        return true;
    }

    void streamEndlessly(int fd) {
        if (!sendAll(fd, "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n\r\n")) return;
        const std::string chunk(64 * 1024, 'x');
        while (sendAll(fd, chunk)) {}
    }

    std::atomic<Mode> mode_;
    std::atomic<std::size_t> bytesSent_{0};
    std::string okBody_ = "ok";
    std::atomic<bool> stopping_{false};
    int listenFd_ = -1;
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<std::string> targets_;
    std::vector<std::string> lines_;
    std::vector<int> held_; // silent connections, only touched by the server thread until stop
};

} // namespace testing_http
