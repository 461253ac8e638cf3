// The request styles against a real web server (Debian's nginx on loopback, its access log
// naming each request's connection and protocol): the browser style speaks HTTP/2 over TLS and
// HTTP/1.1 in the clear on a few kept connections, the classic style HTTP/1.0 on a connection
// per request.
#include "support/nginx_server.h"
#include "support/recording_port.h"
#include "support/test_server.h"
#include "web/network.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace vestrel {
namespace {

using test::NginxServer;

class Http2Test : public ::testing::Test {
protected:
    Http2Test() : net(port) {
        net.CaFile = test::TestServer::CaFile();
        net.Limits = {16, 8};
    }

    // `count` HEADs of distinct addresses on the server, all queued at once; how many succeeded.
    int CheckAll(const NginxServer& server, int count) {
        int succeeded = 0;
        TransferSet& set = net.BeginTransfers();
        for (int k = 0; k < count; ++k) {
            set.Add(net.Request(HttpMethod::Head, server.Url("/r" + std::to_string(k))),
                    [&succeeded](const HttpResult& r) {
                        EXPECT_TRUE(r.Succeeded()) << r.Error;
                        succeeded += r.Succeeded() ? 1 : 0;
                    });
        }
        set.RunAll();
        // nginx logs a request once its answer is out, so the last lines can come a little
        // after the client has them all.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (server.Requests().size() < std::size_t(succeeded) &&
               std::chrono::steady_clock::now() < giveUp) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return succeeded;
    }
    static void ExpectProtocol(const NginxServer& server, const std::string& protocol) {
        for (const NginxServer::Logged& logged : server.Requests()) {
            EXPECT_EQ(logged.Protocol, protocol);
            EXPECT_EQ(logged.Method, "HEAD");
        }
    }

    test::RecordingPort port;
    Network net;
};

TEST_F(Http2Test, TheBrowserStyleSpeaksHttp2OverTlsOnAFewConnections) {
    const NginxServer server(NginxServer::Https);
    net.Style = RequestStyle::Browser;
    EXPECT_EQ(CheckAll(server, 400), 400);
    ASSERT_EQ(server.Requests().size(), 400u);
    ExpectProtocol(server, "HTTP/2.0");
    EXPECT_LE(server.Connections(), 32u);
}

TEST_F(Http2Test, TheBrowserStyleKeepsHttp11ConnectionsInTheClear) {
    const NginxServer server(NginxServer::Http);
    net.Style = RequestStyle::Browser;
    EXPECT_EQ(CheckAll(server, 200), 200);
    ExpectProtocol(server, "HTTP/1.1");
    EXPECT_LE(server.Connections(), 8u) << "no more than the per-host limit";
}

TEST_F(Http2Test, TheClassicStyleAsksEachOnAConnectionOfItsOwn) {
    const NginxServer server(NginxServer::Https);
    EXPECT_EQ(CheckAll(server, 40), 40);
    ExpectProtocol(server, "HTTP/1.0");
    EXPECT_EQ(server.Connections(), 40u);
}

} // namespace
} // namespace vestrel
