// Every way a hostile server misbehaves, through everything that asks a server something: a
// plain request, a search whose result page is the fault, a search whose link leads to it, the
// verification pass and Get All. Each must end soon, say what went wrong and leave no file that
// looks like a page saved.
#include "checking/bulk_download.h"
#include "checking/verification.h"
#include "common/line_file.h"
#include "common/result_row.h"
#include "search/harvest_fixture.h"
#include "search/run/search_run.h"
#include "support/fault_server.h"
#include "support/file_bytes.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace vestrel::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Body bytes the client takes before a download fails as too large.
constexpr std::uint64_t kMaxBody = 1u << 20;
// Generous: the client gives up on any fault within its time-outs (a few seconds); this only
// proves that every step ends.
constexpr auto kBound = 20s;

struct FaultCase {
    Fault fault;
    const char* getError;  // part of a GET's error text; "" when the GET succeeds
    const char* headError; // the same for HEAD
    const char* verified;  // the row's status after Verify
    const char* fetched;   // the row's status after Get All
    // A download that failed after part of the page arrived keeps that part (marked "Failed").
    bool keepsPart = false;
    // The address a redirect leads to when it is followed; the row is rewritten to it.
    const char* landsAt = nullptr;
};

const char* const kReset = "Connection reset by peer";
const char* const kSilent = "no data received for 1000 ms|took longer than 3000 ms";
const char* const kLoop = "too many redirects (more than 20)";
const char* const kRefused = "redirect to an unsupported protocol refused: ";
const char* const kControl = "invalid redirect address: control character in Location";

const FaultCase kCases[] = {
    {Fault::ResetInHeaders, kReset, kReset, kStatusFailed, kStatusFailed},
    // HEAD has all it asked for before the reset.
    {Fault::ResetInBody, kReset, "", kStatusPassed, kStatusFailed, true},
    {Fault::Silence, kSilent, kSilent, kStatusFailed, kStatusFailed},
    // One byte a second is too slow to count as data.
    {Fault::Drip, kSilent, kSilent, kStatusFailed, kStatusFailed},
    {Fault::EndlessChunks, "larger than 1048576 bytes", "", kStatusPassed, kStatusFailed, true},
    {Fault::RedirectLoop, kLoop, kLoop, kStatusFailed, kStatusFailed},
    {Fault::RedirectChain, kLoop, kLoop, kStatusFailed, kStatusFailed},
    {Fault::RedirectToFile, kRefused, kRefused, kStatusFailed, kStatusFailed},
    {Fault::RedirectToFtp, kRefused, kRefused, kStatusFailed, kStatusFailed},
    {Fault::RedirectToScript, kRefused, kRefused, kStatusFailed, kStatusFailed},
    {Fault::CrInLocation, kControl, kControl, kStatusFailed, kStatusFailed},
    // The LF ends the header line: what stands before it is the whole Location.
    {Fault::LfInLocation, "", "", kStatusPassed, kStatusPassed, false, "/landing"},
    {Fault::NulInLocation, "Nul byte in header", "Nul byte in header", kStatusFailed,
     kStatusFailed},
    {Fault::NotHttp, "Received HTTP/0.9 when not allowed", "Received HTTP/0.9 when not allowed",
     kStatusFailed, kStatusFailed},
    {Fault::Status999, "Odd", "Odd", kStatusFailed, kStatusFailed},
    // Nothing asks for an encoding, so nothing is inflated: the bytes are kept as sent.
    {Fault::GzipBomb, "", "", kStatusPassed, kStatusPassed},
    {Fault::HeadWithBody, "", "", kStatusPassed, kStatusPassed},
    {Fault::SelfSignedTls, "can't connect: SSL certificate problem", "can't connect: SSL",
     kStatusFailed, kStatusFailed},
};

const std::string kGoodPage = "<html><body>landing</body></html>";

void PrintTo(const FaultCase& c, std::ostream* out) {
    *out << FaultName(c.fault);
}

// Requests in flight at once: one (the order is exact) or several (the hostile row and an ordinary
// one under way together).
using MatrixParam = std::tuple<FaultCase, int>;

class FaultMatrixTest : public ::testing::TestWithParam<MatrixParam>, public SessionFixture {
protected:
    FaultMatrixTest() {
        const int inFlight = std::get<1>(GetParam());
        session->Net().Limits = TransferLimits{inFlight, inFlight};
        session->Net().Timeouts.Connect = 1s;
        session->Net().Timeouts.Stall = 1s;
        session->Net().Timeouts.Total = 3s;
        session->Net().MaxBodyBytes = kMaxBody;
        // Result pages and Get All are bound by the run's download limits.
        session->Net().Downloads.Time = 3s;
        session->Net().Downloads.PageBytes = kMaxBody;
        WriteLines(paths.ExclusionPath(), {"excluded.example"});
    }

    const FaultCase& Case() const { return std::get<0>(GetParam()); }
    std::string Url() const { return faults.Url(Case().fault); }

    void Search(const std::string& resultPage) {
        WriteLines(paths.EngineListPath(), {"Faulty," + resultPage + "?q=,@"});
        SearchRequest inputs;
        inputs.Keywords = "fox";
        Timed("search", [&] { session->RunSearch(inputs); });
        // The run ends as a search does, naming the engine when its page was the fault.
        EXPECT_EQ(port.StatusText().rfind("Completed Search", 0), 0u) << port.StatusText();
        EXPECT_EQ(port.StatusText(), session->LastRun().CompletionText());
        EXPECT_TRUE(!fs::exists(paths.CacheFolder()) || fs::is_empty(paths.CacheFolder()))
            << "a result page stayed in the cache";
    }

    template <typename Step> void Timed(const char* what, Step step) {
        const auto start = Clock::now();
        step();
        EXPECT_LT(Clock::now() - start, kBound) << what << " did not end in time";
    }

    void ExpectError(HttpMethod method, const char* expected) {
        HttpResult result;
        Timed("request",
              [&] { result = session->Net().Fetch(session->Net().Request(method, Url())); });
        const char* name = method == HttpMethod::Get ? "GET" : "HEAD";
        if (*expected == '\0') {
            EXPECT_TRUE(result.Succeeded()) << name << ": " << result.Error;
        } else {
            // Alternatives are separated by "|": a silent server may be ended by the stall
            // limit or by the overall one, whichever curl's checks meet first.
            bool found = false;
            std::string_view rest = expected;
            while (!found && !rest.empty()) {
                const size_t bar = rest.find('|');
                found = result.Error.find(rest.substr(0, bar)) != std::string::npos;
                rest = bar == std::string_view::npos ? std::string_view() : rest.substr(bar + 1);
            }
            EXPECT_TRUE(found) << name << " said \"" << result.Error << "\"";
        }
        // Whatever went wrong, the request never got to another scheme than it spoke.
        EXPECT_TRUE(result.Location.starts_with("http")) << result.Location;
    }

    FaultServer faults;
    TempDir folder;
};

TEST_P(FaultMatrixTest, EndsSaysWhyAndLeavesNoFalsePage) {
    const FaultCase& c = Case();
    ExpectError(HttpMethod::Get, c.getError);
    ExpectError(HttpMethod::Head, c.headError);

    // The fault as an engine's result page: no row comes of it.
    Search(Url());
    EXPECT_EQ(session->Rows().Count(), 0u);

    // The fault behind a link of an ordinary result page, an ordinary link after it: two rows,
    // at addresses we speak.
    const std::string good = faults.Url("/good.html");
    faults.SetPage("<html><body><a href=\"" + Url() + "\">hostile</a> <a href=\"" + good +
                   "\">good</a></body></html>");
    Search(faults.PageUrl());
    ASSERT_EQ(session->Rows().Count(), 2u);
    EXPECT_EQ(session->Rows().At(1).Url, good);
    const std::string listed = session->Rows().At(0).Url;
    EXPECT_TRUE(listed.starts_with(Url().substr(0, Url().find('/', 8)))) << listed;
    EXPECT_EQ(session->Rows().At(0).Status, kStatusPending);

    Timed("verify", [&] { session->VerifyRows(); });
    EXPECT_EQ(session->Rows().At(0).Status, c.verified);
    EXPECT_EQ(session->Rows().At(1).Status, kStatusPassed);
    const std::string verified = session->Rows().At(0).Url;
    if (c.landsAt != nullptr) {
        EXPECT_EQ(verified, faults.Url(c.landsAt));
    } else {
        EXPECT_TRUE(verified.starts_with("http")) << verified;
    }

    Timed("get all", [&] { session->DownloadRows(folder.Path().string()); });
    EXPECT_EQ(session->Rows().At(0).Status, c.fetched);
    EXPECT_EQ(session->Rows().At(1).Status, kStatusPassed);
    // The ordinary row's page, whole; then what the hostile row left.
    EXPECT_EQ(ReadBytes(folder.File("good.html")), kGoodPage);
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder.Path())) {
        if (entry.path().filename() != "good.html") {
            files.push_back(entry.path());
        }
    }
    if (c.fetched == std::string(kStatusPassed)) {
        ASSERT_EQ(files.size(), 1u);
        if (c.fault == Fault::GzipBomb) {
            EXPECT_EQ(fs::file_size(files[0]), GzipBombBody().bytes.size());
        }
    } else if (c.keepsPart) {
        // What arrived stays, never more than the client accepts.
        ASSERT_EQ(files.size(), 1u);
        EXPECT_GT(fs::file_size(files[0]), 0u);
        EXPECT_LE(fs::file_size(files[0]), kMaxBody);
    } else {
        EXPECT_TRUE(files.empty()) << files.front();
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultMatrixTest,
                         ::testing::Combine(::testing::ValuesIn(kCases), ::testing::Values(1, 4)),
                         [](const ::testing::TestParamInfo<MatrixParam>& info) {
                             return FaultName(std::get<0>(info.param).fault) +
                                    (std::get<1>(info.param) == 1 ? "_OneAtATime" : "_Parallel");
                         });

} // namespace
} // namespace vestrel::test
