#include "support/tiny_proxy.h"

#include "support/loopback_port.h"
#include "support/test_server.h"

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <unistd.h>

namespace vestrel::test {
namespace {

constexpr const char* kProgram = "/usr/bin/tinyproxy";

} // namespace

std::string ViaName(const SeenRequest& request) {
    const std::string via = request.Header("Via");
    const size_t space = via.find(' ');
    if (space == std::string::npos) {
        return {};
    }
    return via.substr(space + 1, via.find(" (", space + 1) - space - 1);
}

bool TinyProxy::Installed() {
    return ::access(kProgram, X_OK) == 0;
}

TinyProxy::TinyProxy(const std::string& user, const std::string& password,
                     const std::string& name) {
    if (!Installed()) {
        throw std::runtime_error("tinyproxy is not installed (Debian package tinyproxy)");
    }
    port_ = ClosedPort();
    const std::string config = dir_.File("tinyproxy.conf");
    {
        std::ofstream out(config);
        out << "Port " << port_ << "\nListen 127.0.0.1\nTimeout 30\nAllow 127.0.0.1\n"
            << "MaxClients 100\nLogLevel Warning\n";
        if (!user.empty()) {
            out << "BasicAuth " << user << " " << password << "\n";
        }
        if (!name.empty()) {
            out << "ViaProxyName \"" << name << "\"\n";
        }
    }
    process_ =
        std::make_unique<ChildProcess>(kProgram, std::vector<std::string>{"-d", "-c", config});
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!LoopbackListening(port_)) {
        if (std::chrono::steady_clock::now() > giveUp) {
            throw std::runtime_error("tinyproxy did not start listening on " + Url());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

} // namespace vestrel::test
