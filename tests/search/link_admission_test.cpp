// Admission of single links, and the redirect handler that rewrites one chosen row.
#include "harvest_fixture.h"
#include "search/link_admission.h"
#include "support/capture_server.h"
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
    EXPECT_TRUE(AdmitLink(*wb, server.Url("/a+b%41%20c"), 7, "Engine", "two words"));
    ASSERT_EQ(wb->Results.Count(), 1u);
    EXPECT_EQ(wb->Results.At(0),
              (ResultRow{"Engine", "two words", server.Url("/a+bA c"), "Pending", kImagePending}));
    EXPECT_EQ(port.StatusTexts(), (std::vector<std::string>{"Checking Redirect... Item(7)", "",
                                                            "Adding " + server.Url("/a+bA c")}));
    // Listed already, in another letter case: no row, status left as the probe left it.
    EXPECT_FALSE(AdmitLink(*wb, server.Url("/A+BA C"), 8, "Other", "p"));
    EXPECT_EQ(wb->Results.Count(), 1u);
    EXPECT_EQ(port.StatusText(), "");
}

struct AddressCase {
    std::string text; // the harvested link
    std::string row;  // the address it is admitted with
};

// Exactly one apostrophe, written or escaped, comes off each end; the escapes that carry meaning
// stay; no control byte reaches a row.
TEST(AdmittedAddressTest, StripsOneQuoteAtEachEndDecodesSafelyAndDropsControls) {
    const AddressCase cases[] = {
        {"'http://a.y/p'", "http://a.y/p"},
        {"%27http://a.y/p%27", "http://a.y/p"},
        {"'http://a.y/p%27", "http://a.y/p"},
        {"%27http://a.y/p'", "http://a.y/p"},
        {"''http://a.y/p''", "'http://a.y/p'"},
        {"%27%27http://a.y/p%27%27", "%27http://a.y/p%27"},
        {"'%27http://a.y/p%27'", "%27http://a.y/p%27"},
        {"%27'http://a.y/p'%27", "'http://a.y/p'"},
        {"'http://a.y/p", "http://a.y/p"},
        {"http://a.y/p'", "http://a.y/p"},
        {"http://h.x/'/d'", "http://h.x/'/d"},
        {"http://h.x/it's", "http://h.x/it's"},
        {"http://h.x/a%27s", "http://h.x/a%27s"},
        {"%2527http://a.y/p%2527", "%2527http://a.y/p%2527"},
        {"'", ""},
        {"%27", ""},
        {"''", ""},
        {"%27%27", ""},
        {"", ""},
        // Escapes: only those that cannot change the address are decoded.
        {"http://h.x/l/?uddg=http%3A%2F%2Fa.y%2Fp%3Fa%3D1%26b%3D2",
         "http://h.x/l/?uddg=http%3A%2F%2Fa.y%2Fp%3Fa%3D1%26b%3D2"},
        {"http://h.x/wiki/C++", "http://h.x/wiki/C++"},
        {"http://h.x/?x=50%25off", "http://h.x/?x=50%25off"},
        {"http://h.x/a%20b/%E4%BD%99", "http://h.x/a b/\xE4\xBD\x99"},
        {"'http://h.x/p%20'", "http://h.x/p%20"},
        // Control bytes: escaped ones stay escaped, written ones as a browser reads them.
        {"http://h.x/a%0D%0Ab", "http://h.x/a%0D%0Ab"},
        {"http://h.x/a\r\nb\tc", "http://h.x/abc"},
        {"http://h.x/a\x01"
         "b\x7F",
         "http://h.x/a%01b%7F"},
        {" 'http://h.x/p' ", "http://h.x/p"},
        {"' http://h.x/p\t'", "http://h.x/p"},
    };
    for (const AddressCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(AdmittedAddress(c.text), c.row);
    }
}

// What the row holds is what the probe asked for: the engine's escapes reach the server intact.
TEST_F(LinkAdmissionTest, TheProbeAndTheRowKeepTheLinksMeaning) {
    const struct {
        std::string path;   // harvested, behind the server's base
        std::string row;    // the row's address, behind the base
        std::string target; // the request line's target
    } cases[] = {
        {"/l/?uddg=http%3A%2F%2Fa.y%2Fp%3Fa%3D1%26b%3D2",
         "/l/?uddg=http%3A%2F%2Fa.y%2Fp%3Fa%3D1%26b%3D2",
         "/l/?uddg=http%3A%2F%2Fa.y%2Fp%3Fa%3D1%26b%3D2"},
        {"/wiki/C++", "/wiki/C++", "/wiki/C++"},
        {"/?x=50%25off", "/?x=50%25off", "/?x=50%25off"},
        {"/a%20b", "/a b", "/a%20b"},
        {"/%E4%BD%99", "/\xE4\xBD\x99", "/%E4%BD%99"},
        {"/a%2Fb", "/a%2Fb", "/a%2Fb"},
        {"/a%0D%0Ab", "/a%0D%0Ab", "/a%0D%0Ab"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        server.ClearRequests();
        wb->Results.Clear();
        EXPECT_TRUE(AdmitLink(*wb, server.Url(c.path), 0, "E", "p"));
        ASSERT_EQ(wb->Results.Count(), 1u);
        EXPECT_EQ(wb->Results.At(0).Url, server.Url(c.row));
        const std::vector<SeenRequest> requests = server.Requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].target, c.target);
    }
}

// A Location header with control bytes in it.
const std::string kControlRedirect = "HTTP/1.0 302 Found\r\nLocation: http://127.0.0.1:1/a\x01"
                                     "b\tc\x7F\r\n"
                                     "Content-Length: 0\r\n\r\n";

// A redirect to such an address fails the probe: the link stays as harvested.
TEST_F(LinkAdmissionTest, ARedirectToAnAddressWithControlBytesLeavesTheLinkAsHarvested) {
    CaptureServer redirecting(kControlRedirect);
    EXPECT_TRUE(AdmitLink(*wb, redirecting.BaseUrl() + "/old", 0, "E", "p"));
    ASSERT_EQ(wb->Results.Count(), 1u);
    EXPECT_EQ(wb->Results.At(0).Url, redirecting.BaseUrl() + "/old");
    EXPECT_EQ(redirecting.Requests().size(), 1u);
}

// Nor does the redirect handler see it: the row under verification keeps its address.
TEST_F(LinkAdmissionTest, TheRedirectHandlerNeverSeesAnAddressWithControlBytes) {
    CaptureServer redirecting(kControlRedirect);
    wb->Results.Append(ResultRow{"E", "p", "http://r.x/", "Pending", kImagePending});
    wb->RedirectRow = 0;
    wb->get2.URL = redirecting.BaseUrl() + "/old";
    EXPECT_THROW(wb->get2.Head(), HttpError);
    EXPECT_EQ(wb->Results.At(0).Url, "http://r.x/");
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

// A row's address never holds a control byte (a CR would split its line in a saved search):
// escapes of control bytes stay escapes, in the row and in the probe; a cut-off escape stays as
// written rather than turning into a zero byte.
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
        {"a cut-off escape at the end", "/h?off=50%", "/h?off=50%", "/h?off=50%"},
        {"escaped controls at the end", "/i%0D%0A", "/i%0D%0A", "/i%0D%0A"},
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
    // Raw controls around the address are dropped, as a browser drops them.
    EXPECT_TRUE(AdmitLink(*wb, "\t" + server.Url("/j") + "\r\n", 0, "E", "p"));
    EXPECT_EQ(wb->Results.Rows().back().Url, server.Url("/j"));
}

} // namespace
} // namespace vestrel::test
