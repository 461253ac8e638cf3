// A bare TCP listener on 127.0.0.1 that keeps the exact bytes of every request it receives.
//
// It reads each request up to the empty line that ends its header, records the bytes and the
// connection they came on, then sends the canned reply and closes; with an empty reply it says
// nothing and holds the connection open until it stops (a silent server).
//
//   CaptureServer capture;                       // "ok" to every request
//   CaptureServer silent("");                    // never answers
//   using Replies = std::vector<CaptureServer::Reply>;
//   CaptureServer scripted(Replies{first, ""});  // answers the first request, then falls silent
//   CaptureServer held(Replies{overlong, second}, CaptureServer::KeepOpen);
//   CaptureServer trickle(Replies{{answer, tail, 300ms}, second}, CaptureServer::KeepOpen);
//
// With a list, the k-th request gets reply k and every later one the last reply. A reply may
// send a tail after a pause, on the same connection; the server does nothing else meanwhile.
// KeepOpen holds a connection open after its reply and answers a further request on it too, as
// a server that keeps connections alive would.
#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vestrel::test {

class CaptureServer {
public:
    enum AfterReply { Close, KeepOpen };

    struct Reply {
        Reply(std::string now, std::string later = {}, std::chrono::milliseconds wait = {})
            : bytes(std::move(now)), tail(std::move(later)), pause(wait) {}
        Reply(const char* now) : bytes(now) {}

        std::string bytes; // sent at once; empty: say nothing, ever
        std::string tail;  // sent after the pause
        std::chrono::milliseconds pause{};
    };

    explicit CaptureServer(std::string reply = "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok");
    CaptureServer(std::vector<Reply> replies, AfterReply after = Close);
    ~CaptureServer();
    CaptureServer(const CaptureServer&) = delete;
    CaptureServer& operator=(const CaptureServer&) = delete;

    int Port() const { return port_; }
    // "http://127.0.0.1:<port>"
    std::string BaseUrl() const;
    // The header bytes of each request, the closing empty line included.
    std::vector<std::string> Requests() const;
    // For each request, the connection it came on, numbered from 0 in the order accepted.
    std::vector<int> RequestConnections() const;

private:
    struct Connection;
    void Serve();
    // Reads what `connection` has; false when it is to be closed.
    bool Receive(Connection& connection);

    std::vector<Reply> replies_;
    AfterReply after_;
    int listenFd_ = -1;
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
    std::vector<int> requestConnections_;
};

} // namespace vestrel::test
