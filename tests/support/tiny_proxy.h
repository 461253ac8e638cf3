// A real HTTP proxy on loopback for a test: tinyproxy started by the test itself on a free port,
// optionally asking for a login, and ended with the test.
#pragma once

#include "support/child_process.h"
#include "support/temp_dir.h"

#include <memory>
#include <string>

namespace vestrel::test {

class TinyProxy {
public:
    // With a user, the proxy answers 407 to requests without that user's login.
    explicit TinyProxy(const std::string& user = {}, const std::string& password = {});
    // "http://127.0.0.1:<port>".
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    int Port() const { return port_; }
    // Whether tinyproxy is installed; a test of the proxy fails without it.
    static bool Installed();

private:
    TempDir dir_;
    int port_ = 0;
    std::unique_ptr<ChildProcess> process_;
};

} // namespace vestrel::test
