// A hostile server on 127.0.0.1 built on raw sockets: one route per way a server can misbehave.
//
//   FaultServer faults;
//   client.URL = faults.Url(Fault::Drip);     // one byte a second, for ever
//   faults.SetPage("<a href=...>");           // an ordinary page at PageUrl()
//
// Each connection is served on a thread of its own, so a silent or endless route never holds up
// another. The routes that never end by themselves (silence, drip, endless body) end when the
// client goes or the server stops; the destructor stops every thread and waits for it. The
// self-signed TLS route listens on a port of its own, with a certificate made for the run.
#pragma once

#include "support/temp_dir.h"

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vestrel::test {

enum class Fault {
    ResetInHeaders,   // part of the status line, then a reset
    ResetInBody,      // headers promising more than the body that comes before a reset
    Silence,          // accepts and says nothing
    Drip,             // a 200 answer at one byte a second, never ending
    EndlessChunks,    // a chunked body that never ends
    RedirectLoop,     // redirects to itself
    RedirectChain,    // a chain of 10,000 redirects, each to the next
    RedirectToFile,   // Location: file:///etc/passwd
    RedirectToFtp,    // Location: ftp://127.0.0.1/...
    RedirectToScript, // Location: javascript:...
    CrInLocation,     // a bare CR inside the Location value
    LfInLocation,     // a bare LF inside the Location value
    NulInLocation,    // a NUL byte inside the Location value
    NotHttp,          // a reply that is no HTTP at all
    Status999,        // "HTTP/1.0 999"
    GzipBomb,         // Content-Encoding: gzip of 64 MB of zeros
    HeadWithBody,     // a HEAD answered with a body, as a GET is
    SelfSignedTls,    // https with a certificate nobody vouches for
};

// The route's name, for test names and messages.
std::string FaultName(Fault fault);

// The gzip bomb's body: the compressed bytes as sent, and the size they inflate to.
struct GzipBody {
    std::string bytes;
    std::size_t inflated = 0;
};
const GzipBody& GzipBombBody();

// The redirect chain's length.
inline constexpr int kRedirectChainLength = 10000;

class FaultServer {
public:
    FaultServer();
    ~FaultServer();
    FaultServer(const FaultServer&) = delete;
    FaultServer& operator=(const FaultServer&) = delete;

    std::string Url(Fault fault) const;
    // An ordinary address of the plain server: "/landing" and "/good.html" answer 200 with
    // "<html><body>landing</body></html>".
    std::string Url(const std::string& path) const;
    // "/page": an ordinary 200 page with the text set here.
    std::string PageUrl() const { return Url("/page"); }
    void SetPage(std::string html);
    // Connections accepted so far, on both ports.
    int Accepted() const { return accepted_; }

private:
    struct Tls;
    class Connection;

    void Listen(int listenFd, bool tls);
    void Serve(int fd, bool tls);
    void Answer(Connection& connection, const std::string& method, const std::string& path);
    // Sleeps in short steps; false when the server stops meanwhile.
    bool Pause(int milliseconds) const;

    TempDir files_;
    std::unique_ptr<Tls> tls_;
    int plainFd_ = -1;
    int tlsFd_ = -1;
    int plainPort_ = 0;
    int tlsPort_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> accepted_{0};
    mutable std::mutex mutex_;
    std::string page_ = "<html><body>page</body></html>";
    std::vector<std::thread> listeners_;
    std::vector<std::thread> handlers_;
};

} // namespace vestrel::test
