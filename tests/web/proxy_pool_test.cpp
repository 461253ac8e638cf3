// A list of proxies: each one set aside for a doubling cool-down when it fails, the list read from
// its file, and requests spread over real proxies on loopback (tinyproxy, one that refuses, one
// that stalls) with the per-host limit counted per proxy.
#include "support/recording_port.h"
#include "support/silent_proxy.h"
#include "support/temp_dir.h"
#include "support/test_server.h"
#include "support/tiny_proxy.h"
#include "web/network.h"
#include "web/proxy_pool.h"

#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <set>

namespace vestrel {
namespace {

using namespace std::chrono_literals;
using test::TestServer;
using Clock = ProxyPool::Clock;

TEST(ProxyPool, AProxyThatFailsIsLeftOutForACoolDownThatDoubles) {
    ProxyPool pool({"http://alice:pw1@127.0.0.1:3128", "http://127.0.0.1:3129",
                    "http://alice:other@127.0.0.1:3128"},
                   100ms);
    ASSERT_EQ(pool.Size(), 2u) << "the same proxy twice counts once";
    EXPECT_EQ(pool.Shown(0), "http://alice@127.0.0.1:3128");
    EXPECT_EQ(pool.Address(0), "http://alice:pw1@127.0.0.1:3128");

    const Clock::time_point t0 = Clock::now();
    pool.SetAside(0, "proxy refused the connection", t0);
    EXPECT_FALSE(pool.Available(0, t0 + 99ms));
    EXPECT_TRUE(pool.Available(0, t0 + 100ms));
    EXPECT_EQ(pool.AvailableShown(t0), std::vector<std::string>{"http://127.0.0.1:3129"});
    // Requests under way through it fail too: that is the same failure.
    pool.SetAside(0, "proxy refused the connection", t0 + 50ms);
    const Clock::time_point t1 = t0 + 150ms;
    pool.SetAside(0, "proxy timed out", t1);
    EXPECT_FALSE(pool.Available(0, t1 + 199ms));
    EXPECT_TRUE(pool.Available(0, t1 + 200ms));

    const std::vector<ProxySetAside> aside = pool.SetAsides();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(aside[0],
              (ProxySetAside{"http://alice@127.0.0.1:3128", "proxy timed out", 2, 200ms}));

    pool.Forget();
    EXPECT_TRUE(pool.SetAsides().empty());
    EXPECT_TRUE(pool.Available(0, t1));
}

TEST(ProxyPool, ProxiesAreHandedOutInTurnPassingThoseAsideOrFull) {
    ProxyPool pool({"http://127.0.0.1:1", "http://127.0.0.1:2", "http://127.0.0.1:3"}, 1min);
    const Clock::time_point now = Clock::now();
    bool exhausted = false;
    std::vector<size_t> handed;
    for (int k = 0; k < 4; ++k) {
        handed.push_back(*pool.Next(now, {}, exhausted));
    }
    EXPECT_EQ(handed, (std::vector<size_t>{0, 1, 2, 0}));
    pool.SetAside(1, "proxy refused the connection", now);
    EXPECT_EQ(pool.Next(now, {}, exhausted), 2u);
    EXPECT_EQ(pool.Next(
                  now, [](size_t k) { return k != 0; }, exhausted),
              2u);
    EXPECT_FALSE(pool.Next(
        now, [](size_t) { return false; }, exhausted));
    EXPECT_FALSE(exhausted) << "full is not gone";
    pool.SetAside(0, "x", now);
    pool.SetAside(2, "x", now);
    EXPECT_FALSE(pool.Next(now, {}, exhausted));
    EXPECT_TRUE(exhausted);
}

TEST(ProxyPool, TheFailuresOfAProxyAreToldFromThoseOfTheServer) {
    struct Case {
        HttpFailure failure;
        int status;
        bool stallCounts;
        bool proxys;
    };
    const Case cases[] = {
        {HttpFailure::ProxyRefused, 404, false, true},
        {HttpFailure::ProxyUnresolved, 404, false, true},
        {HttpFailure::ProxyLogin, 404, false, true},
        {HttpFailure::ProxyTimedOut, 404, false, true},
        {HttpFailure::Status, 407, false, true},
        {HttpFailure::TimedOut, 404, true, true},
        {HttpFailure::TimedOut, 404, false, false},
        {HttpFailure::Status, 404, true, false},
        {HttpFailure::Unresolved, 404, true, false},
        {HttpFailure::Refused, 404, true, false},
        {HttpFailure::None, 200, true, false},
    };
    for (const Case& c : cases) {
        HttpResult result;
        result.Failure = c.failure;
        result.Status = c.status;
        result.Proxy = "http://127.0.0.1:3128";
        EXPECT_EQ(IsProxyFailure(result, c.stallCounts), c.proxys)
            << int(c.failure) << " " << c.status;
        result.Proxy.clear();
        EXPECT_FALSE(IsProxyFailure(result, c.stallCounts)) << "no proxy, no proxy's failure";
    }
}

TEST(ProxyPool, AListFileHoldsOneAddressALine) {
    const test::TempDir dir;
    const std::string path = dir.File("proxies.txt");
    std::ofstream(path)
        << "# the office's\r\nhttp://127.0.0.1:3128\r\n\r\n  socks5h://u@proxy.example:1080 "
           "\r\nproxy.example:8080\r\nhttps://proxy.example/path\n";
    std::vector<std::string> problems;
    EXPECT_EQ(
        ReadProxyList(path, problems),
        (std::vector<std::string>{"http://127.0.0.1:3128", "socks5h://u@proxy.example:1080"}));
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_EQ(problems[0].rfind("line 5: A proxy address starts with", 0), 0u) << problems[0];
    EXPECT_EQ(problems[1].rfind("line 6: A proxy address names a host and a port", 0), 0u)
        << problems[1];
}

class PooledNetworkTest : public ::testing::Test {
protected:
    PooledNetworkTest() : net(port) {
        server.Get("/slow", server.SlowBody(150ms, "slow"));
        net.Timeouts.Stall = 1s;
        net.Limits = {8, 2};
    }

    // Every request at once through the transfer set; the results by request.
    std::vector<HttpResult> HeadAll(int count) {
        std::vector<HttpResult> results(static_cast<size_t>(count));
        TransferSet& set = net.BeginTransfers();
        for (int k = 0; k < count; ++k) {
            set.Add(net.Request(HttpMethod::Get, server.Url("/slow?n=" + std::to_string(k))),
                    [&results, k](const HttpResult& r) { results[static_cast<size_t>(k)] = r; });
        }
        set.RunAll();
        return results;
    }

    test::RecordingPort port;
    Network net;
    TestServer server;
};

TEST_F(PooledNetworkTest, RequestsSpreadOverTheProxiesLeftAndEachCountsItsOwnPerHostLimit) {
    const test::TinyProxy p1({}, {}, "p1"), p2({}, {}, "p2"), p3({}, {}, "p3");
    const test::SilentProxy stalling;
    const std::string refusing = "http://127.0.0.1:" + std::to_string(test::ClosedPort());
    net.Proxy.Mode = ProxyMode::List;
    net.Proxy.List = {refusing, p1.Url(), stalling.Url(), p2.Url(), p3.Url()};

    const std::vector<HttpResult> results = HeadAll(24);
    std::map<std::string, int> through;
    for (const HttpResult& r : results) {
        EXPECT_TRUE(r.Succeeded()) << r.Error;
        ++through[r.Proxy];
    }
    EXPECT_EQ(through.size(), 3u);
    for (const test::TinyProxy* p : {&p1, &p2, &p3}) {
        EXPECT_GT(through[p->Url()], 0) << p->Url();
    }
    std::set<std::string> vias;
    for (const test::SeenRequest& seen : server.Requests()) {
        vias.insert(test::ViaName(seen));
    }
    EXPECT_EQ(vias, (std::set<std::string>{"p1", "p2", "p3"}));
    // Two per host and proxy, three proxies working: more than two at the server at once.
    EXPECT_GT(server.MaxConcurrent(), 2);
    EXPECT_LE(server.MaxConcurrent(), 6);

    const std::vector<ProxySetAside> aside = net.Pool().SetAsides();
    ASSERT_EQ(aside.size(), 2u);
    std::map<std::string, std::string> reasons;
    for (const ProxySetAside& a : aside) {
        reasons[a.Proxy] = a.Reason;
        EXPECT_EQ(a.Times, 1) << a.Proxy;
    }
    EXPECT_EQ(reasons[refusing], "proxy refused the connection");
    EXPECT_EQ(reasons[stalling.Url()], "proxy timed out");
}

TEST_F(PooledNetworkTest, WithEveryProxySetAsideRequestsFailAtOnceWithNoProxyLeft) {
    const test::SilentProxy stalling;
    const std::string refusing = "http://127.0.0.1:" + std::to_string(test::ClosedPort());
    net.Proxy.Mode = ProxyMode::List;
    net.Proxy.List = {refusing, stalling.Url()};
    const std::vector<HttpResult> results = HeadAll(10);
    for (const HttpResult& r : results) {
        EXPECT_EQ(r.Failure, HttpFailure::NoProxy) << r.Error;
        EXPECT_EQ(r.Error, kNoProxyLeft);
    }
    EXPECT_TRUE(server.Requests().empty());
    // Each dead proxy cost the requests that were under way through it, no more.
    EXPECT_LE(stalling.Accepted(), 2);
    EXPECT_EQ(net.Pool().SetAsides().size(), 2u);
}

} // namespace
} // namespace vestrel
