// A real HTTP proxy on loopback for a test: tinyproxy started by the test itself on a free port,
// optionally asking for a login, and ended with the test.
#pragma once

#include "support/child_process.h"
#include "support/temp_dir.h"
#include "support/test_server.h"

#include <memory>
#include <string>

namespace vestrel::test {

class TinyProxy {
public:
    // With a user, the proxy answers 407 to requests without that user's login. With a name,
    // its Via header says "1.1 <name> (tinyproxy/...)", so a server tells the proxies apart.
    explicit TinyProxy(const std::string& user = {}, const std::string& password = {},
                       const std::string& name = {});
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

// The name of the proxy a request came through, from its Via header ("1.0 p1 (tinyproxy/...)"
// gives "p1"); empty for none.
std::string ViaName(const SeenRequest& request);

} // namespace vestrel::test
