// A real web server on loopback for a test: Debian's nginx, started by the test on a free port
// with a configuration of its own (TLS with a certificate the run's test CA signs, HTTP/2 offered
// by ALPN), every request logged with the connection it came on and its protocol, and ended with
// the test.
#pragma once

#include "support/child_process.h"
#include "support/temp_dir.h"

#include <memory>
#include <string>
#include <vector>

namespace vestrel::test {

class NginxServer {
public:
    enum Scheme { Http, Https };

    // "/" and any other path answer 200 with a small page; "/serp" a page of `links` links
    // to "/r<n>" on the same server.
    explicit NginxServer(Scheme scheme, int links = 10);
    ~NginxServer();
    NginxServer(const NginxServer&) = delete;
    NginxServer& operator=(const NginxServer&) = delete;

    std::string BaseUrl() const;
    std::string Url(const std::string& path) const { return BaseUrl() + path; }

    // One logged request: the connection's serial number, the protocol ("HTTP/1.0",
    // "HTTP/1.1", "HTTP/2.0") and the method.
    struct Logged {
        std::string Connection;
        std::string Protocol;
        std::string Method;
    };
    // The requests logged so far (nginx writes each line as the request ends).
    std::vector<Logged> Requests() const;
    // How many connections the logged requests came on.
    std::size_t Connections() const;

    // Whether nginx is installed; a test of it fails without it.
    static bool Installed();

private:
    TempDir dir_;
    std::string scheme_;
    int port_ = 0;
    std::unique_ptr<ChildProcess> process_;
};

} // namespace vestrel::test
