/*
 * Tests HttpClient against servers on the local machine, from plain fetches to redirects,
 * failures, aborts and timeouts. A test sets URL and other settings, calls Get or Head, which
 * return when the request is over, and then reads StatusCode, Location and the received body; a
 * failed request throws an HttpError. TestServer answers by route and records what was asked,
 * while CaptureServer serves where exact bytes matter. The message pump runs inside a request, so
 * the tests use it to act on the client while it is busy.
 */
#include "support/capture_server.h"
#include "support/temp_dir.h"
#include "support/test_server.h"
#include "web/http_client.h"

#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace vestrel {
namespace {

using namespace std::chrono_literals;
using test::TestServer;

// The header test compares these two values byte for byte. kAccept is what the client sends by
// itself, while kAgent is also handed to it as its Agent setting.
const std::string kAccept = "image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*";
const std::string kAgent = "Mozilla/3.0 (compatible)";

class HttpClientTest : public ::testing::Test {
protected:
    // The members exist before this body runs, so the pointer is valid. The stream has to last as
    // long as requests are made with it.
    HttpClientTest() { client.ReceiveStream = &body; }

    // Runs the request and returns the failure it raised; fails the test when none came.
    HttpError ExpectFailure(bool head = false) {
        try {
            head ? client.Head() : client.Get();
        } catch (const HttpError& error) {
            return error;
        }
        // ASSERT macros need a function that returns void, so the failure is recorded and a value
        // returned. Its status -1 matches none of the expected ones.
        ADD_FAILURE() << "no failure for " << client.URL;
        return HttpError("", -1);
    }

    TestServer server;
    HttpClient client;
    std::ostringstream body;
};

TEST_F(HttpClientTest, GetWritesTheBodyIntoTheReceiveStream) {
    server.Get("/page", TestServer::Text("<html>hello</html>"));
    test::TempDir dir;
    const std::string path = dir.File("page.html");
    {
        // The block closes the file, which writes out buffered bytes before the check reads them
        // back. ReceiveStream still points to that stream afterwards, so no further request may be
        // made in this test without setting it again.
        std::ofstream file(path, std::ios::binary);
        client.ReceiveStream = &file;
        client.URL = server.Url("/page");
        client.Get();
    }
    std::ifstream file(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), "<html>hello</html>");
    EXPECT_EQ(client.StatusCode(), 200);
    EXPECT_EQ(client.Location(), client.URL);
    EXPECT_FALSE(client.Busy());
    const auto seen = server.Requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "GET");
    EXPECT_EQ(seen[0].version, "HTTP/1.0");
}

// The route "/page" has a body for GET, and its answer to HEAD must still leave the stream empty.
// The second route checks that a success status other than 200 is passed on as it came.
TEST_F(HttpClientTest, HeadFetchesTheHeadersOnly) {
    server.Get("/page", TestServer::Text("<html>hello</html>"));
    server.Head("/head-only", TestServer::Text("", 204));
    for (const std::string path : {"/page", "/head-only"}) {
        SCOPED_TRACE(path);
        client.URL = server.Url(path);
        client.Head();
        EXPECT_EQ(client.StatusCode(), path == "/page" ? 200 : 204);
        EXPECT_EQ(body.str(), "");
        EXPECT_EQ(server.Requests().back().method, "HEAD");
    }
}

// Every kind of location: absolute, "/"-relative, relative to the folder; each hop reported in
// order with the location already set, and the same method sent on.
TEST_F(HttpClientTest, FollowsARedirectChainReportingEveryHop) {
    server.Get("/start", TestServer::RedirectTo(server.Url("/dir/abs"), 301));
    server.Get("/dir/abs", TestServer::RedirectTo("/dir/sub/rooted", 302));
    // A relative location replaces the last part of the current path: "y/z" seen from
    // "/dir/sub/rooted" leads to "/dir/sub/y/z". Resolved against the starting address it would be
    // "/y/z", which has no route.
    server.Get("/dir/sub/rooted", TestServer::RedirectTo("y/z", 303));
    server.Get("/dir/sub/y/z", TestServer::Text("final"));
    const std::vector<std::string> hops = {server.Url("/dir/abs"), server.Url("/dir/sub/rooted"),
                                           server.Url("/dir/sub/y/z")};
    for (const bool head : {false, true}) {
        SCOPED_TRACE(head ? "HEAD" : "GET");
        server.ClearRequests();
        body.str("");
        std::vector<std::string> reported;
        // Location is read inside the callback, so the list comes out right only if the client
        // updates it before it reports the hop.
        client.OnLocationChange = [&] { reported.push_back(client.Location()); };
        client.URL = server.Url("/start");
        head ? client.Head() : client.Get();

        EXPECT_EQ(reported, hops);
        EXPECT_EQ(client.Location(), hops.back());
        // URL keeps the address the caller set; Location tells where the redirects led.
        EXPECT_EQ(client.URL, server.Url("/start"));
        EXPECT_EQ(client.StatusCode(), 200);
        EXPECT_EQ(body.str(), head ? "" : "final"); // redirect bodies are not kept
        const auto seen = server.Requests();
        ASSERT_EQ(seen.size(), 4u);
        for (const auto& request : seen) {
            EXPECT_EQ(request.method, head ? "HEAD" : "GET");
        }
        EXPECT_EQ(
            server.RequestedPaths(),
            (std::vector<std::string>{"/start", "/dir/abs", "/dir/sub/rooted", "/dir/sub/y/z"}));
    }
}

TEST_F(HttpClientTest, ARedirectLoopEndsInAFailure) {
    server.Get("/loop", TestServer::RedirectTo("/loop", 302));
    // Five redirects are followed and reported, which makes six requests with the first one. The
    // sixth answer is a redirect once more, and the failure carries its status 302.
    client.MaxRedirects = 5;
    int hops = 0;
    client.OnLocationChange = [&] { ++hops; };
    client.URL = server.Url("/loop");
    const HttpError error = ExpectFailure();
    EXPECT_EQ(error.Status(), 302);
    EXPECT_EQ(client.StatusCode(), 302);
    EXPECT_EQ(hops, 5);
    EXPECT_EQ(server.Requests().size(), 6u);
    EXPECT_EQ(body.str(), "");
    EXPECT_FALSE(client.Busy());
}

TEST_F(HttpClientTest, AnErrorStatusFailsWithItsReasonAndWritesNoBody) {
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
    // The message is the reason that belongs to the status. The text "error page" must not reach
    // the stream, where a caller could take it for the page it asked for.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        if (c.path != "/missing") { // no route at all answers 404
            server.Get(c.path, TestServer::Text("error page", c.status));
        }
        body.str("");
        for (const bool head : {false, true}) {
            client.URL = server.Url(c.path);
            const HttpError error = ExpectFailure(head);
            EXPECT_EQ(error.what(), c.reason);
            EXPECT_EQ(error.Status(), c.status);
            EXPECT_EQ(client.StatusCode(), c.status);
            EXPECT_EQ(body.str(), "");
        }
    }
}

TEST_F(HttpClientTest, AnErrorAfterARedirectKeepsTheNewLocation) {
    server.Get("/old", TestServer::RedirectTo("/gone"));
    client.URL = server.Url("/old");
    const HttpError error = ExpectFailure();
    EXPECT_EQ(error.Status(), 404);
    // The failure belongs to the second address, so Location stays there and does not fall back to
    // URL.
    EXPECT_EQ(client.Location(), server.Url("/gone"));
}

TEST_F(HttpClientTest, TheClientsOwnFailuresReport404) {
    struct Case {
        std::string url;
        std::string message;
    };
    // No server answers in these cases, so there is no status to pass on and the client uses 404.
    // One address has a port where nothing listens, the other a host under "invalid", a top-level
    // name reserved so that it does not resolve.
    const Case cases[] = {
        {"http://127.0.0.1:" + std::to_string(test::ClosedPort()) + "/",
         "can't connect: Connection refused"},
        {"http://no-such-host.invalid/page", "can't resolve hostname to IP address"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        client.URL = c.url;
        const HttpError error = ExpectFailure();
        EXPECT_EQ(error.what(), c.message);
        EXPECT_EQ(error.Status(), 404);
        EXPECT_EQ(client.StatusCode(), 404);
        EXPECT_EQ(client.Location(), c.url);
        EXPECT_FALSE(client.Busy());
    }
}

TEST_F(HttpClientTest, AbortFromThePumpEndsTheRequestAtOnce) {
    server.Get("/slow", server.SlowBody(300ms, "late"));
    server.Get("/page", TestServer::Text("fine"));
    // The pump is called while the client waits inside Get, so Abort comes from within the request
    // it ends. After the third call there must be no fourth, although the answer is still on its
    // way.
    int calls = 0;
    client.SetMessagePump([&] {
        if (++calls == 3) {
            client.Abort();
        }
    });
    client.URL = server.Url("/slow");
    const HttpError error = ExpectFailure();
    EXPECT_STREQ(error.what(), "Connection aborted on request");
    EXPECT_EQ(error.Status(), 404);
    EXPECT_EQ(client.StatusCode(), 404);
    EXPECT_EQ(calls, 3); // no further wait after the abort
    EXPECT_EQ(body.str(), "");
    EXPECT_FALSE(client.Busy());

    // The client serves the next request as usual.
    client.SetMessagePump({});
    client.URL = server.Url("/page");
    client.Get();
    EXPECT_EQ(body.str(), "fine");
}

TEST_F(HttpClientTest, AnAbortedDownloadKeepsWhatArrived) {
    server.Get("/half", server.Delayed("first part", 300ms, "second part"));
    client.SetMessagePump([&] {
        // The stream has to fill as data arrives. If the client held the body back until it was
        // complete, this comparison would not match, Abort would not be called and the expected
        // failure would not come.
        if (body.str() == "first part") {
            client.Abort();
        }
    });
    client.URL = server.Url("/half");
    const HttpError error = ExpectFailure();
    EXPECT_STREQ(error.what(), "Connection aborted on request");
    EXPECT_EQ(body.str(), "first part");
}

TEST_F(HttpClientTest, AbortWhileIdleDoesNothing) {
    server.Get("/page", TestServer::Text("fine"));
    // An abort with no request running is not remembered, so the next Get succeeds. After a
    // finished request it leaves the status and the location as they are. The status is 0 before
    // the first request.
    client.Abort();
    EXPECT_FALSE(client.Busy());
    EXPECT_EQ(client.StatusCode(), 0);
    client.URL = server.Url("/page");
    client.Get();
    EXPECT_EQ(body.str(), "fine");
    client.Abort();
    EXPECT_EQ(client.StatusCode(), 200);
    EXPECT_EQ(client.Location(), server.Url("/page"));
}

TEST_F(HttpClientTest, ARequestStartedDuringAnotherFailsAsBusy) {
    server.Get("/slow", server.SlowBody(100ms, "slow answer"));
    server.Get("/other", TestServer::Text("other"));
    client.URL = server.Url("/missing");
    ExpectFailure(); // leaves status 404 behind, which the next request resets

    bool tried = false;
    std::string message;
    int errorStatus = -1, statusInside = -1;
    std::string locationInside;
    client.SetMessagePump([&] {
        if (tried) {
            return;
        }
        // The flag is set before the inner Get, so a pump call from within it would return at once
        // instead of starting yet another request.
        tried = true;
        EXPECT_TRUE(client.Busy());
        statusInside = client.StatusCode();
        // Changing URL during a request does not disturb it: Location still gives "/slow"
        // afterwards. The refused Get reports status 0, the value the running request has at this
        // point, and not the 404 of other failures without an answer.
        client.URL = server.Url("/other");
        try {
            client.Get();
        } catch (const HttpError& error) {
            message = error.what();
            errorStatus = error.Status();
        }
        locationInside = client.Location();
    });
    client.URL = server.Url("/slow");
    client.Get();

    EXPECT_EQ(message, "HTTP component is busy");
    EXPECT_EQ(statusInside, 0);
    EXPECT_EQ(errorStatus, 0);
    EXPECT_EQ(locationInside, server.Url("/slow"));
    EXPECT_EQ(body.str(), "slow answer");
    EXPECT_EQ(client.StatusCode(), 200);
    // "/other" is not in the list, so the refused request was turned away before it reached the
    // server.
    EXPECT_EQ(server.RequestedPaths(), (std::vector<std::string>{"/missing", "/slow"}));
}

TEST_F(HttpClientTest, OnlyHttpAndHttpsAreSpoken) {
    // A redirect to another scheme is refused before it counts as a hop: nothing is reported,
    // Location stays, and the failure has the status of the redirect answer. Asked for directly,
    // the same target fails with 404, as there is no answer to take a status from.
    for (const std::string target : {"file:///etc/passwd", "ftp://127.0.0.1/x", "gopher://h/"}) {
        SCOPED_TRACE(target);
        server.ClearRequests();
        server.Get("/r", TestServer::RedirectTo(target, 302));
        bool reported = false;
        client.OnLocationChange = [&] { reported = true; };
        client.URL = server.Url("/r");
        const HttpError error = ExpectFailure();
        EXPECT_EQ(error.Status(), 302);
        EXPECT_FALSE(reported);
        EXPECT_EQ(client.Location(), server.Url("/r"));
        EXPECT_EQ(server.Requests().size(), 1u);

        client.URL = target; // nor as the address asked for
        EXPECT_EQ(ExpectFailure().Status(), 404);
    }
}

// The default trust store knows nothing of the test server's own certificate.
TEST(HttpClientTls, AnUntrustedCertificateIsRefused) {
    TestServer secure(TestServer::Https);
    secure.Get("/page", TestServer::Text("secret"));
    HttpClient client;
    std::ostringstream body;
    client.ReceiveStream = &body;
    client.URL = secure.Url("/page");
    try {
        client.Get();
        ADD_FAILURE() << "an untrusted certificate was accepted";
    } catch (const HttpError& error) {
        EXPECT_EQ(error.Status(), 404);
        const std::string message = error.what();
        // The test checks the client's own prefix and one telling word, which leaves the rest of
        // the wording open.
        EXPECT_TRUE(message.starts_with("can't connect: ")) << message;
        EXPECT_NE(message.find("certificate"), std::string::npos) << message;
    }
    EXPECT_EQ(body.str(), "");
    // The connection fails during the handshake, so neither the path nor the headers are sent to a
    // server whose identity is unproven.
    EXPECT_TRUE(secure.Requests().empty());
}

TEST_F(HttpClientTest, OddBytesInTheAddressArePercentEncoded) {
    // The byte E9 is encoded by itself as %E9, with no conversion to UTF-8, and blanks become %20.
    // The tab at the end of the query is dropped. This applies to what is sent; URL and Location
    // keep the text as it was set.
    const std::string path = "/caf\xE9 menu";
    server.Get(path, TestServer::Text("menu"));
    client.URL = server.Url(path) + "?q=a b\t";
    client.Get();
    EXPECT_EQ(body.str(), "menu");
    EXPECT_EQ(server.Requests().at(0).target, "/caf%E9%20menu?q=a%20b");
    EXPECT_EQ(client.URL, server.Url(path) + "?q=a b\t");
    EXPECT_EQ(client.Location(), client.URL);
}

TEST(HttpClientRequestBytes, TheHeaderLinesAreExactlyOursInOrder) {
    struct Case {
        const char* name;
        bool head;
        std::string sender, reference;
        bool noCache;
        // The Host line holds a port known once the server has started, so the expected bytes are
        // given in two parts and joined around it.
        std::string expectedMiddle; // between the request line and the Host line
        std::string expectedEnd;    // after the Host line
        std::string agent = kAgent; // the client's agent setting
    };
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
        HttpClient client;
        std::ostringstream body;
        client.ReceiveStream = &body;
        client.Sender = c.sender;
        client.Reference = c.reference;
        client.NoCache = c.noCache;
        client.Agent = c.agent;
        client.URL = capture.BaseUrl() + "/search?q=a+b&n=10";
        c.head ? client.Head() : client.Get();

        const std::string expected = std::string(c.head ? "HEAD" : "GET") +
                                     " /search?q=a+b&n=10 HTTP/1.0\r\n" + c.expectedMiddle +
                                     "Host: 127.0.0.1:" + std::to_string(capture.Port()) + "\r\n" +
                                     c.expectedEnd;
        ASSERT_EQ(capture.Requests().size(), 1u);
        // Comparing the request as one string also catches added lines, a changed order and
        // different line ends.
        EXPECT_EQ(capture.Requests()[0], expected);
        EXPECT_EQ(body.str(), c.head ? "" : "ok");
    }
}

TEST(HttpClientTimeouts, ASilentServerCannotHangTheRequest) {
    test::CaptureServer silent("");
    HttpClient client;
    // The limit is cut to one second to keep the test short, and the message gives the same limit
    // in milliseconds. Since no answer arrives, the failure has the client's own status 404.
    client.Timeouts.Stall = 1s;
    client.URL = silent.BaseUrl() + "/";
    try {
        client.Get();
        ADD_FAILURE() << "no failure";
    } catch (const HttpError& error) {
        EXPECT_EQ(error.Status(), 404);
        EXPECT_STREQ(error.what(), "no data received for 1000 ms");
    }
    EXPECT_EQ(client.StatusCode(), 404);
}

} // namespace
} // namespace vestrel

namespace vestrel {
namespace {

// A Location with a control byte inside would become a row's address as it stands (a bare CR
// splits that row's line in a saved search): the request fails where it stood.
TEST(HttpClientRedirects, ALocationHoldingAControlByteFailsTheRequest) {
    struct Case {
        const char* what;
        std::string location;
    };
    // The control bytes sit in different kinds of location: absolute, from the root,
    // scheme-relative and relative to the folder. A check made on one kind alone would let the
    // others through.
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
            // The answer is spelled out as raw bytes so that the control byte goes out unchanged.
            test::CaptureServer server("HTTP/1.0 302 Found\r\nLocation: " + c.location +
                                       "\r\nContent-Length: 0\r\n\r\n");
            HttpClient client;
            std::ostringstream body;
            client.ReceiveStream = &body;
            int reported = 0;
            client.OnLocationChange = [&] { ++reported; };
            client.URL = server.BaseUrl() + "/start";
            try {
                head ? client.Head() : client.Get();
                ADD_FAILURE() << "the redirect was followed";
            } catch (const HttpError& error) {
                EXPECT_EQ(error.Status(), 302);
            }
            // The client stays at the address it asked for: no hop is reported and the server sees
            // a single request.
            EXPECT_EQ(client.Location(), client.URL);
            EXPECT_EQ(reported, 0);
            EXPECT_EQ(server.Requests().size(), 1u);
            EXPECT_EQ(body.str(), "");
        }
    }
}

// An answer that runs past its Content-Length leaves bytes on the connection; were it kept for
// the next request, those bytes would answer it (here: a forged redirect). They may be there at
// once or still on their way when the next request goes out.
TEST(HttpClientConnections, EachRequestHasAConnectionOfItsOwn) {
    using Reply = test::CaptureServer::Reply;
    const std::string forged =
        "HTTP/1.0 302 Found\r\nLocation: http://forged.invalid/\r\nContent-Length: 0\r\n\r\n";
    // The stated length of five is that of "first", so whatever follows is past the end of the
    // answer. The answer also offers to keep the connection open, which the client must not take
    // up.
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
    // The forged answer comes together with the real one or 300 ms later. Looking for leftover
    // bytes before reusing a connection could catch the first kind and still overlook the second.
    const Reply atOnce(answer + forged);
    const Reply late(answer, forged, 300ms);
    // In the cases that start with HEAD the word "first" is surplus as well, because an answer to
    // HEAD has no body.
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
        HttpClient client;
        std::ostringstream body;
        client.ReceiveStream = &body;
        client.URL = server.BaseUrl() + "/first";
        c.firstHead ? client.Head() : client.Get();
        EXPECT_EQ(body.str(), c.firstHead ? "" : "first");

        body.str("");
        client.URL = server.BaseUrl() + "/second";
        // A forged redirect taken for the answer would lead to a host that does not resolve, and
        // the request would throw.
        EXPECT_NO_THROW(c.secondHead ? client.Head() : client.Get());
        EXPECT_EQ(client.StatusCode(), 200);
        EXPECT_EQ(client.Location(), client.URL);
        EXPECT_EQ(body.str(), c.secondHead ? "" : "second");
        // The numbers tell which connection each request came in on. A reused connection would
        // give 0 twice.
        EXPECT_EQ(server.RequestConnections(), (std::vector<int>{0, 1}));
    }
}

} // namespace
} // namespace vestrel
