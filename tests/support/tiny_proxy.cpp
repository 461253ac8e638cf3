#include "support/tiny_proxy.h"

#include "support/test_server.h"

#include <arpa/inet.h>
#include <chrono>
#include <fstream>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace vestrel::test {
namespace {

constexpr const char* kProgram = "/usr/bin/tinyproxy";

bool Listening(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) {
        return false;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    const bool connected =
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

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
    while (!Listening(port_)) {
        if (std::chrono::steady_clock::now() > giveUp) {
            throw std::runtime_error("tinyproxy did not start listening on " + Url());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

} // namespace vestrel::test
