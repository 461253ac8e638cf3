#include "support/capture_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace vestrel::test {

CaptureServer::CaptureServer(std::string reply) : reply_(std::move(reply)) {
    int wake[2];
    if (::pipe(wake) != 0) {
        throw std::runtime_error("capture server: no pipe");
    }
    wakeRead_ = wake[0];
    wakeWrite_ = wake[1];
    listenFd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listenFd_, 8) != 0 ||
        ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error("capture server: cannot listen on 127.0.0.1");
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
}

CaptureServer::~CaptureServer() {
    const char stop = 'x';
    [[maybe_unused]] const auto written = ::write(wakeWrite_, &stop, 1);
    thread_.join();
    ::close(listenFd_);
    ::close(wakeRead_);
    ::close(wakeWrite_);
}

std::string CaptureServer::BaseUrl() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

std::vector<std::string> CaptureServer::Requests() const {
    const std::lock_guard lock(mutex_);
    return requests_;
}

void CaptureServer::Serve() {
    std::vector<int> held; // silent connections, open until the server stops
    for (;;) {
        pollfd waitFor[2] = {{listenFd_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
        if (::poll(waitFor, 2, -1) < 0 || (waitFor[1].revents & POLLIN) != 0) {
            break;
        }
        const int connection = ::accept(listenFd_, nullptr, nullptr);
        if (connection < 0) {
            continue;
        }
        std::string request;
        char buffer[4096];
        while (request.find("\r\n\r\n") == std::string::npos) {
            pollfd readable[2] = {{connection, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
            if (::poll(readable, 2, -1) < 0 || (readable[1].revents & POLLIN) != 0) {
                break;
            }
            const ssize_t got = ::read(connection, buffer, sizeof buffer);
            if (got <= 0) {
                break;
            }
            request.append(buffer, static_cast<size_t>(got));
        }
        {
            const std::lock_guard lock(mutex_);
            requests_.push_back(request);
        }
        if (reply_.empty()) {
            held.push_back(connection);
            continue;
        }
        size_t sent = 0;
        while (sent < reply_.size()) {
            const ssize_t wrote =
                ::send(connection, reply_.data() + sent, reply_.size() - sent, MSG_NOSIGNAL);
            if (wrote <= 0) {
                break;
            }
            sent += static_cast<size_t>(wrote);
        }
        ::close(connection);
    }
    for (const int connection : held) {
        ::close(connection);
    }
}

} // namespace vestrel::test
