// A search and its verification through a list of real proxies on loopback (tinyproxy instances
// told apart by their Via names, one that refuses, one that stalls): the rows of a direct run,
// each outcome naming its proxy, every pair of engine and proxy keeping its pause, an engine
// that blocks proxies one by one answering through the others, and "no proxy left" when none is.
#include "proxied_search_fixture.h"
#include "search/run/run_report_json.h"
#include "support/silent_proxy.h"
#include "support/test_server.h"
#include "support/tiny_proxy.h"
#include "support/unresolvable_host.h"

#include <chrono>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>

namespace vestrel::test {
namespace {

using namespace std::chrono_literals;

class ProxyPoolSessionTest : public ::testing::Test, public ProxiedSearchFixture {
protected:
    void Use(const ProxySetting& proxy, std::chrono::milliseconds pause = 0ms, int parallel = 1) {
        RunSettings settings = session->Settings();
        settings.Proxy = proxy;
        settings.EnginePause = pause;
        settings.ParallelRequests = parallel;
        settings.PerHost = parallel;
        session->Apply(settings);
        session->Net().Timeouts.Stall = 1s;
    }
    static ProxySetting List(std::vector<std::string> addresses) {
        ProxySetting setting;
        setting.Mode = ProxyMode::List;
        setting.List = std::move(addresses);
        return setting;
    }
    static std::string Refusing() { return "http://127.0.0.1:" + std::to_string(ClosedPort()); }
};

TEST_F(ProxyPoolSessionTest, TheRowsAreThoseOfADirectRunAndEachOutcomeNamesItsProxy) {
    const std::vector<std::string> phrases = {"owl", "fox", "hen", "elk", "yak", "eel"};
    for (const int parallel : {1, 8}) {
        SCOPED_TRACE(parallel);
        Use({ProxyMode::None, {}, {}, {}}, 0ms, parallel);
        const std::vector<ResultRow> direct = SearchAndVerify(phrases);
        ASSERT_EQ(direct.size(), 3u);

        const TinyProxy p1({}, {}, "p1"), p2({}, {}, "p2"), p3({}, {}, "p3");
        const SilentProxy stalling;
        const std::string refusing = Refusing();
        Use(List({refusing, p1.Url(), stalling.Url(), p2.Url(), p3.Url()}), 0ms, parallel);
        server.ClearRequests();
        EXPECT_EQ(SearchAndVerify(phrases), direct);

        const std::set<std::string> live = {p1.Url(), p2.Url(), p3.Url()};
        const RunReport& report = session->LastRun();
        ASSERT_EQ(report.Outcomes().size(), 12u);
        for (const EngineOutcome& outcome : report.Outcomes()) {
            EXPECT_EQ(outcome.Verdict, EngineVerdict::Answered) << outcome.Reason;
            EXPECT_EQ(live.count(outcome.Proxy), 1u) << outcome.Proxy;
        }
        for (const SeenRequest& seen : server.Requests()) {
            EXPECT_FALSE(ViaName(seen).empty()) << seen.method << " " << seen.path;
        }
        std::map<std::string, std::string> reasons;
        for (const ProxySetAside& aside : report.ProxiesSetAside()) {
            reasons[aside.Proxy] = aside.Reason;
        }
        EXPECT_EQ(reasons,
                  (std::map<std::string, std::string>{{refusing, "proxy refused the connection"},
                                                      {stalling.Url(), "proxy timed out"}}));
        EXPECT_NE(port.StatusText().find("Completed Search; 2 proxies set aside: "),
                  std::string::npos)
            << port.StatusText();
        EXPECT_NE(port.StatusText().find(refusing + " (proxy refused the connection)"),
                  std::string::npos)
            << port.StatusText();

        const nlohmann::json json = nlohmann::json::parse(RunReportJson(report));
        EXPECT_EQ(live.count(json["outcomes"][0]["proxy"].get<std::string>()), 1u);
        ASSERT_EQ(json["proxies_set_aside"].size(), 2u);
        EXPECT_EQ(json["proxies_set_aside"][0]["times"], 1);
    }
}

TEST_F(ProxyPoolSessionTest, APasswordIsNeverShownWithItsProxy) {
    const TinyProxy guarded("alice", "s3cret", "guarded");
    const std::string address = "http://alice:s3cret@127.0.0.1:" + std::to_string(guarded.Port());
    const std::string wrong = "http://alice:wrong@127.0.0.1:" + std::to_string(ClosedPort());
    Use(List({wrong, address}));
    SearchAndVerify({"owl"});
    ASSERT_FALSE(session->LastRun().Outcomes().empty());
    for (const EngineOutcome& outcome : session->LastRun().Outcomes()) {
        EXPECT_EQ(outcome.Verdict, EngineVerdict::Answered) << outcome.Reason;
        EXPECT_EQ(outcome.Proxy, "http://alice@127.0.0.1:" + std::to_string(guarded.Port()));
    }
    const std::string json = RunReportJson(session->LastRun());
    EXPECT_EQ(json.find("s3cret"), std::string::npos);
    EXPECT_EQ(json.find("wrong"), std::string::npos);
    EXPECT_EQ(port.StatusText().find("wrong"), std::string::npos) << port.StatusText();
}

TEST_F(ProxyPoolSessionTest, EveryPairOfEngineAndProxyKeepsItsPause) {
    const TinyProxy p1({}, {}, "p1"), p2({}, {}, "p2"), p3({}, {}, "p3");
    constexpr auto kPause = 300ms;
    Use(List({p1.Url(), p2.Url(), p3.Url()}), kPause, 4);
    SearchRequest request;
    session->RunSearch({"a", "b", "c", "d", "e", "f", "g", "h", "i"}, request);

    // The engine pages each pair saw, in order of arrival.
    std::map<std::pair<std::string, std::string>,
             std::vector<std::chrono::steady_clock::time_point>>
        pairs;
    for (const SeenRequest& seen : server.Requests()) {
        if (seen.path == "/serp" || seen.path == "/serp2") {
            pairs[{seen.path, ViaName(seen)}].push_back(seen.at);
        }
    }
    EXPECT_EQ(pairs.size(), 6u) << "each engine asked through each proxy";
    for (const auto& [pair, times] : pairs) {
        for (size_t k = 1; k < times.size(); ++k) {
            EXPECT_GE(times[k] - times[k - 1], kPause * 3 / 4 - 5ms)
                << pair.first << " through " << pair.second;
        }
    }
}

TEST_F(ProxyPoolSessionTest, AnEngineThatBlocksProxiesOneByOneKeepsAnsweringThroughTheOthers) {
    const TinyProxy p1({}, {}, "p1"), p2({}, {}, "p2"), p3({}, {}, "p3");
    // The engine lets p1 ask once and p2 twice before it blocks them; p3 it never blocks.
    std::mutex mutex;
    std::map<std::string, int> asked;
    const std::map<std::string, int> allowed = {{"p1", 1}, {"p2", 2}, {"p3", 100}};
    const std::string page = "<a href=\"" + server.Url("/ok") + "\">o</a>";
    server.Get("/serp2", [&](const httplib::Request& request, httplib::Response& response) {
        const std::string via = request.get_header_value("Via");
        const std::string name = via.substr(via.find(' ') + 1, via.find(" (") - via.find(' ') - 1);
        const std::lock_guard lock(mutex);
        if (++asked[name] > allowed.at(name)) {
            response.status = 403;
            response.set_content("go away", "text/html");
        } else {
            response.set_content(page, "text/html");
        }
    });
    WriteLines(paths.EngineListPath(), {"Other," + server.Url("/serp2") + "?q=,@"});
    Use(List({p1.Url(), p2.Url(), p3.Url()}));
    SearchRequest request;
    session->RunSearch({"a", "b", "c", "d", "e", "f", "g", "h"}, request);

    std::map<std::string, int> blocked;
    int answered = 0;
    for (const EngineOutcome& outcome : session->LastRun().Outcomes()) {
        EXPECT_NE(outcome.Verdict, EngineVerdict::Suspended) << outcome.Phrase;
        if (outcome.Verdict == EngineVerdict::Blocked) {
            ++blocked[outcome.Proxy];
        } else if (outcome.Verdict == EngineVerdict::Answered) {
            ++answered;
        }
    }
    EXPECT_EQ(blocked, (std::map<std::string, int>{{p1.Url(), 1}, {p2.Url(), 1}}));
    EXPECT_EQ(answered, 6);
    // A proxy the engine blocked is not asked through again while its cool-down runs.
    EXPECT_EQ(asked["p1"], 2);
    EXPECT_EQ(asked["p2"], 3);
    EXPECT_EQ(session->Rows().Count(), 1u);
}

TEST_F(ProxyPoolSessionTest, WithEveryProxySetAsideTheEnginesFailWithNoProxyLeft) {
    const std::string first = Refusing();
    const std::string second = "http://" + kUnresolvableHost + ":3128";
    Use(List({first, second}));
    SearchAndVerify({"owl", "fox"});
    EXPECT_TRUE(session->Rows().Empty());
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_EQ(port.StatusText(),
              "Completed Search - 2 of 2 engines failed: Local (no proxy left), Other (no proxy "
              "left); 2 proxies set aside: " +
                  first + " (proxy refused the connection), " + second + " (cannot resolve proxy)");
    for (const EngineOutcome& outcome : session->LastRun().Outcomes()) {
        EXPECT_EQ(outcome.Verdict, EngineVerdict::Failed);
        EXPECT_EQ(outcome.Reason, "no proxy left");
        EXPECT_EQ(outcome.Proxy, "");
    }
}

} // namespace
} // namespace vestrel::test
