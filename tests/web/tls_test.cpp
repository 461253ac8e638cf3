// HTTPS as the runs speak it: which CAs a peer must chain to (the bundle named, the environment's,
// the system's), a peer no trusted CA signs refused, and TLS sessions resumed across connections,
// against real TLS servers on 127.0.0.1 with CAs made for the run.
#include "support/recording_port.h"
#include "support/scoped_environment.h"
#include "support/test_ca.h"
#include "support/test_server.h"
#include "web/network.h"

#include <gtest/gtest.h>
#include <optional>

namespace vestrel {
namespace {

using test::ScopedEnvironment;
using test::TestCa;
using test::TestServer;

HttpResult Fetch(Network& net, const std::string& url, HttpMethod method, std::string* body) {
    HttpRequest request = net.Request(method, url);
    if (body != nullptr) {
        request.Body = [body](std::string_view bytes) {
            body->append(bytes);
            return true;
        };
    }
    return net.Fetch(std::move(request));
}

TEST(Tls, TheCaBundleNamedOrTheEnvironmentsDecidesWhichPeersAreTrusted) {
    const std::string testCa = TestServer::CaFile();
    const std::string otherCa = TestCa::Other().BundleFile();
    struct Case {
        const char* name;
        TestServer::Scheme server;
        std::string caFile;              // the setting
        std::optional<std::string> ssl;  // SSL_CERT_FILE
        std::optional<std::string> curl; // CURL_CA_BUNDLE
        bool trusted;
    };
    const Case cases[] = {
        {"the bundle named signs the peer", TestServer::Https, testCa, {}, {}, true},
        {"another CA signs the peer", TestServer::HttpsOtherCa, testCa, {}, {}, false},
        {"the system's bundle knows no test CA", TestServer::Https, "", {}, {}, false},
        {"SSL_CERT_FILE", TestServer::Https, "", testCa, {}, true},
        {"CURL_CA_BUNDLE", TestServer::Https, "", {}, testCa, true},
        {"CURL_CA_BUNDLE before SSL_CERT_FILE", TestServer::Https, "", testCa, otherCa, false},
        {"the bundle named before the environment's", TestServer::Https, otherCa, testCa, testCa,
         false},
        {"a bundle that does not exist trusts nobody",
         TestServer::Https,
         "/nonexistent/ca.pem",
         {},
         {},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ScopedEnvironment ssl("SSL_CERT_FILE", c.ssl);
        const ScopedEnvironment curl("CURL_CA_BUNDLE", c.curl);
        TestServer server(c.server);
        server.Get("/page", TestServer::Text("secret"));
        test::RecordingPort port;
        Network net(port);
        net.CaFile = c.caFile;
        std::string body;
        const HttpResult result = Fetch(net, server.Url("/page"), HttpMethod::Get, &body);
        if (c.trusted) {
            EXPECT_TRUE(result.Succeeded()) << result.Error;
            EXPECT_EQ(result.Status, 200);
            EXPECT_EQ(body, "secret");
            EXPECT_EQ(server.Requests().size(), 1u);
        } else {
            EXPECT_FALSE(result.Succeeded());
            EXPECT_EQ(result.Status, kClientFailureStatus);
            EXPECT_TRUE(result.Error.starts_with("can't connect: ")) << result.Error;
            EXPECT_EQ(body, "");
            EXPECT_TRUE(server.Requests().empty());
        }
    }
}

TEST(Tls, AnUntrustedPeerIsNamedAsSuch) {
    TestServer stranger(TestServer::HttpsOtherCa);
    stranger.Get("/page", TestServer::Text("secret"));
    test::RecordingPort port;
    Network net(port);
    net.CaFile = TestServer::CaFile();
    const HttpResult result = Fetch(net, stranger.Url("/page"), HttpMethod::Head, nullptr);
    EXPECT_EQ(result.Failure, HttpFailure::Untrusted);
    EXPECT_NE(result.Error.find("certificate"), std::string::npos) << result.Error;
}

// A redirect from one trusted host to another, header requests all the way, as Verify sends them.
TEST(Tls, HeaderRequestsFollowRedirectsOverHttps) {
    TestServer first(TestServer::Https);
    TestServer second(TestServer::Https, "127.0.0.2");
    first.Get("/old", TestServer::RedirectTo(second.Url("/new"), 301));
    second.Get("/new", TestServer::Text("here"));
    test::RecordingPort port;
    Network net(port);
    net.CaFile = TestServer::CaFile();
    const HttpResult result = Fetch(net, first.Url("/old"), HttpMethod::Head, nullptr);
    EXPECT_TRUE(result.Succeeded()) << result.Error;
    EXPECT_EQ(result.Status, 200);
    EXPECT_EQ(result.Hops, 1);
    EXPECT_EQ(result.Location, second.Url("/new"));
    ASSERT_EQ(second.Requests().size(), 1u);
    EXPECT_EQ(second.Requests()[0].method, "HEAD");
    EXPECT_EQ(second.Requests()[0].version, "HTTP/1.0");
}

// Every exchange has a connection of its own, but a host seen before resumes its TLS session, on
// whichever handle the request gets: the set's handles share the sessions they learn. A TLS 1.3
// ticket serves one handshake: once the server has taken it, the client offers it no more. Of
// requests in flight together, only those whose greeting left before that answer came can use
// the ticket an earlier exchange left; on a loaded machine that may be the first alone.
TEST(Tls, NewConnectionsResumeTheSessionOfAnEarlierOne) {
    TestServer server(TestServer::Https);
    server.Get("/page", TestServer::Text("page"));
    TestServer other(TestServer::Https, "127.0.0.2");
    other.Get("/page", TestServer::Text("other"));
    test::RecordingPort port;
    Network net(port);
    net.CaFile = TestServer::CaFile();
    ASSERT_TRUE(Fetch(net, server.Url("/page"), HttpMethod::Get, nullptr).Succeeded());
    EXPECT_EQ(server.ResumedSessions(), 0);

    // One after another, each resumes the session of the one before.
    for (long resumed = 1; resumed <= 2; ++resumed) {
        ASSERT_TRUE(Fetch(net, server.Url("/page"), HttpMethod::Head, nullptr).Succeeded());
        EXPECT_EQ(server.ResumedSessions(), resumed);
    }

    TransferSet& set = net.Transfers();
    int succeeded = 0;
    const auto count = [&succeeded](const HttpResult& result) { succeeded += result.Succeeded(); };
    // The handle that served is taken by a request to another host; the request beside it starts
    // on a new handle, and resumes all the same.
    set.SetLimits(TransferLimits{2, 2});
    set.Add(net.Request(HttpMethod::Head, other.Url("/page")), count);
    set.Add(net.Request(HttpMethod::Head, server.Url("/page")), count);
    set.RunAll();
    EXPECT_EQ(succeeded, 2);
    EXPECT_EQ(server.ResumedSessions(), 3);

    constexpr int kTogether = 4;
    set.SetLimits(TransferLimits{kTogether, kTogether});
    succeeded = 0;
    for (int i = 0; i < kTogether; ++i) {
        set.Add(net.Request(HttpMethod::Head, server.Url("/page")), count);
    }
    set.RunAll();
    EXPECT_EQ(succeeded, kTogether);
    EXPECT_EQ(server.Requests().size(), size_t(1 + 2 + 1 + kTogether));
    // The first greeting of the batch offers the ticket the request before left.
    EXPECT_GE(server.ResumedSessions(), 4);
}

} // namespace
} // namespace vestrel
