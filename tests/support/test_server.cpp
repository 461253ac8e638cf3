#include "support/test_server.h"

#include "support/test_ca.h"

#include <algorithm>
#include <arpa/inet.h>
#include <memory>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace vestrel::test {

namespace {

constexpr size_t kWorkers = 96;
constexpr int kBacklog = 128;

std::unique_ptr<httplib::Server> MakeTlsServer(const TempDir& dir, const TestCa& ca,
                                               const std::string& host) {
    const std::string key = dir.File("key.pem");
    const std::string cert = dir.File("cert.pem");
    ca.Issue(host, key, cert);
    auto server = std::make_unique<httplib::SSLServer>(cert.c_str(), key.c_str());
    if (!server->is_valid()) {
        throw std::runtime_error("test server: TLS set-up failed");
    }
    return server;
}

std::unique_ptr<httplib::Server> MakeServer(TestServer::Scheme scheme, const TempDir& dir,
                                            const std::string& host) {
    switch (scheme) {
    case TestServer::Https:
        return MakeTlsServer(dir, TestCa::Trusted(), host);
    case TestServer::HttpsOtherCa:
        return MakeTlsServer(dir, TestCa::Other(), host);
    case TestServer::Http:
        break;
    }
    return std::make_unique<httplib::Server>();
}

} // namespace

TestServer::TestServer(Scheme scheme, const std::string& host)
    : scheme_(scheme == Http ? "http" : "https"), host_(host),
      server_(MakeServer(scheme, tlsFiles_, host)) {
    server_->set_pre_routing_handler(
        [this](const httplib::Request& request, httplib::Response& response) {
            Dispatch(request, response);
            return httplib::Server::HandlerResponse::Handled;
        });
    // The server must never be what limits a client with 64 requests in flight: enough workers
    // (httplib takes ownership of the queue it is handed), and a listen queue longer than the
    // library's five, set again on its socket once it listens (Linux takes a second listen()).
    server_->new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
    // A client that keeps its connection asks all it wants on it, as of a real server.
    server_->set_keep_alive_max_count(100000);
    int listening = -1;
    server_->set_socket_options([&listening](socket_t sock) {
        listening = sock;
        httplib::default_socket_options(sock);
    });
    port_ = server_->bind_to_any_port(host_);
    if (port_ <= 0 || listening < 0 || ::listen(listening, kBacklog) != 0) {
        throw std::runtime_error("test server: cannot listen on " + host_);
    }
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // stop() only reaches a server that is already listening.
    while (!server_->is_running()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

TestServer::~TestServer() {
    {
        // The flag changes under the mutex so that a Sleep between its check and its wait cannot
        // miss the notification.
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    stopped_.notify_all();
    server_->stop();
    // The join must come before the members go, because handlers still running use the mutex, the
    // routes and the counters.
    thread_.join();
}

std::string TestServer::CaFile() {
    return TestCa::Trusted().BundleFile();
}

std::string TestServer::BaseUrl() const {
    return scheme_ + "://" + host_ + ":" + std::to_string(port_);
}

void TestServer::Get(const std::string& path, Handler handler) {
    const std::lock_guard lock(mutex_);
    // Registering a path again replaces its handler, so a test can change an answer between
    // requests.
    routes_[{"GET", path}] = std::move(handler);
}

void TestServer::Head(const std::string& path, Handler handler) {
    const std::lock_guard lock(mutex_);
    routes_[{"HEAD", path}] = std::move(handler);
}

void TestServer::Otherwise(Handler handler) {
    const std::lock_guard lock(mutex_);
    otherwise_ = std::move(handler);
}

std::vector<SeenRequest> TestServer::Requests() const {
    const std::lock_guard lock(mutex_);
    return requests_;
}

bool TestServer::WaitForRequest(const std::function<bool(const SeenRequest&)>& seen,
                                std::chrono::steady_clock::duration atMost) const {
    const auto giveUp = std::chrono::steady_clock::now() + atMost;
    while (std::chrono::steady_clock::now() < giveUp) {
        // A copy: `seen` may ask the server itself.
        const std::vector<SeenRequest> requests = Requests();
        if (std::any_of(requests.begin(), requests.end(), seen)) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

std::vector<std::string> TestServer::RequestedPaths() const {
    const std::lock_guard lock(mutex_);
    std::vector<std::string> paths;
    for (const SeenRequest& request : requests_) {
        paths.push_back(request.path);
    }
    return paths;
}

void TestServer::ClearRequests() {
    const std::lock_guard lock(mutex_);
    requests_.clear();
}

long TestServer::ResumedSessions() const {
    if (scheme_ != "https") {
        return 0;
    }
    return SSL_CTX_sess_hits(static_cast<httplib::SSLServer&>(*server_).ssl_context());
}

int TestServer::MaxConcurrent() const {
    const std::lock_guard lock(mutex_);
    return maxInFlight_;
}

void TestServer::ResetConcurrency() {
    const std::lock_guard lock(mutex_);
    // Starts again from the requests still running, not from zero: with three in flight the new
    // maximum is 3.
    maxInFlight_ = inFlight_;
}

bool TestServer::Sleep(std::chrono::milliseconds delay) {
    std::unique_lock lock(mutex_);
    // wait_for gives up the mutex while it waits, so other requests are still dispatched. It
    // returns the value of stopping_, which is negated here; once the server is stopping, the call
    // returns false without waiting.
    return !stopped_.wait_for(lock, delay, [this] { return stopping_; });
}

void TestServer::KeepRequests(bool keep) {
    const std::lock_guard lock(mutex_);
    keepRequests_ = keep;
}

void TestServer::Dispatch(const httplib::Request& request, httplib::Response& response) {
    Handler handler;
    {
        const std::lock_guard lock(mutex_);
        if (keepRequests_) {
            requests_.push_back(SeenRequest{request.method, request.path, request.target,
                                            request.version, request.headers,
                                            std::chrono::steady_clock::now(), request.remote_port});
        }
        auto found = routes_.find({request.method, request.path});
        if (found == routes_.end() && request.method == "HEAD") {
            found = routes_.find({"GET", request.path});
        }
        if (found != routes_.end()) {
            handler = found->second;
        } else {
            handler = otherwise_;
        }
        maxInFlight_ = std::max(maxInFlight_, ++inFlight_);
    }
    if (handler) {
        handler(request, response);
    } else {
        response.status = 404;
        response.set_content("no route", "text/plain");
    }
    const std::lock_guard lock(mutex_);
    --inFlight_;
}

TestServer::Handler TestServer::Text(const std::string& body, int status,
                                     const std::string& contentType) {
    return [body, status, contentType](const httplib::Request&, httplib::Response& response) {
        response.status = status;
        response.set_content(body, contentType.c_str());
    };
}

TestServer::Handler TestServer::RedirectTo(const std::string& location, int status) {
    return [location, status](const httplib::Request&, httplib::Response& response) {
        response.status = status;
        response.set_header("Location", location);
        // The redirect has a body of its own, so a client that wrongly keeps it can be told from
        // one that keeps only the target's.
        response.set_content("moved to " + location, "text/plain");
    };
}

TestServer::Handler TestServer::SlowBody(std::chrono::milliseconds delay, const std::string& body) {
    return [this, delay, body](const httplib::Request&, httplib::Response& response) {
        Sleep(delay);
        response.set_content(body, "text/html");
    };
}

TestServer::Handler TestServer::Delayed(const std::string& first, std::chrono::milliseconds delay,
                                        const std::string& rest) {
    return [this, first, delay, rest](const httplib::Request&, httplib::Response& response) {
        // The full length is announced up front: 65536 bytes and then "late" make 65540. If the
        // server stops during the pause, the provider returns false and the client gets less than
        // it was promised.
        response.set_content_provider(
            first.size() + rest.size(), "text/html",
            [this, first, delay, rest](size_t offset, size_t, httplib::DataSink& sink) {
                // offset is the number of body bytes already given out, so it tells which part is
                // due. An empty first goes straight to the pause.
                if (offset < first.size()) {
                    return sink.write(first.data() + offset, first.size() - offset);
                }
                if (!Sleep(delay)) {
                    return false;
                }
                return sink.write(rest.data(), rest.size());
            });
    };
}

TestServer::Handler TestServer::Stream(std::uint64_t totalBytes, std::chrono::milliseconds pause,
                                       int status) {
    return [this, totalBytes, pause, status](const httplib::Request&, httplib::Response& response) {
        response.status = status;
        // The same block again and again: nothing of the body is held beyond it.
        auto block = std::make_shared<std::string>(64 * 1024, 'x');
        const auto provide = [this, block, totalBytes, pause](size_t offset,
                                                              httplib::DataSink& sink) {
            if (pause.count() > 0 && !Sleep(pause)) {
                return false;
            }
            size_t length = block->size();
            if (totalBytes != 0) {
                if (offset >= totalBytes) {
                    sink.done();
                    return true;
                }
                // The last block is cut to what remains: 100000 bytes go out as 65536 and then
                // 34464.
                length = size_t(std::min<std::uint64_t>(length, totalBytes - offset));
            }
            return sink.write(block->data(), length);
        };
        // Without a total there is no length to announce, so the endless body has to be chunked.
        if (totalBytes == 0) {
            response.set_chunked_content_provider(
                "text/html", [provide](size_t offset, httplib::DataSink& sink) {
                    return provide(offset, sink);
                });
        } else {
            response.set_content_provider(
                size_t(totalBytes), "text/html",
                [provide](size_t offset, size_t, httplib::DataSink& sink) {
                    return provide(offset, sink);
                });
        }
    };
}

// Binding to port 0 lets the kernel choose a free port, which getsockname then reads back. The
// socket never listens, and nothing reserves the port after the close, so callers should use it
// soon.
int ClosedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) {
        throw std::runtime_error("ClosedPort: no socket");
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    ::close(fd);
    if (port == 0) {
        throw std::runtime_error("ClosedPort: cannot bind");
    }
    return port;
}

} // namespace vestrel::test
