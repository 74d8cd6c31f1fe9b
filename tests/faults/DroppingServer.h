/*
 * The constructor opens the listening socket and starts a thread that runs serve() until the
 * destructor raises the stop flag and joins it. The descriptor and port are set before the thread
 * starts, so only the flag and the counter have to be atomic.
 */
#pragma once
// A collector that drops every connection: listens on 127.0.0.1 at an ephemeral port, accepts
// each connection and closes it at once without reading or answering. Counts the connections.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>

namespace ironroad::testing {

class DroppingServer {
public:
    DroppingServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        if (fd_ < 0) throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd_, 64) != 0) {
            // The message is taken before close, which may change errno.
            std::string err = std::strerror(errno);
            ::close(fd_);
            throw std::runtime_error("bind/listen: " + err);
        }
        // The port was left at 0 in the bind, so the kernel chose one; getsockname reads it back
        // for baseUrl().
        socklen_t len = sizeof addr;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~DroppingServer() {
        stop_ = true;
        // Joining first keeps the thread from polling a descriptor that is already closed.
        thread_.join();
        ::close(fd_);
    }
    DroppingServer(const DroppingServer&) = delete;
    DroppingServer& operator=(const DroppingServer&) = delete;

    std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_) + "/tessavo/"; }
    int connections() const { return connections_.load(); }

private:
    void serve() {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            // The 50 ms timeout lets the loop see the stop flag even when nobody connects, which
            // bounds the destructor's wait.
            if (::poll(&p, 1, 50) <= 0) continue;
            int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0) continue;
            ++connections_;
            ::close(c);
        }
    }

    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    std::thread thread_;
};

} // namespace ironroad::testing
