// The network as the runs use it: one request sent by itself (Fetch), its headers, redirects,
// failures and Stop, against a real server on 127.0.0.1.
#include "support/capture_server.h"
#include "support/recording_port.h"
#include "support/test_server.h"
#include "support/unresolvable_host.h"
#include "web/network.h"

#include <chrono>
#include <functional>
#include <gtest/gtest.h>

namespace vestrel {
namespace {

using namespace std::chrono_literals;
using test::TestServer;

// Nothing here hands kAccept to the network, so the byte-for-byte header test pins the network's
// own value. kAgent works both ways: that test sets it as Headers.Agent and expects it back in the
// User-Agent line.
const std::string kAccept = "image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*";
const std::string kAgent = "Mozilla/3.0 (compatible)";

// Sends requests through a network of its own, the body of a GET kept in `body`.
class Sender {
public:
    Sender() : net(port) {}

    // Both callbacks capture this, so the Sender has to stay in place until Fetch returns. body
    // and hops are appended to and never reset here: a test that sends twice clears them itself,
    // or the second result is added to the first.
    HttpResult Send(const std::string& url, bool head = false) {
        HttpRequest request = net.Request(head ? HttpMethod::Head : HttpMethod::Get, url);
        if (!head) {
            // Only a GET gets a sink. After a HEAD, body is empty whatever the server sent, so the
            // tests prove the method from the request the server recorded.
            request.Body = [this](std::string_view bytes) {
                body.append(bytes);
                return true;
            };
        }
        request.OnLocationChange = [this](const std::string& location) {
            hops.push_back(location);
        };
        return net.Fetch(std::move(request));
    }

    // Members are built in the order they are declared and net is constructed from port, so port
    // has to stay above net. It is also destroyed after net.
    test::RecordingPort port;
    Network net;
    std::string body;
    std::vector<std::string> hops; // every redirect, as it was reported
};

// GoogleTest builds a new fixture for each test, so body, hops, the network's settings and the
// server's routes all start afresh. Within one test they carry over from one Send to the next.
class NetworkTest : public ::testing::Test, public Sender {
protected:
    TestServer server;
};

TEST_F(NetworkTest, AGetHandsTheBodyToItsSink) {
    server.Get("/page", TestServer::Text("<html>hello</html>"));
    const HttpResult result = Send(server.Url("/page"));
    EXPECT_TRUE(result.Succeeded());
    EXPECT_EQ(body, "<html>hello</html>");
    EXPECT_EQ(result.Status, 200);
    EXPECT_EQ(result.Location, server.Url("/page"));
    EXPECT_TRUE(net.Transfers().Idle());
    const auto seen = server.Requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "GET");
    EXPECT_EQ(seen[0].version, "HTTP/1.0");
}

TEST_F(NetworkTest, HeadFetchesTheHeadersOnly) {
    server.Get("/page", TestServer::Text("<html>hello</html>"));
    // This route is registered for HEAD alone and answers 204, while /page is registered with Get
    // and must still answer a HEAD with 200. The differing statuses show which route replied.
    server.Head("/head-only", TestServer::Text("", 204));
    for (const std::string path : {"/page", "/head-only"}) {
        SCOPED_TRACE(path);
        const HttpResult result = Send(server.Url(path), true);
        EXPECT_EQ(result.Status, path == "/page" ? 200 : 204);
        EXPECT_EQ(body, "");
        EXPECT_EQ(server.Requests().back().method, "HEAD");
    }
}

// Every kind of location: absolute, "/"-relative, relative to the folder; each hop reported in
// order, and the same method sent on.
TEST_F(NetworkTest, FollowsARedirectChainReportingEveryHop) {
    server.Get("/start", TestServer::RedirectTo(server.Url("/dir/abs"), 301));
    server.Get("/dir/abs", TestServer::RedirectTo("/dir/sub/rooted", 302));
    // A relative location replaces the last segment of the address that sent it: y/z from
    // /dir/sub/rooted becomes /dir/sub/y/z. Resolved against the first address, /start, it would
    // become /y/z, which has no route.
    server.Get("/dir/sub/rooted", TestServer::RedirectTo("y/z", 303));
    server.Get("/dir/sub/y/z", TestServer::Text("final"));
    const std::vector<std::string> expected = {
        server.Url("/dir/abs"), server.Url("/dir/sub/rooted"), server.Url("/dir/sub/y/z")};
    for (const bool head : {false, true}) {
        SCOPED_TRACE(head ? "HEAD" : "GET");
        // The second pass reuses the same server and sender. Without these three clears, the HEAD
        // pass would find six hops instead of three, and the GET requests still in the server's
        // list.
        server.ClearRequests();
        body.clear();
        hops.clear();
        const HttpResult result = Send(server.Url("/start"), head);

        EXPECT_EQ(hops, expected);
        EXPECT_EQ(result.Location, expected.back());
        // Hops counts the redirects followed, not the requests sent: three hops here make four
        // requests.
        EXPECT_EQ(result.Hops, 3);
        EXPECT_EQ(result.Status, 200);
        EXPECT_EQ(body, head ? "" : "final"); // redirect bodies are not kept
        for (const auto& request : server.Requests()) {
            EXPECT_EQ(request.method, head ? "HEAD" : "GET");
        }
        EXPECT_EQ(
            server.RequestedPaths(),
            (std::vector<std::string>{"/start", "/dir/abs", "/dir/sub/rooted", "/dir/sub/y/z"}));
    }
}

TEST_F(NetworkTest, ARedirectLoopEndsInAFailure) {
    server.Get("/loop", TestServer::RedirectTo("/loop", 302));
    // The limit counts redirects followed, so the first request comes on top of it: 5 hops make 6
    // requests. The sixth 302 is neither followed nor reported, and its status is the one the
    // result keeps.
    net.MaxRedirects = 5;
    const HttpResult result = Send(server.Url("/loop"));
    EXPECT_FALSE(result.Succeeded());
    EXPECT_EQ(result.Status, 302);
    EXPECT_EQ(hops.size(), 5u);
    EXPECT_EQ(server.Requests().size(), 6u);
    EXPECT_EQ(body, "");
    EXPECT_TRUE(net.Transfers().Idle());
}

TEST_F(NetworkTest, AnErrorStatusFailsWithItsReasonAndWritesNoBody) {
    struct Case {
        std::string path;
        int status;
        std::string reason;
    };
    const Case cases[] = {
        {"/missing", 404, "Not Found"},
        {"/forbidden", 403, "Forbidden"},
        {"/broken", 500, "Internal Server Error"},
        {"/unavailable", 503, "Service Unavailable"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // The other three routes do send a body, "error page", so the empty body checked below
        // shows that the sink is kept from an error's text. For the GET this is a real check,
        // since a sink is set.
        if (c.path != "/missing") { // no route at all answers 404
            server.Get(c.path, TestServer::Text("error page", c.status));
        }
        body.clear();
        for (const bool head : {false, true}) {
            const HttpResult result = Send(server.Url(c.path), head);
            EXPECT_EQ(result.Error, c.reason);
            EXPECT_EQ(result.Status, c.status);
            EXPECT_EQ(result.Failure, HttpFailure::Status);
            EXPECT_EQ(body, "");
        }
    }
}

TEST_F(NetworkTest, AnErrorAfterARedirectKeepsTheNewLocation) {
    // No route exists for /gone, so the second request ends in 404. The result has to name the
    // address that failed, not the one first asked for.
    server.Get("/old", TestServer::RedirectTo("/gone"));
    const HttpResult result = Send(server.Url("/old"));
    EXPECT_EQ(result.Status, 404);
    EXPECT_EQ(result.Location, server.Url("/gone"));
}

TEST_F(NetworkTest, TheClientsOwnFailuresReport404) {
    struct Case {
        std::string url;
        std::string message;
        HttpFailure failure;
    };
    const Case cases[] = {
        {"http://127.0.0.1:" + std::to_string(test::ClosedPort()) + "/",
         "can't connect: Connection refused", HttpFailure::Refused},
        {"http://" + test::kUnresolvableHost + "/page", "can't resolve hostname to IP address",
         HttpFailure::Unresolved},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const HttpResult result = Send(c.url);
        EXPECT_EQ(result.Error, c.message);
        EXPECT_EQ(result.Status, 404);
        EXPECT_EQ(result.Failure, c.failure);
        EXPECT_EQ(result.Location, c.url);
        EXPECT_TRUE(net.Transfers().Idle());
    }
}

// Stop aborts from the window's turn inside the wait: the request ends at once, and the network
// serves the next one as usual.
TEST_F(NetworkTest, AbortFromThePumpEndsTheRequestAtOnce) {
    server.Get("/slow", server.SlowBody(300ms, "late"));
    server.Get("/page", TestServer::Text("fine"));
    // The abort runs inside the third ProcessMessages call, while Send is still on the stack. The
    // 300 ms delay of the body has to outlast those three turns, or the request would finish
    // before it is stopped.
    port.OnProcessMessages(3, [this] { net.AbortAll(); });
    const HttpResult result = Send(server.Url("/slow"));
    EXPECT_EQ(result.Error, kAbortedMessage);
    EXPECT_TRUE(result.Aborted);
    EXPECT_EQ(result.Status, 404);
    EXPECT_EQ(port.CountOf(test::PortCall::ProcessMessages), 3u); // no further wait
    EXPECT_EQ(body, "");
    EXPECT_TRUE(net.Transfers().Idle());

    // An abort must not stick to the network: the same net object has to complete a new request
    // straight afterwards.
    EXPECT_TRUE(Send(server.Url("/page")).Succeeded());
    EXPECT_EQ(body, "fine");
}

TEST_F(NetworkTest, AnAbortedDownloadKeepsWhatArrived) {
    server.Get("/half", server.Delayed("first part", 300ms, "second part"));
    // The abort waits for the first part to reach body rather than for a set time, so it cannot
    // come too early. The 300 ms pause then leaves room to stop before the second part arrives.
    port.When([this](const test::PortCall&) { return body == "first part"; },
              [this] { net.AbortAll(); });
    const HttpResult result = Send(server.Url("/half"));
    EXPECT_EQ(result.Error, kAbortedMessage);
    EXPECT_EQ(body, "first part");
}

TEST_F(NetworkTest, AbortWhileIdleDoesNothing) {
    server.Get("/page", TestServer::Text("fine"));
    // With nothing in flight, the abort must not be remembered and applied to the next request.
    // The call at the end checks the same after a finished one.
    net.AbortAll();
    EXPECT_TRUE(Send(server.Url("/page")).Succeeded());
    EXPECT_EQ(body, "fine");
    net.AbortAll();
    EXPECT_TRUE(net.Transfers().Idle());
}

TEST_F(NetworkTest, OnlyHttpAndHttpsAreSpoken) {
    for (const std::string target : {"file:///etc/passwd", "ftp://127.0.0.1/x", "gopher://h/"}) {
        SCOPED_TRACE(target);
        server.ClearRequests();
        hops.clear();
        server.Get("/r", TestServer::RedirectTo(target, 302));
        const HttpResult result = Send(server.Url("/r"));
        // The redirect is turned down before it is reported or followed, so the result still
        // describes /r: its own 302, its own address, no hop and a single request.
        EXPECT_EQ(result.Status, 302);
        EXPECT_TRUE(hops.empty());
        EXPECT_EQ(result.Location, server.Url("/r"));
        EXPECT_EQ(server.Requests().size(), 1u);

        // Nor as the address asked for.
        EXPECT_EQ(Send(target).Status, 404);
    }
}

// The default trust store knows nothing of the test server's own certificate.
TEST(NetworkTls, AnUntrustedCertificateIsRefused) {
    // The fixture's server is built without the Https option, so this test makes its own server
    // and Sender.
    TestServer secure(TestServer::Https);
    secure.Get("/page", TestServer::Text("secret"));
    Sender sender;
    const HttpResult result = sender.Send(secure.Url("/page"));
    EXPECT_EQ(result.Status, 404);
    EXPECT_EQ(result.Failure, HttpFailure::Untrusted);
    // Only the prefix and the word "certificate" are checked, which leaves the rest of the wording
    // free to vary.
    EXPECT_TRUE(result.Error.starts_with("can't connect: ")) << result.Error;
    EXPECT_NE(result.Error.find("certificate"), std::string::npos) << result.Error;
    EXPECT_EQ(sender.body, "");
    // The refusal comes before any request is sent, so not even the path reaches the server.
    EXPECT_TRUE(secure.Requests().empty());
}

TEST_F(NetworkTest, OddBytesInTheAddressArePercentEncoded) {
    // A hex escape in a C++ literal takes in every hex digit that follows. The space after \xE9
    // ends it, so this is the single byte E9.
    const std::string path = "/caf\xE9 menu";
    server.Get(path, TestServer::Text("menu"));
    const std::string url = server.Url(path) + "?q=a b\t";
    const HttpResult result = Send(url);
    EXPECT_EQ(body, "menu");
    // Byte E9 goes out as %E9 and each space as %20, while the tab at the end is dropped, not
    // encoded. The result's Location still holds the address as it was given, tab included.
    EXPECT_EQ(server.Requests().at(0).target, "/caf%E9%20menu?q=a%20b");
    EXPECT_EQ(result.Location, url);
}

TEST(NetworkRequestBytes, TheHeaderLinesAreExactlyOursInOrder) {
    // The expected text is split around the Host line because that line holds the capture server's
    // port, which is known only once the server is running.
    struct Case {
        const char* name;
        bool head;
        std::string sender, reference;
        bool noCache;
        std::string expectedMiddle; // between the request line and the Host line
        std::string expectedEnd;    // after the Host line
        // Cases that leave out this last field get kAgent through the default.
        std::string agent = kAgent; // the agent setting
    };
    // Empty sender and reference mean that no From or Referer line is sent at all. In the last
    // case the CR and LF are taken out of the agent, so "X-Extra: 1" stays as plain text within
    // the User-Agent line.
    const Case cases[] = {
        {"plain GET", false, "", "", true,
         "Accept: " + kAccept + "\r\nUser-Agent: " + kAgent + "\r\n", "Pragma: no-cache\r\n\r\n"},
        {"HEAD with sender and referrer", true, "http://engine.test", "http://engine.test/q", true,
         "From: http://engine.test\r\nAccept: " + kAccept +
             "\r\nReferer: http://engine.test/q\r\nUser-Agent: " + kAgent + "\r\n",
         "Pragma: no-cache\r\n\r\n"},
        {"GET with caching allowed", false, "", "", false,
         "Accept: " + kAccept + "\r\nUser-Agent: " + kAgent + "\r\n", "\r\n"},
        {"the agent the user set, in its place", false, "", "", true,
         "Accept: " + kAccept + "\r\nUser-Agent: Vestrel/2 (test)\r\n", "Pragma: no-cache\r\n\r\n",
         "Vestrel/2 (test)"},
        {"an agent cannot add a line of its own", false, "", "", true,
         "Accept: " + kAccept + "\r\nUser-Agent: Vestrel/2X-Extra: 1\r\n",
         "Pragma: no-cache\r\n\r\n", "Vestrel/2\r\nX-Extra: 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::CaptureServer capture;
        Sender sender;
        sender.net.Headers.Sender = c.sender;
        sender.net.Headers.Reference = c.reference;
        sender.net.Headers.NoCache = c.noCache;
        sender.net.Headers.Agent = c.agent;
        // The query already holds a plus and an ampersand, and both must go out as written.
        sender.Send(capture.BaseUrl() + "/search?q=a+b&n=10", c.head);

        const std::string expected = std::string(c.head ? "HEAD" : "GET") +
                                     " /search?q=a+b&n=10 HTTP/1.0\r\n" + c.expectedMiddle +
                                     "Host: 127.0.0.1:" + std::to_string(capture.Port()) + "\r\n" +
                                     c.expectedEnd;
        ASSERT_EQ(capture.Requests().size(), 1u);
        EXPECT_EQ(capture.Requests()[0], expected);
        EXPECT_EQ(sender.body, c.head ? "" : "ok");
    }
}

TEST(NetworkTimeouts, ASilentServerCannotHangTheRequest) {
    test::CaptureServer silent("");
    Sender sender;
    // The error text gives the limit in milliseconds, so one second here becomes "1000 ms" in the
    // message. A change to this value has to be made there too.
    sender.net.Timeouts.Stall = 1s;
    const HttpResult result = sender.Send(silent.BaseUrl() + "/");
    EXPECT_EQ(result.Status, 404);
    EXPECT_EQ(result.Error, "no data received for 1000 ms");
    EXPECT_EQ(result.Failure, HttpFailure::TimedOut);
}

// A Location with a control byte inside would become a row's address as it stands (a bare CR
// splits that row's line in a saved search): the request fails where it stood.
TEST(NetworkRedirects, ALocationHoldingAControlByteFailsTheRequest) {
    struct Case {
        const char* what;
        std::string location;
    };
    // The z after \x01 and \x7F keeps each escape to one byte: it is no hex digit, whereas a
    // letter from a to f would be read as part of the escape.
    const Case cases[] = {
        {"a bare CR in an absolute address", "http://127.0.0.1:1/a\rb"},
        {"a bare CR before a forged header", "/next\rSet-Cookie: x=1"},
        {"a tab in the path", "/a\tb"},
        {"a control byte in a scheme-relative address", "//127.0.0.1:1/a\x01z"},
        {"DEL in a folder-relative address", "a\x7Fz"},
    };
    for (const Case& c : cases) {
        for (const bool head : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (head ? " (HEAD)" : " (GET)"));
            // The reply is written out by hand so that the control byte reaches the client exactly
            // as listed.
            test::CaptureServer server("HTTP/1.0 302 Found\r\nLocation: " + c.location +
                                       "\r\nContent-Length: 0\r\n\r\n");
            Sender sender;
            const std::string url = server.BaseUrl() + "/start";
            const HttpResult result = sender.Send(url, head);
            EXPECT_FALSE(result.Succeeded()) << "the redirect was followed";
            EXPECT_EQ(result.Status, 302);
            EXPECT_EQ(result.Location, url);
            EXPECT_TRUE(sender.hops.empty());
            EXPECT_EQ(server.Requests().size(), 1u);
            EXPECT_EQ(sender.body, "");
        }
    }
}

// An answer that runs past its Content-Length leaves bytes on the connection; were it kept for
// the next request, those bytes would answer it (here: a forged redirect). They may be there at
// once or still on their way when the next request goes out.
TEST(NetworkConnections, EachRequestHasAConnectionOfItsOwn) {
    using Reply = test::CaptureServer::Reply;
    const std::string forged =
        "HTTP/1.0 302 Found\r\nLocation: http://forged.invalid/\r\nContent-Length: 0\r\n\r\n";
    // Content-Length covers just "first", so the forged reply placed after it is surplus. After a
    // HEAD, which has no body, "first" itself is surplus too.
    const std::string answer =
        "HTTP/1.0 200 OK\r\nConnection: keep-alive\r\nContent-Length: 5\r\n\r\nfirst";
    const std::string second =
        "HTTP/1.0 200 OK\r\nConnection: keep-alive\r\nContent-Length: 6\r\n\r\nsecond";
    struct Case {
        const char* what;
        Reply overlong;
        bool firstHead;
        bool secondHead;
    };
    const Reply atOnce(answer + forged);
    // The forged part follows 300 ms after the answer, so a check for leftover bytes made right
    // after the first request could find none.
    const Reply late(answer, forged, 300ms);
    const Case cases[] = {
        {"GET after GET, overrun at once", atOnce, false, false},
        {"HEAD after HEAD, overrun at once", atOnce, true, true},
        {"GET after HEAD, overrun at once", atOnce, true, false},
        {"HEAD after GET, overrun at once", atOnce, false, true},
        {"GET after GET, overrun late", late, false, false},
        {"HEAD after HEAD, overrun late", late, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::CaptureServer server(std::vector<Reply>{c.overlong, second},
                                   test::CaptureServer::KeepOpen);
        // Both requests go through one Sender, since a connection could only be kept within the
        // same network.
        Sender sender;
        sender.Send(server.BaseUrl() + "/first", c.firstHead);
        EXPECT_EQ(sender.body, c.firstHead ? "" : "first");

        sender.body.clear();
        const std::string url = server.BaseUrl() + "/second";
        const HttpResult result = sender.Send(url, c.secondHead);
        EXPECT_TRUE(result.Succeeded()) << result.Error;
        EXPECT_EQ(result.Status, 200);
        EXPECT_EQ(result.Location, url);
        EXPECT_EQ(sender.body, c.secondHead ? "" : "second");
        // Each entry is the connection that a request came in on: {0, 1} means a new one for the
        // second request, while {0, 0} would mean the first was reused.
        EXPECT_EQ(server.RequestConnections(), (std::vector<int>{0, 1}));
    }
}

// The limits of a pass are taken when it begins; a change counts from the next pass.
TEST(NetworkLimits, APassTakesTheLimitsAsItBegins) {
    test::RecordingPort port;
    Network net(port);
    net.Limits = TransferLimits{3, 1};
    TransferSet& set = net.BeginTransfers();
    // Changing net.Limits after the pass has begun must leave set at 3 and 1. Only the next
    // BeginTransfers picks up the 9.
    net.Limits = TransferLimits{9, 4};
    EXPECT_EQ(set.Limits().MaxInFlight, 3);
    EXPECT_EQ(set.Limits().PerHost, 1);
    EXPECT_EQ(net.BeginTransfers().Limits().MaxInFlight, 9);
}

} // namespace
} // namespace vestrel
