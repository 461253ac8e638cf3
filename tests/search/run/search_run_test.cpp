// Whole search runs: from the engine list and a phrase to result rows, against a local server.
#include "common/program_paths.h"
#include "search/search_run_fixture.h"
#include "session/completion_signal.h"
#include "support/capture_server.h"
#include "support/small_tmpfs.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>

namespace vestrel::test {
namespace {

using namespace std::chrono_literals;

TEST_F(SearchRunTest, EveryKindOfLinkBecomesARowWithItsAbsoluteAddress) {
    const std::string host = server.Url("").substr(std::string("http:").size()); // //127.0.0.1:p
    server.Get("/serp", TestServer::Text(Page({
                            Quoted("/abs"),
                            "/rel",
                            "\"" + host + "/proto\"",
                            "plain",
                            "'" + server.Url("/single") + "'",
                            "%27" + server.Url("/pct") + "%27",
                            "'/quoted-rel'",
                            "\"/ent?a=1&amp;b=2\"",
                            "\"/enc%20oded\"",
                        })));
    WriteEngines({EngineLine("Local", "/serp")});
    WriteExclusions({});

    EXPECT_EQ(Go("red fox"), "");
    EXPECT_EQ(RowUrls(), Urls({"/abs", "/rel", "/proto", "/plain", "/single", "/pct", "/quoted-rel",
                               "/ent?a=1&b=2", "/enc oded"}));
    for (const ResultRow& row : session->Rows().Rows()) {
        EXPECT_EQ(row.Caption, "Local");
        EXPECT_EQ(row.Phrase, "red fox");
        EXPECT_EQ(row.Status, "Pending");
        EXPECT_EQ(row.ImageIndex, kImagePending);
    }
    // One probe per link, carrying the engine's base as referrer and sender.
    const std::vector<SeenRequest> requests = server.Requests();
    ASSERT_EQ(requests.size(), 10u);
    EXPECT_EQ(requests[0].method, "GET");
    for (size_t i = 1; i < requests.size(); ++i) {
        EXPECT_EQ(requests[i].method, "HEAD");
        EXPECT_EQ(requests[i].Header("Referer"), server.BaseUrl());
        EXPECT_EQ(requests[i].Header("From"), server.BaseUrl());
    }
    EXPECT_EQ(requests[8].target, "/ent?a=1&b=2");
    EXPECT_TRUE(Completed());
    EXPECT_EQ(CacheFileCount(), 0u);
}

TEST_F(SearchRunTest, RowsHoldTheAddressARedirectChainEndsAt) {
    server.Get("/once", TestServer::RedirectTo("/target"));
    server.Get("/chain1", TestServer::RedirectTo(server.Url("/chain2"), 301));
    server.Get("/chain2", TestServer::RedirectTo("/chain3", 307));
    server.Get("/chain3", TestServer::RedirectTo("/final"));
    server.Get("/final", TestServer::Text("ok"));
    server.Get("/to-listed", TestServer::RedirectTo("/final"));
    server.Get("/serp", TestServer::Text(Page({"/once", "/chain1", "/to-listed", "/plain"})));
    WriteEngines({EngineLine("Local", "/serp")});
    WriteExclusions({});

    Go();
    // "/target" has no route: the chain's last address counts, whatever it answered.
    EXPECT_EQ(RowUrls(), Urls({"/target", "/final", "/plain"}));
    EXPECT_EQ(Requested("HEAD"),
              (std::vector<std::string>{"/once", "/target", "/chain1", "/chain2", "/chain3",
                                        "/final", "/to-listed", "/final", "/plain"}));
    EXPECT_EQ(CacheFileCount(), 0u);
}

TEST_F(SearchRunTest, ExcludedLinksAreNeitherProbedNorListed) {
    server.Get("/goes-bad", TestServer::RedirectTo("/BadTarget/x"));
    server.Get("/serp", TestServer::Text(Page(
                            {"/blocked/1", "/fine", "/goes-bad", "/BLOCKED/2", "/also-fine"})));
    WriteEngines({EngineLine("Local", "/serp")});
    WriteExclusions({"", "blocked", "badtarget"});

    Go();
    EXPECT_EQ(RowUrls(), Urls({"/fine", "/also-fine"}));
    EXPECT_EQ(Requested("HEAD"),
              (std::vector<std::string>{"/fine", "/goes-bad", "/BadTarget/x", "/also-fine"}));
    // An excluded link still shows as being added before it is dropped.
    const std::vector<std::string> texts = port.StatusTexts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Adding " + server.Url("/blocked/1")),
              texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Adding " + server.Url("/BadTarget/x")),
              texts.end());
}

TEST_F(SearchRunTest, AnExclusionAddedDuringARunCountsFromTheNextLink) {
    server.Get("/serp", TestServer::Text(Page({"/a1", "/a2", "/a3", "/b2"})));
    WriteEngines({EngineLine("Local", "/serp")});
    WriteExclusions({"nothing-matches"});
    port.OnStatus("Adding " + server.Url("/a1"), [&] {
        WriteExclusions({"nothing-matches", "a2"});
    });

    Go();
    EXPECT_EQ(RowUrls(), Urls({"/a1", "/a3", "/b2"}));
    EXPECT_EQ(Requested("HEAD"), (std::vector<std::string>{"/a1", "/a3", "/b2"}));
}

TEST_F(SearchRunTest, ListedAddressesAreNotListedAgain) {
    server.Get("/serp1", TestServer::Text(Page({"/dup", "/one", "/dup"})));
    server.Get("/serp2", TestServer::Text(Page({"/DUP", "/two", "/One"})));
    server.Get("/DUP", TestServer::Text("ok"));
    WriteEngines({EngineLine("First", "/serp1"), EngineLine("Second", "/serp2")});
    WriteExclusions({});
    const std::string phraseFile = WriteFile("phrases.txt", "alpha\r\nbeta\r\n");

    SearchRequest inputs;
    inputs.MultiMode = true;
    inputs.PhraseFile = phraseFile;
    session->RunSearch(inputs);

    EXPECT_EQ(RowUrls(), Urls({"/dup", "/one", "/two"}));
    EXPECT_EQ(session->Rows().At(2).Caption, "Second");
    EXPECT_EQ(session->Rows().At(2).Phrase, "alpha");
    // A run asks each link once: "/dup", "/one", "/DUP", "/two" and "/One" on the first
    // phrase's pages, nothing more for the repeat on the first page or the second phrase.
    EXPECT_EQ(Requested("HEAD"),
              (std::vector<std::string>{"/dup", "/one", "/DUP", "/two", "/One"}));
    EXPECT_EQ(Requested("GET").size(), 4u);
    // The progress moves only for links that were listed.
    std::vector<int> positions;
    for (const PortCall& c : port.CallsOf(PortCall::ProgressPosition)) {
        positions.push_back(c.value);
    }
    EXPECT_EQ(positions, (std::vector<int>{0, 1, 0, 0,       // First: /dup, /one; end of line 0
                                           1, 0, 1,          // Second: /two; end of line 1
                                           0,                // end of phrase alpha
                                           0, 0, 0, 1, 0})); // beta: nothing new
}

struct QueryCase {
    bool whole1, whole2;
    std::string keywords, afterTerm, target;
};

TEST_F(SearchRunTest, TheQueryAddressCarriesTheEncodedPhrase) {
    const QueryCase cases[] = {
        {true, false, "red fox", "@", "/serp?q=%22red+fox%22"},
        {true, true, "red fox", "@", "/serp?q=red+fox"},
        {false, true, "red fox", "@", "/serp?q=red+fox"},
        {false, false, "red fox", "&n=10", "/serp?q=red+fox&n=10"},
        {false, false, "", "&n=10", "/serp?q=&n=10"},
        {true, false, "", "@@", "/serp?q=%22%22@@"},
        {false, false, "a&b/c", "@", "/serp?q=a%26b%2Fc"},
    };
    server.Get("/serp", TestServer::Text(Page({})));
    WriteExclusions({});
    for (const QueryCase& c : cases) {
        SCOPED_TRACE(c.target);
        server.ClearRequests();
        WriteEngines({EngineLine("Local", "/serp", c.afterTerm)});
        SearchRequest inputs;
        inputs.Keywords = c.keywords;
        inputs.Whole1 = c.whole1;
        inputs.Whole2 = c.whole2;
        session->RunSearch(inputs);
        ASSERT_EQ(server.Requests().size(), 1u);
        EXPECT_EQ(server.Requests()[0].target, c.target);
    }
}

TEST_F(SearchRunTest, APhraseFileRunsEveryLineAndEmptiesTheField) {
    server.Get("/serp", [](const httplib::Request& request, httplib::Response& response) {
        response.set_content("<a href=/p/" + request.get_param_value("q") + ">r</a>", "text/html");
    });
    WriteEngines({EngineLine("Local", "/serp")});
    WriteExclusions({});
    session->Rows().Append(ResultRow{"Old", "old", "http://old.x/", "Passed", kImagePassed});
    const std::string phraseFile = WriteFile("phrases.txt", "alpha\r\n\r\ntwo words\r\n");

    SearchRequest inputs;
    inputs.MultiMode = true;
    inputs.PhraseFile = phraseFile;
    inputs.Keywords = "unused";
    inputs.Whole1 = true;
    EXPECT_EQ(session->RunSearch(inputs), "");

    EXPECT_EQ(Requested("GET"), (std::vector<std::string>{"/serp", "/serp", "/serp"}));
    std::vector<std::string> targets;
    for (const SeenRequest& request : server.Requests()) {
        if (request.method == "GET") {
            targets.push_back(request.target);
        }
    }
    EXPECT_EQ(targets, (std::vector<std::string>{"/serp?q=%22alpha%22", "/serp?q=%22%22",
                                                 "/serp?q=%22two+words%22"}));
    ASSERT_EQ(session->Rows().Count(), 3u);
    EXPECT_EQ(session->Rows().At(0).Phrase, "alpha");
    EXPECT_EQ(session->Rows().At(1).Phrase, "");
    EXPECT_EQ(session->Rows().At(2).Phrase, "two words");
    EXPECT_EQ(session->Rows().At(2).Url, server.Url("/p/\"two words\""));
    EXPECT_EQ(CacheFileCount(), 0u);
}

TEST_F(SearchRunTest, MultipleModeWithoutAFileIsASingleSearch) {
    server.Get("/serp", TestServer::Text(Page({"/x"})));
    WriteEngines({EngineLine("Local", "/serp")});
    WriteExclusions({});
    SearchRequest inputs;
    inputs.MultiMode = true;
    inputs.Keywords = "typed";
    EXPECT_EQ(session->RunSearch(inputs), "");
    ASSERT_EQ(session->Rows().Count(), 1u);
    EXPECT_EQ(session->Rows().At(0).Phrase, "typed");

    inputs.MultiMode = false;
    inputs.PhraseFile = "phrases.txt"; // kept: only a multiple-file run empties it
    EXPECT_EQ(session->RunSearch(inputs), "phrases.txt");
}

TEST_F(SearchRunTest, AnEmptyEngineListSearchesNothing) {
    WriteEngines({});
    WriteExclusions({});
    session->Rows().Append(ResultRow{"Old", "old", "http://old.x/", "Pending", kImagePending});
    Go();
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_TRUE(session->Rows().Empty());
    EXPECT_TRUE(Completed());
    EXPECT_FALSE(port.Busy());
    EXPECT_EQ(port.OpenedKeys(), std::vector<std::string>{CompletionKeyPath("Search Complete")});
}

TEST_F(SearchRunTest, OnlyTickedEnginesAreQueriedAndEmptyLinesAreNoEntries) {
    server.Get("/serp0", TestServer::Text(Page({"/from0"})));
    server.Get("/serp1", TestServer::Text(Page({"/from1"})));
    server.Get("/serp2", TestServer::Text(Page({"/from2"})));
    // Picker entries: 0, 1, 2 are the lines that give a field; the empty lines are none.
    WriteEngines({EngineLine("E0", "/serp0"), "", EngineLine("E1", "/serp1"), "",
                  EngineLine("E2", "/serp2")});
    WriteExclusions({});
    ticked = std::vector<bool>{false, true, false};

    Go();
    EXPECT_EQ(Requested("GET"), std::vector<std::string>{"/serp1"});
    EXPECT_EQ(RowUrls(), Urls({"/from1"}));
    EXPECT_EQ(session->Rows().At(0).Caption, "E1");
}

TEST_F(SearchRunTest, ShortEngineLinesReadMissingFieldsAsEmpty) {
    server.Get("/serp", TestServer::Text(Page({"/short"})));
    WriteEngines({"Short," + server.Url("/serp") + "?q="});
    WriteExclusions({});
    Go("x y");
    ASSERT_EQ(server.Requests().size(), 2u);
    EXPECT_EQ(server.Requests()[0].target, "/serp?q=x+y");
    EXPECT_EQ(RowUrls(), Urls({"/short"}));
}

TEST_F(SearchRunTest, AMissingCacheFolderIsCreated) {
    server.Get("/serp", TestServer::Text(Page({"/x"})));
    WriteEngines({EngineLine("Local", "/serp")});
    WriteExclusions({});
    ASSERT_FALSE(std::filesystem::exists(paths.CacheFolder()));
    Go();
    EXPECT_TRUE(std::filesystem::is_directory(paths.CacheFolder()));
    EXPECT_EQ(RowUrls(), Urls({"/x"}));
}

TEST_F(SearchRunTest, StopDuringAPageDownloadHarvestsWhatArrivedAndEndsTheRun) {
    // Longer than the file's buffer, so part of it is on disk while the rest is awaited.
    const std::string first = Page({"/s1", "/s2", "/s3"}) + std::string(64 * 1024, ' ');
    server.Get("/slow-serp", server.Delayed(first, 10s, Page({"/late"})));
    server.Get("/serp2", TestServer::Text(Page({"/other"})));
    WriteEngines({EngineLine("Slow", "/slow-serp"), EngineLine("Next", "/serp2")});
    WriteExclusions({});
    const std::string phraseFile = WriteFile("phrases.txt", "one\r\ntwo\r\n");
    // Stop once the first part of the page is in the cache file.
    port.When(
        [&](const PortCall& c) {
            if (c.kind != PortCall::ProcessMessages || session->Net().Transfers().Idle() ||
                !std::filesystem::exists(paths.CacheFolder())) {
                return false;
            }
            for (const auto& entry :
                 std::filesystem::recursive_directory_iterator(paths.CacheFolder())) {
                if (entry.is_regular_file() && entry.file_size() > 0) {
                    return true;
                }
            }
            return false;
        },
        [&] { session->RequestStop(); });

    SearchRequest inputs;
    inputs.MultiMode = true;
    inputs.PhraseFile = phraseFile;
    EXPECT_EQ(session->RunSearch(inputs), "");

    // The partial page is harvested up to the first listed link, which is listed as harvested:
    // after Stop no probe goes out.
    EXPECT_EQ(RowUrls(), Urls({"/s1"}));
    EXPECT_EQ(Requested("GET"), std::vector<std::string>{"/slow-serp"});
    EXPECT_TRUE(Requested("HEAD").empty());
    EXPECT_EQ(CacheFileCount(), 0u);
    EXPECT_TRUE(Completed());
    EXPECT_FALSE(port.Busy());
}

TEST_F(SearchRunTest, StopBeforeAnythingArrivedLeavesNoPageAndNoRows) {
    server.Get("/slow-serp", server.SlowBody(10s, Page({"/late"})));
    server.Get("/serp2", TestServer::Text(Page({"/other"})));
    WriteEngines({EngineLine("Slow", "/slow-serp"), EngineLine("Next", "/serp2")});
    WriteExclusions({});
    // Pressed while the server holds the request and nothing has come back yet.
    port.When(
        [&](const PortCall& c) {
            return c.kind == PortCall::ProcessMessages && !server.Requests().empty();
        },
        [&] { session->RequestStop(); });

    Go();
    EXPECT_TRUE(session->Rows().Empty());
    EXPECT_EQ(Requested("GET"), std::vector<std::string>{"/slow-serp"});
    EXPECT_TRUE(Requested("HEAD").empty());
    EXPECT_EQ(CacheFileCount(), 0u);
    EXPECT_TRUE(Completed());
}

TEST_F(SearchRunTest, StopDuringALongHarvestEndsTheRunAfterAtMostOneMoreRow) {
    std::vector<std::string> hrefs;
    for (size_t n = 0; hrefs.size() * 36 < 3 * HtmlParser::kPumpBytes; ++n) {
        hrefs.push_back("/l" + std::to_string(n));
    }
    server.Get("/big-serp", TestServer::Text(Page(hrefs)));
    server.Get("/serp2", TestServer::Text(Page({"/other"})));
    WriteEngines({EngineLine("Big", "/big-serp"), EngineLine("Next", "/serp2")});
    WriteExclusions({});
    size_t probesBeforeStop = 1;
    // Pressed while the page is taken apart: after its download, before any probe.
    port.When(
        [&](const PortCall& c) {
            return c.kind == PortCall::ProcessMessages &&
                   port.StatusText().starts_with("Finished Downloading");
        },
        [&] {
            probesBeforeStop = Requested("HEAD").size();
            session->RequestStop();
        });

    Go();
    EXPECT_EQ(probesBeforeStop, 0u);
    // The harvest ended early: the link loop counted only the links read before the Stop.
    const std::vector<PortCall> maxima = port.CallsOf(PortCall::ProgressMax);
    ASSERT_GE(maxima.size(), 2u);
    EXPECT_GT(maxima[1].value, 0);
    EXPECT_LT(size_t(maxima[1].value), hrefs.size() / 2);
    // The links read so far are admitted as after a download that Stop cut short: one more row,
    // and no probe after Stop.
    EXPECT_EQ(RowUrls(), Urls({"/l0"}));
    EXPECT_TRUE(Requested("HEAD").empty());
    EXPECT_EQ(Requested("GET"), std::vector<std::string>{"/big-serp"});
    EXPECT_EQ(CacheFileCount(), 0u);
    EXPECT_TRUE(Completed());
}

struct StopInLoopCase {
    const char* what;
    bool insideProbe; // pressed while the probe of link 1 waits, or just before it
    std::vector<std::string> rows;
    std::vector<std::string> probes;
};

class StopInLinkLoop : public SearchRunTest,
                       public ::testing::WithParamInterface<StopInLoopCase> {};

TEST_P(StopInLinkLoop, AtMostOneMoreRowAndNoLaterEngineOrPhrase) {
    server.Get("/slow", server.SlowBody(1s, "late"));
    server.Get("/redirects", TestServer::RedirectTo("/slow"));
    server.Get("/serp1", TestServer::Text(Page({"/l0", "/redirects", "/l2", "/l3"})));
    server.Get("/serp2", TestServer::Text(Page({"/other"})));
    WriteEngines({EngineLine("First", "/serp1"), EngineLine("Second", "/serp2")});
    WriteExclusions({});
    const std::string phraseFile = WriteFile("phrases.txt", "one\r\ntwo\r\n");
    const std::string item1 = "Checking Redirect... Item(1)";
    if (GetParam().insideProbe) {
        // Inside the wait for "/slow", after the redirect from "/redirects".
        port.When(
            [&](const PortCall& c) {
                return c.kind == PortCall::ProcessMessages && port.StatusText() == item1 &&
                       Requested("HEAD").back() == "/slow";
            },
            [&] { session->RequestStop(); });
    } else {
        port.OnStatus(item1, [&] { session->RequestStop(); });
    }

    SearchRequest inputs;
    inputs.MultiMode = true;
    inputs.PhraseFile = phraseFile;
    session->RunSearch(inputs);

    // Link 1 is completed either way: left where the aborted probe was, or, when its turn came
    // after Stop, as harvested without a probe.
    EXPECT_EQ(RowUrls(), Urls(GetParam().rows));
    EXPECT_EQ(Requested("HEAD"), GetParam().probes);
    EXPECT_EQ(Requested("GET"), std::vector<std::string>{"/serp1"});
    EXPECT_EQ(CacheFileCount(), 0u);
    EXPECT_TRUE(Completed());
}

INSTANTIATE_TEST_SUITE_P(
    Moments, StopInLinkLoop,
    ::testing::Values(
        StopInLoopCase{"inside the probe", true, {"/l0", "/slow"}, {"/l0", "/redirects", "/slow"}},
        StopInLoopCase{"before the probe", false, {"/l0", "/redirects"}, {"/l0"}}),
    [](const auto& info) { return info.param.insideProbe ? "Inside" : "Before"; });

TEST_F(SearchRunTest, StopIsNoticedAtALinkThatIsADuplicate) {
    server.Get("/A", server.SlowBody(1s, "late"));
    server.Get("/serp1", TestServer::Text(Page({"/a", "/b"})));
    server.Get("/serp2", TestServer::Text(Page({"/A", "/b", "/a"})));
    server.Get("/serp3", TestServer::Text(Page({"/c"})));
    WriteEngines(
        {EngineLine("E1", "/serp1"), EngineLine("E2", "/serp2"), EngineLine("E3", "/serp3")});
    WriteExclusions({});
    // Pressed inside the probe of the first link of the second page, whose links are all
    // listed already.
    port.When(
        [&](const PortCall& c) {
            return c.kind == PortCall::ProcessMessages && Requested("HEAD").size() == 3;
        },
        [&] { session->RequestStop(); });

    Go();
    EXPECT_EQ(RowUrls(), Urls({"/a", "/b"}));
    // No probe after the one that Stop aborted; the third engine never asked.
    EXPECT_EQ(Requested("HEAD"), (std::vector<std::string>{"/a", "/b", "/A"}));
    EXPECT_EQ(Requested("GET"), (std::vector<std::string>{"/serp1", "/serp2"}));
    EXPECT_EQ(CacheFileCount(), 0u);
    EXPECT_FALSE(port.Busy());
    EXPECT_TRUE(Completed());
}

// The rest of the page repeats a listed link, and its server answers once, then falls silent:
// without Stop, every repeat would wait the full stall time for its probe.
struct RepeatsCase {
    const char* name;
    bool bareTags; // "<a>" without HREF repeats the link before it; else the HREF is repeated
    friend std::ostream& operator<<(std::ostream& out, const RepeatsCase& c) {
        return out << c.name;
    }
};

class StopDuringRepeats : public SearchRunTest,
                          public ::testing::WithParamInterface<RepeatsCase> {};

TEST_P(StopDuringRepeats, EndsTheRunAtOnceWithoutAnotherProbe) {
    // "/Listed" is answered and listed; "/listed" is a repeat in another letter case that the
    // run has not asked yet, and its server no longer answers.
    CaptureServer silentAfterFirst(
        std::vector<CaptureServer::Reply>{"HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n", ""});
    const std::string listed = silentAfterFirst.BaseUrl() + "/Listed";
    const std::string link = silentAfterFirst.BaseUrl() + "/listed";
    std::string page = "<html><body><a href=\"" + link + "\">first</a>\n";
    for (int i = 0; i < 1000; ++i) {
        page += GetParam().bareTags ? "<a>again</a>\n" : "<a href=\"" + link + "\">again</a>\n";
    }
    server.Get("/serp0", TestServer::Text(Page({listed})));
    server.Get("/serp1", TestServer::Text(page + "</body></html>\n"));
    server.Get("/serp2", TestServer::Text(Page({"/other"})));
    WriteEngines({EngineLine("Listed", "/serp0"), EngineLine("Repeats", "/serp1"),
                  EngineLine("Next", "/serp2")});
    WriteExclusions({});
    std::chrono::steady_clock::time_point stopped;
    port.When(
        [&](const PortCall& c) {
            return c.kind == PortCall::ProcessMessages && silentAfterFirst.Requests().size() == 2;
        },
        [&] {
            stopped = std::chrono::steady_clock::now();
            session->RequestStop();
        });

    Go();
    // A bound far below the stall time: the run ended because of Stop, not a time-out.
    EXPECT_LT(std::chrono::steady_clock::now() - stopped, 5s);
    EXPECT_LT(5s, session->Net().Timeouts.Stall);
    EXPECT_EQ(silentAfterFirst.Requests().size(), 2u);
    EXPECT_EQ(RowUrls(), std::vector<std::string>{listed});
    EXPECT_EQ(Requested("GET"), (std::vector<std::string>{"/serp0", "/serp1"}));
    EXPECT_EQ(CacheFileCount(), 0u);
    EXPECT_FALSE(port.Busy());
    EXPECT_TRUE(Completed());
}

INSTANTIATE_TEST_SUITE_P(Pages, StopDuringRepeats,
                         ::testing::Values(RepeatsCase{"BareTags", true},
                                           RepeatsCase{"RepeatedHref", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A redirect whose target holds a bare CR fails the probe: the row keeps the harvested link.
TEST_F(SearchRunTest, ARedirectToAnAddressWithACrLeavesTheLinkAsHarvested) {
    CaptureServer redirects(
        "HTTP/1.0 302 Found\r\nLocation: /next\rgo\r\nContent-Length: 0\r\n\r\n");
    const std::string link = redirects.BaseUrl() + "/moved";
    server.Get("/serp", TestServer::Text("<a href=\"" + link + "\">x</a>"));
    WriteEngines({EngineLine("Local", "/serp")});
    WriteExclusions({});

    Go();
    EXPECT_EQ(RowUrls(), std::vector<std::string>{link});
    EXPECT_EQ(redirects.Requests().size(), 1u);
    EXPECT_TRUE(Completed());
}

// A cache folder on a full disk: the page cannot be stored, and the run says so rather than
// harvest an empty page. A small page fails only when its file is closed, a large one while it
// arrives.
struct FullCacheCase {
    const char* name;
    size_t pageBytes;
    friend std::ostream& operator<<(std::ostream& out, const FullCacheCase& c) {
        return out << c.name;
    }
};

class FullCacheFolder : public SearchRunTest,
                        public ::testing::WithParamInterface<FullCacheCase> {};

TEST_P(FullCacheFolder, EndsTheRunWithCannotCreateFile) {
    SmallTmpfs disk(paths.CacheFolder());
    if (!disk.Mounted()) {
        GTEST_SKIP() << disk.Why();
    }
    disk.Fill();
    std::string page = Page({"/a"});
    page.resize(std::max(page.size(), GetParam().pageBytes), ' ');
    server.Get("/serp", TestServer::Text(page));
    server.Get("/serp2", TestServer::Text(Page({"/b"})));
    WriteEngines({EngineLine("Full", "/serp"), EngineLine("Next", "/serp2")});
    WriteExclusions({});

    try {
        Go();
        FAIL() << "the run should end with an error";
    } catch (const FileCreateError& e) {
        const std::string message = e.what();
        EXPECT_TRUE(
            message.starts_with("Cannot create file " + AddTrailingBackslash(paths.CacheFolder())))
            << message;
        EXPECT_TRUE(message.ends_with(".html")) << message;
    }
    EXPECT_TRUE(session->Rows().Empty());
    EXPECT_EQ(Requested("GET"), std::vector<std::string>{"/serp"});
    EXPECT_TRUE(Requested("HEAD").empty());
    EXPECT_FALSE(Completed());
    EXPECT_EQ(CacheFileCount(), 1u); // the filler alone: the cut-off page is gone
}

INSTANTIATE_TEST_SUITE_P(Pages, FullCacheFolder,
                         ::testing::Values(FullCacheCase{"Small", 0},
                                           FullCacheCase{"Large", 512 * 1024}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SearchRunTest, AMissingExclusionFileEndsTheRunAndKeepsTheRows) {
    server.Get("/serp1", TestServer::Text(Page({"/a", "/b"})));
    server.Get("/serp2", TestServer::Text(Page({"/c"})));
    WriteEngines({EngineLine("E1", "/serp1"), EngineLine("E2", "/serp2")});
    WriteExclusions({});
    // Gone before the second page is harvested.
    port.When(
        [&](const PortCall& c) {
            return c.kind == PortCall::Status && c.text.starts_with("Downloading ") &&
                   !session->Rows().Empty();
        },
        [&] { std::filesystem::remove(paths.ExclusionPath()); });

    try {
        Go();
        FAIL() << "the run should end with an error";
    } catch (const FileOpenError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot open file " + paths.ExclusionPath());
    }
    EXPECT_EQ(RowUrls(), Urls({"/a", "/b"}));
    EXPECT_TRUE(port.Busy()); // the closing steps did not run
    EXPECT_FALSE(Completed());
    EXPECT_TRUE(port.OpenedKeys().empty());
    EXPECT_EQ(CacheFileCount(), 0u);
}

TEST_F(SearchRunTest, AMissingPhraseFileEndsTheRunAfterTheListWasEmptied) {
    WriteEngines({});
    session->Rows().Append(ResultRow{"Old", "old", "http://old.x/", "Pending", kImagePending});
    SearchRequest inputs;
    inputs.MultiMode = true;
    inputs.PhraseFile = dir.File("missing.txt");
    EXPECT_THROW(session->RunSearch(inputs), FileOpenError);
    EXPECT_TRUE(session->Rows().Empty());
}

TEST_F(SearchRunTest, AutoVerifyRunsThePassAlsoAfterAStop) {
    server.Get("/serp", TestServer::Text(Page({"/a", "/b"})));
    WriteEngines({EngineLine("Local", "/serp")});
    WriteExclusions({});
    server.Get("/a", TestServer::Text("a"));
    size_t rowsSeen = 0;
    bool completedBefore = true;
    port.OnStatus("Verifying...", [&] {
        rowsSeen = session->Rows().Count();
        completedBefore = Completed();
    });
    port.OnStatus("Adding " + server.Url("/a"), [&] { session->RequestStop(); });
    SearchRequest inputs;
    inputs.AutoVerify = true;
    session->RunSearch(inputs);
    EXPECT_EQ(rowsSeen, 1u);
    EXPECT_FALSE(completedBefore);
    EXPECT_TRUE(Completed());
    EXPECT_EQ(session->Rows().At(0).Status, kStatusPassed);
    const auto passes = [&] {
        const std::vector<std::string> texts = port.StatusTexts();
        return std::count(texts.begin(), texts.end(), "Verifying...");
    };
    EXPECT_EQ(passes(), 1);

    inputs.AutoVerify = false;
    session->RunSearch(inputs);
    EXPECT_EQ(passes(), 1);
    EXPECT_EQ(session->Rows().At(0).Status, kStatusPending);
}

} // namespace
} // namespace vestrel::test
