// Admission of single links, and the redirect handler that rewrites one chosen row.
#include "harvest_fixture.h"
#include "search/link_admission.h"
#include "support/test_server.h"

#include <chrono>
#include <gtest/gtest.h>
#include <sstream>

namespace vestrel::test {
namespace {

using namespace std::chrono_literals;

class LinkAdmissionTest : public ::testing::Test, public WorkbenchFixture {
protected:
    LinkAdmissionTest() {
        WriteFile("exclude.lst", "ads\r\n\r\n");
        wb->EngineBaseUrl = server.BaseUrl();
    }
    TestServer server;
};

TEST_F(LinkAdmissionTest, AnEmptyLinkIsDroppedWithoutARequest) {
    for (const std::string text : {"", "'", "''", "%27%27", "%27"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(AdmitLink(*wb, text, 0, "E", "p"));
    }
    EXPECT_TRUE(wb->Results.Empty());
    EXPECT_TRUE(port.Calls().empty());
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(LinkAdmissionTest, AnExcludedLinkIsShownButNotProbedOrKept) {
    const std::string link = server.Url("/ADS/1");
    EXPECT_TRUE(AdmitLink(*wb, link, 3, "E", "p"));
    EXPECT_TRUE(wb->Results.Empty());
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_EQ(port.StatusTexts(), std::vector<std::string>{"Adding " + link});
}

TEST_F(LinkAdmissionTest, AnAdmittedRowIsPendingWithTheRunsCaptionAndPhrase) {
    EXPECT_TRUE(AdmitLink(*wb, server.Url("/a+b%41"), 7, "Engine", "two words"));
    ASSERT_EQ(wb->Results.Count(), 1u);
    EXPECT_EQ(wb->Results.At(0),
              (ResultRow{"Engine", "two words", server.Url("/a bA"), "Pending", kImagePending}));
    EXPECT_EQ(port.StatusTexts(), (std::vector<std::string>{"Checking Redirect... Item(7)", "",
                                                            "Adding " + server.Url("/a bA")}));
    // Listed already, in another letter case: no row, status left as the probe left it.
    EXPECT_FALSE(AdmitLink(*wb, server.Url("/A BA"), 8, "Other", "p"));
    EXPECT_EQ(wb->Results.Count(), 1u);
    EXPECT_EQ(port.StatusText(), "");
}

TEST_F(LinkAdmissionTest, ARedirectDuringAdmissionRewritesNoRow) {
    server.Get("/old", TestServer::RedirectTo("/new"));
    wb->Results.Append(ResultRow{"E", "p", "http://listed.x/", "Pending", kImagePending});
    wb->RedirectRow = 0;
    EXPECT_TRUE(AdmitLink(*wb, server.Url("/old"), 0, "E", "p"));
    EXPECT_EQ(wb->Results.At(0).Url, "http://listed.x/");
    EXPECT_EQ(wb->Results.At(1).Url, server.Url("/new"));
    EXPECT_EQ(wb->RedirectRow, -1);
}

TEST_F(LinkAdmissionTest, TheRedirectHandlerRewritesOnlyTheChosenRowWhenItExists) {
    server.Get("/old", TestServer::RedirectTo("/new"));
    server.Get("/new", TestServer::Text("here"));
    for (int row = 0; row < 2; ++row) {
        wb->Results.Append(ResultRow{"E", "p", "http://r" + std::to_string(row) + ".x/", "Pending",
                                     kImagePending});
    }
    const struct {
        int redirectRow;
        std::vector<std::string> urls;
    } cases[] = {
        {-1, {"http://r0.x/", "http://r1.x/"}},
        {5, {"http://r0.x/", "http://r1.x/"}},
        {1, {"http://r0.x/", server.Url("/new")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.redirectRow);
        wb->RedirectRow = c.redirectRow;
        wb->get2.URL = server.Url("/old");
        wb->get2.Head();
        std::vector<std::string> urls;
        for (const ResultRow& row : wb->Results.Rows()) {
            urls.push_back(row.Url);
        }
        EXPECT_EQ(urls, c.urls);
    }
}

// A link admitted by a command started from inside another request's wait must not take that
// request's address as its own.
TEST_F(LinkAdmissionTest, ALinkAdmittedWhileTheClientIsBusyKeepsItsAddress) {
    server.Get("/slow", server.SlowBody(300ms, "page"));
    server.Get("/old", TestServer::RedirectTo("/new"));
    bool admitted = false;
    port.When([](const PortCall& c) { return c.kind == PortCall::ProcessMessages; },
              [&] { admitted = AdmitLink(*wb, server.Url("/old"), 0, "E", "p"); });
    std::ostringstream body;
    wb->get2.URL = server.Url("/slow");
    wb->get2.ReceiveStream = &body;
    wb->get2.Get();
    wb->get2.ReceiveStream = nullptr;

    EXPECT_TRUE(admitted);
    ASSERT_EQ(wb->Results.Count(), 1u);
    EXPECT_EQ(wb->Results.At(0).Url, server.Url("/old"));
    EXPECT_EQ(body.str(), "page");
}

// After Stop the admission sends no probe: the link stays as harvested, and is still listed.
TEST_F(LinkAdmissionTest, AnAdmissionAfterStopSendsNoProbe) {
    server.Get("/old", TestServer::RedirectTo("/new"));
    wb->StopRequested = true;
    EXPECT_TRUE(AdmitLink(*wb, server.Url("/old"), 4, "E", "p"));
    EXPECT_TRUE(server.Requests().empty());
    ASSERT_EQ(wb->Results.Count(), 1u);
    EXPECT_EQ(wb->Results.At(0).Url, server.Url("/old"));
    EXPECT_EQ(port.StatusTexts(), (std::vector<std::string>{"Checking Redirect... Item(4)", "",
                                                            "Adding " + server.Url("/old")}));
    // Listed already: dropped as a duplicate, still without a probe.
    EXPECT_FALSE(AdmitLink(*wb, server.Url("/old"), 5, "E", "p"));
    EXPECT_TRUE(server.Requests().empty());
}

// Decoding can put control bytes into a link; a row's address never holds one (a CR would split
// its line in a saved search). Inside the address they become escapes, which is also what the
// probe sends; around it they are dropped, as the probe drops them.
TEST_F(LinkAdmissionTest, AnAdmittedAddressHoldsNoControlByte) {
    struct Case {
        const char* what;
        std::string text;   // as harvested, after the server's base
        std::string row;    // the row's address, after the server's base
        std::string target; // what the probe asked for
    };
    const Case cases[] = {
        {"an encoded CR", "/a%0Db", "/a%0Db", "/a%0Db"},
        {"an encoded LF and tab", "/c%0Ad%09e", "/c%0Ad%09e", "/c%0Ad%09e"},
        {"DEL", "/f%7Fg", "/f%7Fg", "/f%7Fg"},
        {"a cut-off escape at the end", "/h?off=50%", "/h?off=50", "/h?off=50"},
        {"controls around the address", "/i%0D%0A", "/i", "/i"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        server.ClearRequests();
        EXPECT_TRUE(AdmitLink(*wb, server.Url(c.text), 0, "E", "p"));
        EXPECT_EQ(wb->Results.Rows().back().Url, server.Url(c.row));
        ASSERT_EQ(server.Requests().size(), 1u);
        EXPECT_EQ(server.Requests()[0].target, c.target);
    }
    EXPECT_EQ(wb->Results.Count(), std::size(cases));
    // Leading controls before the address, too.
    EXPECT_TRUE(AdmitLink(*wb, "%09" + server.Url("/j"), 0, "E", "p"));
    EXPECT_EQ(wb->Results.Rows().back().Url, server.Url("/j"));
}

} // namespace
} // namespace vestrel::test
