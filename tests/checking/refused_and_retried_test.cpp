// Link checks against servers that refuse HEAD or ask to come back later, and Get All against
// downloads that never end: each row marked by what the server finally said, the pass going on.
#include "checking/bulk_download.h"
#include "checking/verification.h"
#include "checking_fixture.h"
#include "search/run/search_run.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <memory>

namespace vestrel::test {
namespace {

using namespace std::chrono_literals;

// Answers `times` requests with `status` (Retry-After when given), then 200.
TestServer::Handler RefuseThenAnswer(std::shared_ptr<std::atomic<int>> count, int times, int status,
                                     std::string retryAfter = {}) {
    // The handler holds its own share of the counter, so the count outlives the caller's pointer
    // and carries over from one request to the next. Each route is given a fresh counter, which
    // keeps their refusals apart.
    return
        [count, times, status, retryAfter](const httplib::Request&, httplib::Response& response) {
            // The old value is compared, so exactly `times` requests are refused: with 1, the
            // first sees 0 and is refused, the second sees 1 and gets the page. The count is
            // atomic because the server may run handlers on several threads.
            if ((*count)++ < times) {
                response.status = status;
                if (!retryAfter.empty()) {
                    response.set_header("Retry-After", retryAfter);
                }
                return;
            }
            response.set_content("<p>here</p>", "text/html");
        };
}

// One row to check: the path it asks for, the mark it must end with and the requests that lead
// there.
struct CheckCase {
    const char* path;
    const char* status;
    std::vector<std::string> methods; // what the server saw for the row, in order
};

// A 405 or 501 to HEAD is followed by a GET, whose answer decides the mark; a 429 or 503 repeats
// the HEAD, at most twice, so "/busy-always" is asked three times.
const std::vector<CheckCase>& CheckCases() {
    static const std::vector<CheckCase> cases = {
        {"/head-refused", "Passed", {"HEAD", "GET"}},
        {"/head-unknown", "Failed", {"HEAD", "GET"}},
        {"/busy-once", "Passed", {"HEAD", "HEAD"}},
        {"/busy-always", "Failed", {"HEAD", "HEAD", "HEAD"}},
        {"/down-once", "Passed", {"HEAD", "HEAD"}},
        {"/fine", "Passed", {"HEAD"}},
    };
    return cases;
}

class RefusedAndRetriedTest : public ::testing::TestWithParam<TransferLimits>,
                              public CheckingFixture {
protected:
    RefusedAndRetriedTest() {
        // Scales the waits between tries down to a hundredth, so the retries don't hold up the
        // test.
        session->Net().Retries.TimeScale = 0.01;
        server.Head("/head-refused", TestServer::Text("", 405));
        // The GET's body never ends: only a check that reads a little and closes gets past it.
        server.Get("/head-refused", server.Stream(0, 1ms));
        server.Head("/head-unknown", TestServer::Text("", 501));
        // These routes are registered with Get but also answer HEAD, so each HEAD of the check
        // advances the counter.
        server.Get("/busy-once",
                   RefuseThenAnswer(std::make_shared<std::atomic<int>>(), 1, 429, "1"));
        // Nine refusals are more than the three tries a row gets, so this one never reaches the
        // 200.
        server.Get("/busy-always", RefuseThenAnswer(std::make_shared<std::atomic<int>>(), 9, 429));
        server.Get("/down-once", RefuseThenAnswer(std::make_shared<std::atomic<int>>(), 1, 503));
        server.Get("/fine", TestServer::Text("ok"));
    }
};

TEST_P(RefusedAndRetriedTest, EachRowFollowsWhatTheServerFinallySaid) {
    session->Net().Limits = GetParam();
    for (const CheckCase& c : CheckCases()) {
        AddRow(server.Url(c.path));
    }
    session->VerifyRows();
    // Grouped by path because rows may overlap when several requests are in flight; only the order
    // within one row is fixed.
    std::map<std::string, std::vector<std::string>> seen;
    for (const SeenRequest& request : server.Requests()) {
        seen[request.path].push_back(request.method);
    }
    // Rows were added in the order of the cases and none is removed, so index i means the same in
    // both. A path never asked for yields an empty list here and fails the comparison.
    for (size_t i = 0; i < CheckCases().size(); ++i) {
        const CheckCase& c = CheckCases()[i];
        EXPECT_EQ(session->Rows().At(i).Status, c.status) << c.path;
        EXPECT_EQ(seen[c.path], c.methods) << c.path;
    }
}

// The first runs strictly one by one; the second allows eight in flight but two per host, and
// since all rows share one host, two is the effective cap.
INSTANTIATE_TEST_SUITE_P(Limits, RefusedAndRetriedTest,
                         ::testing::Values(TransferLimits{1, 1}, TransferLimits{8, 2}));

class CheckingLimitsTest : public ::testing::Test, public CheckingFixture {};

TEST_F(CheckingLimitsTest, StopDuringARetryWaitEndsThePass) {
    server.Get("/busy", RefuseThenAnswer(std::make_shared<std::atomic<int>>(), 9, 503, "30"));
    server.Get("/later", TestServer::Text("ok"));
    AddRow(server.Url("/busy"));
    AddRow(server.Url("/later"));
    // The trigger is the exact status text: 30 comes from the Retry-After header, and "1 of 2" is
    // the first of two repeats. The stop therefore lands inside the wait, with no request under
    // way.
    port.OnPumpAfterStatus("127.0.0.1 answered HTTP 503 - asking again in 30 s (1 of 2)",
                           [&] { session->RequestStop(); });
    const auto start = std::chrono::steady_clock::now();
    session->VerifyRows();
    // The bound lies below the 30 s wait, so a pass that sat the wait out would fail here.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 20s); // it ends, not how fast
    EXPECT_EQ(session->Rows().At(0).Status, "Pending");       // cut off by Stop: as it was
    EXPECT_EQ(session->Rows().At(1).Status, "Pending");
    // One entry shows both that "/busy" was not asked again and that "/later" was never begun.
    EXPECT_EQ(server.RequestedPaths(), std::vector<std::string>{"/busy"});
}

TEST_F(CheckingLimitsTest, GetAllFailsADownloadOverALimitAndGoesOn) {
    // Both limits apply to each download: "/endless.html" trickles until the time runs out, while
    // "/huge.html" is sent without a delay and passes 2 MB first.
    session->Net().Downloads.Time = 400ms;
    session->Net().Downloads.PageBytes = 2 * 1024 * 1024;
    // Slow enough that time, not size, ends it.
    server.Get("/endless.html", server.Stream(0, 50ms));
    server.Get("/huge.html", server.Stream(200ull * 1024 * 1024));
    server.Get("/page.html", TestServer::Text("<p>page</p>"));
    AddRow(server.Url("/endless.html"));
    AddRow(server.Url("/huge.html"));
    AddRow(server.Url("/page.html"));
    TempDir out;
    const auto start = std::chrono::steady_clock::now();
    session->DownloadRows(out.Path().string());
    EXPECT_LT(std::chrono::steady_clock::now() - start, 60s);
    EXPECT_EQ(session->Rows().At(0).Status, "Failed");
    EXPECT_EQ(session->Rows().At(1).Status, "Failed");
    EXPECT_EQ(session->Rows().At(2).Status, "Passed");
    // The whole history of status texts is searched, since later rows replace the text of a failed
    // one.
    const std::vector<std::string> texts = port.StatusTexts();
    EXPECT_NE(std::find(texts.begin(), texts.end(),
                        "Failed " + server.Url("/endless.html") + ": took longer than 400 ms"),
              texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(),
                        "Failed " + server.Url("/huge.html") + ": larger than 2 MB"),
              texts.end());
    // The part that arrived stays on disk but must not exceed the limit, here 2097152 bytes.
    EXPECT_LE(std::filesystem::file_size(out.Path() / "huge.html"),
              session->Net().Downloads.PageBytes);
}

} // namespace
} // namespace vestrel::test
