// A bare TCP listener on 127.0.0.1 that keeps the exact bytes of every request it receives.
//
// It reads each request up to the empty line that ends its header, records the bytes, then
// sends the canned reply and closes; with an empty reply it says nothing and holds the
// connection open until it stops (a silent server). One connection at a time.
#pragma once

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vestrel::test {

class CaptureServer {
public:
    explicit CaptureServer(std::string reply = "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok");
    ~CaptureServer();
    CaptureServer(const CaptureServer&) = delete;
    CaptureServer& operator=(const CaptureServer&) = delete;

    int Port() const { return port_; }
    // "http://127.0.0.1:<port>"
    std::string BaseUrl() const;
    // The header bytes of each request, the closing empty line included.
    std::vector<std::string> Requests() const;

private:
    void Serve();

    std::string reply_;
    int listenFd_ = -1;
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
};

} // namespace vestrel::test
