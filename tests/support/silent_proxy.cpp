#include "support/silent_proxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace vestrel::test {

SilentProxy::SilentProxy() {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listenFd_, 64) != 0 ||
        ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error("the silent proxy cannot listen");
    }
    port_ = ntohs(address.sin_port);
    listener_ = std::thread([this] {
        while (!stopping_) {
            pollfd ready{listenFd_, POLLIN, 0};
            if (::poll(&ready, 1, 20) <= 0) {
                continue;
            }
            const int fd = ::accept(listenFd_, nullptr, nullptr);
            if (fd >= 0) {
                held_.push_back(fd); // read nothing, answer nothing
                ++accepted_;
            }
        }
        for (const int fd : held_) {
            ::close(fd);
        }
    });
}

SilentProxy::~SilentProxy() {
    stopping_ = true;
    listener_.join();
    ::close(listenFd_);
}

} // namespace vestrel::test
