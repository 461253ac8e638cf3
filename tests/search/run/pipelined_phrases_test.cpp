// The next phrases' result pages asked while this phrase's probes run: rows, details, the saved
// file, the report and the journal are those of a run one phrase at a time; each engine is still
// asked in phrase order at its pace; Stop and a blocking engine act as they would without it; an
// engine list edited meanwhile counts from the next phrase.
#include "documents/saved_search.h"
#include "search/search_run_fixture.h"
#include "support/serp_pages.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace vestrel::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const std::vector<std::string> kPhrases = {"alpha", "beta", "gamma", "delta"};

// The page with every absolute address moved onto `base`, under the phrase, so that no probe
// leaves this machine and each phrase lists links of its own beside the page's relative ones.
std::string OntoLoopback(const std::string& html, const std::string& base) {
    std::string out;
    out.reserve(html.size() * 2);
    for (size_t at = 0; at < html.size();) {
        const size_t skip = html.compare(at, 8, "https://") == 0  ? 8
                            : html.compare(at, 7, "http://") == 0 ? 7
                                                                  : 0;
        if (skip > 0) {
            out += base;
            at += skip;
        } else {
            out += html[at++];
        }
    }
    return out;
}

class PipelinedPhrasesTest : public SearchRunTest {
protected:
    PipelinedPhrasesTest() {
        std::vector<std::string> engines;
        int k = 0;
        for (const SerpPage& page : CapturedPages()) {
            const std::string path = "/serp" + std::to_string(k++);
            const std::string html = page.Html;
            server.Get(path,
                       [this, html](const httplib::Request& request, httplib::Response& response) {
                           const std::string phrase = request.get_param_value("q");
                           response.set_content(
                               OntoLoopback(html, server.Url("/x/" + phrase + "/")), "text/html");
                       });
            engines.push_back(EngineLine(page.Engine, path));
        }
        WriteEngines(engines);
        // Some links redirect, some to one address many links share, and the probes take a
        // few milliseconds each, so that they are still running when later pages come.
        server.Otherwise([this](const httplib::Request& request, httplib::Response& response) {
            const size_t h = std::hash<std::string>()(request.path);
            if (request.path.starts_with("/x/")) {
                server.Sleep(std::chrono::milliseconds(2 + h % 3));
            }
            if (h % 9 == 0 && !request.path.starts_with("/moved")) {
                response.status = 301;
                response.set_header("Location", "/moved" + request.path);
                return;
            }
            if (h % 13 == 1) {
                response.status = 302;
                response.set_header("Location", "/shared/" + std::to_string(h % 5));
                return;
            }
            response.set_content("page", "text/plain");
        });
        WriteExclusions({"excluded.example"});
    }

    void Settle(int parallel, int perHost, int ahead, std::chrono::milliseconds pause = 0ms,
                int pages = 2) {
        RunSettings settings = session->Settings();
        settings.ParallelRequests = parallel;
        settings.PerHost = perHost;
        settings.PhrasesAhead = ahead;
        settings.EnginePause = pause;
        settings.ResultPages = pages;
        session->Apply(settings);
    }

    // With `journal`, the run writes its journal there.
    void SearchPhrases(const std::vector<std::string>& phrases, const std::string& journal = {}) {
        std::string lines;
        for (const std::string& phrase : phrases) {
            lines += phrase + "\r\n";
        }
        SearchRequest request;
        request.MultiMode = true;
        request.PhraseFile = WriteFile("phrases.txt", lines);
        request.Journal.Path = journal;
        session->RunSearch(request);
    }

    // All a run leaves: rows with their details, the saved file, the report, the status and
    // the journal's bytes.
    struct Outcome {
        std::vector<ResultRow> rows;
        std::vector<std::optional<ResultDetails>> details;
        std::vector<std::string> saved;
        std::vector<EngineOutcome> report;
        std::string status;
        std::string journal;
        bool operator==(const Outcome&) const = default;
    };
    Outcome Left(const std::string& journal) const {
        SearchDocument document;
        document.Rows = session->Rows().Rows();
        return {session->Rows().Rows(),    session->Rows().AllDetails(),
                SearchFileLines(document), session->LastRun().Outcomes(),
                port.StatusText(),         ReadFileBytes(journal)};
    }

    // The position in the server's log of the first GET of a page for `phrase`.
    size_t FirstPageOf(const std::string& phrase) const {
        const std::vector<SeenRequest> seen = server.Requests();
        for (size_t k = 0; k < seen.size(); ++k) {
            if (seen[k].method == "GET" &&
                seen[k].target.find("q=" + phrase) != std::string::npos) {
                return k;
            }
        }
        return seen.size();
    }
    // The position of the last probe of a link of `phrase`'s own.
    size_t LastProbeOf(const std::string& phrase) const {
        const std::vector<SeenRequest> seen = server.Requests();
        size_t last = 0;
        for (size_t k = 0; k < seen.size(); ++k) {
            if (seen[k].method == "HEAD" && seen[k].path.starts_with("/x/" + phrase + "/")) {
                last = k;
            }
        }
        return last;
    }
};

TEST_F(PipelinedPhrasesTest, RowsDetailsFilesReportAndJournalAreThoseOfOnePhraseAtATime) {
    Settle(1, 1, 2);
    SearchPhrases(kPhrases, dir.File("one.journal"));
    const Outcome one = Left(dir.File("one.journal"));
    ASSERT_GT(one.rows.size(), 150u);
    ASSERT_GT(one.journal.size(), 1000u);
    // The second pages are plain pages without links: each engine says so.
    ASSERT_TRUE(one.status.starts_with("Completed Search")) << one.status;
    // One at a time, no page of a phrase is asked before the one before it is done.
    for (size_t p = 1; p < kPhrases.size(); ++p) {
        EXPECT_GT(FirstPageOf(kPhrases[p]), LastProbeOf(kPhrases[p - 1])) << kPhrases[p];
    }

    struct Case {
        int parallel;
        int perHost;
        int ahead;
    };
    for (const Case c : {Case{16, 16, 2}, Case{16, 4, 1}, Case{8, 2, 3}, Case{16, 16, 0}}) {
        SCOPED_TRACE(std::to_string(c.parallel) + " in flight, " + std::to_string(c.ahead) +
                     " phrases ahead");
        server.ClearRequests();
        Settle(c.parallel, c.perHost, c.ahead);
        const std::string journal =
            dir.File(std::to_string(c.parallel) + "-" + std::to_string(c.ahead) + ".journal");
        SearchPhrases(kPhrases, journal);
        EXPECT_EQ(Left(journal), one);
        EXPECT_EQ(CacheFileCount(), 0u);
        if (c.ahead > 0) {
            // The next phrase's pages were asked while this phrase's own links were probed.
            EXPECT_LT(FirstPageOf(kPhrases[1]), LastProbeOf(kPhrases[0]));
        }
    }
}

TEST_F(PipelinedPhrasesTest, EachEngineIsAskedInPhraseOrderAtItsPace) {
    // Many slow probes per phrase: the pages of the next phrases are due long before they end.
    server.Otherwise([this](const httplib::Request& request, httplib::Response& response) {
        server.Sleep(40ms);
        response.set_content(request.path, "text/plain");
    });
    Settle(16, 16, 3, 200ms, 1);
    SearchPhrases(kPhrases);
    std::map<std::string, std::vector<std::pair<Clock::time_point, std::string>>> pages;
    for (const SeenRequest& request : server.Requests()) {
        if (request.method == "GET" && request.path.starts_with("/serp")) {
            const size_t q = request.target.find("q=");
            ASSERT_NE(q, std::string::npos);
            const std::string phrase =
                request.target.substr(q + 2, request.target.find('&', q) - q - 2);
            pages[request.path].emplace_back(request.at, phrase);
        }
    }
    ASSERT_EQ(pages.size(), 3u);
    for (const auto& [path, asked] : pages) {
        SCOPED_TRACE(path);
        std::vector<std::string> order;
        for (const auto& [at, phrase] : asked) {
            if (order.empty() || order.back() != phrase) {
                order.push_back(phrase);
            }
        }
        EXPECT_EQ(order, kPhrases);
        // The pause runs from the end of the engine's last query: at least three quarters of it.
        for (size_t k = 1; k < asked.size(); ++k) {
            EXPECT_GE(asked[k].first - asked[k - 1].first, 150ms);
        }
    }
    EXPECT_LT(FirstPageOf(kPhrases[1]), LastProbeOf(kPhrases[0]));
    EXPECT_EQ(port.StatusText(), "Completed Search");
}

TEST_F(PipelinedPhrasesTest, StopWhileAPhraseIsFetchedAheadEndsWithThisPhrase) {
    Settle(16, 16, 1);
    // Stop comes once the second phrase's pages have been asked, while the first one's links
    // are still being admitted.
    bool pressed = false;
    port.When(
        [&](const PortCall& c) {
            return c.kind == PortCall::ProcessMessages && !pressed &&
                   FirstPageOf(kPhrases[1]) < server.Requests().size() &&
                   session->Rows().Count() > 0;
        },
        [&] {
            pressed = true;
            session->RequestStop();
        });
    SearchPhrases(kPhrases);
    ASSERT_TRUE(pressed);
    ASSERT_GT(session->Rows().Count(), 0u);
    for (const ResultRow& row : session->Rows().Rows()) {
        EXPECT_EQ(row.Phrase, kPhrases[0]) << row.Url;
    }
    for (const EngineOutcome& outcome : session->LastRun().Outcomes()) {
        EXPECT_EQ(outcome.Phrase, kPhrases[0]) << outcome.Engine;
    }
    // No link of a later phrase was probed, no page of a third one asked (one phrase ahead at
    // most), nothing left behind.
    for (const SeenRequest& request : server.Requests()) {
        EXPECT_FALSE(request.method == "HEAD" && !request.path.starts_with("/x/alpha/") &&
                     request.path.starts_with("/x/"))
            << request.target;
    }
    EXPECT_EQ(FirstPageOf(kPhrases[2]), server.Requests().size());
    EXPECT_EQ(CacheFileCount(), 0u);
    EXPECT_EQ(port.StatusText(), "Completed Search");
}

TEST_F(PipelinedPhrasesTest, AnEngineThatBlocksAheadIsSuspendedAsOnePhraseAtATimeWouldHaveIt) {
    // The second engine answers the second phrase with a challenge page.
    server.Get("/serp1", [this](const httplib::Request& request, httplib::Response& response) {
        if (request.get_param_value("q") == kPhrases[1]) {
            response.status = 429;
            return;
        }
        response.set_content(Page({Quoted("/own/" + request.get_param_value("q"))}), "text/html");
    });
    session->Net().Retries.MaxRetries = 0;
    const auto verdicts = [&] {
        std::vector<std::string> seen;
        for (const EngineOutcome& outcome : session->LastRun().Outcomes()) {
            seen.push_back(outcome.Engine + " " + outcome.Phrase + " " +
                           std::to_string(int(outcome.Verdict)) + " " + outcome.Reason);
        }
        return seen;
    };
    Settle(1, 1, 2, 0ms, 1);
    SearchPhrases(kPhrases);
    const std::vector<ResultRow> one = session->Rows().Rows();
    const std::vector<std::string> oneVerdicts = verdicts();
    ASSERT_EQ(oneVerdicts.size(), 3 * kPhrases.size());
    EXPECT_EQ(session->LastRun().Outcomes()[4].Verdict, EngineVerdict::Blocked);
    EXPECT_EQ(session->LastRun().Outcomes()[7].Verdict, EngineVerdict::Suspended);

    server.ClearRequests();
    Settle(16, 16, 3, 0ms, 1);
    SearchPhrases(kPhrases);
    EXPECT_EQ(session->Rows().Rows(), one);
    EXPECT_EQ(verdicts(), oneVerdicts);
    // Asked for the first two phrases, then left alone.
    const std::vector<std::string> pages = Requested("GET");
    EXPECT_EQ(std::count(pages.begin(), pages.end(), "/serp1"), 2);
}

TEST_F(PipelinedPhrasesTest, AnEngineListEditedWhileAPhraseIsFetchedAheadCountsFromTheNextPhrase) {
    server.Get("/other", [this](const httplib::Request& request, httplib::Response& response) {
        response.set_content(Page({Quoted("/other/" + request.get_param_value("q"))}), "text/html");
    });
    Settle(16, 16, 2);
    bool edited = false;
    port.When(
        [&](const PortCall& c) {
            return c.kind == PortCall::ProcessMessages && !edited &&
                   FirstPageOf(kPhrases[1]) < server.Requests().size();
        },
        [&] {
            edited = true;
            WriteEngines({EngineLine("Other", "/other")});
        });
    SearchPhrases({kPhrases[0], kPhrases[1]});
    ASSERT_TRUE(edited);
    std::vector<std::string> second;
    for (const ResultRow& row : session->Rows().Rows()) {
        if (row.Phrase == kPhrases[1]) {
            second.push_back(row.Caption + " " + row.Url);
        }
    }
    EXPECT_EQ(second, std::vector<std::string>{"Other " + server.Url("/other/beta")});
    EXPECT_EQ(CacheFileCount(), 0u);
}

} // namespace
} // namespace vestrel::test
