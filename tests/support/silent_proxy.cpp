#include "support/silent_proxy.h"

#include "support/loopback_port.h"

#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace vestrel::test {

SilentProxy::SilentProxy() {
    listenFd_ = ListenOnLoopback(64, port_, "the silent proxy");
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
