// Engines asked side by side, each at its own pace, and an engine that blocks left alone for a
// cool-down: against the loopback server, with real waits kept short.
#include "search/run/engine_pace.h"
#include "search/search_run_fixture.h"

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <map>

namespace vestrel::test {
namespace {

using namespace std::chrono_literals;
using Clock = EnginePace::Clock;

TEST(EnginePace, ThePauseVariesByAQuarterEitherWay) {
    EnginePace pace(1000ms, 60s);
    const auto start = Clock::now();
    EXPECT_LE(pace.DueAt("New"), start); // an engine never asked may be asked at once
    Clock::duration least = 1h;
    Clock::duration most{};
    for (int k = 0; k < 400; ++k) {
        pace.Asked("E", start);
        const auto wait = pace.DueAt("E") - start;
        least = std::min(least, wait);
        most = std::max(most, wait);
    }
    EXPECT_GE(least, 750ms);
    EXPECT_LE(most, 1250ms);
    // Not a clock's tick: the waits spread over most of the range.
    EXPECT_GT(most - least, 300ms);
}

TEST(EnginePace, ACoolDownDoublesEachTimeTheEngineBlocksAgain) {
    EnginePace pace(0ms, 10min);
    const auto now = Clock::now();
    EXPECT_FALSE(pace.SuspendedAt("E", now));
    pace.Blocked("E", "HTTP 429", now);
    auto suspension = pace.SuspendedAt("E", now);
    ASSERT_TRUE(suspension);
    EXPECT_EQ(suspension->Until, now + 10min);
    EXPECT_EQ(suspension->Reason, "HTTP 429");
    EXPECT_EQ(pace.SuspendedCount(now), 1u);
    EXPECT_FALSE(pace.SuspendedAt("E", now + 10min)); // over once its time has come
    EXPECT_EQ(pace.SuspendedCount(now + 10min), 0u);

    const auto later = now + 11min;
    pace.Blocked("E", "CAPTCHA page", later);
    suspension = pace.SuspendedAt("E", later);
    ASSERT_TRUE(suspension);
    EXPECT_EQ(suspension->Until, later + 20min);
    EXPECT_EQ(suspension->Reason, "CAPTCHA page");
    EXPECT_LE(pace.DueAt("E"), later + 20min);
    EXPECT_GE(pace.DueAt("E"), later + 20min);
    EXPECT_FALSE(pace.SuspendedAt("Other", later));
}

// A journal keeps a suspension's end in wall seconds; the run that goes on must name the same
// second again, or its report differs from the cut run's by one.
TEST(EnginePace, AWallSecondComesBackFromItsSteadyMoment) {
    const std::int64_t now = WallSeconds(EnginePace::Clock::now());
    for (const std::int64_t seconds : {now - 30, now, now + 1, now + 900, now + 86400}) {
        for (int k = 0; k < 200; ++k) {
            ASSERT_EQ(WallSeconds(SteadyMoment(seconds)), seconds);
        }
    }
}

// A block restored from the journal counts for the next cool-down as one that happened here.
TEST(EnginePace, ARestoredBlockSuspendsAndCountsForTheNextCoolDown) {
    EnginePace pace(std::chrono::milliseconds(0), std::chrono::minutes(15));
    const auto now = EnginePace::Clock::now();
    pace.RestoreBlock("Bing", "HTTP 403", now + std::chrono::minutes(10));
    ASSERT_TRUE(pace.SuspendedAt("Bing", now));
    EXPECT_EQ(pace.SuspendedAt("Bing", now)->Reason, "HTTP 403");
    EXPECT_FALSE(pace.SuspendedAt("Bing", now + std::chrono::minutes(11)));
    const auto later = now + std::chrono::minutes(11);
    pace.Blocked("Bing", "HTTP 429", later);
    EXPECT_TRUE(pace.SuspendedAt("Bing", later + std::chrono::minutes(29)));
    EXPECT_FALSE(pace.SuspendedAt("Bing", later + std::chrono::minutes(31)));
}

TEST(EnginePace, ACoolDownNeverGrowsPastADay) {
    EnginePace pace(0ms, 15min);
    const auto now = Clock::now();
    for (int k = 0; k < 40; ++k) {
        pace.Blocked("E", "HTTP 403", now);
    }
    EXPECT_EQ(pace.SuspendedAt("E", now)->Until, now + 24h);
}

class PacedSearchTest : public SearchRunTest {
protected:
    PacedSearchTest() {
        WriteExclusions({});
        for (const std::string name : {"a", "b", "c"}) {
            // Each engine's page lists two links of its own.
            server.Get("/serp-" + name, TestServer::Text(Page(
                                            {Quoted("/" + name + "1"), Quoted("/" + name + "2")})));
            server.Get("/" + name + "1", TestServer::Text("one"));
            server.Get("/" + name + "2", TestServer::Text("two"));
        }
        WriteEngines(
            {EngineLine("A", "/serp-a"), EngineLine("B", "/serp-b"), EngineLine("C", "/serp-c")});
    }

    void Settle(int parallel, std::chrono::milliseconds pause,
                std::chrono::milliseconds coolDown = 15min) {
        RunSettings settings = session->Settings();
        settings.ParallelRequests = parallel;
        settings.PerHost = parallel;
        settings.EnginePause = pause;
        settings.CoolDown = coolDown;
        session->Apply(settings);
    }

    void SearchPhrases(const std::string& lines) {
        SearchRequest request;
        request.MultiMode = true;
        request.PhraseFile = WriteFile("phrases.txt", lines);
        session->RunSearch(request);
    }

    // When the server saw each engine's result pages, by the page's path.
    std::map<std::string, std::vector<Clock::time_point>> PageTimes() const {
        std::map<std::string, std::vector<Clock::time_point>> times;
        for (const SeenRequest& request : server.Requests()) {
            if (request.method == "GET" && request.path.starts_with("/serp")) {
                times[request.path].push_back(request.at);
            }
        }
        return times;
    }

    std::vector<ResultRow> Rows() const { return session->Rows().Rows(); }
};

TEST_F(PacedSearchTest, TheRowsAreThoseOfAOneAtATimeRunAtAnyPaceAndConcurrency) {
    SearchPhrases("one\r\ntwo\r\nthree\r\n");
    const std::vector<ResultRow> oneAtATime = Rows();
    ASSERT_EQ(oneAtATime.size(), 6u);
    EXPECT_EQ(oneAtATime[0].Url, server.Url("/a1"));
    EXPECT_EQ(oneAtATime[5].Url, server.Url("/c2"));

    struct Case {
        int parallel;
        std::chrono::milliseconds pause;
    };
    for (const Case c : {Case{8, 0ms}, Case{16, 150ms}, Case{2, 50ms}}) {
        SCOPED_TRACE(c.parallel);
        Settle(c.parallel, c.pause);
        SearchPhrases("one\r\ntwo\r\nthree\r\n");
        EXPECT_EQ(Rows(), oneAtATime);
        EXPECT_EQ(port.StatusText(), "Completed Search");
    }
}

TEST_F(PacedSearchTest, EachEngineWaitsItsPauseAndTheEnginesAreAskedSideBySide) {
    // Each page takes 300 ms to come: one engine after another, B would be asked only after A's
    // page came.
    for (const std::string name : {"a", "b", "c"}) {
        server.Get("/serp-" + name, server.SlowBody(300ms, Page({Quoted("/" + name + "1"),
                                                                 Quoted("/" + name + "2")})));
    }
    Settle(8, 400ms);
    SearchPhrases("one\r\ntwo\r\nthree\r\n");
    const auto times = PageTimes();
    ASSERT_EQ(times.size(), 3u);
    for (const auto& [page, seen] : times) {
        SCOPED_TRACE(page);
        ASSERT_EQ(seen.size(), 3u);
        // The pause runs from the end of the last query: 300 ms of answer, then at least
        // three quarters of 400 ms.
        for (size_t k = 1; k < seen.size(); ++k) {
            EXPECT_GE(seen[k] - seen[k - 1], 300ms + 300ms);
        }
    }
    // The first phrase's pages were all asked before any of them had come.
    const auto first =
        std::min({times.at("/serp-a")[0], times.at("/serp-b")[0], times.at("/serp-c")[0]});
    const auto last =
        std::max({times.at("/serp-a")[0], times.at("/serp-b")[0], times.at("/serp-c")[0]});
    EXPECT_LT(last - first, 300ms);
    EXPECT_EQ(Rows().size(), 6u);
}

TEST_F(PacedSearchTest, ASinglePhraseNeverWaits) {
    Settle(8, 60s);
    SearchRequest request;
    request.Keywords = "fox";
    const auto start = Clock::now();
    session->RunSearch(request);
    // A wait of the pause would hold the run for a minute.
    EXPECT_LT(Clock::now() - start, 30s);
    EXPECT_EQ(Rows().size(), 6u);
}

TEST_F(PacedSearchTest, StopEndsAPauseAtOnce) {
    Settle(8, 60s);
    Clock::time_point firstPhraseDone{};
    Clock::time_point pressed{};
    // A fifth of a second into the minute the engines' pause holds the second phrase back.
    port.When(
        [&](const PortCall& c) {
            if (c.kind != PortCall::ProcessMessages || session->Rows().Count() < 6) {
                return false;
            }
            if (firstPhraseDone == Clock::time_point{}) {
                firstPhraseDone = Clock::now();
            }
            return Clock::now() - firstPhraseDone > 200ms;
        },
        [&] {
            pressed = Clock::now();
            session->RequestStop();
        });
    SearchPhrases("one\r\ntwo\r\n");
    ASSERT_NE(pressed, Clock::time_point{});
    EXPECT_LT(Clock::now() - pressed, 1s);
    EXPECT_EQ(Rows().size(), 6u);
    EXPECT_EQ(PageTimes().at("/serp-a").size(), 1u);
    EXPECT_EQ(session->LastRun().Outcomes().size(), 3u);
}

TEST_F(PacedSearchTest, ABlockingEngineIsSuspendedAndItsPageAddsNoRow) {
    // A challenge page with a link of its own: the link is no result.
    server.Get("/serp-b", TestServer::Text("<html><body><div class=\"g-recaptcha\"></div>"
                                           "<a href=\"" +
                                           server.Url("/help") + "\">help</a></body></html>"));
    SearchPhrases("one\r\ntwo\r\nthree\r\n");
    const auto times = PageTimes();
    EXPECT_EQ(times.at("/serp-b").size(), 1u); // asked once, then left alone
    EXPECT_EQ(times.at("/serp-a").size(), 3u);
    for (const ResultRow& row : Rows()) {
        EXPECT_NE(row.Caption, "B") << row.Url;
    }
    EXPECT_EQ(Rows().size(), 4u);
    const std::vector<EngineOutcome>& outcomes = session->LastRun().Outcomes();
    ASSERT_EQ(outcomes.size(), 9u);
    EXPECT_EQ(outcomes[1].Verdict, EngineVerdict::Blocked);
    EXPECT_EQ(outcomes[1].Rows, 0u);
    EXPECT_EQ(outcomes[1].Links, 1u);
    for (const size_t k : {4u, 7u}) {
        EXPECT_EQ(outcomes[k].Engine, "B");
        EXPECT_EQ(outcomes[k].Verdict, EngineVerdict::Suspended);
        EXPECT_EQ(outcomes[k].Reason, "CAPTCHA page");
        EXPECT_EQ(outcomes[k].SuspendedUntil, outcomes[1].SuspendedUntil);
    }
    // About fifteen minutes from now.
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    EXPECT_NEAR(double(outcomes[1].SuspendedUntil - now), 15 * 60, 5);
    EXPECT_EQ(port.StatusText(), "Completed Search - 1 of 3 engines suspended: B (CAPTCHA page)");
    EXPECT_EQ(session->LastRun().EngineSummaries(),
              (std::vector<std::string>{
                  "A: 3 pages answered, 0 blocked, 0 failed, 0 suspended; 2 rows",
                  "B: 0 pages answered, 1 blocked, 0 failed, 2 suspended; 0 rows",
                  "C: 3 pages answered, 0 blocked, 0 failed, 0 suspended; 2 rows"}));
    EXPECT_TRUE(session->LastRun().AnyEngineFailed());
}

TEST_F(PacedSearchTest, AnEngineIsAskedAgainOnceItsCoolDownHasPassed) {
    server.Get("/serp-b", TestServer::Text("", 429));
    session->Net().Retries.MaxRetries = 0;
    // A cool-down that is over before the next phrase.
    Settle(8, 0ms, 0ms);
    SearchPhrases("one\r\ntwo\r\nthree\r\n");
    EXPECT_EQ(PageTimes().at("/serp-b").size(), 3u);
    for (const EngineOutcome& outcome : session->LastRun().Outcomes()) {
        EXPECT_NE(outcome.Verdict, EngineVerdict::Suspended);
    }
    EXPECT_EQ(port.StatusText(), "Completed Search - 1 of 3 engines failed: B (HTTP 429)");
}

} // namespace
} // namespace vestrel::test
