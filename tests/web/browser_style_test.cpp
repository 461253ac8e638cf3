// The browser request style on loopback servers: a browser's header lines in its order over
// HTTP/1.1, gzip and brotli answers decoded with the limits counting decoded bytes (a bomb ends
// at the limit), connections kept per host, and the classic style left as it was.
#include "support/capture_server.h"
#include "support/compressed.h"
#include "support/fault_server.h"
#include "support/recording_port.h"
#include "support/test_server.h"
#include "web/browser_request.h"
#include "web/network.h"

#include <gtest/gtest.h>
#include <set>
#include <sstream>

namespace vestrel {
namespace {

using test::TestServer;

TEST(BrowserRequest, TheLanguagesComeFromTheLocale) {
    const std::pair<std::string, std::string> cases[] = {
        {"de_DE.UTF-8", "de-DE,de;q=0.8,en-US;q=0.5,en;q=0.3"},
        {"fr_FR@euro", "fr-FR,fr;q=0.8,en-US;q=0.5,en;q=0.3"},
        {"nl", "nl,en-US;q=0.7,en;q=0.3"},
        {"en_GB.UTF-8", "en-US,en;q=0.5"},
        {"C", "en-US,en;q=0.5"},
        {"C.UTF-8", "en-US,en;q=0.5"},
        {"POSIX", "en-US,en;q=0.5"},
        {"", "en-US,en;q=0.5"},
        {"de_DE\r\nX: y", "de,en-US;q=0.7,en;q=0.3"},
    };
    for (const auto& [locale, languages] : cases) {
        EXPECT_EQ(AcceptLanguageFor(locale), languages) << locale;
    }
}

// The header lines of a request, one a line, without the request line.
std::vector<std::string> HeaderLines(const std::string& request) {
    std::vector<std::string> lines;
    std::istringstream in(request);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (!line.empty()) {
            lines.push_back(line);
        }
    }
    return lines;
}

class BrowserStyleTest : public ::testing::Test {
protected:
    BrowserStyleTest() : net(port) {
        net.Style = RequestStyle::Browser;
        net.Headers.Agent = kBrowserAgent;
        net.Headers.Accept = kBrowserAccept;
        net.Headers.AcceptLanguage = "de-DE,de;q=0.8,en-US;q=0.5,en;q=0.3";
    }

    HttpResult Get(const std::string& url) {
        body.clear();
        HttpRequest request = net.Request(HttpMethod::Get, url);
        request.Body = [this](std::string_view bytes) {
            body.append(bytes);
            return true;
        };
        return net.Fetch(std::move(request));
    }

    test::RecordingPort port;
    Network net;
    std::string body;
};

TEST_F(BrowserStyleTest, ABrowsersLinesGoInItsOrderWithoutPragmaOrFrom) {
    const test::CaptureServer capture;
    net.Headers.Sender = "http://engine.example";
    net.Headers.Reference = "http://engine.example";
    Get(capture.BaseUrl() + "/page");
    ASSERT_EQ(capture.Requests().size(), 1u);
    const std::vector<std::string> lines = HeaderLines(capture.Requests()[0]);
    const std::vector<std::string> expected = {
        "GET /page HTTP/1.1",
        "Host: 127.0.0.1:" + std::to_string(capture.Port()),
        std::string("User-Agent: ") + kBrowserAgent,
        std::string("Accept: ") + kBrowserAccept,
        "Accept-Language: de-DE,de;q=0.8,en-US;q=0.5,en;q=0.3",
        "Accept-Encoding: gzip, deflate, br, zstd",
        "Referer: http://engine.example",
        "Upgrade-Insecure-Requests: 1",
        "Sec-Fetch-Dest: document",
        "Sec-Fetch-Mode: navigate",
        "Sec-Fetch-Site: same-origin",
        "Sec-Fetch-User: ?1",
    };
    EXPECT_EQ(lines, expected);
}

TEST_F(BrowserStyleTest, CompressedAnswersAreDecodedAndTheLimitCountsDecodedBytes) {
    TestServer server;
    std::string page = "<html><body>";
    for (int k = 0; k < 2000; ++k) {
        page += "<a href=\"/r" + std::to_string(k) + "\">result</a>\n";
    }
    page += "</body></html>";
    const auto encoded = [&page](const std::string& name, std::string bytes) {
        return [&page, name, bytes](const httplib::Request& request, httplib::Response& response) {
            if (request.get_header_value("Accept-Encoding").find(name) == std::string::npos) {
                response.set_content(page, "text/html");
                return;
            }
            response.set_header("Content-Encoding", name);
            response.set_content(bytes, "text/html");
        };
    };
    server.Get("/gzip", encoded("gzip", test::Gzipped(page)));
    server.Get("/br", encoded("br", test::Brotlied(page)));
    for (const std::string path : {"/gzip", "/br"}) {
        SCOPED_TRACE(path);
        net.MaxBodyBytes = 0;
        HttpResult result = Get(server.Url(path));
        ASSERT_TRUE(result.Succeeded()) << result.Error;
        EXPECT_EQ(body, page);
        EXPECT_EQ(result.BytesReceived, page.size());
        EXPECT_NE(server.Requests().back().Header("Accept-Encoding").find(path.substr(1)),
                  std::string::npos);
        // The limit holds the page as it reads, not as it travelled.
        net.MaxBodyBytes = page.size() - 1;
        result = Get(server.Url(path));
        EXPECT_EQ(result.Failure, HttpFailure::TooLarge) << result.Error;
    }

    // The classic style asks for no compression and gets the page as it is.
    net.Style = RequestStyle::Classic;
    net.MaxBodyBytes = 0;
    const HttpResult classic = Get(server.Url("/gzip"));
    ASSERT_TRUE(classic.Succeeded()) << classic.Error;
    EXPECT_EQ(body, page);
    EXPECT_EQ(server.Requests().back().Header("Accept-Encoding"), "");
}

TEST_F(BrowserStyleTest, ACompressionBombEndsAtTheLimit) {
    const test::FaultServer faults;
    // Each of the bomb's members inflates to 1 MB: the limit ends it inside the first.
    net.MaxBodyBytes = 512u << 10;
    const HttpResult result = Get(faults.Url(test::Fault::GzipBomb));
    EXPECT_EQ(result.Failure, HttpFailure::TooLarge) << result.Error;
    EXPECT_LE(body.size(), size_t(512u << 10));
}

TEST_F(BrowserStyleTest, ConnectionsAreKeptAndReusedWithinThePerHostLimit) {
    TestServer server;
    server.Get("/link", TestServer::Text("link"));
    for (const RequestStyle style : {RequestStyle::Browser, RequestStyle::Classic}) {
        SCOPED_TRACE(RequestStyleWord(style));
        net.Style = style;
        net.Limits = {8, 4};
        server.ClearRequests();
        TransferSet& set = net.BeginTransfers();
        int succeeded = 0;
        for (int k = 0; k < 40; ++k) {
            set.Add(net.Request(HttpMethod::Head, server.Url("/link?n=" + std::to_string(k))),
                    [&succeeded](const HttpResult& r) { succeeded += r.Succeeded() ? 1 : 0; });
        }
        set.RunAll();
        EXPECT_EQ(succeeded, 40);
        std::set<int> connections;
        for (const test::SeenRequest& seen : server.Requests()) {
            connections.insert(seen.remotePort);
        }
        if (style == RequestStyle::Browser) {
            EXPECT_LE(connections.size(), 4u);
            EXPECT_EQ(server.Requests().front().version, "HTTP/1.1");
        } else {
            EXPECT_EQ(connections.size(), 40u);
            EXPECT_EQ(server.Requests().front().version, "HTTP/1.0");
        }
    }
}

} // namespace
} // namespace vestrel
