// A whole search and its verification through a real proxy on loopback (tinyproxy, started by the
// test): the same rows and statuses as without it, every request through the proxy; and a proxy
// that cannot be reached is each engine's named outcome, never a quiet empty run.
#include "search/harvest_fixture.h"
#include "support/test_server.h"
#include "support/tiny_proxy.h"

#include <gtest/gtest.h>

namespace vestrel::test {
namespace {

class ProxiedSessionTest : public ::testing::Test, public SessionFixture {
protected:
    ProxiedSessionTest() {
        server.Get("/serp", TestServer::Text("<a href=\"" + server.Url("/r") + "\">r</a>" +
                                             "<a href=\"" + server.Url("/gone") + "\">g</a>"));
        server.Get("/serp2", TestServer::Text("<a href=\"" + server.Url("/ok") + "\">o</a>"));
        server.Get("/r", TestServer::RedirectTo("/final"));
        server.Get("/final", TestServer::Text("final"));
        server.Get("/ok", TestServer::Text("ok"));
        server.Get("/gone", TestServer::Text("gone", 404));
        WriteLines(paths.EngineListPath(), {"Local," + server.Url("/serp") + "?q=,@",
                                            "Other," + server.Url("/serp2") + "?q=,@"});
        WriteLines(paths.ExclusionPath(), {});
    }

    std::vector<ResultRow> SearchAndVerify(const ProxySetting& proxy) {
        RunSettings settings = session->Settings();
        settings.Proxy = proxy;
        session->Apply(settings);
        SearchRequest request;
        request.AutoVerify = true;
        session->RunSearch({"owl", "fox"}, request);
        return session->Rows().Rows();
    }

    TestServer server;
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
