// The transfer set against the loopback server: limits in all and per host, every hop's
// location change, results as values, abort of everything in flight from the pump.
#include "support/test_server.h"
#include "web/transfer_set.h"

#include <chrono>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace vestrel::test {
namespace {

using namespace std::chrono_literals;

HttpRequest Head(const std::string& url) {
    HttpRequest request;
    request.Method = HttpMethod::Head;
    request.Url = url;
    return request;
}

struct LimitCase {
    int maxInFlight;
    int perHost;
    int requestsToA;
    int requestsToB;
    int expectedMaxAtA; // what the server sees: the lower of P and C (and of what was sent)
    int expectedMaxAtB;
};

class TransferLimitsTest : public ::testing::TestWithParam<LimitCase> {};

TEST_P(TransferLimitsTest, TheServersSeeNoMoreThanPPerHostAndCInAll) {
    const LimitCase& c = GetParam();
    TestServer a;
    TestServer b(TestServer::Http, "127.0.0.2");
    a.Get("/slow", a.SlowBody(150ms, "a"));
    b.Get("/slow", b.SlowBody(150ms, "b"));

    TransferSet set(TransferLimits{c.maxInFlight, c.perHost});
    int done = 0;
    size_t mostInFlight = 0;
    set.SetPump([&] { mostInFlight = std::max(mostInFlight, set.InFlight()); });
    for (int i = 0; i < c.requestsToA; ++i) {
        set.Add(Head(a.Url("/slow")), [&](const HttpResult& r) {
            EXPECT_TRUE(r.Succeeded()) << r.Error;
            ++done;
        });
    }
    for (int i = 0; i < c.requestsToB; ++i) {
        set.Add(Head(b.Url("/slow")), [&](const HttpResult& r) {
            EXPECT_TRUE(r.Succeeded()) << r.Error;
            ++done;
        });
    }
    set.RunAll();

    EXPECT_EQ(done, c.requestsToA + c.requestsToB);
    EXPECT_EQ(a.MaxConcurrent(), c.expectedMaxAtA);
    EXPECT_EQ(b.MaxConcurrent(), c.expectedMaxAtB);
    EXPECT_LE(mostInFlight, size_t(c.maxInFlight));
}

INSTANTIATE_TEST_SUITE_P(
    Limits, TransferLimitsTest,
    ::testing::Values(LimitCase{1, 1, 3, 3, 1, 1}, // one at a time
                      LimitCase{8, 2, 6, 6, 2, 2}, // the host limit binds
                      LimitCase{3, 8, 6, 0, 3, 0}, // the overall limit binds
                      LimitCase{4, 3, 6, 6, 3, 3}, // A fills 3 of 4 first; B gets the rest, then 3
                      LimitCase{16, 16, 12, 0, 12, 0}));

TEST(TransferSetTest, EveryHopRaisesItsTransfersOwnLocationChange) {
    TestServer server;
    server.Get("/a1", TestServer::RedirectTo("/a2"));
    server.Get("/a2", TestServer::RedirectTo("/a3", 301));
    server.Get("/a3", TestServer::Text("end a"));
    server.Get("/b1", TestServer::RedirectTo(server.Url("/b2")));
    server.Get("/b2", TestServer::Text("end b"));

    TransferSet set(TransferLimits{4, 4});
    std::map<std::string, std::vector<std::string>> hops;
    std::map<std::string, HttpResult> results;
    for (const std::string name : {"a", "b"}) {
        HttpRequest request = Head(server.Url("/" + name + "1"));
        request.OnLocationChange = [&hops, name](const std::string& to) {
            hops[name].push_back(to);
        };
        set.Add(std::move(request), [&results, name](const HttpResult& r) { results[name] = r; });
    }
    set.RunAll();

    EXPECT_EQ(hops["a"], (std::vector<std::string>{server.Url("/a2"), server.Url("/a3")}));
    EXPECT_EQ(hops["b"], (std::vector<std::string>{server.Url("/b2")}));
    EXPECT_EQ(results["a"].Location, server.Url("/a3"));
    EXPECT_EQ(results["a"].Hops, 2);
    EXPECT_EQ(results["a"].Status, 200);
    EXPECT_EQ(results["b"].Hops, 1);
    EXPECT_TRUE(results["a"].Succeeded());
}

struct ResultCase {
    std::string name;
    std::string path; // on the server; empty: a refused port
    HttpMethod method;
    int status;
    bool succeeded;
    std::string error;
    std::uint64_t bytes;
};

class TransferResultTest : public ::testing::TestWithParam<ResultCase> {};

TEST_P(TransferResultTest, TheResultSaysWhatHappened) {
    const ResultCase& c = GetParam();
    TestServer server;
    server.Get("/page", TestServer::Text("twelve bytes"));
    server.Get("/gone", TestServer::Text("not here", 404, "text/plain"));
    server.Get("/loop", TestServer::RedirectTo("/loop"));

    HttpRequest request;
    request.Method = c.method;
    request.Url = c.path.empty() ? "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/"
                                 : server.Url(c.path);
    std::string body;
    request.Body = [&body](std::string_view bytes) {
        body += bytes;
        return true;
    };
    HttpResult result;
    TransferSet set;
    set.Add(std::move(request), [&](const HttpResult& r) { result = r; });
    set.RunAll();

    EXPECT_EQ(result.Status, c.status);
    EXPECT_EQ(result.Succeeded(), c.succeeded);
    EXPECT_TRUE(result.Error.starts_with(c.error)) << result.Error;
    EXPECT_EQ(result.BytesReceived, c.bytes);
    EXPECT_EQ(body.size(), c.bytes);
    EXPECT_TRUE(result.Started);
    EXPECT_FALSE(result.Aborted);
}

INSTANTIATE_TEST_SUITE_P(
    Results, TransferResultTest,
    ::testing::Values(
        ResultCase{"GetPage", "/page", HttpMethod::Get, 200, true, "", 12},
        ResultCase{"HeadPage", "/page", HttpMethod::Head, 200, true, "", 0},
        ResultCase{"NotFound", "/gone", HttpMethod::Get, 404, false, "Not Found", 0},
        ResultCase{"Loop", "/loop", HttpMethod::Head, 302, false, "too many redirects", 0},
        ResultCase{"Refused", "", HttpMethod::Head, 404, false, "can't connect: ", 0}),
    [](const auto& info) { return info.param.name; });

TEST(TransferSetTest, AbortFromThePumpEndsEveryTransferAtOnce) {
    TestServer server;
    server.Get("/silent", server.SlowBody(30s, "late"));

    TransferSet set(TransferLimits{4, 4});
    std::vector<HttpResult> results;
    bool aborted = false;
    set.SetPump([&] {
        if (!aborted && set.InFlight() == 4) {
            aborted = true;
            set.AbortAll();
        }
    });
    for (int i = 0; i < 6; ++i) {
        set.Add(Head(server.Url("/silent")), [&](const HttpResult& r) { results.push_back(r); });
    }
    const auto start = std::chrono::steady_clock::now();
    set.RunAll();

    // A generous bound: without the abort the set would wait 30 s.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    ASSERT_EQ(results.size(), 6u);
    int started = 0;
    for (const HttpResult& r : results) {
        EXPECT_TRUE(r.Aborted);
        EXPECT_EQ(r.Error, kAbortedMessage);
        EXPECT_EQ(r.Status, kClientFailureStatus);
        started += r.Started ? 1 : 0;
    }
    EXPECT_EQ(started, 4); // the two still queued never began
    EXPECT_TRUE(set.Idle());
}

TEST(TransferSetTest, AbortWhileIdleLeavesLaterTransfersAlone) {
    TestServer server;
    server.Get("/page", TestServer::Text("ok"));
    TransferSet set;
    set.AbortAll();
    HttpResult result;
    set.Add(Head(server.Url("/page")), [&](const HttpResult& r) { result = r; });
    set.RunAll();
    EXPECT_TRUE(result.Succeeded()) << result.Error;
}

TEST(TransferSetTest, AnAbortWhoseTransfersWereAllDroppedLeavesLaterTransfersAlone) {
    TestServer server;
    server.Get("/page", TestServer::Text("ok"));
    server.Get("/silent", server.SlowBody(30s, "late"));
    TransferSet set;
    // Stop comes while a request is under way, and its owner drops it before the next step.
    const TransferId id = set.Add(Head(server.Url("/silent")), [](const HttpResult&) {});
    set.Step();
    set.AbortAll();
    set.Drop(id);
    HttpResult result;
    set.Add(Head(server.Url("/page")), [&](const HttpResult& r) { result = r; });
    set.RunAll();
    EXPECT_TRUE(result.Succeeded()) << result.Error;
    EXPECT_FALSE(result.Aborted);
}

TEST(TransferSetTest, ADoneCallbackMayQueueTheNextRequest) {
    TestServer server;
    server.Get("/page", TestServer::Text("ok"));
    TransferSet set(TransferLimits{1, 1});
    std::vector<int> order;
    std::function<void(int)> queue = [&](int k) {
        set.Add(Head(server.Url("/page")), [&, k](const HttpResult&) {
            order.push_back(k);
            if (k < 3) {
                queue(k + 1);
            }
        });
    };
    queue(1);
    set.RunAll();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(TransferSetTest, ABodyOverItsLimitFails) {
    TestServer server;
    server.Get("/big", TestServer::Text(std::string(100000, 'x')));
    HttpRequest request;
    request.Method = HttpMethod::Get;
    request.Url = server.Url("/big");
    request.MaxBodyBytes = 1000;
    request.Body = [](std::string_view) { return true; };
    HttpResult result;
    TransferSet set;
    set.Add(std::move(request), [&](const HttpResult& r) { result = r; });
    set.RunAll();
    EXPECT_FALSE(result.Succeeded());
    EXPECT_EQ(result.Error, "larger than 1000 bytes");
    EXPECT_LE(result.BytesReceived, 1000u);
}

} // namespace
} // namespace vestrel::test
