// A proxy that stalls: it accepts connections on 127.0.0.1 and never says a word, until it is
// destroyed.
#pragma once

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace vestrel::test {

class SilentProxy {
public:
    SilentProxy();
    ~SilentProxy();
    SilentProxy(const SilentProxy&) = delete;
    SilentProxy& operator=(const SilentProxy&) = delete;

    // "http://127.0.0.1:<port>".
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    // Connections accepted so far.
    int Accepted() const { return accepted_; }

private:
    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> accepted_{0};
    std::vector<int> held_; // the listener thread's alone
    std::thread listener_;
};

} // namespace vestrel::test
