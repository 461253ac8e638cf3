// A search that reads more than the first result page of each engine, against the loopback
// server: which pages are asked, in which order the rows come, and where the paging ends.
#include "common/line_file.h"
#include "search/search_run_fixture.h"
#include "support/serp_pages.h"
#include "web/url_tools.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <map>
#include <netdb.h>

namespace vestrel::test {
namespace {

using namespace std::chrono_literals;

// A page of its own results `<engine><page>-1`, `-2` and a link to page + 1 of the same engine.
using PageMaker = std::function<std::string(const std::string& engine, int page)>;

// Runs whole searches against the loopback server and checks which pages were asked for, which
// rows came out and what ended the paging. The fixture sets up two engines, A and B, whose pages
// are written by a replaceable maker. A test may swap the maker with Serve, sets the depth and the
// parallelism with Settle, starts the run with Go, and then reads the server's request log through
// PagesAsked and the rows through OwnRows. The log grows from run to run, so a test that searches
// more than once clears it in between. CapturedPagesTest does the same with stored pages of real
// engines.
class ResultPagesTest : public SearchRunTest {
protected:
    ResultPagesTest() {
        // The next links are rows like any other link unless excluded; the paging ignores this.
        WriteExclusions({"&p="});
        // Each page links to one more, without end, so with these pages it is the ResultPages
        // setting that stops a run.
        Serve([this](const std::string& engine, int page) {
            return Page({Quoted("/" + engine + std::to_string(page) + "-1"),
                         Quoted("/" + engine + std::to_string(page) + "-2")}) +
                   "<a href=\"/serp-" + engine + "?q=fox&p=" + std::to_string(page + 1) +
                   "\">Next</a>";
        });
        // Answers the addresses that have no handler of their own, such as the results the pages
        // list.
        server.Otherwise(TestServer::Text("a result"));
        WriteEngines({EngineLine("A", "/serp-a"), EngineLine("B", "/serp-b")});
    }

    // Each engine's page `p` (1 when the address has none) as `make` writes it.
    void Serve(PageMaker make) {
        // Kept in a member because the handlers call it when a request comes in, long after Serve
        // has returned. Serve therefore belongs before Go.
        maker_ = std::move(make);
        for (const std::string engine : {"a", "b"}) {
            // The engine is captured by value, as the loop variable is gone by the time a request
            // arrives.
            server.Get("/serp-" + engine, [this, engine](const httplib::Request& request,
                                                         httplib::Response& response) {
                const int page =
                    request.has_param("p") ? std::stoi(request.get_param_value("p")) : 1;
                response.set_content(maker_(engine, page), "text/html");
            });
        }
    }

    // Both engines live on the same loopback host, so the limit per host is raised along with the
    // overall one. Otherwise it could hold back a run that is meant to be parallel. The other
    // settings stay as the session has them.
    void Settle(int pages, int parallel = 1, std::chrono::milliseconds pause = 0ms) {
        RunSettings settings = session->Settings();
        settings.ResultPages = pages;
        settings.ParallelRequests = parallel;
        settings.PerHost = parallel;
        settings.EnginePause = pause;
        session->Apply(settings);
    }

    // The result pages asked of one engine, by their "p" (1 for none), in order.
    std::vector<int> PagesAsked(const std::string& engine) const {
        std::vector<int> pages;
        for (const SeenRequest& request : server.Requests()) {
            if (request.method == "GET" && request.path == "/serp-" + engine) {
                // Expects "p" after another parameter, as in "?q=fox&p=2". The number is read up
                // to the first character that is no digit, so "&p=2&x=1" also counts as page 2.
                const size_t at = request.target.find("&p=");
                pages.push_back(at == std::string::npos ? 1
                                                        : std::stoi(request.target.substr(at + 3)));
            }
        }
        return pages;
    }

    // Cuts the server's address off each row, leaving paths that can be written in a test without
    // knowing the port. It expects each row to lie on the loopback server.
    std::vector<std::string> OwnRows() const {
        std::vector<std::string> rows;
        for (const std::string& url : RowUrls()) {
            rows.push_back(url.substr(server.BaseUrl().size()));
        }
        return rows;
    }

    // Writes the pages of both engines. Serve sets it and the request handlers call it.
    PageMaker maker_;
};

TEST_F(ResultPagesTest, ReadsEachEnginesNextPagesInTheOrderOfAOneAtATimeRun) {
    const std::vector<std::string> expected = {"/a1-1", "/a1-2", "/a2-1", "/a2-2",
                                               "/a3-1", "/a3-2", "/b1-1", "/b1-2",
                                               "/b2-1", "/b2-2", "/b3-1", "/b3-2"};
    // The same expectations hold for one request at a time and for eight: answers may arrive in
    // any order, but rows and outcomes must be listed engine by engine and page by page.
    for (const int parallel : {1, 8}) {
        SCOPED_TRACE(parallel);
        server.ClearRequests();
        Settle(3, parallel);
        Go();
        EXPECT_EQ(OwnRows(), expected);
        EXPECT_EQ(PagesAsked("a"), (std::vector<int>{1, 2, 3}));
        EXPECT_EQ(PagesAsked("b"), (std::vector<int>{1, 2, 3}));
        EXPECT_EQ(port.StatusText(), "Completed Search");
        std::vector<int> reported;
        // There is one outcome per page read and not per engine, which makes six here, each with
        // the two rows its page added.
        for (const EngineOutcome& outcome : session->LastRun().Outcomes()) {
            reported.push_back(outcome.Page);
            EXPECT_EQ(outcome.Verdict, EngineVerdict::Answered);
            EXPECT_EQ(outcome.Rows, 2u);
        }
        EXPECT_EQ(reported, (std::vector<int>{1, 2, 3, 1, 2, 3}));
        EXPECT_EQ(CacheFileCount(), 0u);
    }
}

// The first page does offer a next link, so it is the setting of 1 that keeps the run from
// following it.
TEST_F(ResultPagesTest, OnePageAsksOnePage) {
    Settle(1, 8);
    Go();
    EXPECT_EQ(PagesAsked("a"), (std::vector<int>{1}));
    EXPECT_EQ(PagesAsked("b"), (std::vector<int>{1}));
    EXPECT_EQ(OwnRows(), (std::vector<std::string>{"/a1-1", "/a1-2", "/b1-1", "/b1-2"}));
}

TEST_F(ResultPagesTest, APageThatBringsNoNewRowEndsThePaging) {
    // Page 2 repeats page 1's results: it adds no row, so page 3 is never asked.
    Serve([this](const std::string& engine, int page) {
        // Comes out as 1 for whatever page is asked: page 1 shows itself, and later pages show
        // page 1's result again.
        const int shown = std::min(page, 2) == 2 ? 1 : page;
        return Page({Quoted("/" + engine + std::to_string(shown) + "-1")}) + "<a href=\"/serp-" +
               engine + "?q=fox&p=" + std::to_string(page + 1) + "\">Next</a>";
    });
    for (const int parallel : {1, 8}) {
        SCOPED_TRACE(parallel);
        server.ClearRequests();
        // Five pages are allowed, so stopping after the second can only come from its lack of new
        // rows.
        Settle(5, parallel);
        Go();
        EXPECT_EQ(PagesAsked("a"), (std::vector<int>{1, 2}));
        EXPECT_EQ(PagesAsked("b"), (std::vector<int>{1, 2}));
        EXPECT_EQ(OwnRows(), (std::vector<std::string>{"/a1-1", "/b1-1"}));
    }
}

struct NextCase {
    const char* name;
    // The next link of page 1 and of page 2, "%p" standing for the result page's path.
    const char* first;
    const char* second;
    // The pages each engine is asked for, in order. Both engines must give the same list.
    std::vector<int> asked;
};

// The base already is a fixture, so the parameter comes in through WithParamInterface.
// TestWithParam would bring in a second copy of the test base class.
class NextLinkRunTest : public ResultPagesTest, public ::testing::WithParamInterface<NextCase> {};

// Searches from the start after each replacement, so the path itself must not contain "%p" or the
// loop would not end.
std::string Filled(std::string text, const std::string& path) {
    for (size_t at = text.find("%p"); at != std::string::npos; at = text.find("%p")) {
        text.replace(at, 2, path);
    }
    return text;
}

TEST_P(NextLinkRunTest, FollowsOnlyANewPageOfTheSameEngine) {
    const NextCase& c = GetParam();
    Serve([this, &c](const std::string& engine, int page) {
        // Pages after the second also get the second link. In "Followed", page 3 thus links to
        // itself, which ends the paging there.
        const std::string next = Filled(page == 1 ? c.first : c.second, "/serp-" + engine);
        return Page({Quoted("/" + engine + std::to_string(page) + "-1")}) + "<a href=\"" + next +
               "\">Next</a>";
    });
    // One page more than the longest list in the table, so it is the link and not the limit that
    // ends each run.
    Settle(4, 8);
    Go();
    EXPECT_EQ(PagesAsked("a"), c.asked);
    EXPECT_EQ(PagesAsked("b"), c.asked);
}

// An address that differs only by "#more" counts as read and is not asked for again. With "&x=1"
// added it is a new address, so page 2 is fetched once more before its repeated row ends the
// paging, which gives 1, 2, 2. An empty second link belongs to cases that do not get past page 1.
INSTANTIATE_TEST_SUITE_P(
    Links, NextLinkRunTest,
    ::testing::Values(
        NextCase{"Followed", "%p?q=fox&p=2", "%p?q=fox&p=3", {1, 2, 3}},
        NextCase{"OtherHost", "http://127.0.0.2:1/%p?q=fox&p=2", "", {1}},
        NextCase{"NotHttp", "javascript:more('%p?q=fox&p=2')", "", {1}},
        NextCase{"BackToTheFirstPage", "%p?q=fox&p=2", "%p?q=fox", {1, 2}},
        NextCase{"TheSamePageAgain", "%p?q=fox&p=2", "%p?q=fox&p=2#more", {1, 2}},
        // Page 2 again under another address: it brings no new row, so the paging ends there.
        NextCase{"TheSamePageUnderAnotherAddress", "%p?q=fox&p=2", "%p?q=fox&p=2&x=1", {1, 2, 2}}),
    [](const ::testing::TestParamInfo<NextCase>& info) { return std::string(info.param.name); });

// DuckDuckGo's pages lead on with a form of hidden fields and a "Next" button, sent by POST;
// the same fields by GET ask the next page.
TEST_F(ResultPagesTest, AFormWhoseButtonSaysNextLeadsOn) {
    Serve([this](const std::string& engine, int page) {
        std::string html = Page({Quoted("/" + engine + std::to_string(page) + "-1")});
        // The third page has no form and so no way on.
        if (page < 3) {
            html += "<form action=\"/serp-" + engine +
                    "\" method=\"post\">"
                    "<input type=\"submit\" class=\"btn\" value=\"Next\">"
                    "<input type=\"hidden\" name=\"q\" value=\"fox\">"
                    "<input type=\"hidden\" name=\"p\" value=\"" +
                    std::to_string(page + 1) + "\"></form>";
        }
        return html;
    });
    Settle(3);
    Go();
    EXPECT_EQ(PagesAsked("a"), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(OwnRows(),
              (std::vector<std::string>{"/a1-1", "/a2-1", "/a3-1", "/b1-1", "/b2-1", "/b3-1"}));
    // With one request at a time the second GET still goes to A, so an engine's next page is asked
    // for before the following engine's first.
    EXPECT_EQ(Requested("GET").at(1), "/serp-a");
    bool asked = false;
    for (const SeenRequest& request : server.Requests()) {
        // Checks the query as built from the form: the hidden fields in page order, without the
        // button, which has no name.
        asked = asked || request.target == "/serp-a?q=fox&p=2";
    }
    EXPECT_TRUE(asked);
}

TEST_F(ResultPagesTest, TheEnginesRuleDecidesTheNextPage) {
    // The page's own "Next" leads astray; the rules know better.
    Serve([this](const std::string& engine, int page) {
        // Two links compete. "Next" leads to page 9, and the one with the class "fwd" leads to the
        // page that really follows.
        return Page({Quoted("/" + engine + std::to_string(page) + "-1")}) + "<a href=\"/serp-" +
               engine + "?q=fox&p=9\">Next</a><a class=\"fwd\" href=\"/serp-" + engine +
               "?q=fox&p=" + std::to_string(page + 1) + "\">more</a>";
    });
    // A profile line is the engine's title, a comma and its rules, here with an empty result part
    // before the semicolon. B counts from 1 in steps of 1, so page 2 asks for p=2 and page 3 for
    // p=3.
    WriteLines(ProfilesPath(paths.EngineListPath()), {"A,; next a.fwd", "B,; next ?p=1+1"});
    Settle(3);
    Go();
    EXPECT_EQ(PagesAsked("a"), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(PagesAsked("b"), (std::vector<int>{1, 2, 3}));
    // Without a rule the page's own next link counts.
    server.ClearRequests();
    // The same session runs again without the rules, so the profiles must be read afresh for each
    // run.
    WriteLines(ProfilesPath(paths.EngineListPath()), {});
    Go();
    // Page 9 says "Next" to its own address, which has been read, so the run ends there although a
    // third page was allowed.
    EXPECT_EQ(PagesAsked("a"), (std::vector<int>{1, 9}));
}

TEST_F(ResultPagesTest, AnEngineThatBlocksOnALaterPageKeepsItsRowsAndIsSuspended) {
    Serve([this](const std::string& engine, int page) {
        return Page({Quoted("/" + engine + std::to_string(page) + "-1")}) + "<a href=\"/serp-" +
               engine + "?q=fox&p=" + std::to_string(page + 1) + "\">Next</a>";
    });
    // Takes A's path over from Serve: the first page still answers, and any address with a "p" is
    // refused with 403.
    server.Get("/serp-a", [this](const httplib::Request& request, httplib::Response& response) {
        if (request.has_param("p")) {
            response.status = 403;
            response.set_content("go away", "text/plain");
        } else {
            response.set_content(maker_("a", 1), "text/html");
        }
    });
    Settle(3);
    SearchRequest request;
    request.MultiMode = true;
    // The second phrase is what shows the suspension: A is blocked while "fox" is searched, and
    // "owl" comes after that.
    request.PhraseFile = WriteFile("phrases.txt", "fox\r\nowl\r\n");
    session->RunSearch(request);
    // The list holds only the two requests for "fox", so the suspended engine was not asked about
    // "owl" at all.
    EXPECT_EQ(PagesAsked("a"), (std::vector<int>{1, 2}));
    const std::vector<std::string> rows = OwnRows();
    EXPECT_EQ(std::count(rows.begin(), rows.end(), "/a1-1"), 1);
    std::vector<std::pair<int, EngineVerdict>> a;
    for (const EngineOutcome& outcome : session->LastRun().Outcomes()) {
        if (outcome.Engine == "A") {
            a.emplace_back(outcome.Page, outcome.Verdict);
        }
    }
    // The skipped search still leaves an outcome. It is listed as page 1, the page that would have
    // been asked for.
    EXPECT_EQ(a, (std::vector<std::pair<int, EngineVerdict>>{{1, EngineVerdict::Answered},
                                                             {2, EngineVerdict::Blocked},
                                                             {1, EngineVerdict::Suspended}}));
    EXPECT_NE(port.StatusText().find("suspended: A (HTTP 403)"), std::string::npos)
        << port.StatusText();
    EXPECT_NE(session->LastRun().Lines()[1].find("A, \"fox\", page 2: blocked"), std::string::npos)
        << session->LastRun().Lines()[1];
}

TEST_F(ResultPagesTest, EachNextPageWaitsForItsEnginesPause) {
    // Eight requests may run at once, so any gap between an engine's pages comes from the pause
    // and not from a lack of free slots.
    Settle(3, 8, 200ms);
    Go();
    std::map<std::string, std::vector<std::chrono::steady_clock::time_point>> times;
    for (const SeenRequest& request : server.Requests()) {
        if (request.method == "GET" && request.path.starts_with("/serp-")) {
            times[request.path].push_back(request.at);
        }
    }
    // Both paths must be there before the loop and the front() and back() calls below can be
    // relied on.
    ASSERT_EQ(times.size(), 2u);
    for (const auto& [path, at] : times) {
        ASSERT_EQ(at.size(), 3u) << path;
        for (size_t k = 1; k < at.size(); ++k) {
            EXPECT_GE(at[k] - at[k - 1], 150ms) << path; // a quarter below 200 ms, at most
        }
    }
    // The engines still go side by side: B's first page does not wait for A's third.
    EXPECT_LT(times["/serp-b"].front(), times["/serp-a"].back());
}

// Real pages of four engines served one after another as each engine's pages 1 to 3: every
// page's marked results become rows.
bool HostResolves(const std::string& host) {
    // Stays null when the lookup fails, so the list is freed only if there is one. A return value
    // of 0 means the name was found.
    addrinfo* found = nullptr;
    const int result = ::getaddrinfo(host.c_str(), nullptr, nullptr, &found);
    if (found != nullptr) {
        ::freeaddrinfo(found);
    }
    return result == 0;
}

struct Capture {
    // Without its extension: ".html" is the page and ".expected.json" holds its marked results.
    std::string File;       // under tests/data/serp
    // Also the address under which the following capture is served. It is empty for an engine's
    // last page.
    std::string NextTarget; // the address its own next link asks, as the page wrote it
};

struct CapturedEngine {
    std::string Title;
    // Must hold three pages for each engine, because the test works out engine and page from one
    // running index as p / 3 and p % 3.
    std::vector<Capture> Pages;
    // The engine's own address in the pages, which stands for the loopback server's.
    std::string Host = {};
};

// An empty "from" leaves the text alone. It would otherwise be found at each position and the loop
// would not end. The search goes on behind the inserted text, so a "to" that contains "from" is
// not replaced again.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = from.empty() ? std::string::npos : text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

class CapturedPagesTest : public SearchRunTest {};

// Links the captures of each engine into a chain by serving each one at the address the page
// before it asks for. A page can thus be reached only if the next link was read exactly as
// written.
TEST_F(CapturedPagesTest, ThreePagesOfFourEnginesListTheMarkedResultsOfEveryPage) {
    const std::string serp = std::string(VESTREL_TEST_DATA_DIR) + "/serp/";
    const std::vector<CapturedEngine> engines = {
        {"Bing",
         {{"bing_dan-robitzski_2022", "/search?q=Dan+Robitzski&first=11&FORM=PORE"},
          {"../serp-dev/bing_blockbench-github_2022",
           "/search?q=blockbench+github&first=11&FORM=PORE"},
          {"../serp-dev/bing_eero-pro-mesh-wifi-system_2022", ""}}},
        {"Brave Search",
         {{"brave_copyq_2022", "/search?q=CopyQ&offset=1&spellcheck=0"},
          {"../serp-dev/brave_advanced-search-query_2022",
           "/search?q=advanced-search-query&offset=1&spellcheck=0"},
          {"../serp-dev/brave_chomikuj_2022", ""}}},
        {"Ecosia",
         {{"../serp-dev/ecosia_foot-to-centimeter_2021", "/search?p=1&q=foot+to+centimeter"},
          {"../serp-dev/ecosia_google-image-scraper_2020", "/search?p=1&q=google+image+scraper"},
          {"../serp-dev/ecosia_saltpeter-beds_2022", ""}}},
        // Its pages lead on with absolute addresses of its own host.
        {"Yahoo",
         {{"../serp-dev/yahoo_dating-sites_2022",
           "/search?p=dating+sites&ei=UTF-8&fr=sfp&fr2=p%3As%2Cv%3Asfp%2Cm%3Aovncp&b=8&pz=7&"
           "bct=0&pstart=9"},
          {"../serp-dev/yahoo_envious-that-biden_2022",
           "/search?p=envious+that+biden&ei=UTF-8&btf=d&fr=sfp&fr2=time&age=1d&b=8&pz=7&bct=0&"
           "xargs=0"},
          {"../serp-dev/yahoo_games-video-games-developers-and-publish_2021", ""}},
         "https://search.yahoo.com"}};

    // Page 1 of each engine answers its own first address; each next page answers the address
    // the page before it leads to.
    std::map<std::string, std::string> pages;
    std::vector<std::string> lines;
    std::vector<std::vector<std::string>> marked; // per page read
    for (size_t e = 0; e < engines.size(); ++e) {
        // The engines share the path "/search", and the added "e" tells their first pages apart.
        const std::string first = "/search?q=fox&e=" + std::to_string(e);
        std::string target = first;
        for (const Capture& capture : engines[e].Pages) {
            // Turns the engine's absolute links into links to the loopback server, which the
            // paging would otherwise refuse as another host. Engines without a Host keep their
            // pages unchanged.
            pages[target] = Replaced(ReadFileBytes(serp + capture.File + ".html"), engines[e].Host,
                                     server.BaseUrl());
            std::vector<std::string> results;
            for (const std::string& url :
                 MarkedResults(ReadFileBytes(serp + capture.File + ".expected.json"))) {
                // The expected addresses are rewritten in the same way, or they would not match
                // the rows taken from the rewritten page.
                results.push_back(Replaced(url, engines[e].Host, server.BaseUrl()));
            }
            marked.push_back(std::move(results));
            target = capture.NextTarget;
        }
        // The text between the commas goes before the search words and the rest after them, so
        // "fox" makes "/search?q=fox&e=0" for the first engine, the address stored above.
        lines.push_back(engines[e].Title + "," + server.Url("/search") +
                        "?q=,&e=" + std::to_string(e));
    }
    // Looks up the host of the first marked result as a sample. The test is meant for machines
    // where such names do not resolve.
    if (HostResolves(ParseUrl(marked.front().front()).Host)) {
        GTEST_SKIP() << "host names resolve here: the probes would reach the real hosts";
    }
    server.Get("/search", [&pages](const httplib::Request& request, httplib::Response& response) {
        // Matches path and query together, letter for letter, so a parameter lost or reordered on
        // the way ends in a 404.
        const auto found = pages.find(request.target);
        if (found == pages.end()) {
            response.status = 404;
            return;
        }
        response.set_content(found->second, "text/html");
    });
    WriteEngines(lines);
    WriteExclusions({});
    WriteLines(ProfilesPath(paths.EngineListPath()),
               ReadLines(std::string(VESTREL_SOURCE_DIR) + "/data/profiles.lst"));

    // The deep run comes first, then the same engines with one page each. Settings and log are set
    // afresh for both.
    for (const int wanted : {3, 1}) {
        SCOPED_TRACE(wanted);
        server.ClearRequests();
        RunSettings settings = session->Settings();
        settings.ResultPages = wanted;
        settings.ParallelRequests = 8;
        settings.PerHost = 8;
        // The shipped rules keep each page's results; Ecosia, without one, lists every link.
        settings.ResultsOnly = true;
        session->Apply(settings);
        Go("fox");

        size_t asked = 0;
        for (const SeenRequest& request : server.Requests()) {
            // Counts only GET requests for served pages, so anything else the run asks the server
            // for does not disturb the sum.
            asked += request.method == "GET" && pages.count(request.target) > 0;
        }
        // Four engines make 12 requests for three pages each and 4 for one page each. A chain
        // broken at any page would fall short.
        EXPECT_EQ(asked, engines.size() * size_t(wanted));
        const std::vector<std::string> rows = RowUrls();
        for (size_t p = 0; p < marked.size(); ++p) {
            // Leaves out pages the run was not meant to read: with one page wanted, only p = 0, 3,
            // 6 and 9 are checked.
            if (int(p % 3) >= wanted) {
                continue;
            }
            size_t found = 0;
            for (const std::string& url : marked[p]) {
                // The rows are searched for the address in the form AdmittedAddress gives it, not
                // as the expected file spells it.
                found += std::find(rows.begin(), rows.end(), AdmittedAddress(url)) != rows.end();
            }
            std::cout << "[ pages    ] " << engines[p / 3].Title << " page " << p % 3 + 1 << ": "
                      << found << " of " << marked[p].size() << " marked results listed\n";
            // At least nine in ten marked results must be listed. Multiplying both sides avoids
            // rounding: 10 marked results need 9 found, and 9 marked results need all 9, since 8 *
            // 10 is less than 9 * 9.
            EXPECT_GE(found * 10, marked[p].size() * 9)
                << engines[p / 3].Title << " page " << p % 3 + 1;
        }
    }
}

} // namespace
} // namespace vestrel::test
