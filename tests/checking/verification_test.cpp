#include "checking/bulk_download.h"
#include "checking/verification.h"
#include "checking_fixture.h"
#include "search/run/search_run.h"
#include "session/completion_signal.h"
#include "support/capture_server.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>

namespace vestrel::test {
namespace {

using namespace std::chrono_literals;

// An answer of `status` that points back at the same address: the client gives up at its
// redirect limit, and the failure carries that status.
TestServer::Handler RedirectLoop(const std::string& path, int status) {
    return TestServer::RedirectTo(path, status);
}

TestServer::Handler Status(int status) {
    return [status](const httplib::Request&, httplib::Response& response) {
        response.status = status;
    };
}

class VerificationTest : public ::testing::Test, public CheckingFixture {};

struct VerifyCase {
    const char* label;
    std::string path;   // the row's address on the server; empty: a refused port
    const char* status; // the row's status afterwards
    int image;
    std::string finalPath; // the row's address afterwards (empty: unchanged)
};

// One row per kind of answer; every row starts as something the pass must overwrite.
const std::vector<VerifyCase>& VerifyCases() {
    static const std::vector<VerifyCase> cases = {
        {"200", "/ok", "Passed", kImagePassed, ""},
        {"204", "/no-content", "Passed", kImagePassed, ""},
        {"300 left as failed", "/loop300", "Passed", kImagePassed, ""},
        {"301 left as failed", "/loop301", "Failed", kImageFailed, ""},
        {"300 without location", "/choices", "Passed", kImagePassed, ""},
        {"301 without location", "/moved", "Passed", kImagePassed, ""},
        {"302 to a good page", "/to-ok", "Passed", kImagePassed, "/ok"},
        {"302 to a 404", "/to-missing", "Failed", kImageFailed, "/missing"},
        {"404", "/missing", "Failed", kImageFailed, ""},
        {"500", "/broken", "Failed", kImageFailed, ""},
        {"refused", "", "Failed", kImageFailed, ""},
        {"HEAD-only route", "/head-only", "Passed", kImagePassed, ""},
    };
    return cases;
}

void RouteVerifyCases(TestServer& server) {
    server.Get("/ok", TestServer::Text("<p>ok</p>"));
    server.Get("/no-content", Status(204));
    server.Get("/loop300", RedirectLoop("/loop300", 300));
    server.Get("/loop301", RedirectLoop("/loop301", 301));
    server.Get("/choices", Status(300));
    server.Get("/moved", Status(301));
    server.Get("/to-ok", TestServer::RedirectTo("/ok"));
    server.Get("/to-missing", TestServer::RedirectTo("/missing"));
    server.Get("/broken", TestServer::Text("down", 500));
    server.Head("/head-only", Status(200));
}

TEST_F(VerificationTest, MarksEveryKindOfAnswer) {
    RouteVerifyCases(server);
    const std::string refused = RefusedUrl("/gone");
    std::vector<std::string> before;
    for (const VerifyCase& c : VerifyCases()) {
        const std::string url = c.path.empty() ? refused : server.Url(c.path);
        before.push_back(url);
        // Opposite of the expected mark, so a row the pass skipped shows.
        if (c.image == kImagePassed) {
            AddRow(url, "Failed", kImageFailed);
        } else {
            AddRow(url, "Passed", kImagePassed);
        }
    }

    session->VerifyRows();

    ASSERT_EQ(session->Rows().Count(), VerifyCases().size());
    for (size_t i = 0; i < VerifyCases().size(); ++i) {
        const VerifyCase& c = VerifyCases()[i];
        const ResultRow& row = session->Rows().At(i);
        EXPECT_EQ(row.Status, c.status) << c.label;
        EXPECT_EQ(row.ImageIndex, c.image) << c.label;
        const std::string expectedUrl = c.finalPath.empty() ? before[i] : server.Url(c.finalPath);
        EXPECT_EQ(row.Url, expectedUrl) << c.label;
    }
    for (const SeenRequest& r : server.Requests()) {
        EXPECT_EQ(r.method, "HEAD") << r.path;
    }
}

TEST_F(VerificationTest, SecondPassOverwritesTheFirst) {
    server.Get("/flip", TestServer::Text("here"));
    server.Get("/flop", TestServer::Text("gone", 404));
    AddRow(server.Url("/flip"));
    AddRow(server.Url("/flop"));

    session->VerifyRows();
    EXPECT_EQ(session->Rows().At(0).Status, "Passed");
    EXPECT_EQ(session->Rows().At(1).Status, "Failed");

    server.Get("/flip", TestServer::Text("gone", 404));
    server.Get("/flop", TestServer::Text("here"));
    session->VerifyRows();
    EXPECT_EQ(session->Rows().At(0).Status, "Failed");
    EXPECT_EQ(session->Rows().At(0).ImageIndex, kImageFailed);
    EXPECT_EQ(session->Rows().At(1).Status, "Passed");
    EXPECT_EQ(session->Rows().At(1).ImageIndex, kImagePassed);
    EXPECT_EQ(port.OpenedKeys(), std::vector<std::string>(2, CompletionKeyPath("Check Complete")));
}

TEST_F(VerificationTest, ReportsItsWayThroughThePass) {
    server.Get("/ok", TestServer::Text("ok"));
    server.Get("/missing", TestServer::Text("no", 404));
    AddRow(server.Url("/ok"));
    AddRow(server.Url("/missing"));
    session->RequestStop(); // left over from an earlier stopped run
    session->Net().Limits =
        TransferLimits{1, 1}; // one at a time: each row's steps follow the last row's

    session->VerifyRows();

    std::vector<PortCall> expected = {
        {PortCall::ProgressMax, {}, 1},
        {PortCall::Busy, {}, 1},
        {PortCall::Status, "Verifying...", 0},
        {PortCall::ProgressPosition, {}, 0},
        {PortCall::Status, "Retrieving Header", 0},
        {PortCall::Status, "Finished", 0},
        {PortCall::Busy, {}, 1},
        {PortCall::ProgressPosition, {}, 1},
        {PortCall::Status, "Retrieving Header", 0},
        {PortCall::Status, "Finished", 0},
        {PortCall::Busy, {}, 1},
        {PortCall::Status, "", 0},
        {PortCall::ProgressPosition, {}, 0},
        {PortCall::Busy, {}, 0},
        {PortCall::OpenKey, CompletionKeyPath("Check Complete"), 0},
    };
    // The pump calls (inside the requests and after each row) vary in number; the rest is fixed.
    std::vector<PortCall> seen;
    for (const PortCall& c : port.Calls()) {
        if (c.kind != PortCall::ProcessMessages) {
            seen.push_back(c);
        }
    }
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(session->Rows().At(1).Status, "Failed");
    EXPECT_FALSE(session->StopRequested());
}

TEST_F(VerificationTest, EmptyListMakesNoRequestAndStillSignals) {
    port.SetStatusText("Completed Search");
    port.SetProgressPosition(5);

    session->VerifyRows();

    EXPECT_TRUE(server.Requests().empty());
    EXPECT_EQ(port.StatusText(), "");
    EXPECT_EQ(port.ProgressPosition(), 0);
    EXPECT_FALSE(port.Busy());
    EXPECT_EQ(port.OpenedKeys(), std::vector<std::string>{CompletionKeyPath("Check Complete")});
}

// The row whose request Stop cut off keeps the status it had: nothing was learned of its link.
TEST_F(VerificationTest, StopDuringSlowHeadLeavesThatRowAsItWasAndEndsThePass) {
    server.Get("/ok", TestServer::Text("ok"));
    server.Head("/slow", [this](const httplib::Request&, httplib::Response& response) {
        server.Sleep(10s);
        response.status = 200;
    });
    AddRow(server.Url("/ok"));
    AddRow(server.Url("/slow"), "Passed", kImagePassed);
    AddRow(server.Url("/ok"), "Passed", kImagePassed);
    AddRow(server.Url("/ok"));
    session->Net().Limits =
        TransferLimits{1, 1}; // one at a time: nothing after the second row was sent
    // Stop is pressed while the second row's request waits.
    OnPumpOnceRequested("/slow", [this] { session->RequestStop(); });

    const auto start = std::chrono::steady_clock::now();
    session->VerifyRows();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 8s) << "the abort did not end the wait";

    EXPECT_EQ(session->Rows().At(0).Status, "Passed");
    EXPECT_EQ(session->Rows().At(1).Status, "Passed"); // cut off: as it was, not "Failed"
    EXPECT_EQ(session->Rows().At(1).ImageIndex, kImagePassed);
    EXPECT_EQ(session->Rows().At(2).Status, "Passed");
    EXPECT_EQ(session->Rows().At(2).ImageIndex, kImagePassed);
    EXPECT_EQ(session->Rows().At(3).Status, "Pending");
    EXPECT_EQ(session->Rows().At(3).ImageIndex, kImagePending);
    EXPECT_EQ(server.RequestedPaths(), (std::vector<std::string>{"/ok", "/slow"}));
    EXPECT_TRUE(session->StopRequested());
    EXPECT_FALSE(port.Busy());
    EXPECT_EQ(port.StatusText(), "");
    EXPECT_EQ(port.OpenedKeys(), std::vector<std::string>{CompletionKeyPath("Check Complete")});
}

TEST_F(VerificationTest, RedirectAfterThePassRewritesNoRow) {
    server.Get("/ok", TestServer::Text("<p>ok</p>"));
    server.Get("/other", TestServer::Text("<p>other</p>"));
    server.Get("/to-ok", TestServer::RedirectTo("/ok"));
    AddRow(server.Url("/to-ok"));
    AddRow(server.Url("/other"));
    session->VerifyRows();
    ASSERT_EQ(session->Rows().At(0).Url, server.Url("/ok"));

    // Put the redirecting address back and download every row: neither row 0 nor the row the
    // pass ended on may catch the redirect.
    session->Rows().SetUrl(0, server.Url("/to-ok"));
    TempDir out;
    session->DownloadRows(out.Path().string());

    EXPECT_EQ(Urls(), (std::vector<std::string>{server.Url("/to-ok"), server.Url("/other")}));
    EXPECT_EQ(session->Rows().At(0).Status, "Passed");
}

// A redirect whose target holds a bare CR is a failed request: the row keeps its address, both
// in the pass and in Get All, and no file is named after that target.
TEST_F(VerificationTest, ARedirectToAnAddressWithACrFailsTheRowAndKeepsItsAddress) {
    CaptureServer redirects(
        "HTTP/1.0 302 Found\r\nLocation: /next\rpage.html\r\nContent-Length: 0\r\n\r\n");
    const std::string address = redirects.BaseUrl() + "/moved";
    AddRow(address, "Passed", kImagePassed);

    session->VerifyRows();
    EXPECT_EQ(Urls(), std::vector<std::string>{address});
    EXPECT_EQ(session->Rows().At(0).Status, "Failed");
    EXPECT_EQ(session->Rows().At(0).ImageIndex, kImageFailed);

    session->Rows().SetStatus(0, "Passed", kImagePassed);
    TempDir out;
    session->DownloadRows(out.Path().string());
    EXPECT_EQ(Urls(), std::vector<std::string>{address});
    EXPECT_EQ(session->Rows().At(0).Status, "Failed");
    EXPECT_TRUE(std::filesystem::is_empty(out.Path()));
    EXPECT_EQ(redirects.Requests().size(), 2u);
}

} // namespace
} // namespace vestrel::test
