// A whole search and its verification through a real proxy on loopback (tinyproxy, started by the
// test): the same rows and statuses as without it, every request through the proxy; and a proxy
// that cannot be reached is each engine's named outcome, never a quiet empty run.
#include "proxied_search_fixture.h"
#include "support/test_server.h"
#include "support/tiny_proxy.h"

#include <gtest/gtest.h>

namespace vestrel::test {
namespace {

class ProxiedSessionTest : public ::testing::Test, public ProxiedSearchFixture {
protected:
    std::vector<ResultRow> SearchAndVerify(const ProxySetting& proxy) {
        RunSettings settings = session->Settings();
        settings.Proxy = proxy;
        session->Apply(settings);
        return ProxiedSearchFixture::SearchAndVerify({"owl", "fox"});
    }
};

TEST_F(ProxiedSessionTest, ASearchAndAVerifyGiveTheSameRowsThroughAProxy) {
    const std::vector<ResultRow> direct = SearchAndVerify({ProxyMode::None, {}, {}, {}});
    ASSERT_EQ(direct.size(), 3u);
    EXPECT_EQ(direct[0].Url, server.Url("/final"));
    EXPECT_EQ(direct[1].Status, kStatusFailed);

    const TinyProxy proxy;
    server.ClearRequests();
    EXPECT_EQ(SearchAndVerify({ProxyMode::Manual, proxy.Url(), {}, {}}), direct);
    EXPECT_EQ(port.StatusText(), "Completed Search");
    const std::vector<SeenRequest> seen = server.Requests();
    ASSERT_FALSE(seen.empty());
    for (const SeenRequest& request : seen) {
        EXPECT_NE(request.Header("Via").find("tinyproxy"), std::string::npos)
            << request.method << " " << request.path;
    }
}

TEST_F(ProxiedSessionTest, AnUnreachableProxyIsEachEnginesOutcome) {
    SearchAndVerify(
        {ProxyMode::Manual, "http://127.0.0.1:" + std::to_string(ClosedPort()), {}, {}});
    EXPECT_TRUE(session->Rows().Empty());
    EXPECT_EQ(port.StatusText(),
              "Completed Search - 2 of 2 engines failed: Local (proxy refused the connection), "
              "Other (proxy refused the connection)");
    EXPECT_EQ(session->LastRun().Outcomes().size(), 4u);
    EXPECT_TRUE(server.Requests().empty());
}

} // namespace
} // namespace vestrel::test
