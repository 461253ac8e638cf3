// Answers that ask the client to come back later (429, 503) and servers that refuse HEAD, on
// the transfer set against the loopback server; the waits run scaled down but for real.
#include "support/test_server.h"
#include "web/transfer_set.h"

#include <atomic>
#include <chrono>
#include <ctime>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vestrel::test {
namespace {

using namespace std::chrono_literals;

struct DelayCase {
    const char* name;
    std::string retryAfter;
    int retry;
    std::chrono::milliseconds expected;
};

class RetryDelayTest : public ::testing::TestWithParam<DelayCase> {};

TEST_P(RetryDelayTest, TheHeaderElseTheScheduleCapped) {
    const DelayCase& c = GetParam();
    const std::time_t now = 1'700'000'000;
    EXPECT_EQ(RetryDelay(RetryPolicy{}, c.retryAfter, c.retry, now), c.expected);
}

// An HTTP date 7 s after the `now` above (2023-11-14 22:13:20 UTC).
INSTANTIATE_TEST_SUITE_P(
    Waits, RetryDelayTest,
    ::testing::Values(DelayCase{"NoHeaderFirst", "", 1, 1s}, DelayCase{"NoHeaderSecond", "", 2, 4s},
                      DelayCase{"NoHeaderBeyondTheList", "", 3, 4s},
                      DelayCase{"Seconds", "7", 1, 7s}, DelayCase{"Zero", "0", 2, 0s},
                      DelayCase{"SecondsOverTheCap", "120", 1, 30s},
                      DelayCase{"HugeNumber", "99999999999999999999", 1, 30s},
                      DelayCase{"Date", "Tue, 14 Nov 2023 22:13:27 GMT", 1, 7s},
                      DelayCase{"DateFarAhead", "Wed, 15 Nov 2023 22:13:27 GMT", 1, 30s},
                      DelayCase{"DatePast", "Mon, 13 Nov 2023 10:00:00 GMT", 2, 0s},
                      DelayCase{"Garbage", "soon", 2, 4s}),
    [](const auto& info) { return std::string(info.param.name); });

// Answers `firstAnswers` times with `status` (and Retry-After when given), then 200.
TestServer::Handler ComeBackLater(std::atomic<int>& count, int firstAnswers, int status,
                                  std::string retryAfter = {}) {
    return [&count, firstAnswers, status, retryAfter](const httplib::Request&,
                                                      httplib::Response& response) {
        if (count++ < firstAnswers) {
            response.status = status;
            if (!retryAfter.empty()) {
                response.set_header("Retry-After", retryAfter);
            }
            response.set_content("later", "text/plain");
            return;
        }
        response.set_content("<html>here</html>", "text/html");
    };
}

struct Wait {
    int status;
    std::chrono::seconds wait;
    int retry;
    bool operator==(const Wait&) const = default;
};

struct RetryCase {
    const char* name;
    int refusals;
    int status;
    std::string retryAfter;
    bool succeeds;
    int finalStatus;
    std::vector<Wait> waits;
};

class RetryTest : public ::testing::TestWithParam<RetryCase> {};

TEST_P(RetryTest, AskedAgainAfterEachWaitUpToTwice) {
    const RetryCase& c = GetParam();
    TestServer server;
    std::atomic<int> count = 0;
    server.Get("/page", ComeBackLater(count, c.refusals, c.status, c.retryAfter));

    HttpRequest request;
    request.Method = HttpMethod::Get;
    request.Url = server.Url("/page");
    request.Retries.MaxRetries = 2;
    request.Retries.TimeScale = 0.02;
    std::vector<Wait> waits;
    request.Retries.OnWait = [&](int status, const std::string& address, std::chrono::seconds wait,
                                 int retry) {
        EXPECT_EQ(address, server.Url("/page"));
        waits.push_back(Wait{status, wait, retry});
    };
    std::string body;
    request.Body = [&body](std::string_view bytes) {
        body += bytes;
        return true;
    };
    TransferSet set;
    HttpResult result;
    set.Add(request, [&](const HttpResult& r) { result = r; });
    set.RunAll();

    EXPECT_EQ(result.Succeeded(), c.succeeds) << result.Error;
    EXPECT_EQ(result.Status, c.finalStatus);
    EXPECT_EQ(waits, c.waits);
    EXPECT_EQ(result.Retries, int(c.waits.size()));
    EXPECT_EQ(server.Requests().size(), c.waits.size() + 1);
    // Only the answer that counts reaches the sink.
    EXPECT_EQ(body, c.succeeds ? "<html>here</html>" : "");
}

INSTANTIATE_TEST_SUITE_P(
    Answers, RetryTest,
    ::testing::Values(
        RetryCase{"TooManyThenGood", 1, 429, "1", true, 200, {{429, 1s, 1}}},
        RetryCase{"TooManyThreeTimes", 3, 429, "", false, 429, {{429, 1s, 1}, {429, 4s, 2}}},
        RetryCase{"UnavailableTwiceThenGood", 2, 503, "", true, 200, {{503, 1s, 1}, {503, 4s, 2}}},
        RetryCase{"RetryAfterSeconds", 1, 503, "3", true, 200, {{503, 3s, 1}}},
        RetryCase{"NotForOtherErrors", 1, 500, "1", false, 500, {}},
        RetryCase{"Good", 0, 429, "", true, 200, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RetryTest, RetryAfterAsADateIsWaitedFor) {
    TestServer server;
    std::atomic<int> count = 0;
    server.Get("/page", [&count](const httplib::Request&, httplib::Response& response) {
        if (count++ == 0) {
            // Two seconds from now, as an HTTP date.
            const std::time_t when = std::time(nullptr) + 2;
            char text[64];
            std::tm parts{};
            gmtime_r(&when, &parts);
            std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &parts);
            response.status = 429;
            response.set_header("Retry-After", text);
            return;
        }
        response.set_content("ok", "text/plain");
    });
    HttpRequest request;
    request.Method = HttpMethod::Head;
    request.Url = server.Url("/page");
    request.Retries.MaxRetries = 2;
    request.Retries.TimeScale = 0.05;
    std::vector<std::chrono::seconds> waits;
    request.Retries.OnWait = [&](int, const std::string&, std::chrono::seconds wait, int) {
        waits.push_back(wait);
    };
    TransferSet set;
    HttpResult result;
    set.Add(request, [&](const HttpResult& r) { result = r; });
    set.RunAll();
    EXPECT_TRUE(result.Succeeded()) << result.Error;
    ASSERT_EQ(waits.size(), 1u);
    // The date is read to the second: one or two seconds are left of it, never the 1 s default
    // alone nor nothing.
    EXPECT_GE(waits[0], 1s);
    EXPECT_LE(waits[0], 2s);
}

TEST(RetryTest, AbortDuringTheWaitEndsItAtOnce) {
    TestServer server;
    std::atomic<int> count = 0;
    server.Get("/page", ComeBackLater(count, 5, 429, "30"));
    HttpRequest request;
    request.Method = HttpMethod::Head;
    request.Url = server.Url("/page");
    request.Retries.MaxRetries = 2;
    bool waiting = false;
    request.Retries.OnWait = [&](int, const std::string&, std::chrono::seconds, int) {
        waiting = true;
    };
    TransferSet set;
    int pumps = 0;
    set.SetPump([&] {
        if (waiting && ++pumps == 3) {
            set.AbortAll();
        }
    });
    HttpResult result;
    set.Add(request, [&](const HttpResult& r) { result = r; });
    const auto start = std::chrono::steady_clock::now();
    set.RunAll();
    EXPECT_TRUE(result.Aborted);
    EXPECT_EQ(result.Failure, HttpFailure::Aborted);
    EXPECT_EQ(server.Requests().size(), 1u);
    // The 30 s wait did not run out: generous bound that only proves the abort cut it.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
}

struct RefusedHeadCase {
    const char* name;
    int headStatus;
    bool fallBack;
    std::vector<std::string> methods;
    int finalStatus;
    bool succeeds;
};

class RefusedHeadTest : public ::testing::TestWithParam<RefusedHeadCase> {};

TEST_P(RefusedHeadTest, AGetDecidesWhenTheMethodIsRefused) {
    const RefusedHeadCase& c = GetParam();
    TestServer server;
    server.Head("/page", TestServer::Text("", c.headStatus));
    // The GET's body never ends: only reading a little and closing lets the check end.
    server.Get("/page", server.Stream(0, 1ms));
    server.Head("/gone", TestServer::Text("", c.headStatus));
    const std::string path = c.finalStatus == 404 ? "/gone" : "/page";

    HttpRequest request;
    request.Method = HttpMethod::Head;
    request.Url = server.Url(path);
    request.GetWhenHeadRefused = c.fallBack;
    TransferSet set;
    HttpResult result;
    set.Add(request, [&](const HttpResult& r) { result = r; });
    set.RunAll();

    std::vector<std::string> methods;
    for (const SeenRequest& seen : server.Requests()) {
        methods.push_back(seen.method);
    }
    EXPECT_EQ(methods, c.methods);
    EXPECT_EQ(result.Status, c.finalStatus);
    EXPECT_EQ(result.Succeeded(), c.succeeds) << result.Error;
    EXPECT_LE(result.BytesReceived, kRefusedHeadReadBytes);
}

INSTANTIATE_TEST_SUITE_P(
    Methods, RefusedHeadTest,
    ::testing::Values(
        RefusedHeadCase{"MethodNotAllowedThenGet", 405, true, {"HEAD", "GET"}, 200, true},
        RefusedHeadCase{"NotImplementedThenGetNotFound", 501, true, {"HEAD", "GET"}, 404, false},
        RefusedHeadCase{"HeadAnswered", 200, true, {"HEAD"}, 200, true},
        RefusedHeadCase{"OtherErrorNoGet", 403, true, {"HEAD"}, 403, false},
        RefusedHeadCase{"NotAskedFor", 405, false, {"HEAD"}, 405, false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vestrel::test
