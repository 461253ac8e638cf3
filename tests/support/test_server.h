// A real HTTP server on 127.0.0.1 for tests: routes per test, every request it saw recorded.
//
//   TestServer server;                                   // listening on a free port at once
//   server.Get("/page", TestServer::Text("<html>...</html>"));
//   server.Get("/old", TestServer::RedirectTo("/page"));
//   client.URL = server.Url("/old");
//   ...
//   EXPECT_EQ(server.Requests().size(), 2u);
//
// A route answers one exact path (the query is not part of it). A Get route also answers HEAD
// (the server sends the headers without the body); a Head route answers HEAD only. Every other
// request gets 404 "Not Found". Handlers run on the server's threads; the destructor waits for
// them, and the Sleep of a handler (SlowBody, Delayed) ends early when the server stops.
//
// TestServer(TestServer::Https) speaks TLS with a certificate the run's test CA signs (see
// test_ca.h): a client that trusts CaFile() accepts it, one that trusts the system's refuses it.
// TestServer::HttpsOtherCa is signed by another CA, which CaFile() does not vouch for.
#pragma once

#include "support/temp_dir.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <httplib.h>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace vestrel::test {

// One request as it reached the server.
struct SeenRequest {
    std::string method;
    std::string path;   // decoded by the server, without the query
    std::string target; // as it stood in the request line
    std::string version;
    httplib::Headers headers;
    std::chrono::steady_clock::time_point at; // when it came
    int remotePort = 0;                       // the client's end of the connection it came on

    std::string Header(const std::string& name) const {
        const auto found = headers.find(name);
        return found == headers.end() ? std::string() : found->second;
    }
};

class TestServer {
public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    enum Scheme { Http, Https, HttpsOtherCa };

    // Listens on `host` (any loopback address: 127.0.0.2 makes a second host for tests of
    // per-host limits).
    explicit TestServer(Scheme scheme = Http, const std::string& host = "127.0.0.1");
    ~TestServer();
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    // The bundle that trusts the certificates of Https servers.
    static std::string CaFile();

    int Port() const { return port_; }
    // "http://<host>:<port>" ("https://..." for an Https server)
    std::string BaseUrl() const;
    // BaseUrl() + path
    std::string Url(const std::string& path) const { return BaseUrl() + path; }

    void Get(const std::string& path, Handler handler);
    void Head(const std::string& path, Handler handler);
    // Answers every request that no route answers (instead of 404 "no route").
    void Otherwise(Handler handler);

    // Whether each request is recorded (it is by default): a benchmark of a million requests
    // turns it off.
    void KeepRequests(bool keep);
    std::vector<SeenRequest> Requests() const;
    // Waits until the server has seen a request that `seen` picks out; false when none came
    // within `atMost`.
    bool WaitForRequest(const std::function<bool(const SeenRequest&)>& seen,
                        std::chrono::steady_clock::duration atMost) const;
    // The paths requested so far, in order.
    std::vector<std::string> RequestedPaths() const;
    void ClearRequests();

    // TLS handshakes that resumed an earlier session (0 for an Http server).
    long ResumedSessions() const;

    // The most requests whose handlers ran at the same time, since the start or the last reset.
    int MaxConcurrent() const;
    void ResetConcurrency();

    // Waits `delay`, or less when the server stops meanwhile; false when it stopped.
    bool Sleep(std::chrono::milliseconds delay);

    // Ready answers.
    static Handler Text(const std::string& body, int status = 200,
                        const std::string& contentType = "text/html");
    static Handler RedirectTo(const std::string& location, int status = 302);
    // Answers `body` after `delay`.
    Handler SlowBody(std::chrono::milliseconds delay, const std::string& body);
    // Answers `first` at once, then `rest` after `delay`, in one body.
    Handler Delayed(const std::string& first, std::chrono::milliseconds delay,
                    const std::string& rest);

    // A body of `totalBytes` filler bytes (0: endless, sent chunked), given out in blocks with
    // `pause` before each; it ends early when the client goes away or the server stops.
    Handler Stream(std::uint64_t totalBytes, std::chrono::milliseconds pause = {},
                   int status = 200);

private:
    void Dispatch(const httplib::Request& request, httplib::Response& response);

    TempDir tlsFiles_;
    std::string scheme_;
    std::string host_;
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;

    mutable std::mutex mutex_;
    std::condition_variable stopped_;
    bool stopping_ = false;
    // Keyed by method ("GET", "HEAD") and path.
    std::map<std::pair<std::string, std::string>, Handler> routes_;
    Handler otherwise_;
    std::vector<SeenRequest> requests_;
    bool keepRequests_ = true;
    int inFlight_ = 0;
    int maxInFlight_ = 0;
};

// A port on 127.0.0.1 that nothing listens on (bound, then released).
int ClosedPort();

} // namespace vestrel::test
