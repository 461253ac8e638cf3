// Admission of a page's links as a search admits them: probed, then listed or dropped.
#include "search/harvest_fixture.h"
#include "search/run/link_probes.h"
#include "support/capture_server.h"
#include "support/test_server.h"
#include "web/url_tools.h"

#include <gtest/gtest.h>

namespace vestrel::test {
namespace {

class LinkAdmissionTest : public ::testing::Test, public SessionFixture {
protected:
    LinkAdmissionTest() { WriteFile("exclude.lst", "ads\r\n\r\n"); }

    // Admits a page of "A" tags whose HREF values are `hrefs`, one after another as a search
    // does, the engine at the server's base; whether each entry was admitted (not dropped as a
    // duplicate). A value that holds no address makes no entry.
    std::vector<bool> AdmitPage(const std::vector<std::string>& hrefs,
                                const std::string& title = "E", const std::string& phrase = "p") {
        std::vector<HtmlElement> elements;
        for (const std::string& href : hrefs) {
            HtmlTag tag;
            tag.TagName = "A";
            HtmlParam param;
            param.Key = "HREF";
            param.Value = href;
            tag.Params.push_back(param);
            elements.emplace_back(std::move(tag));
        }
        const LinkList links = HarvestLinks(elements, server.BaseUrl());
        ExclusionFilter exclusions(paths.ExclusionPath());
        const SearchContext context{port, session->Net(), session->Rows(), exclusions, stop, paths};
        session->Net().BeginTransfers();
        LinkProbes probes(context, memory);
        probes.Append(server.BaseUrl(), links);
        std::vector<bool> admitted;
        for (size_t n = 0; n < links.size(); ++n) {
            admitted.push_back(probes.Admit(n, title, phrase));
        }
        return admitted;
    }
    bool Admit(const std::string& href, const std::string& title = "E",
               const std::string& phrase = "p") {
        const std::vector<bool> admitted = AdmitPage({href}, title, phrase);
        return admitted.size() == 1 && admitted[0];
    }

    TestServer server;
    StopFlag stop;
    ProbeMemory memory;
};

TEST_F(LinkAdmissionTest, AnEmptyLinkIsDroppedWithoutARequest) {
    for (const std::string text : {"", "'", "''", "%27%27", "%27", " "}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(AdmitPage({text}), std::vector<bool>());
    }
    EXPECT_TRUE(session->Rows().Empty());
    EXPECT_TRUE(port.Calls().empty());
    EXPECT_TRUE(server.Requests().empty());
}

// Counts what the list tells its watchers (the window, the journal).
struct ChangeCount : ResultListObserver {
    void BeforeInsert(size_t, size_t) override { ++inserts; }
    void AfterInsert() override {}
    void BeforeRemove(size_t, size_t) override { ++removes; }
    void AfterRemove() override {}
    void BeforeReset() override {}
    void AfterReset() override {}
    void RowChanged(size_t) override {}
    int inserts = 0;
    int removes = 0;
};

TEST_F(LinkAdmissionTest, AnExcludedLinkIsShownButNotProbedOrKept) {
    ChangeCount changes;
    session->Rows().AddObserver(&changes);
    const std::string link = server.Url("/ADS/1");
    EXPECT_TRUE(Admit(link));
    EXPECT_TRUE(session->Rows().Empty());
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_EQ(port.StatusTexts(), std::vector<std::string>{"Adding " + link});
    // Never a row, not even for a moment: the journal and the window hear nothing of it.
    EXPECT_EQ(changes.inserts, 0);
    EXPECT_EQ(changes.removes, 0);
    session->Rows().RemoveObserver(&changes);
}

TEST_F(LinkAdmissionTest, ALinkThatLeadsToAnExcludedAddressIsNeverARow) {
    server.Get("/old", TestServer::RedirectTo("/ads/new"));
    ChangeCount changes;
    session->Rows().AddObserver(&changes);
    EXPECT_TRUE(Admit(server.Url("/old")));
    EXPECT_TRUE(session->Rows().Empty());
    ASSERT_FALSE(server.Requests().empty());
    EXPECT_EQ(server.Requests().front().path, "/old");
    EXPECT_EQ(port.StatusTexts().back(), "Adding " + server.Url("/ads/new"));
    EXPECT_EQ(changes.inserts, 0);
    EXPECT_EQ(changes.removes, 0);
    session->Rows().RemoveObserver(&changes);
}

TEST_F(LinkAdmissionTest, AnAdmittedRowIsPendingWithTheRunsCaptionAndPhrase) {
    EXPECT_EQ(AdmitPage({"/x", server.Url("/a+b%41%20c")}, "Engine", "two words"),
              (std::vector<bool>{true, true}));
    ASSERT_EQ(session->Rows().Count(), 2u);
    EXPECT_EQ(session->Rows().At(1),
              (ResultRow{"Engine", "two words", server.Url("/a+bA c"), "Pending", kImagePending}));
    EXPECT_EQ(port.StatusTexts(), (std::vector<std::string>{"Checking Redirect... Item(0)", "",
                                                            "Adding " + server.Url("/x"),
                                                            "Checking Redirect... Item(1)", "",
                                                            "Adding " + server.Url("/a+bA c")}));
    session->Rows().Remove(0);
    // Listed already, in another letter case: no row, status left as the probe left it.
    EXPECT_FALSE(Admit(server.Url("/A+BA C"), "Other", "p"));
    EXPECT_EQ(session->Rows().Count(), 1u);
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
        session->Rows().Clear();
        EXPECT_TRUE(Admit(server.Url(c.path)));
        ASSERT_EQ(session->Rows().Count(), 1u);
        EXPECT_EQ(session->Rows().At(0).Url, server.Url(c.row));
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
    EXPECT_TRUE(Admit(redirecting.BaseUrl() + "/old"));
    ASSERT_EQ(session->Rows().Count(), 1u);
    EXPECT_EQ(session->Rows().At(0).Url, redirecting.BaseUrl() + "/old");
    EXPECT_EQ(redirecting.Requests().size(), 1u);
}

// Nor does verification follow it: the row under test keeps its address.
TEST_F(LinkAdmissionTest, VerificationNeverWritesAnAddressWithControlBytes) {
    CaptureServer redirecting(kControlRedirect);
    session->Rows().Append(
        ResultRow{"E", "p", redirecting.BaseUrl() + "/old", "Pending", kImagePending});
    session->VerifyRows();
    EXPECT_EQ(session->Rows().At(0).Url, redirecting.BaseUrl() + "/old");
    EXPECT_EQ(session->Rows().At(0).Status, kStatusFailed);
}

// Where a listed address ends is its row; the run remembers only the redirects, and asks no
// address twice either way.
TEST_F(LinkAdmissionTest, TheProbeMemoryKeepsOnlyWhatALaterLinkCanUse) {
    server.Get("/old", TestServer::RedirectTo("/new"));
    EXPECT_EQ(AdmitPage({"/a", "/old", "/a", "/new", "/old"}),
              (std::vector<bool>{true, true, false, false, false}));
    ASSERT_EQ(session->Rows().Count(), 2u);
    EXPECT_EQ(session->Rows().At(0).Url, server.Url("/a"));
    EXPECT_EQ(session->Rows().At(1).Url, server.Url("/new"));
    EXPECT_EQ(memory, (ProbeMemory{{server.Url("/old"), server.Url("/new")}}));
    // /a, then /old with its redirect to /new: nothing asked again.
    EXPECT_EQ(server.RequestedPaths(), (std::vector<std::string>{"/a", "/old", "/new"}));
}

TEST_F(LinkAdmissionTest, ARedirectDuringAdmissionRewritesNoRow) {
    server.Get("/old", TestServer::RedirectTo("/new"));
    session->Rows().Append(ResultRow{"E", "p", "http://listed.x/", "Pending", kImagePending});
    EXPECT_TRUE(Admit(server.Url("/old")));
    EXPECT_EQ(session->Rows().At(0).Url, "http://listed.x/");
    EXPECT_EQ(session->Rows().At(1).Url, server.Url("/new"));
}

// After Stop the admission sends no probe: the link stays as harvested, and is still listed.
TEST_F(LinkAdmissionTest, AnAdmissionAfterStopSendsNoProbe) {
    server.Get("/old", TestServer::RedirectTo("/new"));
    stop.Request();
    // The second is listed already: dropped as a duplicate, still without a probe.
    EXPECT_EQ(AdmitPage({server.Url("/old"), server.Url("/old")}),
              (std::vector<bool>{true, false}));
    EXPECT_TRUE(server.Requests().empty());
    ASSERT_EQ(session->Rows().Count(), 1u);
    EXPECT_EQ(session->Rows().At(0).Url, server.Url("/old"));
    EXPECT_EQ(port.StatusTexts(), (std::vector<std::string>{"Adding " + server.Url("/old")}));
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
        EXPECT_TRUE(Admit(server.Url(c.text)));
        EXPECT_EQ(session->Rows().Rows().back().Url, server.Url(c.row));
        ASSERT_EQ(server.Requests().size(), 1u);
        EXPECT_EQ(server.Requests()[0].target, c.target);
    }
    EXPECT_EQ(session->Rows().Count(), std::size(cases));
    // Raw controls around the address are dropped, as a browser drops them.
    EXPECT_TRUE(Admit("\t" + server.Url("/j") + "\r\n"));
    EXPECT_EQ(session->Rows().Rows().back().Url, server.Url("/j"));
}

} // namespace
} // namespace vestrel::test
