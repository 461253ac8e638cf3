// What each engine of a search came to: the end-of-search status text and the run report's
// rows, for engines that answer, refuse, block, fail or never end.
#include "search/harvest/blocked_page.h"
#include "search/run/run_report.h"
#include "search/search_run_fixture.h"
#include "support/unresolvable_host.h"
#include "web/failure_words.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>

namespace vestrel::test {
namespace {

using namespace std::chrono_literals;

// Shared by the table test and the single tests below: each sets up one or two engines beside the
// "/good" route, runs a search and reads the outcomes back. The good page lists /hit1 and /hit2,
// and a probe that answers lists /hit1 too, so the row counts also show which engine got a shared
// address first.
class EngineOutcomeTest : public SearchRunTest {
protected:
    EngineOutcomeTest() {
        // Real waits, a hundredth as long: 1 s and 4 s become 10 and 40 ms.
        session->Net().Retries.TimeScale = 0.01;
        server.Get("/good", TestServer::Text(Page({Quoted("/hit1"), Quoted("/hit2")})));
        server.Get("/hit1", TestServer::Text("one"));
        server.Get("/hit2", TestServer::Text("two"));
        WriteExclusions({});
    }

    // The outcome of the engine with `title`; fails the test when there is none.
    EngineOutcome OutcomeOf(const std::string& title) const {
        // Gives the first match in run order. A run over several phrases has one outcome per
        // engine and phrase, so the test with two phrases reads its outcomes and lines by index
        // instead.
        for (const EngineOutcome& outcome : session->LastRun().Outcomes()) {
            if (outcome.Engine == title) {
                return outcome;
            }
        }
        // ADD_FAILURE marks the test failed without leaving the function, which the fatal macros
        // cannot do here because they need a void return. The caller goes on with a default
        // outcome.
        ADD_FAILURE() << "no outcome for " << title;
        return {};
    }

public:
    // Answers `times` times with `status` (and Retry-After when given), then the good page.
    TestServer::Handler RefuseThenAnswer(int times, int status, std::string retryAfter = {}) {
        // The handler is called long after this function has returned, so it copies its settings.
        // The count it captures through `this` belongs to the fixture: two such handlers in one
        // test would use up each other's refusals.
        return [this, times, status, retryAfter](const httplib::Request&,
                                                 httplib::Response& response) {
            // The count is compared before it is raised: with `times` 2, the requests that see 0
            // and 1 are refused, and the one that sees 2 gets the page.
            if (refusals_++ < times) {
                response.status = status;
                if (!retryAfter.empty()) {
                    response.set_header("Retry-After", retryAfter);
                }
                response.set_content("come back later", "text/html");
                return;
            }
            response.set_content(Page({Quoted("/hit1")}), "text/html");
        };
    }

private:
    // Atomic because httplib calls handlers on its own threads, not on the test's. GoogleTest
    // builds a new fixture for each test, so the count starts at 0 every time.
    std::atomic<int> refusals_ = 0;
};

struct OutcomeCase {
    // Becomes the end of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    // Sets the engine "Probe" up: its route on the server (or none) and its engine line.
    std::function<std::string(EngineOutcomeTest&, TestServer&)> setUp;
    EngineVerdict verdict;
    std::string reason;
    // 0 when no HTTP answer came at all, as with a refused connection.
    int status;
    // Counts the repeats, not the requests: three requests in all are 2 retries.
    int retries;
    // The rows the probe itself adds. It must stay between 0 and 2, as the test takes it from the
    // good engine's two links.
    std::size_t rows;
    std::string statusText;
};

// Takes the running server and session from the fixture and the case from WithParamInterface;
// TestWithParam would bring in a second ::testing::Test base.
class EngineOutcomeTableTest : public EngineOutcomeTest,
                               public ::testing::WithParamInterface<OutcomeCase> {};

// The title must stay "Probe", because the table test looks its outcome up under that name.
std::string ServedLine(TestServer& server, const std::string& path) {
    return "Probe," + server.Url(path) + "?q=,@";
}

TEST_P(EngineOutcomeTableTest, StatusTextAndReportRow) {
    const OutcomeCase& c = GetParam();
    // Runs before the engine list is written, since it both registers the probe's route and
    // returns the line that leads to it.
    const std::string probeLine = c.setUp(*this, server);
    WriteEngines({probeLine, EngineLine("Good", "/good")});
    Go("red fox");

    EXPECT_EQ(port.StatusText(), c.statusText);
    ASSERT_EQ(session->LastRun().Outcomes().size(), 2u);
    const EngineOutcome probe = OutcomeOf("Probe");
    EXPECT_EQ(probe.Phrase, "red fox");
    EXPECT_EQ(probe.Verdict, c.verdict) << VerdictWords(probe.Verdict) << " " << probe.Reason;
    EXPECT_EQ(probe.Reason, c.reason);
    EXPECT_EQ(probe.Status, c.status);
    EXPECT_EQ(probe.Retries, c.retries);
    EXPECT_EQ(probe.Rows, c.rows);
    // The engine beside it is untouched by what the first one did.
    const EngineOutcome good = OutcomeOf("Good");
    EXPECT_EQ(good.Verdict, EngineVerdict::Answered);
    EXPECT_EQ(good.Status, 200);
    EXPECT_EQ(good.Links, 2u);
    // Both engines list /hit1, and an address makes one row only. A probe that answered has taken
    // it, which leaves the good engine 2 - 1 = 1 row; a probe that failed leaves it both.
    EXPECT_EQ(good.Rows, 2u - c.rows);
    EXPECT_EQ(CacheFileCount(), 0u);
}

// Served with status 200 in the table, so only the page's content can make the engine count as
// blocked.
const char* const kCaptchaPage =
    "<html><body><form action=\"/sorry\"><div class=\"g-recaptcha\" data-sitekey=\"k\"></div>"
    "</form></body></html>";

// Each case sets itself up through a function because these values are built before any test runs,
// when no fixture or server exists to give an address.
INSTANTIATE_TEST_SUITE_P(
    Engines, EngineOutcomeTableTest,
    ::testing::Values(
        OutcomeCase{"RefusedPort",
                    [](EngineOutcomeTest&, TestServer&) {
                        return "Probe,http://127.0.0.1:" + std::to_string(ClosedPort()) + "/?q=,@";
                    },
                    EngineVerdict::Failed, "connection refused", 0, 0, 0,
                    "Completed Search - 1 of 2 engines failed: Probe (connection refused)"},
        OutcomeCase{"UnresolvableHost",
                    [](EngineOutcomeTest&, TestServer&) {
                        return "Probe,http://" + kUnresolvableHost + "/?q=,@";
                    },
                    EngineVerdict::Failed, "cannot resolve host", 0, 0, 0,
                    "Completed Search - 1 of 2 engines failed: Probe (cannot resolve host)"},
        OutcomeCase{"TooManyRequestsThenGood",
                    [](EngineOutcomeTest& t, TestServer& s) {
                        // One refusal and one repeat: the verdict is that of the last answer, and
                        // the earlier 429 shows only as 1 retry.
                        s.Get("/probe", t.RefuseThenAnswer(1, 429, "1"));
                        return ServedLine(s, "/probe");
                    },
                    EngineVerdict::Answered, "", 200, 1, 1, "Completed Search"},
        OutcomeCase{"TooManyRequestsThreeTimes",
                    [](EngineOutcomeTest& t, TestServer& s) {
                        // Three refusals are just used up by the first request and its two
                        // repeats. A fourth request would get the good page, so the blocked
                        // verdict also proves that the asking stops after two retries.
                        s.Get("/probe", t.RefuseThenAnswer(3, 429));
                        return ServedLine(s, "/probe");
                    },
                    EngineVerdict::Blocked, "HTTP 429", 429, 2, 0,
                    "Completed Search - 1 of 2 engines failed: Probe (HTTP 429)"},
        OutcomeCase{"Unavailable",
                    [](EngineOutcomeTest& t, TestServer& s) {
                        // Far more refusals than there are requests, so this engine never gets to
                        // the good page.
                        s.Get("/probe", t.RefuseThenAnswer(100, 503));
                        return ServedLine(s, "/probe");
                    },
                    EngineVerdict::Blocked, "HTTP 503", 503, 2, 0,
                    "Completed Search - 1 of 2 engines failed: Probe (HTTP 503)"},
        OutcomeCase{"Forbidden",
                    [](EngineOutcomeTest&, TestServer& s) {
                        // Unlike 429 and 503, a 403 is not asked again: the case expects 0
                        // retries.
                        s.Get("/probe", TestServer::Text("no", 403));
                        return ServedLine(s, "/probe");
                    },
                    EngineVerdict::Blocked, "HTTP 403", 403, 0, 0,
                    "Completed Search - 1 of 2 engines failed: Probe (HTTP 403)"},
        OutcomeCase{"CaptchaPage",
                    [](EngineOutcomeTest&, TestServer& s) {
                        s.Get("/probe", TestServer::Text(kCaptchaPage));
                        return ServedLine(s, "/probe");
                    },
                    EngineVerdict::Blocked, "CAPTCHA page", 200, 0, 0,
                    "Completed Search - 1 of 2 engines failed: Probe (CAPTCHA page)"},
        OutcomeCase{"EmptyPage",
                    [](EngineOutcomeTest&, TestServer& s) {
                        // An empty page with status 200 is a failure and not a block, as it holds
                        // no marker.
                        s.Get("/probe", TestServer::Text(""));
                        return ServedLine(s, "/probe");
                    },
                    EngineVerdict::Failed, "page with no links", 200, 0, 0,
                    "Completed Search - 1 of 2 engines failed: Probe (page with no links)"},
        OutcomeCase{"GoodPage",
                    [](EngineOutcomeTest&, TestServer& s) {
                        s.Get("/probe",
                              TestServer::Text("<a href=\"" + s.Url("/hit1") + "\">x</a>"));
                        return ServedLine(s, "/probe");
                    },
                    EngineVerdict::Answered, "", 200, 0, 1, "Completed Search"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EngineOutcomeTest, AnUntrustedCertificateIsNamed) {
    // A second server beside the fixture's plain one, with a certificate the client has no reason
    // to trust. The good engine stays on the plain server, so just one of the two fails.
    TestServer tls(TestServer::Https);
    tls.Get("/probe", TestServer::Text(Page({Quoted("/hit1")})));
    WriteEngines({"Probe," + tls.Url("/probe") + "?q=,@", EngineLine("Good", "/good")});
    Go();
    EXPECT_EQ(OutcomeOf("Probe").Reason, "TLS certificate not trusted");
    EXPECT_EQ(port.StatusText(),
              "Completed Search - 1 of 2 engines failed: Probe (TLS certificate not trusted)");
}

// Markers are looked for in the page's first kBlockScanBytes only, in whatever pieces the page
// arrives: one that ends right at the bound blocks the engine, one that begins past it does not.
TEST_F(EngineOutcomeTest, OnlyThePagesStartIsSearchedForMarkers) {
    const std::string marker = "Verify You Are Human";
    const std::string links = Page({Quoted("/hit1")});
    // Links, spaces and marker add up to exactly kBlockScanBytes, so the marker's last byte is the
    // last one searched. The subtraction is unsigned: the bound must be larger than the links and
    // the marker together, or the padding length wraps round.
    server.Get("/inside",
               TestServer::Text(links +
                                std::string(kBlockScanBytes - links.size() - marker.size(), ' ') +
                                marker));
    // Here the links and spaces alone fill the bound, and the marker's first byte is the first one
    // not searched.
    server.Get("/past",
               TestServer::Text(links + std::string(kBlockScanBytes - links.size(), ' ') + marker));
    WriteEngines({EngineLine("Inside", "/inside"), EngineLine("Past", "/past")});
    Go();
    EXPECT_EQ(OutcomeOf("Inside").Verdict, EngineVerdict::Blocked);
    EXPECT_EQ(OutcomeOf("Inside").Reason, "automated-traffic page");
    EXPECT_EQ(OutcomeOf("Past").Verdict, EngineVerdict::Answered);
    // Both pages list the same /hit1, so this row also shows that the blocked page's link was not
    // taken.
    EXPECT_EQ(OutcomeOf("Past").Rows, 1u);
}

TEST_F(EngineOutcomeTest, EveryRetryWaitShowsInTheStatusLine) {
    // Two refusals, then the page: the third request is answered, and both waits come before it.
    server.Get("/probe", RefuseThenAnswer(2, 503));
    WriteEngines({ServedLine(server, "/probe")});
    Go();
    const std::string host = "127.0.0.1";
    std::vector<std::string> waits;
    for (const std::string& text : port.StatusTexts()) {
        if (text.starts_with(host + " answered")) {
            waits.push_back(text);
        }
    }
    // The texts name the full waits of 1 s and 4 s, although the fixture's time scale cuts the
    // real ones to 10 and 40 ms.
    EXPECT_EQ(waits, (std::vector<std::string>{
                         host + " answered HTTP 503 - asking again in 1 s (1 of 2)",
                         host + " answered HTTP 503 - asking again in 4 s (2 of 2)"}));
    EXPECT_EQ(port.StatusText(), "Completed Search");
}

TEST_F(EngineOutcomeTest, StopDuringARetryWaitEndsTheRun) {
    // Thirty seconds asked for, unscaled: only Stop can end the wait in time.
    session->Net().Retries.TimeScale = 1.0;
    server.Get("/probe", RefuseThenAnswer(100, 429, "30"));
    WriteEngines({ServedLine(server, "/probe"), EngineLine("Good", "/good")});
    // Set before Go(), which returns only when the run has ended; the stop has to come from within
    // the run, once the status line tells of the wait.
    port.OnPumpAfterStatus("127.0.0.1 answered HTTP 429", [&] { session->RequestStop(); });
    const auto start = std::chrono::steady_clock::now();
    Go();
    // The limit lies below the 30 s asked for, so a wait that ran its full length would fail here.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 20s); // it ends, not how fast
    // One request in all: the probe was not asked again after the stop, and the good engine was
    // not asked at all.
    EXPECT_EQ(Requested("GET"), std::vector<std::string>{"/probe"});
    // The good engine was never started and so has no outcome, not even a stopped one.
    ASSERT_EQ(session->LastRun().Outcomes().size(), 1u);
    EXPECT_EQ(OutcomeOf("Probe").Verdict, EngineVerdict::Stopped);
    // A stopped engine is not counted among the failed ones.
    EXPECT_EQ(port.StatusText(), "Completed Search");
    EXPECT_TRUE(session->Rows().Rows().empty());
}

TEST_F(EngineOutcomeTest, AnEndlessPageIsCutByTheTimeLimitAndTheRunGoesOn) {
    session->Net().Downloads.Time = 400ms;
    server.Get("/endless", server.Stream(0, 2ms));
    WriteEngines({EngineLine("Endless", "/endless"), EngineLine("Good", "/good")});
    const auto start = std::chrono::steady_clock::now();
    Go();
    // A wide margin over the 400 ms limit, so a slow machine does not fail the test; it only has
    // to end.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 60s);
    const EngineOutcome endless = OutcomeOf("Endless");
    EXPECT_EQ(endless.Verdict, EngineVerdict::Failed);
    EXPECT_EQ(endless.Reason, "took longer than 400 ms");
    // Both links become rows, so the cut page before it took neither.
    EXPECT_EQ(OutcomeOf("Good").Rows, 2u);
    EXPECT_EQ(RowUrls(), Urls({"/hit1", "/hit2"}));
    EXPECT_EQ(port.StatusText(),
              "Completed Search - 1 of 2 engines failed: Endless (took longer than 400 ms)");
    EXPECT_EQ(CacheFileCount(), 0u);
}

TEST_F(EngineOutcomeTest, AHugePageIsCutByTheSizeLimitAndTheRunGoesOn) {
    // 4 * 1024 * 1024 bytes is what the reason below words as "4 MB"; the page offered is fifty
    // times that size.
    session->Net().Downloads.PageBytes = 4 * 1024 * 1024;
    server.Get("/huge", server.Stream(200ull * 1024 * 1024));
    WriteEngines({EngineLine("Huge", "/huge"), EngineLine("Good", "/good")});
    Go();
    const EngineOutcome huge = OutcomeOf("Huge");
    EXPECT_EQ(huge.Verdict, EngineVerdict::Failed);
    EXPECT_EQ(huge.Reason, "larger than 4 MB");
    // The count of bytes read stays within the limit even for the page that was cut.
    EXPECT_LE(huge.PageBytes, session->Net().Downloads.PageBytes);
    EXPECT_EQ(huge.Links, 0u); // nothing of it was harvested
    EXPECT_EQ(RowUrls(), Urls({"/hit1", "/hit2"}));
    EXPECT_EQ(port.StatusText(),
              "Completed Search - 1 of 2 engines failed: Huge (larger than 4 MB)");
    EXPECT_EQ(CacheFileCount(), 0u);
}

TEST_F(EngineOutcomeTest, AnEngineIsNamedOnceOverEveryPhrase) {
    server.Get("/probe", TestServer::Text("", 403));
    WriteEngines({ServedLine(server, "/probe"), EngineLine("Good", "/good")});
    const std::string phrases = WriteFile("phrases.txt", "one\r\ntwo\r\n");
    SearchRequest inputs;
    inputs.MultiMode = true;
    inputs.PhraseFile = phrases;
    session->RunSearch(inputs);
    // Two engines times two phrases: the suspended engine still gets an outcome for the phrase it
    // was not asked.
    EXPECT_EQ(session->LastRun().Outcomes().size(), 4u);
    // Blocked on the first phrase, the engine is left alone for the second.
    EXPECT_EQ(port.StatusText(), "Completed Search - 1 of 2 engines suspended: Probe (HTTP 403)");
    const std::vector<std::string> pages = Requested("GET");
    // The single request is the one for phrase "one"; the suspension kept the second from being
    // sent.
    EXPECT_EQ(std::count(pages.begin(), pages.end(), "/probe"), 1);
    const std::vector<std::string> lines = session->LastRun().Lines();
    // Fatal, because the checks below index into the lines, which run phrase by phrase with the
    // engines in their listed order.
    ASSERT_EQ(lines.size(), 4u);
    // Only the start is compared, as the time that follows differs from run to run.
    EXPECT_TRUE(lines[0].starts_with("Probe, \"one\": blocked - HTTP 403; not asked again before "))
        << lines[0];
    EXPECT_TRUE(
        lines[2].starts_with("Probe, \"two\": suspended - HTTP 403; not asked again before "))
        << lines[2];
    // The good page's two links became rows under phrase "one", so for "two" it still has 2 links
    // but adds 0 rows. The size is taken from the outcome at the same index, so the test needs no
    // fixed figure.
    EXPECT_EQ(lines[3], "Good, \"two\": answered - HTTP 200, " +
                            SizeWords(session->LastRun().Outcomes()[3].PageBytes) +
                            ", 2 links, 0 rows");
}

// Every marker of the table, alone in a page of status 200, makes the engine blocked; the same
// text in the phrase alone does not.
class BlockMarkerTest : public ::testing::TestWithParam<BlockMarker> {};

TEST_P(BlockMarkerTest, APageCarryingItIsAChallenge) {
    const BlockMarker& marker = GetParam();
    // The phrase "red fox" given below is not part of the marker, so the marker cannot pass for a
    // repeat of the query.
    const std::string page =
        "<html><body><p>Hello</p><div>" + std::string(marker.Text) + "</div></body></html>";
    EXPECT_EQ(BlockedPageReason(page, "red fox"), marker.Reason);
    // Letter case plays no part.
    std::string upper(marker.Text);
    for (char& c : upper) {
        // The cast matters: toupper is undefined for a negative value, which a plain char above
        // 127 can be.
        c = char(std::toupper(static_cast<unsigned char>(c)));
    }
    EXPECT_EQ(BlockedPageReason("<p>" + upper + "</p>", "red fox"), marker.Reason);
    // A page that repeats the query it was asked is no challenge.
    EXPECT_EQ(BlockedPageReason(page, std::string(marker.Text)), "");
}

// The cases come from the marker table itself, so a marker added there is tested without a change
// here.
INSTANTIATE_TEST_SUITE_P(Markers, BlockMarkerTest,
                         ::testing::ValuesIn(BlockMarkers().begin(), BlockMarkers().end()));

TEST(BlockedPageTest, AnOrdinaryResultPageIsNoChallenge) {
    // Everyday words such as "robots" and "traffic" must not block a page by themselves.
    EXPECT_EQ(BlockedPageReason("<html><a href=\"/a\">Robots and traffic</a></html>", "x"), "");
}

// A report row's figures and the words it shows for them.
struct WordsCase {
    EngineVerdict verdict;
    int status;
    std::uint64_t pageBytes;
    std::size_t links;
    std::size_t rows;
    std::string reason;
    int retries;
    std::string words;
};

class OutcomeWordsTest : public ::testing::TestWithParam<WordsCase> {};

TEST_P(OutcomeWordsTest, WhatTheReportRowSays) {
    const WordsCase& c = GetParam();
    EngineOutcome outcome;
    outcome.Engine = "E";
    outcome.Phrase = "p";
    outcome.Verdict = c.verdict;
    outcome.Status = c.status;
    outcome.PageBytes = c.pageBytes;
    outcome.Links = c.links;
    outcome.Rows = c.rows;
    outcome.Reason = c.reason;
    outcome.Retries = c.retries;
    EXPECT_EQ(OutcomeWords(outcome), c.words);
}

// The rows show how the words are chosen. Sizes: 12 * 1024 bytes read "12 KB", while 900 stay
// bytes. Retries: 2 repeats read "asked 3 times", the first request included. A reason that
// already names the status stands without the figures, while "CAPTCHA page" gets them in brackets.
// With status 0 the reason stands alone, even when 1.5 MB had been read before the time ran out.
INSTANTIATE_TEST_SUITE_P(
    Rows, OutcomeWordsTest,
    ::testing::Values(WordsCase{EngineVerdict::Answered, 200, 12 * 1024, 40, 12, "", 0,
                                "HTTP 200, 12 KB, 40 links, 12 rows"},
                      WordsCase{EngineVerdict::Blocked, 429, 0, 0, 0, "HTTP 429", 2,
                                "HTTP 429; asked 3 times"},
                      WordsCase{EngineVerdict::Blocked, 200, 900, 0, 0, "CAPTCHA page", 0,
                                "CAPTCHA page (HTTP 200, 900 bytes, 0 links, 0 rows)"},
                      WordsCase{EngineVerdict::Failed, 0, 0, 0, 0, "cannot resolve host", 0,
                                "cannot resolve host"},
                      WordsCase{EngineVerdict::Failed, 0, 3 * 1024 * 1024 / 2, 0, 0,
                                "took longer than 10 minutes", 0, "took longer than 10 minutes"}));

} // namespace
} // namespace vestrel::test
